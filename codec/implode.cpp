// implode: compresses the caller's data into one stream. The input is parsed in blocks of about
// a thousand bytes; in each block every position's cheapest encoding is found exactly (the codes
// are fixed, so every token's size in bits is known), then the cheapest path is sent.
#include "codec/codec.h"

#include "codec/bit_writer.h"
#include "codec/code_tables.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>

namespace {

using namespace codec;

inline constexpr unsigned kReadBlockSize = 4096;
// Search effort, tuned on text and binary samples for the size of the output against speed.
// How many tree nodes one search visits at most.
inline constexpr unsigned kMaxTreeDepth = 8;
// A repeat at least this long is taken at once; the positions it covers are not parsed.
inline constexpr unsigned kTakeAtOnceLength = 32;
// The trees order strings by this many bytes; longer repeats are measured on the node found.
inline constexpr unsigned kTreeOrderLength = 32;
// Positions inside a repeat taken at once: how many at each end go into the tree, and how deep
// their insertion searches.
inline constexpr unsigned kCoveredEdge = 16;
inline constexpr unsigned kCoveredTreeDepth = 4;
inline constexpr uint16_t kUnreached = 0xFFFF;

// Size in bits of each token kind; copy costs without the distance.
inline constexpr auto kCopyLengthCost = [] {
    std::array<uint8_t, kMaxCopyLength + 1> cost{};
    for (unsigned length = kMinCopyLength; length <= kMaxCopyLength; ++length) {
        const unsigned code = kLengthCodeOf[length];
        cost[length] = static_cast<uint8_t>(1 + kLengthCodeBits[code] + kLengthExtraBits[code]);
    }
    return cost;
}();
inline constexpr auto kAsciiLiteralCost = [] {
    std::array<uint8_t, 256> cost{};
    for (unsigned byte = 0; byte < 256; ++byte) cost[byte] = 1 + kAsciiCodeBits[byte];
    return cost;
}();
inline constexpr auto kBinaryLiteralCost = [] {
    std::array<uint8_t, 256> cost{};
    cost.fill(9);
    return cost;
}();

struct ImplodeState {
    BitWriter out;
    CodecReadCallback read;
    void* context;
    const uint8_t* literalCost;
    unsigned type, dictionaryBits, dictionarySize;
    unsigned hashBits, parseSize, windowSize;
    // Positions are stored by their low 16 bits: a distance is (pos - stored) & 0xFFFF, and any
    // stale entry is caught by comparing the bytes, so it can only cost a missed repeat.
    uint16_t* head;     // newest position of each hash of three bytes
    uint16_t* pairHead; // newest position of each hash of two bytes
    uint16_t* tree;     // two links per position of the dictionary: smaller, larger
    uint16_t* cost;      // parse: bits to reach each block position; then the step taken from it
    uint32_t* choice;    // parse: the token that ends at a position, as distance << 10 | length;
                         // 0 = a literal
    uint8_t* window;     // history, the block and what has been read ahead
    uint32_t windowStart; // stream position of window[0]; positions count input bytes
    uint32_t end;         // stream position after the last byte read
    uint32_t parsePos;    // first position not yet sent
    unsigned blockRemaining;
    bool inputEnded;
};

// Work-area layout for one dictionary size. The window keeps the dictionary behind the block,
// the block with the longest copy's reach behind it, and room for a whole read.
struct Layout {
    unsigned hashBits, parseSize, windowSize;
    std::size_t headOffset, pairHeadOffset, treeOffset, costOffset, choiceOffset, outOffset,
        windowOffset, total;
};

inline constexpr std::size_t kAlignSlack = 15;
inline constexpr std::size_t kMatchReadSlack = 8; // match comparison reads 8 bytes at a time

constexpr Layout MakeLayout(unsigned dictionarySize, unsigned hashBits) {
    Layout layout{};
    layout.hashBits = hashBits;
    const std::size_t fixed = kAlignSlack + sizeof(ImplodeState) + (2 * sizeof(uint16_t) << hashBits) +
                              4 * dictionarySize + BitWriter::kBufferSize + dictionarySize +
                              kReadBlockSize + kMatchReadSlack;
    // Each parse position costs three 16-bit entries and one window byte.
    layout.parseSize = static_cast<unsigned>((IMPLODE_WORK_AREA_SIZE - fixed) / 7);
    layout.windowSize = dictionarySize + layout.parseSize + kReadBlockSize;
    layout.headOffset = sizeof(ImplodeState);
    layout.pairHeadOffset = layout.headOffset + (sizeof(uint16_t) << hashBits);
    layout.treeOffset = layout.pairHeadOffset + (sizeof(uint16_t) << hashBits);
    layout.costOffset = layout.treeOffset + 4 * dictionarySize;
    layout.choiceOffset = (layout.costOffset + 2 * layout.parseSize + 3) & ~std::size_t{3};
    layout.outOffset = layout.choiceOffset + 4 * layout.parseSize;
    layout.windowOffset = layout.outOffset + BitWriter::kBufferSize;
    layout.total = kAlignSlack + layout.windowOffset + layout.windowSize + kMatchReadSlack;
    return layout;
}

inline constexpr Layout kLayouts[3] = {MakeLayout(1024, 11), MakeLayout(2048, 11),
                                       MakeLayout(4096, 10)};
static_assert(alignof(ImplodeState) <= 16);
// Every layout fits the work area and parses blocks well past the longest copy.
static_assert(kLayouts[0].total <= IMPLODE_WORK_AREA_SIZE && kLayouts[0].parseSize >= 2000);
static_assert(kLayouts[1].total <= IMPLODE_WORK_AREA_SIZE && kLayouts[1].parseSize >= 1500);
static_assert(kLayouts[2].total <= IMPLODE_WORK_AREA_SIZE && kLayouts[2].parseSize >= 700);
// The parse's bit counts fit 16 bits: each position adds at most 14 bits (an ASCII literal).
static_assert(kLayouts[0].parseSize * 14u + 32u < kUnreached);

void SetUp(ImplodeState& s, uint8_t* base, unsigned dictionaryBits, unsigned type) {
    const Layout& layout = kLayouts[dictionaryBits - 4];
    s.type = type;
    s.dictionaryBits = dictionaryBits;
    s.dictionarySize = 64u << dictionaryBits;
    s.literalCost = type == CODEC_TYPE_ASCII ? kAsciiLiteralCost.data() : kBinaryLiteralCost.data();
    s.hashBits = layout.hashBits;
    s.parseSize = layout.parseSize;
    s.windowSize = layout.windowSize;
    s.head = reinterpret_cast<uint16_t*>(base + layout.headOffset);
    s.pairHead = reinterpret_cast<uint16_t*>(base + layout.pairHeadOffset);
    s.tree = reinterpret_cast<uint16_t*>(base + layout.treeOffset);
    s.cost = reinterpret_cast<uint16_t*>(base + layout.costOffset);
    s.choice = reinterpret_cast<uint32_t*>(base + layout.choiceOffset);
    s.window = base + layout.windowOffset;
    s.windowStart = s.end = s.parsePos = 0;
    s.blockRemaining = kReadBlockSize;
    s.inputEnded = false;
    std::memset(s.head, 0, sizeof(uint16_t) << layout.hashBits);
    std::memset(s.pairHead, 0, sizeof(uint16_t) << layout.hashBits);
    std::memset(s.tree, 0, 4 * s.dictionarySize);
    std::memset(s.window, 0, layout.windowSize + kMatchReadSlack);
}

// Reads until a whole parse block is present or the input is exhausted. Requests are 4096 bytes,
// or the rest of the current 4096-byte block after a short read.
void ReadAhead(ImplodeState& s) {
    while (!s.inputEnded && s.end - s.parsePos < s.parseSize) {
        if (s.windowSize - (s.end - s.windowStart) < s.blockRemaining) {
            // Keep only the dictionary's reach behind the first unsent position.
            const uint32_t keepFrom = s.parsePos - std::min(s.dictionarySize, s.parsePos - s.windowStart);
            std::memmove(s.window, s.window + (keepFrom - s.windowStart), s.end - keepFrom);
            s.windowStart = keepFrom;
        }
        unsigned size = s.blockRemaining;
        unsigned got = s.read(reinterpret_cast<char*>(s.window + (s.end - s.windowStart)), &size,
                              s.context);
        if (got == 0) {
            s.inputEnded = true;
            break;
        }
        got = std::min(got, s.blockRemaining); // a callback that overfills is not trusted further
        s.end += got;
        s.blockRemaining -= got;
        if (s.blockRemaining == 0) s.blockRemaining = kReadBlockSize;
    }
}

inline unsigned HashPair(const uint8_t* p, unsigned hashBits) {
    const uint32_t pair = p[0] | (static_cast<uint32_t>(p[1]) << 8);
    return (pair * 2654435761u) >> (32 - hashBits);
}

inline unsigned HashTriple(const uint8_t* p, unsigned hashBits) {
    uint32_t word; // the three bytes and one more, which the window always has
    std::memcpy(&word, p, 4);
    const uint32_t triple = std::endian::native == std::endian::little ? word & 0xFFFFFF : word >> 8;
    return (triple * 2654435761u) >> (32 - hashBits);
}

// Length of the common prefix of a and b, at most maxLength; reads up to 7 bytes past it.
inline unsigned MatchLength(const uint8_t* a, const uint8_t* b, unsigned maxLength) {
    unsigned length = 0;
    while (length < maxLength) {
        uint64_t x, y;
        std::memcpy(&x, a + length, 8);
        std::memcpy(&y, b + length, 8);
        if (const uint64_t diff = x ^ y; diff != 0) {
            // The first differing byte is the lowest one in memory order.
            const unsigned same = std::endian::native == std::endian::little
                                      ? std::countr_zero(diff) >> 3
                                      : std::countl_zero(diff) >> 3;
            return std::min(length + same, maxLength);
        }
        length += 8;
    }
    return maxLength;
}

inline constexpr unsigned kChoiceLengthBits = 10;
static_assert(kMaxCopyLength < (1u << kChoiceLengthBits));

inline void Relax(ImplodeState& s, unsigned to, unsigned cost, uint32_t choice) {
    if (cost < s.cost[to]) {
        s.cost[to] = static_cast<uint16_t>(cost);
        s.choice[to] = choice;
    }
}

inline unsigned DistanceCost(unsigned distance, unsigned lowBits) {
    return kDistanceCodeBits[(distance - 1) >> lowBits] + lowBits;
}

// Inserts the position `pos` (window index `index`) into the binary search tree of its hash:
// each node has the strings that sort before it on its left and after it on its right, and a
// child is always older than its parent. On the way down it meets the nearest position sharing
// each longer prefix; with kReport, every copy longer than `best` is offered to the parse at
// position i (lengths up to maxLength). Returns the longest copy found.
template <bool kReport>
unsigned InsertIntoTree(ImplodeState& s, uint32_t pos, uint32_t index, uint32_t endIndex, unsigned i,
                        unsigned best, unsigned maxLength) {
    const uint8_t* here = s.window + index;
    const unsigned mask = s.dictionarySize - 1;
    const unsigned maxDistance = std::min(s.dictionarySize, index);
    // The tree orders strings by their first kTreeOrderLength bytes only: a string equal that far
    // to an older one replaces it. Comparing further would cost much in long runs of one byte.
    const unsigned dataLimit = std::min<uint32_t>(kMaxCopyLength, endIndex - index);
    const unsigned treeLimit = std::min(kTreeOrderLength, dataLimit);
    const unsigned hash = HashTriple(here, s.hashBits);
    unsigned distance = (pos - s.head[hash]) & 0xFFFF;
    s.head[hash] = static_cast<uint16_t>(pos);

    uint16_t* smaller = &s.tree[2 * (pos & mask)]; // where the next smaller string hangs
    uint16_t* larger = smaller + 1;
    unsigned smallerLength = 0, largerLength = 0, parentDistance = 0;
    for (unsigned depth = kReport ? kMaxTreeDepth : kCoveredTreeDepth;; --depth) {
        // An empty link holds a position no older than its node, so it fails the first test.
        if (distance <= parentDistance || distance > maxDistance || depth == 0) {
            *smaller = *larger = static_cast<uint16_t>(pos);
            break;
        }
        const uint8_t* there = here - distance;
        const unsigned known = std::min(smallerLength, largerLength);
        unsigned length = known + MatchLength(there + known, here + known, treeLimit - known);
        if (kReport && length == treeLimit)
            length += MatchLength(there + length, here + length, dataLimit - length);
        // A stale root can break the known common prefix: check it before a copy is offered.
        if (kReport && length > best && (known == 0 || MatchLength(there, here, known) == known)) {
            const unsigned base = s.cost[i] + DistanceCost(distance, s.dictionaryBits);
            const uint32_t choice = distance << kChoiceLengthBits;
            uint16_t* cost = s.cost + i;
            uint32_t* chosen = s.choice + i;
            for (unsigned l = best + 1, top = std::min(length, maxLength); l <= top; ++l) {
                const unsigned c = base + kCopyLengthCost[l];
                if (c < cost[l]) {
                    cost[l] = static_cast<uint16_t>(c);
                    chosen[l] = choice | l;
                }
            }
            best = length;
        }
        uint16_t* node = &s.tree[2 * ((pos - distance) & mask)];
        if (length >= treeLimit) { // the new node takes the old one's place
            *smaller = node[0];
            *larger = node[1];
            break;
        }
        parentDistance = distance;
        if (there[length] < here[length]) {
            *smaller = static_cast<uint16_t>(pos - distance);
            smaller = node + 1;
            smallerLength = length;
        } else {
            *larger = static_cast<uint16_t>(pos - distance);
            larger = node;
            largerLength = length;
        }
        distance = (pos - (there[length] < here[length] ? node[1] : node[0])) & 0xFFFF;
    }
    return best;
}

// Finds the cheapest encoding of the block that starts at parsePos; returns the number of
// positions it covers. Leaves, for each covered position on the chosen path, the step to the next
// one in cost[].
unsigned ParseBlock(ImplodeState& s) {
    const unsigned available = s.end - s.parsePos;
    const unsigned limit = std::min(s.parseSize - 1, available);
    // Stop at the first point past softEnd that no token crosses, so that a block's cut costs
    // little; at the end of the input, cover everything.
    const unsigned softEnd = limit < available ? limit - kMaxCopyLength : limit;
    const uint32_t endIndex = s.end - s.windowStart;

    std::fill(s.cost, s.cost + limit + 1, kUnreached);
    s.cost[0] = 0;
    unsigned reach = 0, i = 0;
    while (i < limit && (i < softEnd || reach > i)) {
        const uint32_t pos = s.parsePos + i;
        const uint32_t index = pos - s.windowStart;
        const uint8_t* here = s.window + index;
        const unsigned costHere = s.cost[i];
        Relax(s, i + 1, costHere + s.literalCost[*here], 0);
        reach = std::max(reach, i + 1);
        if (index + 1 >= endIndex) { // no pair to hash: the very last byte
            ++i;
            continue;
        }
        const unsigned maxLength = std::min(kMaxCopyLength, limit - i);
        const unsigned maxDistance = std::min(s.dictionarySize, index);

        // Copies of 2: the nearest earlier occurrence of this pair is the cheapest, if any.
        const unsigned pairHash = HashPair(here, s.hashBits);
        const unsigned pairDistance = (pos - s.pairHead[pairHash]) & 0xFFFF;
        s.pairHead[pairHash] = static_cast<uint16_t>(pos);
        if (maxLength >= 2 && pairDistance != 0 &&
            pairDistance <= std::min(kMaxShortCopyDistance, maxDistance) &&
            here[-static_cast<int>(pairDistance)] == here[0] &&
            here[1 - static_cast<int>(pairDistance)] == here[1]) {
            Relax(s, i + 2, costHere + kCopyLengthCost[2] + DistanceCost(pairDistance, 2),
                  pairDistance << kChoiceLengthBits | 2);
            reach = std::max(reach, i + 2);
        }

        // Copies of 3 or more.
        unsigned best = 2;
        if (index + 2 < endIndex) best = InsertIntoTree<true>(s, pos, index, endIndex, i, 2, maxLength);
        best = std::min(best, maxLength);
        reach = std::max(reach, i + best);

        if (best < kTakeAtOnceLength) {
            ++i;
            continue;
        }
        // A long repeat: parse none of the positions it covers, and record only those near its
        // ends for later searches (the middle of a repeat is also found at its first occurrence).
        for (unsigned j = 1; j < best && index + j + 2 < endIndex; ++j) {
            s.pairHead[HashPair(here + j, s.hashBits)] = static_cast<uint16_t>(pos + j);
            if (j < kCoveredEdge || j + kCoveredEdge >= best)
                InsertIntoTree<false>(s, pos + j, index + j, endIndex, 0, 0, 0);
        }
        i += best;
    }

    // Walk back along the cheapest path, leaving the forward steps in cost[].
    for (unsigned j = i; j > 0;) {
        const unsigned length = s.choice[j] & ((1u << kChoiceLengthBits) - 1);
        const unsigned step = length != 0 ? length : 1;
        j -= step;
        s.cost[j] = static_cast<uint16_t>(step);
    }
    return i;
}

void SendBlock(ImplodeState& s, unsigned covered) {
    const uint8_t* data = s.window + (s.parsePos - s.windowStart);
    for (unsigned i = 0; i < covered;) {
        const unsigned step = s.cost[i];
        const unsigned length = s.choice[i + step] & ((1u << kChoiceLengthBits) - 1);
        if (length == 0) {
            const uint8_t byte = data[i];
            if (s.type == CODEC_TYPE_ASCII)
                s.out.Put(static_cast<uint64_t>(kAsciiCodes[byte]) << 1, 1 + kAsciiCodeBits[byte]);
            else
                s.out.Put(static_cast<uint64_t>(byte) << 1, 9);
        } else {
            const unsigned code = kLengthCodeOf[length];
            const unsigned codeBits = kLengthCodeBits[code];
            const unsigned extra = length - kLengthCodeBase[code];
            s.out.Put(1u | (kLengthCodes[code] << 1) | (extra << (1 + codeBits)),
                      1 + codeBits + kLengthExtraBits[code]);
            const unsigned lowBits = length == 2 ? 2 : s.dictionaryBits;
            const unsigned back = (s.choice[i + step] >> kChoiceLengthBits) - 1;
            const unsigned high = back >> lowBits;
            s.out.Put(kDistanceCodes[high] | ((back & ((1u << lowBits) - 1)) << kDistanceCodeBits[high]),
                      kDistanceCodeBits[high] + lowBits);
        }
        i += step;
    }
}

} // namespace

extern "C" unsigned int implode(CodecReadCallback read, CodecWriteCallback write, char* workArea,
                                void* context, unsigned int* type, unsigned int* dictionarySize) {
    unsigned dictionaryBits;
    switch (*dictionarySize) {
    case 1024: dictionaryBits = 4; break;
    case 2048: dictionaryBits = 5; break;
    case 4096: dictionaryBits = 6; break;
    default: return CODEC_BAD_DICTIONARY_SIZE;
    }
    if (*type != CODEC_TYPE_BINARY && *type != CODEC_TYPE_ASCII) return CODEC_BAD_COMPRESSION_TYPE;

    // The caller's work area may sit at any address.
    const std::uintptr_t address = reinterpret_cast<std::uintptr_t>(workArea);
    uint8_t* base = reinterpret_cast<uint8_t*>(workArea) + ((16 - (address & 15)) & 15);
    ImplodeState& s = *new (base) ImplodeState;
    s.read = read;
    s.context = context;
    SetUp(s, base, dictionaryBits, *type);
    s.out.Start(base + kLayouts[dictionaryBits - 4].outOffset, write, context);

    s.out.Put(*type, 8);
    s.out.Put(dictionaryBits, 8);
    for (;;) {
        ReadAhead(s);
        if (s.end == s.parsePos) break;
        const unsigned covered = ParseBlock(s);
        SendBlock(s, covered);
        s.parsePos += covered;
    }
    s.out.Put(0xFF01, 16); // end marker: flag 1, length code 15 (seven 0 bits), extra value 255
    s.out.Finish();
    return CODEC_SUCCESS;
}
