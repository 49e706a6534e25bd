// Fuzz target: implode then explode arbitrary data with every type and dictionary size; the data
// must come back unchanged, and both calls must keep their read and write sizes.
#include "fuzz_targets.h"

#include "codec/codec.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct Pipe {
    Pipe(const uint8_t* in, std::size_t inSize, std::size_t readPiece, bool forImplode)
        : input(in), size(inSize), piece(readPiece), expectedRequest(forImplode ? 4096 : 2048),
          implodeReads(forImplode), fullPiece(forImplode ? 2048 : 4096) {}
    const uint8_t* input;
    std::size_t size;
    std::size_t position = 0;
    std::size_t piece;
    unsigned expectedRequest;  // what the next read must ask for
    bool implodeReads;         // implode's block rule applies, else explode's 2048
    bool ended = false;
    bool broken = false;
    unsigned fullPiece;  // size of every write but the last
    bool shortWriteSeen = false;
    std::vector<uint8_t> output;
};

unsigned Read(char* buffer, unsigned* size, void* context) {
    Pipe& pipe = *static_cast<Pipe*>(context);
    if (pipe.ended || *size != pipe.expectedRequest) pipe.broken = true;
    const std::size_t limit = pipe.implodeReads || pipe.position > 0 ? pipe.piece : std::max<std::size_t>(pipe.piece, 5);
    const std::size_t count = std::min({static_cast<std::size_t>(*size), limit, pipe.size - pipe.position});
    if (count > 0) std::memcpy(buffer, pipe.input + pipe.position, count);
    pipe.position += count;
    if (count == 0) pipe.ended = true;
    if (pipe.implodeReads) {
        pipe.expectedRequest -= static_cast<unsigned>(count);
        if (pipe.expectedRequest == 0) pipe.expectedRequest = 4096;
    }
    return static_cast<unsigned>(count);
}

void Write(char* buffer, unsigned* size, void* context) {
    Pipe& pipe = *static_cast<Pipe*>(context);
    if (pipe.shortWriteSeen || *size > pipe.fullPiece) pipe.broken = true;
    if (*size < pipe.fullPiece) pipe.shortWriteSeen = true;
    pipe.output.insert(pipe.output.end(), buffer, buffer + *size);
}

}  // namespace

bool RoundTripOneInput(const uint8_t* data, std::size_t size) {
    if (size == 0) return true;
    unsigned type = data[0] & 1;
    unsigned dictionarySize = 1024u << ((data[0] >> 1) % 3);
    const std::size_t piece = 1 + (data[0] >> 3) * 200u;
    std::unique_ptr<uint8_t[]> input(new uint8_t[size - 1]);
    if (size > 1) std::memcpy(input.get(), data + 1, size - 1);

    Pipe pack(input.get(), size - 1, piece, true);
    std::unique_ptr<char[]> packArea(new char[IMPLODE_WORK_AREA_SIZE]);
    if (implode(Read, Write, packArea.get(), &pack, &type, &dictionarySize) != CODEC_SUCCESS) return false;
    if (pack.broken || !pack.ended || pack.output.size() < 4) return false;
    if (size == 1) return pack.output.size() == 4;  // the empty stream: explode refuses it

    Pipe unpack(pack.output.data(), pack.output.size(), piece, false);
    std::unique_ptr<char[]> unpackArea(new char[EXPLODE_WORK_AREA_SIZE]);
    if (explode(Read, Write, unpackArea.get(), &unpack) != CODEC_SUCCESS) return false;
    // Nothing behind the end marker is read; the output is the data.
    return !unpack.broken && unpack.position == pack.output.size() &&
           unpack.output.size() == size - 1 && std::equal(unpack.output.begin(), unpack.output.end(), data + 1);
}

#ifndef CODEC_FUZZ_REPLAY
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    if (!RoundTripOneInput(data, size)) std::abort();
    return 0;
}
#endif
