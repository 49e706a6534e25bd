// Serialized strings and header fields of packed files, written and parsed byte by byte.
#include "packer/header_format.h"

#include <algorithm>
#include <cstring>

#include "packer/class_library.h"

namespace {

// Length prefixes: one byte below 0xFF; 0xFF + 16 bits below 0xFFFE; 0xFF 0xFFFF + 32 bits.
constexpr uint8_t kLongLengthByte = 0xFF;
constexpr uint16_t kWideMarker = 0xFFFE;
constexpr uint16_t kHugeLengthMarker = 0xFFFF;

void PutU16(unsigned char* out, uint16_t value) {
    out[0] = static_cast<unsigned char>(value);
    out[1] = static_cast<unsigned char>(value >> 8);
}

void PutU32(unsigned char* out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<unsigned char>(value >> (8 * i));
}

// Length of the string that follows, in the units the caller is told (bytes, or UTF-16 units
// when wide). A wide string's second prefix is read as a plain one.
uint32_t ReadPlainLength(HeaderReader& reader, bool allowWide, bool* wide) {
    // Traced on bytes: 05 gives 5; FF 34 12 gives 0x1234; FF FE FF 03 gives 3 with wide set; FF FF
    // FF and four more bytes give that 32-bit value. In the nested call a second FE FF is taken as
    // the length 0xFFFE itself.
    uint8_t first = reader.ReadU8();
    if (first < kLongLengthByte)
        return first;
    uint16_t second = reader.ReadU16();
    if (second == kWideMarker && allowWide) {
        *wide = true;
        return ReadPlainLength(reader, false, wide);
    }
    if (second == kHugeLengthMarker)
        return reader.ReadU32();
    return second;
}

} // namespace

// Mirrors the three prefix sizes of WriteSerializedString: 300 gives 3 + 300 = 303, and lengths of
// 0xFFFE and above take the seven-byte form.
size_t SerializedStringSize(uint64_t length) {
    if (length < kLongLengthByte)
        return 1 + length;
    if (length < kWideMarker)
        return 3 + length;
    return 7 + length;
}

// No terminator is written and the wide form is never produced; out needs
// SerializedStringSize(length) bytes.
size_t WriteSerializedString(unsigned char* out, const char* text, uint32_t length) {
    size_t prefix;
    if (length < kLongLengthByte) {
        out[0] = static_cast<unsigned char>(length);
        prefix = 1;
    } else if (length < kWideMarker) {
        out[0] = kLongLengthByte;
        PutU16(out + 1, static_cast<uint16_t>(length));
        prefix = 3;
    } else {
        out[0] = kLongLengthByte;
        PutU16(out + 1, kHugeLengthMarker);
        PutU32(out + 3, length);
        prefix = 7;
    }
    std::memcpy(out + prefix, text, length);
    return prefix + length;
}

size_t EncodePackHeader(const PackHeader& header, unsigned char (&out)[kMaxHeaderSize]) {
    // The path is cut to kMaxPathSize - 1 characters, so the copy never reads past recordedPath
    // even when it holds no terminator.
    size_t pathLength = strnlen(header.recordedPath, kMaxPathSize - 1);
    size_t at = WriteSerializedString(out, kPackMagic, kPackMagicLength);
    at += WriteSerializedString(out + at, header.recordedPath, static_cast<uint32_t>(pathLength));
    // After the magic and the path come 17 fixed bytes, each field little-endian: creation,
    // modification and access time, the length, then the attribute byte.
    PutU32(out + at, static_cast<uint32_t>(header.createTime));
    PutU32(out + at + 4, static_cast<uint32_t>(header.modifyTime));
    PutU32(out + at + 8, static_cast<uint32_t>(header.accessTime));
    PutU32(out + at + 12, header.length);
    out[at + 16] = header.attributes;
    return at + 17;
}

// An empty read means the header runs past the end of the source; this end-of-file exception is
// what ReadPackHeader turns into 0.
void HeaderReader::Refill() {
    m_nFilled = m_source.Read(m_buffer, sizeof m_buffer);
    m_nPos = 0;
    if (m_nFilled == 0)
        throw CArchiveException(CArchiveException::endOfFile);
}

void HeaderReader::ReadBytes(void* out, size_t size) {
    unsigned char* to = static_cast<unsigned char*>(out);
    while (size > 0) {
        if (m_nPos == m_nFilled)
            Refill();
        size_t take = std::min(size, m_nFilled - m_nPos);
        std::memcpy(to, m_buffer + m_nPos, take);
        m_nPos += take;
        // m_nConsumed counts bytes handed out, not bytes taken from the source, so it gives the
        // header length even when the buffer read further.
        m_nConsumed += take;
        to += take;
        size -= take;
    }
}

// Strings that do not fit are skipped this way, so the fields after them are still read from their
// right place.
void HeaderReader::SkipBytes(uint64_t size) {
    while (size > 0) {
        if (m_nPos == m_nFilled)
            Refill();
        size_t take = static_cast<size_t>(std::min<uint64_t>(size, m_nFilled - m_nPos));
        m_nPos += take;
        m_nConsumed += take;
        size -= take;
    }
}

uint8_t HeaderReader::ReadU8() {
    uint8_t value;
    ReadBytes(&value, 1);
    return value;
}

uint16_t HeaderReader::ReadU16() {
    unsigned char bytes[2];
    ReadBytes(bytes, 2);
    // Little-endian: the bytes 34 12 give 0x1234.
    return static_cast<uint16_t>(bytes[0] | bytes[1] << 8);
}

uint32_t HeaderReader::ReadU32() {
    unsigned char bytes[4];
    ReadBytes(bytes, 4);
    return static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
           static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
}

namespace {

// Reads the characters of a string whose prefix has been read; see ReadSerializedString.
bool ReadStringBody(HeaderReader& reader, uint32_t length, bool wide, char* out, size_t capacity,
                    WideToAnsiFunction convert) {
    // Emptying out first means every failing return leaves an empty string behind.
    out[0] = '\0';
    if (!wide) {
        // One byte is kept for the terminator: with a capacity of 260, 259 bytes fit and 260 are
        // skipped.
        if (length >= capacity) {
            reader.SkipBytes(length);
            return false;
        }
        reader.ReadBytes(out, length);
        out[length] = '\0';
        return true;
    }
    // A single-byte code page gives at least one byte per code unit, so a string of capacity
    // units or more cannot fit.
    if (length >= capacity || length >= kMaxPathSize) {
        // The length check also keeps the units array below within bounds; a skipped wide string
        // takes two bytes per unit.
        reader.SkipBytes(uint64_t{length} * 2);
        return false;
    }
    uint16_t units[kMaxPathSize];
    for (uint32_t i = 0; i < length; ++i)
        units[i] = reader.ReadU16();
    // The converter gets one byte less than capacity to leave room for the terminator, and it
    // reports a result that did not fit as more than it was given, as WideToAnsi does.
    size_t written = convert(units, length, out, capacity - 1);
    if (written > capacity - 1) {
        out[0] = '\0';
        return false;
    }
    out[written] = '\0';
    return true;
}

} // namespace

bool ReadSerializedString(HeaderReader& reader, char* out, size_t capacity,
                          WideToAnsiFunction convert) {
    bool wide = false;
    uint32_t length = ReadPlainLength(reader, true, &wide);
    return ReadStringBody(reader, length, wide, out, capacity, convert);
}

bool ReadPackMagic(HeaderReader& reader, WideToAnsiFunction convert) {
    bool wide = false;
    uint32_t length = ReadPlainLength(reader, true, &wide);
    // Any other length is no magic; its characters need not be read at all.
    if (length != kPackMagicLength)
        return false;
    char magic[kPackMagicLength + 1];
    if (!ReadStringBody(reader, length, wide, magic, sizeof magic, convert))
        return false;
    // Comparing kPackMagicLength + 1 bytes includes the terminator, so a wide magic that converts
    // to fewer bytes does not match.
    return std::memcmp(magic, kPackMagic, kPackMagicLength + 1) == 0;
}

bool ReadPackHeaderFields(HeaderReader& reader, PackHeader& header, WideToAnsiFunction convert) {
    // Only the path can fail; the other fields are read either way, and the return value speaks of
    // the path alone.
    bool pathFits =
        ReadSerializedString(reader, header.recordedPath, sizeof header.recordedPath, convert);
    header.createTime = reader.ReadI32();
    header.modifyTime = reader.ReadI32();
    header.accessTime = reader.ReadI32();
    header.length = reader.ReadU32();
    header.attributes = reader.ReadU8();
    return pathFits;
}
