// Header bytes of packed files: serialized strings, golden headers, and the reader on short,
// oversized and wide input.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "packer/class_library.h"
#include "packer/header_format.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Delivers its bytes in pieces of at most m_nPiece bytes, to cross the reader's refills.
class MemorySource final : public ByteSource {
  public:
    // The source keeps a reference to bytes, so the vector must outlive it; a small piece size
    // makes the reader refill many times within one field.
    MemorySource(const Bytes& bytes, size_t piece = 1 << 20) : m_bytes(bytes), m_nPiece(piece) {}
    size_t Read(void* buffer, size_t size) override {
        // Takes the smallest of the request, the piece size and what is left, so at the end Read
        // returns 0 and the position stops at the size.
        size_t take = std::min({size, m_nPiece, m_bytes.size() - m_nPos});
        if (take > 0)
            std::memcpy(buffer, m_bytes.data() + m_nPos, take);
        m_nPos += take;
        return take;
    }

  private:
    const Bytes& m_bytes;
    size_t m_nPiece;
    size_t m_nPos = 0;
};

// ASCII-only stand-in for the code page conversion: anything else becomes '?'.
size_t AsciiFromWide(const uint16_t* units, size_t count, char* out, size_t capacity) {
    // Returns capacity + 1 to report text that does not fit; otherwise it returns the unit count,
    // writing one char per unit and no terminator.
    if (count > capacity)
        return capacity + 1;
    for (size_t i = 0; i < count; ++i)
        out[i] = units[i] < 0x80 ? static_cast<char>(units[i]) : '?';
    return count;
}

Bytes Serialized(const std::string& text) {
    Bytes out(SerializedStringSize(text.size()));
    WriteSerializedString(out.data(), text.data(), static_cast<uint32_t>(text.size()));
    return out;
}

void Append(Bytes& to, const Bytes& more) {
    to.insert(to.end(), more.begin(), more.end());
}

void AppendU32(Bytes& to, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        to.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Wide form: 0xFF, 0xFFFE, a one-byte unit count, then UTF-16LE units.
Bytes WideSerialized(const std::u16string& text) {
    // The count is a single byte, so this form only holds fewer than 255 units; longer wide text
    // would need the escaped count.
    Bytes out{0xFF, 0xFE, 0xFF, static_cast<unsigned char>(text.size())};
    for (char16_t unit : text) {
        out.push_back(static_cast<unsigned char>(unit));
        out.push_back(static_cast<unsigned char>(unit >> 8));
    }
    return out;
}

PackHeader SampleHeader(const std::string& path) {
    PackHeader header{};
    header.createTime = 0x11223344;
    header.modifyTime = 0x55667788;
    // -1 is stored as four 0xFF bytes, as the golden header shows.
    header.accessTime = -1;
    header.length = 0xA0B0C0D0;
    header.attributes = 0x23;
    // The path plus its terminator must fit recordedPath; the longest path used here has 259
    // characters.
    std::strcpy(header.recordedPath, path.c_str());
    return header;
}

Bytes Encoded(const PackHeader& header) {
    unsigned char out[kMaxHeaderSize];
    // EncodePackHeader returns how many of the kMaxHeaderSize bytes it wrote.
    size_t length = EncodePackHeader(header, out);
    return Bytes(out, out + length);
}

// Lengths below 255 take one byte; from 255 on, 0xFF is followed by a 16-bit little-endian length,
// and 0xFFFE and 0xFFFF, which the 16-bit field cannot carry, escape once more to 0xFF 0xFF 0xFF
// and a 32-bit length.
TEST(SerializedString, WriterUsesTheShortestPrefix) {
    struct Case {
        uint32_t length;
        Bytes prefix;
    } cases[] = {
        {0, {0x00}},
        {7, {0x07}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {0x10000, {0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        std::string text(c.length, 'x');
        Bytes out = Serialized(text);
        ASSERT_EQ(out.size(), c.prefix.size() + c.length);
        EXPECT_EQ(Bytes(out.begin(), out.begin() + c.prefix.size()), c.prefix);

        MemorySource source(out, 1000);
        HeaderReader reader(source);
        // One extra char leaves room for the terminator the reader adds.
        std::vector<char> back(c.length + 1);
        ASSERT_TRUE(ReadSerializedString(reader, back.data(), back.size(), AsciiFromWide));
        EXPECT_EQ(std::string(back.data()), text);
        // Consumed must equal the whole serialized size, proving the reader took the prefix and
        // text and nothing more.
        EXPECT_EQ(reader.Consumed(), out.size());
    }
}

TEST(PackHeaderBytes, GoldenHeaderOfA17BytePath) {
    // The magic serializes as length 7 and its text, then the 17-byte path as length 17 and its
    // chars.
    Bytes expected = {7, 'Z', 'a', 'D', 'O', '1', '.', '0', 17};
    for (char c : std::string("C:\\Docs\\a.txt.tmp"))
        expected.push_back(static_cast<unsigned char>(c));
    // Four 32-bit little-endian fields in the order create, modify, access and length, then one
    // attribute byte: 9 + 18 + 17 = 43 bytes.
    Bytes fields = {0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55, 0xFF,
                    0xFF, 0xFF, 0xFF, 0xD0, 0xC0, 0xB0, 0xA0, 0x23};
    Append(expected, fields);
    Bytes actual = Encoded(SampleHeader("C:\\Docs\\a.txt.tmp"));
    EXPECT_EQ(actual.size(), 43u);
    EXPECT_EQ(actual, expected);
}

// Header length is 8 magic bytes + prefix + path + 17 field bytes, e.g. 8 + 3 + 259 + 17 = 287;
// 259 is 0x0103, hence FF 03 01.
TEST(PackHeaderBytes, PathLengthsAroundTheLongPrefix) {
    struct Case {
        size_t pathLength;
        size_t headerLength;
        Bytes prefix;
    } cases[] = {
        {0, 26, {0x00}},
        {254, 280, {0xFE}},
        {255, 283, {0xFF, 0xFF, 0x00}},
        {259, 287, {0xFF, 0x03, 0x01}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pathLength);
        std::string path(c.pathLength, 'p');
        Bytes bytes = Encoded(SampleHeader(path));
        ASSERT_EQ(bytes.size(), c.headerLength);
        // Offset 8 skips the serialized magic, so this compares the path's length prefix.
        EXPECT_EQ(Bytes(bytes.begin() + 8, bytes.begin() + 8 + c.prefix.size()), c.prefix);
        EXPECT_EQ(bytes.back(), 0x23);

        // Three-byte pieces split the prefix and the 32-bit fields across refills.
        MemorySource source(bytes, 3);
        HeaderReader reader(source);
        PackHeader back{};
        ASSERT_TRUE(ReadPackMagic(reader, AsciiFromWide));
        ASSERT_TRUE(ReadPackHeaderFields(reader, back, AsciiFromWide));
        EXPECT_EQ(std::string(back.recordedPath), path);
        EXPECT_EQ(back.createTime, 0x11223344);
        EXPECT_EQ(back.modifyTime, 0x55667788);
        EXPECT_EQ(back.accessTime, -1);
        EXPECT_EQ(back.length, 0xA0B0C0D0u);
        EXPECT_EQ(back.attributes, 0x23);
        EXPECT_EQ(reader.Consumed(), c.headerLength);
    }
}

TEST(PackHeaderReader, EveryTruncationIsAnEndOfFile) {
    Bytes whole = Encoded(SampleHeader("C:\\x\\y.doc"));
    // Every proper prefix, including the empty one, must raise endOfFile; if either reader returns
    // without throwing, ADD_FAILURE fires.
    for (size_t cut = 0; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        Bytes part(whole.begin(), whole.begin() + cut);
        MemorySource source(part);
        HeaderReader reader(source);
        PackHeader header{};
        try {
            if (ReadPackMagic(reader, AsciiFromWide))
                ReadPackHeaderFields(reader, header, AsciiFromWide);
            ADD_FAILURE() << "no end of file";
        } catch (const CArchiveException& e) {
            EXPECT_EQ(e.m_cause, CArchiveException::endOfFile);
        }
    }
}

TEST(PackHeaderReader, DeclaredLengthsBeyondTheDataAreEndsOfFile) {
    // Each prefix claims more text than follows it, so the reader runs out of bytes; only some
    // CArchiveException is required, not a particular cause.
    const Bytes prefixes[] = {
        {0xFE, 'a', 'b'},                                       // 254 declared, 2 present
        {0xFF, 0x00, 0x10, 'a'},                                // 4096 declared
        {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b'},   // 4 GiB declared
        {0xFF, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, // wide, 4 Gi units declared
    };
    for (const Bytes& prefix : prefixes) {
        SCOPED_TRACE(prefix.size());
        Bytes file = Serialized(kPackMagic);
        Append(file, prefix);
        MemorySource source(file);
        HeaderReader reader(source);
        PackHeader header{};
        ASSERT_TRUE(ReadPackMagic(reader, AsciiFromWide));
        EXPECT_THROW(ReadPackHeaderFields(reader, header, AsciiFromWide), CArchiveException);
    }
}

TEST(PackHeaderReader, PathTooLongForTheRecordIsReadPastNotStored) {
    // Both lengths are too long for recordedPath; 5000 also needs the 16-bit prefix.
    for (size_t length : {260u, 5000u}) {
        SCOPED_TRACE(length);
        Bytes file = Serialized(kPackMagic);
        Append(file, Serialized(std::string(length, 'q')));
        AppendU32(file, 1);
        AppendU32(file, 2);
        AppendU32(file, 3);
        AppendU32(file, 4);
        file.push_back(0x21);
        MemorySource source(file, 7);
        HeaderReader reader(source);
        PackHeader header{};
        // Filling the array first shows that the reader writes the empty string itself rather than
        // leaving the buffer as it was.
        std::memset(header.recordedPath, 'z', sizeof header.recordedPath);
        ASSERT_TRUE(ReadPackMagic(reader, AsciiFromWide));
        // The result is false, yet the whole path is read past, so the four fields and the
        // attribute byte that follow still land in place and Consumed reaches the end of the file.
        EXPECT_FALSE(ReadPackHeaderFields(reader, header, AsciiFromWide));
        EXPECT_STREQ(header.recordedPath, "");
        EXPECT_EQ(header.modifyTime, 2);
        EXPECT_EQ(header.attributes, 0x21);
        EXPECT_EQ(reader.Consumed(), file.size());
    }
}

// The comparison is by exact bytes and length, and the wide form is accepted when its converted
// text equals the magic.
TEST(PackHeaderReader, MagicMustMatchExactly) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool isMagic;
    } cases[] = {
        {"exact", Serialized("ZaDO1.0"), true},
        {"other case", Serialized("zado1.0"), false},
        {"longer", Serialized("ZaDO1.0x"), false},
        {"shorter", Serialized("ZaDO1."), false},
        {"empty", Serialized(""), false},
        {"wide form", WideSerialized(u"ZaDO1.0"), true},
        {"wide, other text", WideSerialized(u"ZaDO1.\u00e9"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MemorySource source(c.bytes);
        HeaderReader reader(source);
        EXPECT_EQ(ReadPackMagic(reader, AsciiFromWide), c.isMagic);
    }
}

TEST(PackHeaderReader, WidePathIsConvertedToTheCodePage) {
    Bytes file = Serialized(kPackMagic);
    // Four zero fields and a zero attribute byte complete the header.
    Append(file, WideSerialized(u"C:\\w\u00e9.txt"));
    for (int i = 0; i < 4; ++i)
        AppendU32(file, 0);
    file.push_back(0);
    MemorySource source(file);
    HeaderReader reader(source);
    PackHeader header{};
    ASSERT_TRUE(ReadPackMagic(reader, AsciiFromWide));
    ASSERT_TRUE(ReadPackHeaderFields(reader, header, AsciiFromWide));
    // The non-ASCII unit becomes '?' through the conversion callback.
    EXPECT_STREQ(header.recordedPath, "C:\\w?.txt");
    EXPECT_EQ(reader.Consumed(), file.size());
}

} // namespace
