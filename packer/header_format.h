// The bytes of a packed file's header: serialized strings, the header fields, and a buffered
// reader that parses them from any byte source. Platform-neutral; the container does the file I/O.
#ifndef PACKER_HEADER_FORMAT_H
#define PACKER_HEADER_FORMAT_H

#include <cstddef>
#include <cstdint>

// First serialized string of every packed file (7 characters, no terminator stored).
inline constexpr char kPackMagic[] = "ZaDO1.0";
inline constexpr size_t kPackMagicLength = sizeof(kPackMagic) - 1;

// Longest full path plus its terminator; the longest path ever stored is one byte shorter.
inline constexpr size_t kMaxPathSize = 260;

// Largest header the packer writes: magic 8, path 3 + 259, three times, length, attributes.
inline constexpr size_t kMaxHeaderSize = 8 + 3 + (kMaxPathSize - 1) + 4 * 4 + 1;

// Buffer sizes through which the header is written and read.
inline constexpr size_t kHeaderWriteBufferSize = 256;
inline constexpr size_t kHeaderReadBufferSize = 4096;

// In-memory copy of a packed file's header. Times are seconds since 1970 UTC as the local-time
// conversion gives them (0 = no time, -1 = out of range); recordedPath is NUL-terminated.
struct PackHeader {
    int32_t createTime;
    int32_t modifyTime;
    int32_t accessTime;
    uint32_t length;
    uint8_t attributes;
    char recordedPath[kMaxPathSize];
};
static_assert(sizeof(PackHeader::recordedPath) == 260);
static_assert(sizeof(PackHeader::createTime) == 4 && sizeof(PackHeader::length) == 4);

// Size of the serialized form of a string of length characters, in the writer's shortest form.
size_t SerializedStringSize(uint64_t length);

// Writes the serialized form of length bytes of text to out, which must hold
// SerializedStringSize(length) bytes; returns the number of bytes written.
size_t WriteSerializedString(unsigned char* out, const char* text, uint32_t length);

// Writes the whole header for header (path = recordedPath up to its NUL, at most 259 bytes) into
// out; returns its length (26 + n, or 28 + n for paths of 255 bytes and more).
size_t EncodePackHeader(const PackHeader& header, unsigned char (&out)[kMaxHeaderSize]);

// Where the reader takes its bytes from: Read places up to size bytes in buffer and returns
// their number, 0 at the end. Errors other than the end are the source's to throw.
class ByteSource {
  public:
    virtual size_t Read(void* buffer, size_t size) = 0;

  protected:
    ~ByteSource() = default;
};

// Reads header bytes from a source through a buffer of kHeaderReadBufferSize bytes. Any read
// past the end of the source throws CArchiveException(endOfFile). Consumed() tells how many bytes
// were parsed, so the caller can give back what the buffer read beyond them.
class HeaderReader {
  public:
    explicit HeaderReader(ByteSource& source) : m_source(source) {}
    HeaderReader(const HeaderReader&) = delete;
    HeaderReader& operator=(const HeaderReader&) = delete;

    uint8_t ReadU8();
    uint16_t ReadU16();
    uint32_t ReadU32();
    int32_t ReadI32() { return static_cast<int32_t>(ReadU32()); }
    void ReadBytes(void* out, size_t size);
    // Skips size bytes without keeping them; a length beyond the source's end throws.
    void SkipBytes(uint64_t size);
    uint64_t Consumed() const { return m_nConsumed; }

  private:
    void Refill();

    ByteSource& m_source;
    unsigned char m_buffer[kHeaderReadBufferSize];
    size_t m_nFilled = 0;
    size_t m_nPos = 0;
    uint64_t m_nConsumed = 0;
};

// Converts count UTF-16LE code units to the ANSI code page into out (capacity bytes, no NUL
// added); returns the number of bytes written, or a value above capacity when they do not fit.
using WideToAnsiFunction = size_t (*)(const uint16_t* units, size_t count, char* out,
                                      size_t capacity);

// Reads one serialized string in any of the reader's forms (narrow or wide) into out as a
// NUL-terminated ANSI string. Returns false when it does not fit capacity - 1 bytes: the string is
// then read past and out holds an empty string. Never allocates, whatever length is declared.
bool ReadSerializedString(HeaderReader& reader, char* out, size_t capacity,
                          WideToAnsiFunction convert);

// Reads the first string; true when it is exactly kPackMagic. A first string of any other
// length is not read past, so the reader's position is then undefined.
bool ReadPackMagic(HeaderReader& reader, WideToAnsiFunction convert);

// Reads the fields after the magic into header. Returns false when the stored path does not fit
// recordedPath (every field is read all the same, recordedPath is then empty).
bool ReadPackHeaderFields(HeaderReader& reader, PackHeader& header, WideToAnsiFunction convert);

#endif
