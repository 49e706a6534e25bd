// Packing and unpacking of single files: the header bytes around one codec stream.
#include "packer/container.h"

#include <cstdio>
#include <memory>
#include <new>

#include "codec/codec.h"
#include "packer/class_library.h"
#include "packer/crc32.h"
#include "packer/file.h"

namespace {

// Both directions start the CRC register here and hand out its bitwise inverse, so an empty
// source, whose register never moves, reports 0.
constexpr uint32_t kCrcStart = 0xFFFFFFFFu;
constexpr unsigned int kPackCompressionType = CODEC_TYPE_BINARY;
constexpr unsigned int kPackDictionarySize = 1024;

const char kOpenFailedMessage[] = "Chyba otev\xF8"
                                  "en\xED zdrojov\xE9ho nebo c\xEDlov\xE9ho souboru pro kompresi.";
const char kPackFailedMessage[] = "Chyba %d p\xF8i kompresi.";
const char kUnpackFailedMessage[] = "Chyba %d p\xF8i dekompresi.";
const char kStreamShortMessage[] = "Chyba dekomprese souboru %s";

// The codec's work area, obtained per call and released on every way out.
std::unique_ptr<char[]> ObtainWorkArea() {
    return std::unique_ptr<char[]>(new (std::nothrow) char[kCodecWorkAreaSize]);
}

// Lets the header reader take its bytes from an open file.
class FileByteSource final : public ByteSource {
  public:
    explicit FileByteSource(CFile& file) : m_file(file) {}
    size_t Read(void* buffer, size_t size) override { return m_file.Read(buffer, size); }

  private:
    CFile& m_file;
};

// Writes the header through a buffer of kHeaderWriteBufferSize bytes, flushing it as it fills,
// so that the target's position is right behind the header afterwards.
void WriteHeader(CFile& target, const PackHeader& header) {
    unsigned char bytes[kMaxHeaderSize];
    size_t length = EncodePackHeader(header, bytes);
    // Each pass writes at most one buffer's worth and the last pass writes the remainder, so a
    // header shorter than one buffer goes out in a single write.
    for (size_t at = 0; at < length; at += kHeaderWriteBufferSize) {
        size_t piece = length - at < kHeaderWriteBufferSize ? length - at : kHeaderWriteBufferSize;
        target.Write(bytes + at, piece);
    }
}

} // namespace

unsigned int ReadSourceBlock(char* buffer, unsigned int* size, void* context) {
    TransferState& state = *static_cast<TransferState*>(context);
    // Unpacking cuts each request to the bytes left behind the header and writes the cut size
    // back: with 100 bytes left, a request of 4096 becomes 100 and count drops to 0, so the next
    // call asks for 0 bytes, Read returns 0 and the codec sees the end.
    if (state.mode == kTransferUnpacking) {
        if (*size > state.count)
            *size = state.count;
        state.count -= *size;
    }
    unsigned int got = static_cast<unsigned int>(state.source->Read(buffer, *size));
    // In packing the CRC covers the source bytes actually read; in unpacking it is taken on the
    // write side instead, so both directions checksum the uncompressed data.
    if (state.mode == kTransferPacking)
        state.crc = Crc32Update(buffer, got, state.crc);
    return got;
}

void WriteTargetBlock(char* buffer, unsigned int* size, void* context) {
    TransferState& state = *static_cast<TransferState*>(context);
    state.target->Write(buffer, *size);
    if (state.mode == kTransferPacking)
        state.count += *size;
    else
        state.crc = Crc32Update(buffer, *size, state.crc);
}

int PackFile(const char* sourcePath, const char* targetPath, uint32_t* crcOut, uint16_t* ratioOut) {
    std::unique_ptr<char[]> workArea = ObtainWorkArea();
    if (!workArea)
        return 0;

    PackHeader status{};
    CFile source, target;
    // A source whose status cannot be looked up has nothing sound to record: it counts as a
    // source that cannot be opened.
    if (!GetPackStatus(sourcePath, status) || !source.Open(sourcePath, CFile::modeReadExclusive) ||
        !target.Open(targetPath, CFile::modeCreateExclusive)) {
        std::printf("%s", kOpenFailedMessage);
        return 0;
    }
    // The header goes first, so the codec stream starts right behind it; UnpackFile finds the
    // stream by the number of header bytes it parsed.
    WriteHeader(target, status);

    TransferState state{&source, &target, 0, kTransferPacking, kCrcStart};
    // An empty source gets a header and no stream; UnpackFile then sees a count of 0 and does not
    // call the codec.
    if (source.GetLength() != 0) {
        unsigned int type = kPackCompressionType;
        unsigned int dictionarySize = kPackDictionarySize;
        unsigned int result = implode(ReadSourceBlock, WriteTargetBlock, workArea.get(), &state,
                                      &type, &dictionarySize);
        if (result != CODEC_SUCCESS) {
            std::printf(kPackFailedMessage, static_cast<int>(result));
            return 0;
        }
    }

    if (crcOut)
        *crcOut = ~state.crc;
    if (ratioOut) {
        // The ratio is truncated, and the header is not in the count: 400 stream bytes from a
        // 1000-byte source give 400 / 1000 * 100 = 40, and an empty source reports 100.
        int32_t length = static_cast<int32_t>(source.GetLength());
        *ratioOut = length == 0 ? 100
                                : static_cast<uint16_t>(static_cast<int>(
                                      static_cast<double>(state.count) / length * 100.0));
    }
    return 1;
}

int UnpackFile(const char* sourcePath, const char* targetPath, uint32_t* crcOut) {
    std::unique_ptr<char[]> workArea = ObtainWorkArea();
    if (!workArea)
        return 0;

    CFile source, target;
    if (!source.Open(sourcePath, CFile::modeReadExclusive) ||
        !target.Open(targetPath, CFile::modeCreateExclusive)) {
        std::printf("%s", kOpenFailedMessage);
        return 0;
    }

    PackHeader header{};
    uint64_t headerLength;
    {
        // The reader may fill its buffer beyond the header, so it lives only in this block and
        // just its count of consumed bytes is kept. The magic string is read only to step over it.
        FileByteSource bytes(source);
        HeaderReader reader(bytes);
        char magic[kPackMagicLength + 1];
        ReadSerializedString(reader, magic, sizeof magic, WideToAnsi);
        ReadPackHeaderFields(reader, header, WideToAnsi);
        headerLength = reader.Consumed();
    }
    // Give back what the header buffer read beyond the header.
    source.Seek(headerLength);

    TransferState state{&source, &target, 0, kTransferUnpacking, kCrcStart};
    // The stream is everything behind the header, and ReadSourceBlock lets the codec read no more
    // than this.
    state.count = static_cast<uint32_t>(source.GetLength() - headerLength);

    int result = 1;
    if (state.count != 0) {
        unsigned int code = explode(ReadSourceBlock, WriteTargetBlock, workArea.get(), &state);
        if (code != CODEC_SUCCESS) {
            std::printf(kUnpackFailedMessage, static_cast<int>(code));
            result = 0;
        }
    }
    if (result == 1) {
        if (crcOut)
            *crcOut = ~state.crc;
        // A count still above zero after a successful codec call means the codec ended before
        // taking all bytes behind the header; the CRC is handed out even then.
        if (state.count != 0) {
            std::printf(kStreamShortMessage, targetPath);
            result = 0;
        }
    }
    // Both files are closed first because they are held with no sharing and RestorePackStatus
    // opens the target again; this runs after a failed stream too.
    target.Close();
    source.Close();

    RestorePackStatus(targetPath, header);
    return result;
}

int ReadPackHeader(const char* path, PackHeader* header) {
    if (!IsExistingFile(path))
        return 0;
    CFile file;
    if (!file.Open(path, CFile::modeReadExclusive))
        return 0;
    // A file shorter than its header makes HeaderReader throw end of file, which counts as not
    // packed; any other archive error goes on to the caller.
    try {
        FileByteSource bytes(file);
        HeaderReader reader(bytes);
        if (!ReadPackMagic(reader, WideToAnsi))
            return 0;
        if (header && !ReadPackHeaderFields(reader, *header, WideToAnsi))
            return 0;
    } catch (const CArchiveException& e) {
        if (e.m_cause != CArchiveException::endOfFile)
            throw;
        return 0;
    }
    return 1;
}
