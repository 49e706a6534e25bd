// A slow decoder written straight from the format's tables, bit by bit, that also checks that no
// copy reaches before the data and that the stream ends as it must. implode's streams must satisfy
// it; random streams built within the limits must decode the same through explode.
#include "codec/code_tables.h"

#include "codec_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <random>
#include <string>

#ifndef CODEC_CORPUS_DIR
// With no corpus folder from the build, this empty path makes every is_regular_file check below
// false, so only the made inputs get tested.
#define CODEC_CORPUS_DIR ""
#endif

using namespace codec_test;

namespace {

// The ASCII literal code built again from its code lengths by the construction rule, as strings.
std::map<std::string, unsigned> AsciiStrings() {
    // Maps each code, written as a string of '0' and '1' in reading order, to its byte, so the
    // decoder can look codes up by a growing prefix.
    std::map<std::string, unsigned> strings;
    // value is the canonical code number. previousLength lets that number be shifted left by the
    // growth in length when the walk reaches longer codes.
    unsigned value = 0, previousLength = 0;
    bool first = true;
    // Walking lengths upward, and bytes upward within a length, gives canonical order, so shorter
    // codes take the smaller numbers.
    for (unsigned length = 1; length <= 13; ++length)
        for (unsigned byte = 0; byte < 256; ++byte) {
            if (codec::kAsciiCodeBits[byte] != length) continue;
            // The first code is 0, and each later one is the previous plus 1, shifted left by the
            // growth in length. For example, after a 4-bit code 0101 the next 5-bit code is (0101
            // + 1) << 1 = 01100.
            value = first ? 0 : (value + 1) << (length - previousLength);
            first = false;
            previousLength = length;
            std::string bits;
            // Bits are taken from the most significant end and each is flipped, so value 2 of
            // length 3 (010) is stored as "101".
            for (unsigned i = length; i-- > 0;) bits += ((value >> i) & 1) ? '0' : '1';  // inverted
            strings[bits] = byte;
        }
    return strings;
}

// Turns a table of code strings around into string-to-index, so the result is the length or
// distance code whose bits are table[i]. If two entries were equal, the later index would win.
std::map<std::string, unsigned> StringsOf(const char* const* table, unsigned count) {
    std::map<std::string, unsigned> strings;
    for (unsigned i = 0; i < count; ++i) strings[table[i]] = i;
    return strings;
}

// On an error, output holds the bytes decoded before the failing token, which tests of cut streams
// can compare.
struct Decoded {
    std::string error;  // empty when the stream is sound and within every limit
    Bytes output;
};

// Reads tokens until the end marker and stops at the first rule broken. A flag bit of 0 starts a
// literal and 1 starts a copy.
Decoded ReferenceDecode(const Bytes& stream) {
    // Static, so the three lookup maps are built once and shared by every call.
    static const auto lengthStrings = StringsOf(kLengthCodeStrings, 16);
    static const auto distanceStrings = StringsOf(kDistanceCodeStrings, 64);
    static const auto asciiStrings = AsciiStrings();
    Decoded result;
    // The header takes 2 bytes, and even an empty stream's end marker adds 16 bits, so anything
    // shorter than 4 bytes cannot be sound.
    if (stream.size() < 4) return {"shorter than 4 bytes", {}};
    const unsigned type = stream[0], k = stream[1];
    // Type 0 is binary and 1 is ASCII. k is the dictionary size code: the tests pair 4, 5 and 6
    // with 1024, 2048 and 4096.
    if (type > 1 || k < 4 || k > 6) return {"bad header", {}};
    // Counted from the start of the stream, so the first 16 bits, the header, are skipped.
    std::size_t bit = 16;
    // Past the end, next clears ok and gives 0 instead of stopping at once. Callers check ok after
    // a whole token.
    auto next = [&](bool& ok) {
        if (bit >= stream.size() * 8) {
            ok = false;
            return 0u;
        }
        // Bit 0 of each byte comes first.
        const unsigned value = (stream[bit / 8] >> (bit % 8)) & 1;
        ++bit;
        return value;
    };
    // Extra bits come low bit first: reading 1, 0, 1 gives 5.
    auto number = [&](unsigned bits, bool& ok) {
        unsigned value = 0;
        for (unsigned i = 0; i < bits; ++i) value |= next(ok) << i;
        return value;
    };
    // The search works because the codes are prefix-free, so the first match is the code. It gives
    // up after 16 bits or at the end of data, leaving ok false.
    auto code = [&](const std::map<std::string, unsigned>& strings, bool& ok) {
        std::string read;
        while (ok && read.size() < 16) {
            read += next(ok) ? '1' : '0';
            if (auto found = strings.find(read); found != strings.end()) return found->second;
        }
        ok = false;
        return 0u;
    };
    // ok is reset for each token, so an error names the token that was cut.
    for (;;) {
        bool ok = true;
        // A stream that ends where a flag is due reads as 0 here with ok false, so it is reported
        // as cut inside a literal.
        if (next(ok) == 0) {
            // Binary literals are 8 plain bits. ASCII literals use the code built by AsciiStrings.
            const unsigned byte = type == 0 ? number(8, ok) : code(asciiStrings, ok);
            if (!ok) return {"cut inside a literal", result.output};
            result.output.push_back(static_cast<uint8_t>(byte));
            continue;
        }
        // The length code, 0 to 15, indexes both the base table and the extra-bits table.
        const unsigned lengthCode = code(lengthStrings, ok);
        const unsigned length = kLengthBase[lengthCode] + number(kLengthExtra[lengthCode], ok);
        // 519 is one beyond the longest copy, 518, and marks the end. Testing ok first keeps a cut
        // copy from being taken for the end.
        if (ok && length == 519) break;
        // A length of 2 takes 2 low distance bits, any other length takes k. With the high part at
        // most 63, that reaches (63 << 2) + 3 + 1 = 256 for length 2, and 64 << k otherwise, such
        // as 1024 for k = 4.
        const unsigned lowBits = length == 2 ? 2 : k;
        const unsigned high = code(distanceStrings, ok);
        // The +1 makes distances run from 1, so a copy can never point at the byte being written.
        const unsigned distance = (high << lowBits) + number(lowBits, ok) + 1;
        if (!ok) return {"cut inside a copy", result.output};
        // (A copy of 2 from beyond 256, or any copy from beyond the dictionary, cannot be written:
        // the high part stops at 63. An encoder that tried would be caught by the output.)
        if (distance > result.output.size()) return {"copy from before the data", result.output};
        // Bytes are copied one at a time, so a distance shorter than the length repeats freshly
        // written output. Distance 1 with length 5 gives the last byte five more times.
        for (unsigned i = 0; i < length; ++i) result.output.push_back(result.output[result.output.size() - distance]);
    }
    // The end marker's byte is the last one, completed with zero bits.
    if ((bit + 7) / 8 != stream.size()) return {"bytes behind the end marker", result.output};
    // The rest of the last byte, after the end marker, must be zero bits.
    for (; bit % 8 != 0; ++bit)
        if ((stream[bit / 8] >> (bit % 8)) & 1) return {"fill bit set", result.output};
    // The error string is still empty here, which the tests read as a sound stream.
    return result;
}

// The result is the same for a given seed. About a third of the picks are random bytes and the
// rest are fixed words, which gives repeats to copy.
Bytes Sample(unsigned seed, std::size_t size) {
    std::mt19937 random(seed);
    Bytes data;
    const std::string words[] = {"ab", "abc", "\x00\x00\x00\x00", "dictionary ", "\xE1\xE8", "zz"};
    while (data.size() < size) {
        if (random() % 3 == 0) {
            data.push_back(static_cast<uint8_t>(random()));
        } else {
            const std::string& w = words[random() % 6];
            data.insert(data.end(), w.begin(), w.end());
        }
    }
    return data;
}

// Every input, packed with both literal codings and all three dictionary sizes, must pass the
// reference checks and give back exactly the input.
TEST(ReferenceDecoder, ImplodeWritesOnlyWhatTheFormatAllows) {
    std::vector<std::pair<std::string, Bytes>> inputs;
    // Four samples of 3000, 10000, 17000 and 24000 bytes.
    for (unsigned seed = 0; seed < 4; ++seed) inputs.push_back({"sample", Sample(seed, 3000 + seed * 7000)});
    inputs.push_back({"long run", Bytes(5000, 'r')});
    const std::filesystem::path corpus = CODEC_CORPUS_DIR;
    // Only the named files that are present are added. Missing ones are passed over without
    // failing.
    for (const char* name : {"fields.c", "grammar.lsp", "xargs.1", "sum", "ptt5"})
        if (std::filesystem::is_regular_file(corpus / name))
            inputs.push_back({name, ReadFile((corpus / name).string())});
    for (const auto& [name, data] : inputs) {
        for (unsigned type : {CODEC_TYPE_BINARY, CODEC_TYPE_ASCII}) {
            for (unsigned dictionarySize : {1024u, 2048u, 4096u}) {
                SCOPED_TRACE(testing::Message() << name << ", type " << type << ", " << dictionarySize);
                const Result packed = Implode(data, type, dictionarySize);
                ASSERT_EQ(packed.code, CODEC_SUCCESS);
                // Checked by the reference decoder rather than explode, so a stream that explode
                // accepts but the format forbids is still caught.
                const Decoded decoded = ReferenceDecode(packed.output);
                EXPECT_EQ(decoded.error, "");
                EXPECT_TRUE(decoded.output == data);
            }
        }
    }
}

// The reference decoder must reject bad streams itself. Here a copy 2 back is made when only one
// byte exists.
TEST(ReferenceDecoder, CatchesStreamsOutsideTheLimits) {
    EXPECT_EQ(ReferenceDecode(StreamBuilder(0, 4).Literal('a').Copy(3, 2).EndMarker().Finish()).error,
              "copy from before the data");
    Bytes trailing = StreamBuilder(0, 4).Literal('a').EndMarker().Finish();
    EXPECT_EQ(ReferenceDecode(trailing).error, "");
    // A single zero byte after a sound stream is enough to break the rule that the end marker's
    // byte comes last.
    trailing.push_back(0);
    EXPECT_EQ(ReferenceDecode(trailing).error, "bytes behind the end marker");
}

// The fixed seed makes the rounds the same on every run.
TEST(ReferenceDecoder, RandomStreamsWithinTheLimitsDecodeAlike) {
    // Streams of random tokens that any encoder could have written: explode must give exactly
    // what the tokens say.
    std::mt19937 random(2024);
    for (int round = 0; round < 60; ++round) {
        // k cycles through 4, 5 and 6, so each dictionary size code gets 20 rounds.
        const uint8_t k = static_cast<uint8_t>(4 + round % 3);
        StreamBuilder stream(CODEC_TYPE_BINARY, k);
        Bytes expected;
        const unsigned tokens = 1 + random() % 3000;
        for (unsigned t = 0; t < tokens; ++t) {
            // Copies start only after two literals exist. Literal values 0 to 7 keep the alphabet
            // small.
            if (expected.size() < 2 || random() % 2 == 0) {
                const uint8_t byte = static_cast<uint8_t>(random() % 8);
                stream.Literal(byte);
                expected.push_back(byte);
                continue;
            }
            // Lengths are 2 to 21 most of the time, and 2 to 518 a quarter of the time, which
            // reaches the longest copy.
            unsigned length = 2 + random() % (random() % 4 == 0 ? 517 : 20);
            // The reach is held to the bytes already written and to what the format can express:
            // 256 for a length of 2, and 64 << k otherwise (1024, 2048, 4096).
            const unsigned reach = std::min<std::size_t>(expected.size(), length == 2 ? 256 : 64u << k);
            const unsigned distance = 1 + random() % reach;
            stream.Copy(length, distance);
            for (unsigned i = 0; i < length; ++i) expected.push_back(expected[expected.size() - distance]);
        }
        const Bytes bytes = stream.EndMarker().Finish();
        SCOPED_TRACE(round);
        ASSERT_EQ(ReferenceDecode(bytes).error, "");
        // The random piece size, from 1 to 3000, varies how the stream reaches explode from round
        // to round.
        const Result result = Explode(bytes, 1 + random() % 3000, round % 16, 5);
        ASSERT_EQ(result.code, CODEC_SUCCESS);
        ASSERT_TRUE(result.output == expected);
    }
}

}  // namespace
