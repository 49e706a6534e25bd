// The codec's fuzz targets as plain functions, so that the saved corpus also runs as an ordinary
// test. Each returns false when the codec broke its contract; libFuzzer's entry point aborts then.
#ifndef FUZZ_FUZZ_TARGETS_H
#define FUZZ_FUZZ_TARGETS_H

#include <cstddef>
#include <cstdint>

// explode on arbitrary input: byte 0 picks the size of the read pieces, the rest is the stream.
bool ExplodeOneInput(const uint8_t* data, std::size_t size);

// implode then explode: byte 0 picks the type, the dictionary size and the read pieces, the rest
// is the data, which must come back unchanged.
bool RoundTripOneInput(const uint8_t* data, std::size_t size);

#endif
