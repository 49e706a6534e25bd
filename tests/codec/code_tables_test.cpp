// The codec's derived code tables against the tables and sample codes printed for the format.
#include "codec/code_tables.h"

#include "codec_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The code of a symbol as a string in stream order, from the codec's tables.
std::string StreamBits(unsigned code, unsigned length) {
    // Bit i of the code is sent i-th, so the string lists the code from its least significant bit
    // up: code 6 with length 3 gives "011", code 5 with length 3 gives "101".
    std::string bits;
    for (unsigned i = 0; i < length; ++i) bits += ((code >> i) & 1) ? '1' : '0';
    return bits;
}

TEST(CodeTables, LengthCodesMatchThePrintedTable) {
    for (unsigned code = 0; code < 16; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(StreamBits(codec::kLengthCodes[code], codec::kLengthCodeBits[code]),
                  codec_test::kLengthCodeStrings[code]);
        EXPECT_EQ(codec::kLengthCodeBase[code], codec_test::kLengthBase[code]);
        EXPECT_EQ(codec::kLengthExtraBits[code], codec_test::kLengthExtra[code]);
    }
    // The end marker's length is the last length code's base plus the largest 8-bit extra value;
    // with the printed base 264 that is 519.
    EXPECT_EQ(codec::kLengthCodeBase[15] + 255u, codec::kEndMarkerLength);
}

TEST(CodeTables, DistanceCodesMatchThePrintedTable) {
    // Only the high parts of distances are coded through this table; their low bits follow as
    // plain numbers, as StreamBuilder::Copy shows.
    for (unsigned high = 0; high < 64; ++high) {
        SCOPED_TRACE(high);
        EXPECT_EQ(StreamBits(codec::kDistanceCodes[high], codec::kDistanceCodeBits[high]),
                  codec_test::kDistanceCodeStrings[high]);
    }
}

TEST(CodeTables, AsciiCodesMatchThePrintedSamples) {
    const struct {
        uint8_t byte;
        const char* bits;
    } samples[] = {
        {0x20, "1111"},         {0x65, "11011"},         {0x61, "11100"},
        {0x45, "11101"},        {0x41, "100011"},        {0x0A, "0100011"},
        {0x0D, "0100010"},      {0x30, "0011101"},       {0x09, "00011101"},
        {0x00, "00001001001"},  {0x7F, "000001011100"},  {0xE1, "000000101011"},
        {0x1A, "0000001001001"}, {0x80, "0000001001000"}, {0xFF, "0000000000000"},
    };
    // Only the printed samples are compared here; that the whole table forms a usable code is
    // checked by CodesAreCompleteAndPrefixFree.
    for (const auto& sample : samples) {
        SCOPED_TRACE(sample.byte);
        EXPECT_EQ(StreamBits(codec::kAsciiCodes[sample.byte], codec::kAsciiCodeBits[sample.byte]),
                  sample.bits);
    }
}

// Every code is complete and prefix-free: each bit string of the longest length starts with
// exactly one code.
template <std::size_t N>
void ExpectCompletePrefixCode(const std::array<uint16_t, N>& codes,
                              const std::array<uint8_t, N>& lengths, unsigned longest) {
    // Codes are read low bit first, so a code begins a bit string exactly when it equals that
    // string's low bits of the code's length. One match for each string of the longest length
    // shows that no code is a prefix of another and that no string is left undecodable. ASSERT
    // stops at the first bad string.
    for (unsigned bits = 0; bits < (1u << longest); ++bits) {
        unsigned matches = 0;
        for (std::size_t symbol = 0; symbol < N; ++symbol)
            if ((bits & ((1u << lengths[symbol]) - 1)) == codes[symbol]) ++matches;
        ASSERT_EQ(matches, 1u) << "bit string " << bits;
    }
}

TEST(CodeTables, CodesAreCompleteAndPrefixFree) {
    // The longest lengths are those of the longest printed strings: 7 for lengths, 8 for
    // distances, 13 for the ASCII samples; 13 bits means 8192 strings against 256 symbols.
    ExpectCompletePrefixCode(codec::kLengthCodes, codec::kLengthCodeBits, 7);
    ExpectCompletePrefixCode(codec::kDistanceCodes, codec::kDistanceCodeBits, 8);
    ExpectCompletePrefixCode(codec::kAsciiCodes, codec::kAsciiCodeBits, 13);
}

}  // namespace
