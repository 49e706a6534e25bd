// Replays the saved fuzz corpus through the fuzz targets as an ordinary test, so that every
// build (and not only the fuzzing one) checks the inputs that once mattered.
#include "fuzz/fuzz_targets.h"

#include "codec_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#ifndef CODEC_FUZZ_CORPUS_DIR
#define CODEC_FUZZ_CORPUS_DIR ""
#endif

namespace {

void Replay(const char* name, const std::function<bool(const uint8_t*, std::size_t)>& target) {
    const std::filesystem::path folder = std::filesystem::path(CODEC_FUZZ_CORPUS_DIR) / name;
    ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
    unsigned inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        SCOPED_TRACE(entry.path().string());
        const codec_test::Bytes input = codec_test::ReadFile(entry.path().string());
        EXPECT_TRUE(target(input.data(), input.size()));
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

TEST(FuzzCorpus, ExplodeInputs) { Replay("explode", ExplodeOneInput); }
TEST(FuzzCorpus, RoundTripInputs) { Replay("round_trip", RoundTripOneInput); }

}  // namespace
