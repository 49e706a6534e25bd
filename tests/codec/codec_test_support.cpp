// Recording callbacks, one-call wrappers and the stream builder used by the codec tests.
#include "codec_test_support.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>

namespace codec_test {

// The two code tables as printed in the format's description, typed in by hand so that the
// codec's own derived tables are checked against them.
const char* const kLengthCodeStrings[16] = {
    "101",   "11",    "100",    "011",    "0101",   "0100",    "0011",   "00101",
    "00100", "00011", "00010",  "000011", "000010", "000001",  "0000001", "0000000"};
// Each base is the previous base plus 2 to the power of the previous extra bits, so the ranges
// touch: 10 + 2 = 12, 136 + 128 = 264.
const unsigned kLengthBase[16] = {2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 16, 24, 40, 72, 136, 264};
const unsigned kLengthExtra[16] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8};
const char* const kDistanceCodeStrings[64] = {
    "11",      "1011",    "1010",    "10011",   "10010",   "10001",   "10000",   "011111",
    "011110",  "011101",  "011100",  "011011",  "011010",  "011001",  "011000",  "010111",
    "010110",  "010101",  "010100",  "010011",  "010010",  "010001",  "0100001", "0100000",
    "0011111", "0011110", "0011101", "0011100", "0011011", "0011010", "0011001", "0011000",
    "0010111", "0010110", "0010101", "0010100", "0010011", "0010010", "0010001", "0010000",
    "0001111", "0001110", "0001101", "0001100", "0001011", "0001010", "0001001", "0001000",
    "00001111", "00001110", "00001101", "00001100", "00001011", "00001010", "00001001",
    "00001000", "00000111", "00000110", "00000101", "00000100", "00000011", "00000010",
    "00000001", "00000000"};

namespace {
// The channel of the call under way. The callbacks use it whatever context they receive, so a
// wrong context is counted rather than followed.
Channel* g_callInProgress = nullptr;

Channel& ChannelOf(void* context) {
    // A mismatch is counted in the current channel's wrongContexts, which the tests expect to stay
    // 0.
    if (context != g_callInProgress) ++g_callInProgress->wrongContexts;
    return *g_callInProgress;
}
}  // namespace

void SetCallInProgress(Channel* channel) { g_callInProgress = channel; }

unsigned ReadFromChannel(char* buffer, unsigned* size, void* context) {
    Channel& channel = ChannelOf(context);
    Source& source = channel.source;
    if (source.exhausted) ++source.callsAfterEnd;
    source.requests.push_back(*size);
    // Only the first request is limited by firstPiece, every later one by piece; Implode sets both
    // to the same value.
    const std::size_t piece = source.requests.size() == 1 ? source.firstPiece : source.piece;
    // The least of the capacity asked for, the piece limit and the bytes left: capacity 4096,
    // piece 1000 and 300 bytes left give 300.
    const std::size_t count =
        std::min({static_cast<std::size_t>(*size), piece, source.data.size() - source.position});
    if (count > 0) std::memcpy(buffer, source.data.data() + source.position, count);
    source.position += count;
    *size = 12345;  // the codec must not look at this
    // A return of 0 marks the end; every later call raises callsAfterEnd.
    if (count == 0) source.exhausted = true;
    return static_cast<unsigned>(count);
}

void WriteToChannel(char* buffer, unsigned* size, void* context) {
    Channel& channel = ChannelOf(context);
    // Every call's size is recorded, zero included, so a test can see an empty final write.
    channel.sink.pieces.push_back(*size);
    if (*size > 0) channel.sink.data.insert(channel.sink.data.end(), buffer, buffer + *size);
}

namespace {

// A heap block of exactly `size` bytes at the given distance past a 16-byte boundary, so that
// ASan catches any access outside it.
struct WorkArea {
    std::unique_ptr<char[]> storage;
    char* start;
    WorkArea(std::size_t size, unsigned misalignment)
        : storage(new char[size + misalignment]), start(storage.get() + misalignment) {
        std::memset(storage.get(), 0xA5, size + misalignment);  // no help from zeroed memory
    }
};

}  // namespace

Result Implode(const Bytes& data, unsigned type, unsigned dictionarySize, std::size_t piece,
               unsigned misalignment) {
    Result result;
    result.channel.source.data = data;
    result.channel.source.piece = piece;
    // Implode limits the first read like all others.
    result.channel.source.firstPiece = piece;
    WorkArea work(IMPLODE_WORK_AREA_SIZE, misalignment);
    // Set before the call, so that the callbacks find this result's channel.
    g_callInProgress = &result.channel;
    // implode takes the type and the dictionary size through pointers.
    result.code = implode(ReadFromChannel, WriteToChannel, work.start, &result.channel, &type,
                          &dictionarySize);
    // The written bytes stay in the channel as well, next to the recorded write sizes.
    result.output = result.channel.sink.data;
    return result;
}

Result Explode(const Bytes& stream, std::size_t piece, unsigned misalignment,
               std::size_t firstPiece) {
    Result result;
    result.channel.source.data = stream;
    result.channel.source.piece = piece;
    result.channel.source.firstPiece = firstPiece;
    WorkArea work(EXPLODE_WORK_AREA_SIZE, misalignment);
    g_callInProgress = &result.channel;
    result.code = explode(ReadFromChannel, WriteToChannel, work.start, &result.channel);
    result.output = result.channel.sink.data;
    return result;
}

StreamBuilder::StreamBuilder(uint8_t type, uint8_t dictionaryCode)
    : dictionaryCode_(dictionaryCode), header_{type, dictionaryCode} {}

StreamBuilder& StreamBuilder::Number(unsigned value, unsigned bits) {
    // Least significant bit first: Number(6, 3) appends 0, 1, 1.
    for (unsigned i = 0; i < bits; ++i) bits_.push_back(((value >> i) & 1) != 0);
    return *this;
}

StreamBuilder& StreamBuilder::Code(const std::string& bitsInStreamOrder) {
    for (char c : bitsInStreamOrder) bits_.push_back(c == '1');
    return *this;
}

StreamBuilder& StreamBuilder::Literal(uint8_t byte) { return Number(0, 1).Number(byte, 8); }

StreamBuilder& StreamBuilder::Copy(unsigned length, unsigned distance) {
    // Takes the largest code whose base does not exceed the length: for length 11, base 12 is too
    // big, so code 8 (base 10) is used and its one extra bit is 1.
    unsigned code = 15;
    while (kLengthBase[code] > length) --code;
    Number(1, 1).Code(kLengthCodeStrings[code]).Number(length - kLengthBase[code], kLengthExtra[code]);
    // Copies of length 2 carry 2 low distance bits, all others dictionaryCode_ bits. With
    // dictionary code 4 and distance 100, back is 99: 99 >> 4 = 6 selects "10000", then 99 & 15 =
    // 3 follows in 4 bits.
    const unsigned lowBits = length == 2 ? 2 : dictionaryCode_;
    const unsigned back = distance - 1;
    return Code(kDistanceCodeStrings[back >> lowBits]).Number(back & ((1u << lowBits) - 1), lowBits);
}

// Flag 1, the last length code (base 264) and extra 255 give length 519, the end-marker length
// checked in the code-tables test.
StreamBuilder& StreamBuilder::EndMarker() { return Number(1, 1).Code("0000000").Number(255, 8); }

Bytes StreamBuilder::Finish() const {
    Bytes stream = header_;
    for (std::size_t i = 0; i < bits_.size(); ++i) {
        // Every eighth bit starts a new byte and fills it from bit 0 upward. Ten bits give two
        // bytes after the header, the top six bits of the second staying 0.
        if (i % 8 == 0) stream.push_back(0);
        if (bits_[i]) stream.back() |= static_cast<uint8_t>(1u << (i % 8));
    }
    return stream;
}

Bytes ReadFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // A test then fails with the path named, instead of going on with empty data.
    if (!file) throw std::runtime_error("cannot open " + path);
    // Binary mode reads every byte up to the end, with no newline translation.
    return Bytes(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace codec_test
