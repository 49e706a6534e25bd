// Test helpers for the codec: callbacks that record every call, one-call wrappers for implode and
// explode, and a builder for hand-made streams.
#ifndef TESTS_CODEC_CODEC_TEST_SUPPORT_H
#define TESTS_CODEC_CODEC_TEST_SUPPORT_H

#include "codec/codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace codec_test {

using Bytes = std::vector<uint8_t>;

// Delivers `data` through the read callback in pieces of at most `piece` bytes (and never more
// than asked), recording each call's capacity; counts calls made after it returned 0.
struct Source {
    Bytes data;
    std::size_t piece = SIZE_MAX;
    std::size_t firstPiece = SIZE_MAX;  // limit of the first call alone
    std::size_t position = 0;
    bool exhausted = false;
    unsigned callsAfterEnd = 0;
    std::vector<unsigned> requests;
};

// Collects what the write callback receives, recording each call's size.
struct Sink {
    Bytes data;
    std::vector<unsigned> pieces;
};

// Context passed to both callbacks. Callbacks that receive any other context count it in the
// channel of the call in progress.
struct Channel {
    Source source;
    Sink sink;
    unsigned wrongContexts = 0;
};

// The hand-typed code tables of the format: bits in stream order, bases and extra bits.
extern const char* const kLengthCodeStrings[16];
extern const unsigned kLengthBase[16];
extern const unsigned kLengthExtra[16];
extern const char* const kDistanceCodeStrings[64];

// The callbacks expect `channel` as their context until the next call of this.
void SetCallInProgress(Channel* channel);
unsigned ReadFromChannel(char* buffer, unsigned* size, void* context);
void WriteToChannel(char* buffer, unsigned* size, void* context);

struct Result {
    unsigned code = 0;
    Bytes output;
    Channel channel;
};

// Runs implode over `data`, delivered in pieces of at most `piece` bytes, with a work area of
// exactly IMPLODE_WORK_AREA_SIZE bytes starting at `misalignment` bytes past an aligned address.
Result Implode(const Bytes& data, unsigned type, unsigned dictionarySize,
               std::size_t piece = SIZE_MAX, unsigned misalignment = 0);
// Runs explode over `stream` the same way; the first read delivers up to `firstPiece` bytes.
Result Explode(const Bytes& stream, std::size_t piece = SIZE_MAX, unsigned misalignment = 0,
               std::size_t firstPiece = SIZE_MAX);

// Builds a stream bit by bit: numbers least significant bit first, codes as written ("101" sends
// 1, then 0, then 1).
class StreamBuilder {
public:
    StreamBuilder(uint8_t type, uint8_t dictionaryCode);
    StreamBuilder& Number(unsigned value, unsigned bits);
    StreamBuilder& Code(const std::string& bitsInStreamOrder);
    StreamBuilder& Literal(uint8_t byte);  // binary type: flag 0, then 8 bits
    StreamBuilder& Copy(unsigned length, unsigned distance);  // from the tables, by hand
    StreamBuilder& EndMarker();
    Bytes Finish() const;  // zero fill bits complete the last byte
    std::size_t BitCount() const { return bits_.size(); }

private:
    uint8_t dictionaryCode_;
    Bytes header_;
    std::vector<bool> bits_;
};

Bytes ReadFile(const std::string& path);

}  // namespace codec_test

#endif
