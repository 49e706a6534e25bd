// Fuzz target: explode on arbitrary input. Any result code is fine; a sanitizer report, a broken
// calling contract or a result outside 0 to 4 is not.
#include "fuzz_targets.h"

#include "codec/codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

struct ExplodeRun {
    const uint8_t* stream;
    std::size_t size;
    std::size_t position = 0;
    std::size_t piece;
    bool ended = false;
    bool broken = false;
    unsigned reads = 0, writes = 0, lastWrite = 0;
    bool shortWriteSeen = false;
    std::size_t written = 0;
};

unsigned Read(char* buffer, unsigned* size, void* context) {
    ExplodeRun& run = *static_cast<ExplodeRun*>(context);
    if (run.ended || *size != 2048) run.broken = true;  // asked after the end, or a wrong size
    const std::size_t first = std::max<std::size_t>(run.piece, 5);
    const std::size_t count =
        std::min({static_cast<std::size_t>(*size), run.reads == 0 ? first : run.piece, run.size - run.position});
    if (count > 0) std::memcpy(buffer, run.stream + run.position, count);
    run.position += count;
    ++run.reads;
    if (count == 0) run.ended = true;
    return static_cast<unsigned>(count);
}

void Write(char* buffer, unsigned* size, void* context) {
    ExplodeRun& run = *static_cast<ExplodeRun*>(context);
    // Only the last piece may be shorter than 4096 bytes, and it may not be 4096 or more.
    if (run.shortWriteSeen || *size > 4096) run.broken = true;
    if (*size < 4096) run.shortWriteSeen = true;
    // Touch every byte, so that a piece reaching outside the work area is caught.
    unsigned sum = 0;
    for (unsigned i = 0; i < *size; ++i) sum += static_cast<unsigned char>(buffer[i]);
    run.lastWrite = sum;
    run.written += *size;
    ++run.writes;
}

}  // namespace

bool ExplodeOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return true;
    ExplodeRun run;
    run.piece = 1 + data[0] * 8u;
    // The stream in a block of its own size, so that reading past it is caught.
    std::unique_ptr<uint8_t[]> stream(new uint8_t[size - 1]);
    std::memcpy(stream.get(), data + 1, size - 1);
    run.stream = stream.get();
    run.size = size - 1;
    std::unique_ptr<char[]> work(new char[EXPLODE_WORK_AREA_SIZE + 3]);
    const unsigned result = explode(Read, Write, work.get() + data[0] % 4, &run);

    if (result > CODEC_INPUT_ENDED_EARLY) return false;
    const bool wrote = run.writes > 0;
    if (result >= CODEC_BAD_DICTIONARY_SIZE && result <= CODEC_BAD_DATA && wrote) return false;
    if ((result == CODEC_SUCCESS || result == CODEC_INPUT_ENDED_EARLY) && !run.shortWriteSeen) return false;
    if (result == CODEC_INPUT_ENDED_EARLY && !run.ended) return false;
    return !run.broken;
}

#ifndef CODEC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (!ExplodeOneInput(data, size)) std::abort();
    return 0;
}
#endif
