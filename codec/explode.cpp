// explode: decodes one stream. Output builds up in a window behind 4096 bytes of history, so that
// every copy the format can express (at most 4096 back) stays inside the work area whatever the
// input says; it leaves in 4096-byte pieces.
#include "codec/codec.h"

#include "codec/bit_reader.h"
#include "codec/code_tables.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <bit>
#include <new>

namespace {

using namespace codec;

inline constexpr unsigned kHistorySize = kMaxDictionarySize;
inline constexpr unsigned kWritePieceSize = 4096;
// Flag, length code, extra bits, distance code, low bits: at most 1 + 7 + 8 + 8 + 6.
inline constexpr unsigned kLongestToken = 30;
// The fast loop checks the window's room once per refill of the bit buffer. The tokens decoded
// from one refill (at most 63 bits, a copy only while 30 remain) append at most two copies of
// 518 bytes and 8 literals.
inline constexpr unsigned kMostPerRefill = 2 * kMaxCopyLength + 8;
// Decoding starts below kWindowLimit; copies may write up to 15 bytes past their end, binary
// literal runs up to 5.
inline constexpr unsigned kWindowLimit = kHistorySize + kWritePieceSize;
inline constexpr unsigned kWindowSize = kWindowLimit + kMostPerRefill + 16;

inline constexpr auto kLengthDecode = BuildDecodeTable<kLengthPeekBits>(kLengthCodeBits);
inline constexpr auto kDistanceDecode = BuildDecodeTable<kDistancePeekBits>(kDistanceCodeBits);
inline constexpr auto kAsciiDecode = BuildDecodeTable<kAsciiPeekBits>(kAsciiCodeBits);

// A copy's length in one step, indexed by the 7 bits after the flag: the first copy length of
// the code (bits 0-9), where its extra bits start counting the flag (10-13), the bits of flag, code
// and extra bits together (14-18) and the mask of the extra bits (19-26).
inline constexpr auto kCopyLengthDecode = [] {
    std::array<uint32_t, (1u << kLengthPeekBits)> table{};
    for (unsigned i = 0; i < table.size(); ++i) {
        const unsigned code = kLengthDecode[i] & 0xFF;
        const unsigned extraShift = 1 + (kLengthDecode[i] >> 8);
        const unsigned extraBits = kLengthExtraBits[code];
        table[i] = kLengthCodeBase[code] | extraShift << 10 | (extraShift + extraBits) << 14 |
                   ((1u << extraBits) - 1) << 19;
    }
    return table;
}();

struct ExplodeState {
    CodecReadCallback read;
    CodecWriteCallback write;
    void* context;
    BitReader in;
    unsigned out; // window index of the next output byte
    unsigned dictionaryBits;
    bool ascii;
    uint8_t input[kReadPieceSize];
    uint8_t window[kWindowSize];
};

static_assert(sizeof(ExplodeState) + alignof(ExplodeState) - 1 <= EXPLODE_WORK_AREA_SIZE,
              "explode state must fit the work area at any alignment");

enum class Step { kToken, kEndMarker, kInputEnded };

// Appends `length` bytes taken `distance` back. distance <= kHistorySize and out >= kHistorySize,
// so the source lies inside the window.
inline void Copy(uint8_t* window, unsigned out, unsigned length, unsigned distance) {
    uint8_t* dst = window + out;
    const uint8_t* src = dst - distance;
    if (distance >= 8) {
        // Eight at a time: the chunks never overlap, and later chunks read what earlier ones
        // wrote, as a byte-by-byte copy would. Most copies take the first chunk alone.
        std::memcpy(dst, src, 8);
        for (unsigned i = 8; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
    } else if (distance == 1) {
        std::memset(dst, *src, length);
    } else {
        // A short period: byte by byte until at least 8 bytes of the pattern are written, then
        // 8 at a time from a whole number of periods back.
        unsigned i = 0;
        for (; i < length && i < 16; ++i) dst[i] = src[i];
        const unsigned periods = (8 + distance - 1) / distance * distance;
        for (; i < length; i += 8) std::memcpy(dst + i, dst + i - periods, 8);
    }
}

// Fast loop: whole tokens while at least eight input bytes remain and the window has room, with
// the bit buffer in locals. Returns kToken when it leaves for either reason.
template <bool kAscii>
Step DecodeFast(ExplodeState& s) {
    uint8_t* const window = s.window;
    const unsigned dictionaryBits = s.dictionaryBits;
    uint64_t bits = s.in.bits;
    unsigned count = s.in.count;
    const uint8_t* next = s.in.next;
    const uint8_t* const end = s.in.end;
    unsigned out = s.out;
    Step step = Step::kToken;

    auto drop = [&](unsigned n) {
        bits >>= n;
        count -= n;
    };
    // One copy (or the end marker) from the bit buffer, which holds at least kLongestToken bits.
    auto copy = [&]() -> bool {
        const uint32_t lengthEntry = kCopyLengthDecode[(bits >> 1) & ((1u << kLengthPeekBits) - 1)];
        const unsigned length =
            (lengthEntry & 0x3FF) + (static_cast<unsigned>(bits >> ((lengthEntry >> 10) & 0xF)) & (lengthEntry >> 19));
        drop((lengthEntry >> 14) & 0x1F);
        if (length == kEndMarkerLength) {
            step = Step::kEndMarker;
            return false;
        }
        const unsigned distanceEntry = kDistanceDecode[bits & ((1u << kDistancePeekBits) - 1)];
        const unsigned codeBits = distanceEntry >> 8;
        const unsigned lowBits = length == 2 ? 2 : dictionaryBits;
        const unsigned distance =
            (((distanceEntry & 0xFF) << lowBits) | (static_cast<unsigned>(bits >> codeBits) & ((1u << lowBits) - 1))) + 1;
        drop(codeBits + lowBits);
        Copy(window, out, length, distance);
        out += length;
        return true;
    };
    // Binary literal runs: six tokens of 9 bits at a time. The multiplier moves the flag at bit
    // 9k to bit 54 + k; its other products land on distinct bits, so nothing carries into them.
    constexpr unsigned kBatch = 6, kBatchBits = 9 * kBatch;
    constexpr uint64_t kBatchFlags = 0x0000201008040201ull, kGatherFlags = 0x0040404040404000ull;
    // Flag and literal code: 9 bits in binary type, up to 14 in ASCII type.
    constexpr unsigned kLongestLiteral = kAscii ? 1 + kAsciiPeekBits : 9;

    while (end - next >= 8 && out < kWindowLimit) {
        bits |= LoadLittleEndian64(next) << count;
        next += (63 - count) >> 3;
        count |= 56;
        if constexpr (!kAscii) {
            // Runs of literals without a branch per literal. Stage 1: the flags of the next six
            // tokens, were they all literals (bits 0, 9, ..., 45), gather into bits 54-59.
            // Stage 2: all six candidate bytes are stored; the leading run of literals counts.
            // Stage 3: a copy, if one ends the run and its bits are all there.
            while (count >= kBatchBits) {
                const uint64_t gathered = (bits & kBatchFlags) * kGatherFlags;
                const unsigned copyFlags = static_cast<unsigned>(gathered >> 54) & 0x3F;
                const unsigned literals = static_cast<unsigned>(std::countr_zero(copyFlags | 0x40));
                for (unsigned k = 0; k < kBatch; ++k)
                    window[out + k] = static_cast<uint8_t>(bits >> (9 * k + 1));
                out += literals;
                drop(9 * literals);
                if (literals == kBatch || count < kLongestToken) break;
                if (!copy()) goto done;
            }
            continue;
        }
        // A refill gives at least 56 bits: enough for one token of any kind, often for more.
        do {
            if ((bits & 1) == 0) {
                if constexpr (kAscii) {
                    const unsigned entry = kAsciiDecode[(bits >> 1) & ((1u << kAsciiPeekBits) - 1)];
                    window[out++] = static_cast<uint8_t>(entry);
                    drop(1 + (entry >> 8));
                } else {
                    window[out++] = static_cast<uint8_t>(bits >> 1);
                    drop(9);
                }
            } else if (count >= kLongestToken) {
                if (!copy()) goto done;
            } else {
                break;
            }
        } while (count >= kLongestLiteral);
    }
done:
    s.in.bits = bits;
    s.in.count = count;
    s.in.next = next;
    s.out = out;
    return step;
}

// Decodes one token near the end of the delivered input, asking for more only for bits the token
// cannot do without. A token cut off by the end of the input is not applied.
Step DecodeTokenCarefully(ExplodeState& s) {
    BitReader& in = s.in;
    auto need = [&s](unsigned n) { return Need(s.in, n, s.input, s.read, s.context); };
    if (!need(1)) return Step::kInputEnded;
    const bool copy = (in.bits & 1) != 0;
    in.Drop(1);
    if (!copy) {
        unsigned byte;
        if (!s.ascii) {
            if (!need(8)) return Step::kInputEnded;
            byte = static_cast<unsigned>(in.Peek(8));
            in.Drop(8);
        } else {
            need(kAsciiPeekBits); // the code may be shorter than the bits still to come
            const unsigned entry = kAsciiDecode[in.Peek(kAsciiPeekBits)];
            if ((entry >> 8) > in.count) return Step::kInputEnded;
            byte = entry & 0xFF;
            in.Drop(entry >> 8);
        }
        s.window[s.out++] = static_cast<uint8_t>(byte);
        return Step::kToken;
    }
    need(kLengthPeekBits);
    const unsigned lengthEntry = kLengthDecode[in.Peek(kLengthPeekBits)];
    if ((lengthEntry >> 8) > in.count) return Step::kInputEnded;
    in.Drop(lengthEntry >> 8);
    const unsigned code = lengthEntry & 0xFF;
    if (!need(kLengthExtraBits[code])) return Step::kInputEnded;
    const unsigned length = kLengthCodeBase[code] + static_cast<unsigned>(in.Peek(kLengthExtraBits[code]));
    in.Drop(kLengthExtraBits[code]);
    if (length == kEndMarkerLength) return Step::kEndMarker;
    need(kDistancePeekBits);
    const unsigned distanceEntry = kDistanceDecode[in.Peek(kDistancePeekBits)];
    if ((distanceEntry >> 8) > in.count) return Step::kInputEnded;
    in.Drop(distanceEntry >> 8);
    const unsigned lowBits = length == 2 ? 2 : s.dictionaryBits;
    if (!need(lowBits)) return Step::kInputEnded;
    const unsigned distance =
        (((distanceEntry & 0xFF) << lowBits) | static_cast<unsigned>(in.Peek(lowBits))) + 1;
    in.Drop(lowBits);
    Copy(s.window, s.out, length, distance);
    s.out += length;
    return Step::kToken;
}

// Hands the oldest full piece to the caller and slides the rest down, keeping the history.
void SendPiece(ExplodeState& s) {
    unsigned size = kWritePieceSize;
    s.write(reinterpret_cast<char*>(s.window + kHistorySize), &size, s.context);
    std::memmove(s.window, s.window + kWritePieceSize, s.out - kWritePieceSize);
    s.out -= kWritePieceSize;
}

Step Decode(ExplodeState& s) {
    for (;;) {
        Step step = s.ascii ? DecodeFast<true>(s) : DecodeFast<false>(s);
        if (step != Step::kToken) return step;

        if (s.out >= kWindowLimit) {
            SendPiece(s);
            continue;
        }
        step = DecodeTokenCarefully(s);
        if (step != Step::kToken) return step;
    }
}

} // namespace

extern "C" unsigned int explode(CodecReadCallback read, CodecWriteCallback write, char* workArea,
                                void* context) {
    // The caller's work area may sit at any address.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(workArea);
    const std::size_t align = alignof(ExplodeState);
    ExplodeState& s =
        *new (workArea + ((align - (address % align)) % align)) ExplodeState;

    unsigned size = kReadPieceSize;
    unsigned got = read(reinterpret_cast<char*>(s.input), &size, context);
    if (got > kReadPieceSize) got = kReadPieceSize;
    if (got <= 4) return CODEC_BAD_DATA;
    const unsigned dictionaryBits = s.input[1];
    if (dictionaryBits < 4 || dictionaryBits > 6) return CODEC_BAD_DICTIONARY_SIZE;
    if (s.input[0] > CODEC_TYPE_ASCII) return CODEC_BAD_COMPRESSION_TYPE;

    s.read = read;
    s.write = write;
    s.context = context;
    s.in = BitReader{0, 0, s.input + 2, s.input + got, false};
    s.out = kHistorySize;
    s.dictionaryBits = dictionaryBits;
    s.ascii = s.input[0] == CODEC_TYPE_ASCII;
    // A copy reaching before the first byte picks up zeros rather than stale memory.
    std::memset(s.window, 0, kHistorySize);

    const Step step = Decode(s);
    if (s.out >= kWindowLimit) SendPiece(s);
    size = s.out - kHistorySize;
    s.write(reinterpret_cast<char*>(s.window + kHistorySize), &size, context);
    return step == Step::kEndMarker ? CODEC_SUCCESS : CODEC_INPUT_ENDED_EARLY;
}
