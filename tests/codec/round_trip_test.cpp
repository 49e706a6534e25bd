// Round trips through implode and explode: made data that hits the format's limits, and the
// corpus files, for both literal codings and all three dictionary sizes.
#include "codec_test_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <random>
#include <string>
#include <tuple>

#ifndef CODEC_CORPUS_DIR
// An empty path makes CorpusFiles skip rather than fail.
#define CODEC_CORPUS_DIR ""
#endif

using namespace codec_test;

namespace {

// Combined with kDictionarySizes by INSTANTIATE_TEST_SUITE_P into six parameter pairs.
const unsigned kTypes[] = {CODEC_TYPE_BINARY, CODEC_TYPE_ASCII};
const unsigned kDictionarySizes[] = {1024, 2048, 4096};

// The same seed always gives the same bytes. alphabet limits the values to 0 to alphabet-1, so 4
// gives only 0 to 3.
Bytes RandomBytes(std::size_t count, unsigned seed, unsigned alphabet = 256) {
    std::mt19937 random(seed);
    Bytes bytes(count);
    for (auto& b : bytes) b = static_cast<uint8_t>(random() % alphabet);
    return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
    Bytes all;
    for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Data shaped so that the encoder's choices sit on the format's limits.
struct MadeData {
    const char* name;
    Bytes data;
};

// Rebuilt on each call. SmallReadPieces relies on the "text" entry staying last.
std::vector<MadeData> MadeDataSet() {
    std::vector<MadeData> set;
    set.push_back({"empty", {}});
    set.push_back({"one byte", {0x41}});
    set.push_back({"two bytes", {0x00, 0xFF}});
    Bytes everyByte(256);
    for (unsigned i = 0; i < 256; ++i) everyByte[i] = static_cast<uint8_t>(i);
    set.push_back({"every byte value", everyByte});
    set.push_back({"every byte value twice", Concat({everyByte, everyByte})});
    // One literal, then exactly the longest single copy, 518.
    set.push_back({"run of 518", Bytes(1 + 518, 'x')});
    // One byte more than the longest copy, so the run cannot be a single copy.
    set.push_back({"run of 519", Bytes(1 + 519, 'x')});
    set.push_back({"long run", Bytes(100000, 0)});
    // A 2-byte repeat 256 back may be a copy; at 257 back it must not be.
    for (unsigned gap : {254u, 255u, 256u}) {
        // The second pair starts gap + 2 bytes after the first: 256, 257 and 258 back.
        Bytes noise = RandomBytes(gap, gap);
        set.push_back({"pair repeat", Concat({{0xAB, 0xCD}, noise, {0xAB, 0xCD}})});
    }
    // Repeats of 3 bytes and of 518 bytes just inside and just outside each dictionary size.
    for (unsigned back : {1024u, 1025u, 2048u, 2049u, 4096u, 4097u}) {
        // The second triple starts exactly back bytes after the first, so 1025, 2049 and 4097 lie
        // one beyond their dictionary.
        set.push_back({"triple at dictionary edge",
                       Concat({{1, 2, 3}, RandomBytes(back - 3, back), {1, 2, 3}})});
        // The second block starts back bytes after the first. The third follows at once, so it is
        // also reachable 518 back.
        Bytes block = RandomBytes(518, back + 1);
        set.push_back({"long repeat at dictionary edge",
                       Concat({block, RandomBytes(back - 518, back + 2), block, block})});
    }
    set.push_back({"random", RandomBytes(70000, 7)});
    set.push_back({"small alphabet", RandomBytes(50000, 8, 4)});
    Bytes text;
    const std::string words[] = {"the ", "archive ", "of ", "documents ", "\r\n", "Praha ", "1998 "};
    std::mt19937 random(9);
    // Words are added until at least 60000 bytes, with many repeats at short distances.
    while (text.size() < 60000) {
        const std::string& w = words[random() % 7];
        text.insert(text.end(), w.begin(), w.end());
    }
    set.push_back({"text", text});
    return set;
}

// Packs with the given piece size, checks the header bytes, then unpacks with the same piece size
// and compares.
void ExpectRoundTrip(const Bytes& data, unsigned type, unsigned dictionarySize,
                     std::size_t piece = SIZE_MAX) {
    const Result packed = Implode(data, type, dictionarySize, piece);
    ASSERT_EQ(packed.code, CODEC_SUCCESS);
    ASSERT_GE(packed.output.size(), 4u);
    EXPECT_EQ(packed.output[0], type);
    // 1024, 2048 and 4096 must give the size codes 4, 5 and 6.
    EXPECT_EQ(packed.output[1], dictionarySize == 1024 ? 4 : dictionarySize == 2048 ? 5 : 6);
    if (data.empty()) {
        // The shortest stream: header, then the end marker's 16 bits.
        EXPECT_EQ(packed.output, (Bytes{static_cast<uint8_t>(type), packed.output[1], 0x01, 0xFF}));
        return;
    }
    // explode needs at least 5 bytes from its first read.
    const Result unpacked = Explode(packed.output, piece, 0, std::max<std::size_t>(piece, 5));
    ASSERT_EQ(unpacked.code, CODEC_SUCCESS);
    ASSERT_EQ(unpacked.output.size(), data.size());
    EXPECT_TRUE(unpacked.output == data);
}

class RoundTrip : public testing::TestWithParam<std::tuple<unsigned, unsigned>> {};

TEST_P(RoundTrip, MadeData) {
    const auto [type, dictionarySize] = GetParam();
    for (const MadeData& made : MadeDataSet()) {
        SCOPED_TRACE(made.name);
        SCOPED_TRACE(made.data.size());
        ExpectRoundTrip(made.data, type, dictionarySize);
    }
}

TEST_P(RoundTrip, SmallReadPieces) {
    const auto [type, dictionarySize] = GetParam();
    // back() is the "text" entry of more than 60000 bytes.
    const Bytes data = MadeDataSet().back().data;
    // A piece of 1 byte, the 5 that explode's first read needs, an odd 7, and 4095 just under a
    // dictionary size.
    for (std::size_t piece : {1, 5, 7, 4095}) {
        SCOPED_TRACE(piece);
        ExpectRoundTrip(data, type, dictionarySize, piece);
    }
}

TEST_P(RoundTrip, CorpusFiles) {
    const std::filesystem::path corpus = CODEC_CORPUS_DIR;
    // Skipped rather than failed, so builds without the corpus still pass.
    if (corpus.empty() || !std::filesystem::is_directory(corpus))
        GTEST_SKIP() << "corpus folder not found: " << corpus;
    const auto [type, dictionarySize] = GetParam();
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file()) continue;
        SCOPED_TRACE(entry.path().string());
        ExpectRoundTrip(ReadFile(entry.path().string()), type, dictionarySize);
    }
}

INSTANTIATE_TEST_SUITE_P(TypesAndSizes, RoundTrip,
                         testing::Combine(testing::ValuesIn(kTypes),
                                          testing::ValuesIn(kDictionarySizes)));

}  // namespace
