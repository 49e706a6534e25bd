// The calling contract, checked through callbacks that record every call: read and write sizes,
// the order of the result-code tests, no call after the input ends, the context passed through,
// and work areas at any address holding anything.
#include "codec_test_support.h"

#include <gtest/gtest.h>

#include <random>

using namespace codec_test;

namespace {

Bytes Sample(std::size_t size) {
    // Seeded with the size, so the same size always gives the same bytes, and a test may build its
    // sample twice.
    std::mt19937 random(size);
    Bytes data(size);
    // Compressible but not trivially: short words from a small alphabet.
    for (auto& b : data) b = static_cast<uint8_t>('a' + random() % 6);
    return data;
}

// What implode must ask for when the source delivers at most `piece` bytes a call: 4096, then
// the rest of the block after each short read, then 4096 again after each full block.
std::vector<unsigned> ExpectedImplodeReads(std::size_t total, std::size_t piece) {
    // Every request is recorded, including the last one that gets 0. Total 5000 with piece 1000
    // gives 4096, 3096, 2096, 1096, 96, then 4096 (904 delivered), then 3192, which gets 0 and
    // ends the list.
    std::vector<unsigned> requests;
    std::size_t delivered = 0;
    unsigned rest = 4096;
    for (;;) {
        requests.push_back(rest);
        const std::size_t got = std::min<std::size_t>({rest, piece, total - delivered});
        if (got == 0) return requests;
        delivered += got;
        rest -= static_cast<unsigned>(got);
        if (rest == 0) rest = 4096;
    }
}

TEST(ImplodeContract, ReadsBlocksAndWritesPieces) {
    // Sizes around the 4096-byte block boundary, plus empty input.
    for (std::size_t size : {0, 1, 4095, 4096, 4097, 30000}) {
        for (std::size_t piece : {std::size_t{1000}, std::size_t{4096}, std::size_t{7000}}) {
            SCOPED_TRACE(testing::Message() << "size " << size << ", piece " << piece);
            if (size > 5000 && piece < 4096) continue;  // the pattern is the same, only longer
            const Result result = Implode(Sample(size), CODEC_TYPE_ASCII, 2048, piece);
            ASSERT_EQ(result.code, CODEC_SUCCESS);
            EXPECT_EQ(result.channel.source.requests, ExpectedImplodeReads(size, piece));
            EXPECT_EQ(result.channel.source.callsAfterEnd, 0u);
            EXPECT_EQ(result.channel.wrongContexts, 0u);
            const auto& pieces = result.channel.sink.pieces;
            // Even empty input must produce at least one write.
            ASSERT_FALSE(pieces.empty());
            // Every write but the last is exactly 2048 bytes; the last may be shorter.
            for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 2048u);
            EXPECT_LE(pieces.back(), 2048u);
        }
    }
}

TEST(ImplodeContract, LongOutputComesIn2048BytePiecesThenTheRest) {
    // Random bytes hardly compress, so the output needs at least ten writes, as the assert below
    // requires.
    std::mt19937 random(1);
    Bytes noise(20000);
    for (auto& b : noise) b = static_cast<uint8_t>(random());
    const Result result = Implode(noise, CODEC_TYPE_BINARY, 1024);
    ASSERT_EQ(result.code, CODEC_SUCCESS);
    const auto& pieces = result.channel.sink.pieces;
    ASSERT_GE(pieces.size(), 10u);
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) ASSERT_EQ(pieces[i], 2048u);
    EXPECT_EQ(result.output.size(), 2048 * (pieces.size() - 1) + pieces.back());
}

TEST(ImplodeContract, BadParametersFailBeforeAnyCallback) {
    const struct {
        unsigned type, dictionarySize, code;
    } cases[] = {
        {CODEC_TYPE_BINARY, 512, CODEC_BAD_DICTIONARY_SIZE},
        {CODEC_TYPE_ASCII, 8192, CODEC_BAD_DICTIONARY_SIZE},
        {CODEC_TYPE_BINARY, 0, CODEC_BAD_DICTIONARY_SIZE},
        {2, 1000, CODEC_BAD_DICTIONARY_SIZE},  // the size is tested first
        {2, 1024, CODEC_BAD_COMPRESSION_TYPE},
        {0xFFFFFFFF, 4096, CODEC_BAD_COMPRESSION_TYPE},
    };
    // Each bad case must return its code without a single read or write.
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " " << c.dictionarySize);
        const Result result = Implode(Sample(100), c.type, c.dictionarySize);
        EXPECT_EQ(result.code, c.code);
        EXPECT_TRUE(result.channel.source.requests.empty());
        EXPECT_TRUE(result.channel.sink.pieces.empty());
    }
}

TEST(ExplodeContract, ReadsPiecesOnlyWhenUsedUpAndWritesFullPieces) {
    const Bytes data = Sample(50000);
    // The stream explode is tested on is implode's output for 50000 bytes with a 4096-byte
    // dictionary.
    const Bytes stream = Implode(data, CODEC_TYPE_BINARY, 4096).output;
    for (std::size_t piece : {std::size_t{5}, std::size_t{1000}, SIZE_MAX}) {
        SCOPED_TRACE(piece);
        const Result result = Explode(stream, piece);
        ASSERT_EQ(result.code, CODEC_SUCCESS);
        EXPECT_EQ(result.output, data);
        // Explode asks for 2048 bytes on every read, whatever the source delivers.
        for (unsigned request : result.channel.source.requests) EXPECT_EQ(request, 2048u);
        // One call per delivered piece and no more: the stream ends with its last byte.
        const std::size_t pieceSize = std::min<std::size_t>(piece, 2048);
        // The first read takes up to 2048 bytes, each later one at most min(piece, 2048). A
        // 3000-byte stream with piece 1000 leaves 952 bytes after the first read, so one more read
        // and 2 in all.
        const std::size_t afterFirst = stream.size() - std::min<std::size_t>(stream.size(), 2048);
        EXPECT_EQ(result.channel.source.requests.size(), 1 + (afterFirst + pieceSize - 1) / pieceSize);
        EXPECT_EQ(result.channel.wrongContexts, 0u);
        const auto& pieces = result.channel.sink.pieces;
        for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 4096u);
        // Full writes are 4096 bytes; 50000 bytes leave 848 for the last one.
        EXPECT_EQ(pieces.back(), data.size() % 4096);
    }
}

TEST(ExplodeContract, LastPieceIsWrittenEvenWhenEmpty) {
    const Bytes data = Sample(8192);
    const Result result = Explode(Implode(data, CODEC_TYPE_ASCII, 1024).output);
    ASSERT_EQ(result.code, CODEC_SUCCESS);
    // 8192 bytes fill exactly two 4096-byte writes, so the final write has size 0.
    EXPECT_EQ(result.channel.sink.pieces, (std::vector<unsigned>{4096, 4096, 0}));
}

TEST(ExplodeContract, InputEndingEarlyStopsReadingAndWritesTheRest) {
    const Bytes data = Sample(20000);
    Bytes stream = Implode(data, CODEC_TYPE_BINARY, 1024).output;
    // Cut in half, the stream ends in the middle of its coded data.
    stream.resize(stream.size() / 2);
    const Result result = Explode(stream, 700);
    EXPECT_EQ(result.code, CODEC_INPUT_ENDED_EARLY);
    EXPECT_EQ(result.channel.source.callsAfterEnd, 0u);
    ASSERT_FALSE(result.output.empty());
    // What was written before the end must be a prefix of the original data.
    EXPECT_TRUE(std::equal(result.output.begin(), result.output.end(), data.begin()));
    const auto& pieces = result.channel.sink.pieces;
    for (std::size_t i = 0; i + 1 < pieces.size(); ++i) EXPECT_EQ(pieces[i], 4096u);
    EXPECT_LT(pieces.back(), 4096u);
}

TEST(WorkArea, AnyAlignmentAndAnyOldContent) {
    const Bytes data = Sample(9000);
    // All 16 offsets from a 16-byte boundary; explode runs with the same offset as implode.
    for (unsigned misalignment = 0; misalignment < 16; ++misalignment) {
        SCOPED_TRACE(misalignment);
        const Result packed = Implode(data, CODEC_TYPE_BINARY, 1024, SIZE_MAX, misalignment);
        ASSERT_EQ(packed.code, CODEC_SUCCESS);
        EXPECT_EQ(Explode(packed.output, SIZE_MAX, misalignment).output, data);
    }
}

TEST(WorkArea, OneAreaServesCallAfterCall) {
    // Two different inputs in turn through the same, never cleared work areas: nothing of one call
    // leaks into the next.
    std::vector<char> implodeArea(IMPLODE_WORK_AREA_SIZE), explodeArea(EXPLODE_WORK_AREA_SIZE);
    Bytes expected[2];
    for (int round = 0; round < 4; ++round) {
        // Even rounds pack 6000 repeated bytes, odd rounds the varied sample, so the two inputs
        // alternate.
        const Bytes data = round % 2 ? Sample(7000) : Bytes(6000, 'q');
        Channel packChannel;
        packChannel.source.data = data;
        // Passed through pointers, so they must be variables.
        unsigned type = CODEC_TYPE_BINARY, size = 2048;
        SetCallInProgress(&packChannel);
        ASSERT_EQ(implode(ReadFromChannel, WriteToChannel, implodeArea.data(), &packChannel, &type, &size),
                  CODEC_SUCCESS);
        Channel unpackChannel;
        // Explode takes exactly what implode wrote.
        unpackChannel.source.data = packChannel.sink.data;
        SetCallInProgress(&unpackChannel);
        ASSERT_EQ(explode(ReadFromChannel, WriteToChannel, explodeArea.data(), &unpackChannel),
                  CODEC_SUCCESS);
        EXPECT_EQ(unpackChannel.sink.data, data);
        // From round 2 on, an input must pack to the same bytes as the last time it was packed, so
        // whatever the previous round left in the area cannot change the result.
        if (round >= 2) {
            EXPECT_EQ(packChannel.sink.data, expected[round % 2]);
        }
        expected[round % 2] = packChannel.sink.data;
    }
}

}  // namespace
