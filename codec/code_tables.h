// The three fixed prefix codes of the stream (copy length, distance high part, ASCII literal) and
// the tables that implode and explode derive from them at compile time.
#ifndef CODEC_CODE_TABLES_H
#define CODEC_CODE_TABLES_H

#include <array>
#include <cstdint>

namespace codec {

inline constexpr unsigned kMinCopyLength = 2;
inline constexpr unsigned kMaxCopyLength = 518;
inline constexpr unsigned kEndMarkerLength = 519; // length code 15 with extra value 255
inline constexpr unsigned kMaxShortCopyDistance = 256; // copies of length 2 use 2 low bits
inline constexpr unsigned kMaxDictionarySize = 4096;

// Code lengths, indexed by length code, distance high part and literal byte value.
inline constexpr std::array<uint8_t, 16> kLengthCodeBits = {3, 2, 3, 3, 4, 4, 4, 5,
                                                            5, 5, 5, 6, 6, 6, 7, 7};
inline constexpr std::array<uint8_t, 16> kLengthExtraBits = {0, 0, 0, 0, 0, 0, 0, 0,
                                                             1, 2, 3, 4, 5, 6, 7, 8};
inline constexpr std::array<uint8_t, 64> kDistanceCodeBits = {
    2, 4, 4, 5, 5, 5, 5, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8};
inline constexpr std::array<uint8_t, 256> kAsciiCodeBits = {
    11, 12, 12, 12, 12, 12, 12, 12, 12, 8,  7,  12, 12, 7,  12, 12, // 0x
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 13, 12, 12, 12, 12, 12, // 1x
    4,  10, 8,  12, 10, 12, 10, 8,  7,  7,  8,  9,  7,  6,  7,  8,  // 2x
    7,  6,  7,  7,  7,  7,  8,  7,  7,  8,  8,  12, 11, 7,  9,  11, // 3x
    12, 6,  7,  6,  6,  5,  7,  8,  8,  6,  11, 9,  6,  7,  6,  6,  // 4x
    7,  11, 6,  6,  6,  7,  9,  8,  9,  9,  11, 8,  11, 9,  12, 8,  // 5x
    12, 5,  6,  6,  6,  5,  6,  6,  6,  5,  11, 7,  5,  6,  5,  5,  // 6x
    6,  10, 5,  5,  5,  5,  8,  7,  8,  8,  10, 11, 11, 12, 12, 12, // 7x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 8x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // 9x
    13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // Ax
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // Bx
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // Cx
    12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, 12, // Dx
    13, 12, 13, 13, 13, 12, 13, 13, 13, 12, 13, 13, 13, 13, 12, 13, // Ex
    13, 13, 12, 12, 12, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, 13, // Fx
};

// First copy length of each length code: 2 + the sum of 2^extra over the codes before it.
inline constexpr std::array<uint16_t, 16> kLengthCodeBase = [] {
    std::array<uint16_t, 16> base{};
    unsigned next = kMinCopyLength;
    for (unsigned code = 0; code < 16; ++code) {
        base[code] = static_cast<uint16_t>(next);
        next += 1u << kLengthExtraBits[code];
    }
    return base;
}();

// The bits of each code as a plain number: the first bit of the code in stream order is bit 0,
// so a writer that sends numbers least significant bit first sends the code as it stands.
template <std::size_t N>
constexpr std::array<uint16_t, N> BuildCodes(const std::array<uint8_t, N>& lengths) {
    std::array<uint16_t, N> codes{};
    unsigned value = 0, previousLength = 0;
    bool first = true;
    for (unsigned length = 1; length <= 16; ++length) {
        for (std::size_t symbol = 0; symbol < N; ++symbol) {
            if (lengths[symbol] != length) continue;
            // Canonical order: by length, then by symbol; each value is the previous plus one,
            // widened to the new length.
            value = first ? 0 : (value + 1) << (length - previousLength);
            first = false;
            previousLength = length;
            const unsigned inverted = value ^ ((1u << length) - 1);
            unsigned reversed = 0; // most significant bit goes first into the stream
            for (unsigned bit = 0; bit < length; ++bit)
                reversed |= ((inverted >> (length - 1 - bit)) & 1u) << bit;
            codes[symbol] = static_cast<uint16_t>(reversed);
        }
    }
    return codes;
}

inline constexpr auto kLengthCodes = BuildCodes(kLengthCodeBits);
inline constexpr auto kDistanceCodes = BuildCodes(kDistanceCodeBits);
inline constexpr auto kAsciiCodes = BuildCodes(kAsciiCodeBits);

// Decoding table for a code whose longest string has kPeekBits bits: indexed by the next
// kPeekBits bits of the stream (first bit in bit 0), each entry holds the symbol in its low byte
// and the length of its string in the high byte.
template <unsigned kPeekBits, std::size_t N>
constexpr std::array<uint16_t, (1u << kPeekBits)>
BuildDecodeTable(const std::array<uint8_t, N>& lengths) {
    const auto codes = BuildCodes(lengths);
    std::array<uint16_t, (1u << kPeekBits)> table{};
    for (std::size_t symbol = 0; symbol < N; ++symbol)
        for (unsigned index = codes[symbol]; index < (1u << kPeekBits);
             index += 1u << lengths[symbol])
            table[index] = static_cast<uint16_t>(symbol | (lengths[symbol] << 8));
    return table;
}

inline constexpr unsigned kLengthPeekBits = 7;
inline constexpr unsigned kDistancePeekBits = 8;
inline constexpr unsigned kAsciiPeekBits = 13;

// Length code of every copy length (index 0 and 1 unused; 519 is the end marker).
inline constexpr std::array<uint8_t, kEndMarkerLength + 1> kLengthCodeOf = [] {
    std::array<uint8_t, kEndMarkerLength + 1> codeOf{};
    unsigned code = 0;
    for (unsigned length = kMinCopyLength; length <= kEndMarkerLength; ++length) {
        while (code < 15 && length >= kLengthCodeBase[code + 1]) ++code;
        codeOf[length] = static_cast<uint8_t>(code);
    }
    return codeOf;
}();

} // namespace codec

#endif
