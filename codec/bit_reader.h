// Bit input for explode: a 64-bit buffer filled from the delivered bytes, bit 0 of each byte
// first. explode's fast loop fills it eight bytes at once while at least eight remain (leaving
// bits of the next bytes above `count`); Need fills it byte by byte, with read-callback calls only
// when every delivered byte is used up.
#ifndef CODEC_BIT_READER_H
#define CODEC_BIT_READER_H

#include "codec/codec.h"

#include <bit>
#include <cstdint>
#include <cstring>

namespace codec {

inline constexpr unsigned kReadPieceSize = 2048;

inline uint64_t LoadLittleEndian64(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint64_t value;
        std::memcpy(&value, p, 8);
        return value;
    } else {
        uint64_t value = 0;
        for (unsigned i = 0; i < 8; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
        return value;
    }
}

struct BitReader {
    uint64_t bits;  // next stream bits from bit 0; above `count` it may hold bits of *next
    unsigned count; // bits of `bits` that are taken from the input
    const uint8_t* next;
    const uint8_t* end;
    bool ended; // the read callback has returned 0: it is never called again

    uint64_t Peek(unsigned n) const { return bits & ((uint64_t{1} << n) - 1); }
    void Drop(unsigned n) {
        bits >>= n;
        count -= n;
    }
};

// The careful side: fills `reader` to at least n bits (n <= 32), asking the read callback for
// another piece whenever the delivered bytes are used up. Returns false when the input ends
// first; the bits that did arrive stay in the buffer, with zeros above them.
inline bool Need(BitReader& reader, unsigned n, uint8_t* input, CodecReadCallback read,
                 void* context) {
    reader.bits &= (uint64_t{1} << reader.count) - 1; // drop look-ahead left by the fast loop
    while (reader.count < n) {
        if (reader.next == reader.end) {
            if (reader.ended) return false;
            unsigned size = kReadPieceSize;
            unsigned got = read(reinterpret_cast<char*>(input), &size, context);
            if (got == 0) {
                reader.ended = true;
                return false;
            }
            if (got > kReadPieceSize) got = kReadPieceSize; // never trust more than the buffer
            reader.next = input;
            reader.end = input + got;
        }
        reader.bits |= static_cast<uint64_t>(*reader.next++) << reader.count;
        reader.count += 8;
    }
    return true;
}

} // namespace codec

#endif
