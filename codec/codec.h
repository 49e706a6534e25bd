// The compressed stream codec: implode writes a stream, explode reads it back.
// Everything a caller needs is here: the two operations, the callback types, the work-area sizes
// and the result codes. The codec allocates nothing, prints nothing and keeps all of its state in
// the caller's work area, so calls with different work areas are independent.
#ifndef CODEC_CODEC_H
#define CODEC_CODEC_H

#ifdef __cplusplus
extern "C" {
#endif

// Read callback. On entry *size holds the capacity of buffer; the callback places up to that many
// bytes at the start of buffer and returns their number, 0 when the input is exhausted. The codec
// uses only the returned count, whatever the callback leaves in *size.
typedef unsigned int (*CodecReadCallback)(char* buffer, unsigned int* size, void* context);

// Write callback. *size is the number of bytes in buffer, all of which the callback must take.
typedef void (*CodecWriteCallback)(char* buffer, unsigned int* size, void* context);

// Compression types: how literals are sent.
enum {
    CODEC_TYPE_BINARY = 0, // literals as their 8 bits
    CODEC_TYPE_ASCII = 1   // literals with the fixed text-oriented literal code
};

// Minimum work-area sizes in bytes. The work area needs no initialisation and no alignment.
enum {
    IMPLODE_WORK_AREA_SIZE = 36312,
    EXPLODE_WORK_AREA_SIZE = 12596
};

// Result codes, pinned: callers show them to users as numbers.
enum {
    CODEC_SUCCESS = 0,
    CODEC_BAD_DICTIONARY_SIZE = 1,  // implode: size not 1024/2048/4096; explode: code not 4/5/6
    CODEC_BAD_COMPRESSION_TYPE = 2, // type not 0 or 1
    CODEC_BAD_DATA = 3,             // explode: the first read delivered 4 bytes or fewer
    CODEC_INPUT_ENDED_EARLY = 4     // explode: input ended before the end marker was complete
};

// Compresses everything the read callback delivers into one stream handed to the write callback.
// read asks for 4096-byte blocks (after a short read, for the rest of the block); write receives
// 2048-byte pieces and one last piece of 0 to 2048 bytes. workArea holds at least
// IMPLODE_WORK_AREA_SIZE bytes; context reaches every callback unchanged. *type is a
// CODEC_TYPE_*; *dictionarySize is 1024, 2048 or 4096. Returns CODEC_SUCCESS, or
// CODEC_BAD_DICTIONARY_SIZE / CODEC_BAD_COMPRESSION_TYPE (tested in that order) before any
// callback is made.
unsigned int implode(CodecReadCallback read, CodecWriteCallback write, char* workArea,
                     void* context, unsigned int* type, unsigned int* dictionarySize);

// Decompresses one stream from the read callback to the write callback. read is asked for 2048
// bytes at a time, the first time at once and later only when everything delivered has been
// consumed; write receives 4096-byte pieces and one last piece (on success and on
// CODEC_INPUT_ENDED_EARLY only). workArea holds at least EXPLODE_WORK_AREA_SIZE bytes. Never
// reads or writes outside the work area and the buffers it was given, whatever the input: a copy
// that reaches before the first byte of the output yields zero bytes for the part before it.
// Returns CODEC_SUCCESS at the end marker; CODEC_BAD_DATA when the first read delivers 4 bytes or
// fewer, then CODEC_BAD_DICTIONARY_SIZE / CODEC_BAD_COMPRESSION_TYPE for a bad stream header
// (these three before any write); CODEC_INPUT_ENDED_EARLY when the input ends before the end
// marker, after writing everything decoded up to there. Bytes behind the end marker's last byte
// are never asked for.
unsigned int explode(CodecReadCallback read, CodecWriteCallback write, char* workArea,
                     void* context);

#ifdef __cplusplus
}
#endif

#endif
