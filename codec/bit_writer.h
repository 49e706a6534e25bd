// Bit output for implode: numbers go into the stream least significant bit first, bytes fill
// from bit 0, and the stream leaves in 2048-byte pieces through the write callback.
#ifndef CODEC_BIT_WRITER_H
#define CODEC_BIT_WRITER_H

#include "codec/codec.h"

#include <cstdint>
#include <cstring>

namespace codec {

inline constexpr unsigned kWritePieceSize = 2048;

struct BitWriter {
    // Room for one piece plus the few bytes that a flush of the bit buffer may add past it.
    static constexpr unsigned kBufferSize = kWritePieceSize + 8;

    uint64_t bits;
    unsigned count; // valid bits in `bits`, below 32 between calls of Put
    unsigned used;  // bytes in `buffer`
    CodecWriteCallback write;
    void* context;
    uint8_t* buffer;

    void Start(uint8_t* bufferInWorkArea, CodecWriteCallback writeCallback, void* writeContext) {
        bits = 0;
        count = 0;
        used = 0;
        write = writeCallback;
        context = writeContext;
        buffer = bufferInWorkArea;
    }

    // Appends the low `length` bits of `value`; length + the pending count stays below 64 since
    // callers put at most 32 bits at a time.
    void Put(uint64_t value, unsigned length) {
        bits |= value << count;
        count += length;
        if (count >= 32) {
            const uint32_t word = static_cast<uint32_t>(bits);
            buffer[used] = static_cast<uint8_t>(word);
            buffer[used + 1] = static_cast<uint8_t>(word >> 8);
            buffer[used + 2] = static_cast<uint8_t>(word >> 16);
            buffer[used + 3] = static_cast<uint8_t>(word >> 24);
            used += 4;
            bits >>= 32;
            count -= 32;
            if (used >= kWritePieceSize) SendPiece();
        }
    }

    // Completes the last byte with zero bits and hands over the rest: 0 to 2048 bytes.
    void Finish() {
        while (count > 0) {
            buffer[used++] = static_cast<uint8_t>(bits);
            bits >>= 8;
            count = count > 8 ? count - 8 : 0;
        }
        if (used > kWritePieceSize) SendPiece();
        unsigned size = used;
        write(reinterpret_cast<char*>(buffer), &size, context);
        used = 0;
    }

private:
    void SendPiece() {
        unsigned size = kWritePieceSize;
        write(reinterpret_cast<char*>(buffer), &size, context);
        used -= kWritePieceSize;
        std::memmove(buffer, buffer + kWritePieceSize, used);
    }
};

} // namespace codec

#endif
