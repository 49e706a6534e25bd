// Streams built by hand from the code tables, bit by bit: what each must decode to or why it
// must fail, and the exact bits that implode writes for the smallest inputs.
#include "codec_test_support.h"

#include <gtest/gtest.h>

#include <string>

using namespace codec_test;

namespace {

Bytes Text(const std::string& text) { return Bytes(text.begin(), text.end()); }

Bytes Repeat(const Bytes& pattern, std::size_t count) {
    Bytes out;
    while (out.size() < count) out.push_back(pattern[out.size() % pattern.size()]);
    return out;
}

// Binary stream of `data` as literals only, without the end marker.
StreamBuilder Literals(const Bytes& data, uint8_t dictionaryCode = 4) {
    StreamBuilder stream(CODEC_TYPE_BINARY, dictionaryCode);
    for (uint8_t byte : data) stream.Literal(byte);
    return stream;
}

struct DecodeCase {
    const char* name;
    Bytes stream;
    Bytes expected;
};

TEST(ExplodeVectors, HandBuiltStreamsDecode) {
    Bytes history1024 = Repeat(Text("0123456789abcdefghijklmnopqrstuvwxyz"), 1024);
    Bytes history4096 = Repeat(Text("The quick brown fox. "), 4096);
    Bytes abc256 = Repeat(Text("xyz"), 256);
    const DecodeCase cases[] = {
        {"one literal", Literals(Text("A")).EndMarker().Finish(), Text("A")},
        {"run: D = 1, L = 518", Literals(Text("x")).Copy(518, 1).EndMarker().Finish(), Bytes(519, 'x')},
        {"overlapping copy", Literals(Text("abc")).Copy(10, 3).EndMarker().Finish(),
         Text("abcabcabcabca")},
        {"every length code",
         Literals(Text("ab")).Copy(2, 2).Copy(3, 1).Copy(9, 2).Copy(11, 3).Copy(23, 4).Copy(39, 1)
             .Copy(71, 5).Copy(135, 2).Copy(263, 1).Copy(264, 3).EndMarker().Finish(),
         [] {
             Bytes out = Text("ab");
             for (auto [length, distance] : {std::pair{2, 2}, {3, 1}, {9, 2}, {11, 3}, {23, 4},
                                              {39, 1}, {71, 5}, {135, 2}, {263, 1}, {264, 3}})
                 for (int i = 0; i < length; ++i) out.push_back(out[out.size() - distance]);
             return out;
         }()},
        {"length 2 from 256 back",
         [&] { auto s = Literals(abc256); s.Copy(2, 256); return s.EndMarker().Finish(); }(),
         [&] { Bytes out = abc256; out.push_back(abc256[0]); out.push_back(abc256[1]); return out; }()},
        {"dictionary code 4 reaches 1024 back",
         [&] { auto s = Literals(history1024, 4); s.Copy(40, 1024); return s.EndMarker().Finish(); }(),
         [&] { Bytes out = history1024; out.insert(out.end(), history1024.begin(), history1024.begin() + 40); return out; }()},
        {"dictionary code 6 reaches 4096 back",
         [&] { auto s = Literals(history4096, 6); s.Copy(300, 4096); return s.EndMarker().Finish(); }(),
         [&] { Bytes out = history4096; out.insert(out.end(), history4096.begin(), history4096.begin() + 300); return out; }()},
        {"ASCII literals",
         StreamBuilder(CODEC_TYPE_ASCII, 5)
             .Number(0, 1).Code("11100")           // a
             .Number(0, 1).Code("1111")            // space
             .Number(0, 1).Code("11011")           // e
             .Number(0, 1).Code("0100010")         // 0x0D
             .Number(0, 1).Code("0100011")         // 0x0A
             .Number(0, 1).Code("0000000000000")   // 0xFF
             .Number(0, 1).Code("00001001001")     // 0x00
             .Number(1, 1).Code("11").Number(0, 0) // copy of 3 ...
             .Code("11").Number(6, 5)              // ... from 7 back
             .EndMarker().Finish(),
         Bytes{'a', ' ', 'e', 0x0D, 0x0A, 0xFF, 0x00, 'a', ' ', 'e'}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (std::size_t piece : {std::size_t{1}, std::size_t{7}, SIZE_MAX}) {
            SCOPED_TRACE(piece);
            const Result result = Explode(c.stream, piece, 0, 5);
            EXPECT_EQ(result.code, CODEC_SUCCESS);
            EXPECT_TRUE(result.output == c.expected);
            // Nothing after the stream's last byte is asked for.
            EXPECT_EQ(result.channel.source.position, c.stream.size());
        }
    }
}

TEST(ExplodeVectors, BytesBehindTheStreamAreNeverRead) {
    // 8 literals and the end marker make 88 bits: the stream ends on a byte boundary, unfilled.
    StreamBuilder builder = Literals(Text("12345678"));
    builder.EndMarker();
    ASSERT_EQ(builder.BitCount() % 8, 0u);
    Bytes stream = builder.Finish();
    const std::size_t streamSize = stream.size();
    stream.insert(stream.end(), {0xFF, 0x00, 0x13});
    for (std::size_t piece : {std::size_t{1}, SIZE_MAX}) {
        SCOPED_TRACE(piece);
        const Result result = Explode(stream, piece, 0, piece == 1 ? 5 : SIZE_MAX);
        EXPECT_EQ(result.code, CODEC_SUCCESS);
        EXPECT_EQ(result.output, Text("12345678"));
        if (piece == 1) {
            EXPECT_EQ(result.channel.source.position, streamSize);
        }
    }
}

TEST(ExplodeVectors, CopyBeforeTheFirstByteGivesZeros) {
    const Result result = Explode(Literals(Text("ab")).Copy(6, 4).EndMarker().Finish());
    EXPECT_EQ(result.code, CODEC_SUCCESS);
    EXPECT_EQ(result.output, (Bytes{'a', 'b', 0, 0, 'a', 'b', 0, 0}));
}

TEST(ExplodeVectors, HeaderFailuresWriteNothing) {
    const struct {
        const char* name;
        Bytes stream;
        unsigned code;
    } cases[] = {
        {"empty", {}, CODEC_BAD_DATA},
        {"the 4-byte empty stream", {0, 4, 0x01, 0xFF}, CODEC_BAD_DATA},
        {"size code tested first", {7, 9, 0, 0, 0}, CODEC_BAD_DICTIONARY_SIZE},
        {"size code 3", {0, 3, 0, 0, 0}, CODEC_BAD_DICTIONARY_SIZE},
        {"size code 7", {1, 7, 0, 0, 0}, CODEC_BAD_DICTIONARY_SIZE},
        {"type 7", {7, 4, 0, 0, 0}, CODEC_BAD_COMPRESSION_TYPE},
        {"type 2", {2, 6, 0, 0, 0}, CODEC_BAD_COMPRESSION_TYPE},
        {"bad sizes behind a short first read", {7, 9, 0, 0}, CODEC_BAD_DATA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Result result = Explode(c.stream);
        EXPECT_EQ(result.code, c.code);
        EXPECT_TRUE(result.channel.sink.pieces.empty());
        EXPECT_EQ(result.channel.source.requests.size(), 1u);
    }
    // A sound stream cut short by the first read is bad data too.
    const Result shortRead = Explode(Literals(Text("abcdef")).EndMarker().Finish(), SIZE_MAX, 0, 4);
    EXPECT_EQ(shortRead.code, CODEC_BAD_DATA);
    EXPECT_TRUE(shortRead.channel.sink.pieces.empty());
}

TEST(ExplodeVectors, CutStreamsGiveWhatWasDecoded) {
    const Bytes data = Text("cut here, cut here");
    StreamBuilder builder = Literals(Text("cut here, "));
    builder.Copy(8, 10);
    const std::size_t tokenBits = builder.BitCount();
    builder.EndMarker();
    const Bytes whole = builder.Finish();
    ASSERT_EQ(Explode(whole).output, data);
    // Cut at every byte: tokens complete in the bytes kept are written, the rest is not.
    for (std::size_t keep = 5; keep < whole.size(); ++keep) {
        SCOPED_TRACE(keep);
        const Bytes cut(whole.begin(), whole.begin() + keep);
        const Result result = Explode(cut, 3, 0, 5);
        EXPECT_EQ(result.code, CODEC_INPUT_ENDED_EARLY);
        const std::size_t bitsKept = (keep - 2) * 8;
        const std::size_t literalsKept = std::min<std::size_t>(bitsKept / 9, 10);
        const std::size_t expected = bitsKept >= tokenBits ? data.size() : literalsKept;
        EXPECT_EQ(result.output, Bytes(data.begin(), data.begin() + expected));
        ASSERT_FALSE(result.channel.sink.pieces.empty());  // one last write even when empty
        EXPECT_EQ(result.channel.sink.pieces.size(), 1u);
        EXPECT_EQ(result.channel.source.callsAfterEnd, 0u);
    }
}

TEST(ImplodeVectors, SmallestInputsGiveTheseExactBits) {
    // Binary "A": flag 0, 0x41 from bit 0 (1,0,0,0,0,0,1,0), then the end marker.
    const Bytes binaryA = Implode(Text("A"), CODEC_TYPE_BINARY, 1024).output;
    EXPECT_EQ(binaryA, StreamBuilder(0, 4).Code("0" "10000010").EndMarker().Finish());
    EXPECT_EQ(binaryA, (Bytes{0x00, 0x04, 0x82, 0x02, 0xFE, 0x01}));
    // ASCII space: flag 0 and the code 1111.
    const Bytes asciiSpace = Implode(Text(" "), CODEC_TYPE_ASCII, 2048).output;
    EXPECT_EQ(asciiSpace, StreamBuilder(1, 5).Code("01111").EndMarker().Finish());
    EXPECT_EQ(asciiSpace, (Bytes{0x01, 0x05, 0x3E, 0xE0, 0x1F}));
    // Empty input: the header and the 16 bits of the end marker, no fill.
    EXPECT_EQ(Implode({}, CODEC_TYPE_ASCII, 4096).output, (Bytes{0x01, 0x06, 0x01, 0xFF}));
}

TEST(ImplodeVectors, PairRepeatsFartherThan256AreLiterals) {
    // "ab", then n other bytes, then "ab" again: a copy of 2 (here 14 bits) beats two literals
    // (18 bits), but may reach back only up to 256.
    for (unsigned gap : {253u, 254u, 255u}) {
        SCOPED_TRACE(gap);
        Bytes data = Text("ab");
        // Filler without any repeated pair: steps of 1, then steps of 3, among 128..255.
        for (unsigned i = 0; i < gap; ++i)
            data.push_back(static_cast<uint8_t>(128 + (i < 128 ? i : (i - 128) * 3 % 128)));
        data.insert(data.end(), {'a', 'b'});
        const Bytes stream = Implode(data, CODEC_TYPE_BINARY, 4096).output;
        const Bytes head(data.begin(), data.end() - 2);
        if (gap + 2 <= 256)
            EXPECT_EQ(stream, Literals(head, 6).Copy(2, gap + 2).EndMarker().Finish());
        else
            EXPECT_EQ(stream, Literals(data, 6).EndMarker().Finish());
        EXPECT_EQ(Explode(stream).output, data);
    }
}

}  // namespace
