// Packed files: packing one file into another, unpacking it back with its times and attributes,
// and telling whether a file is packed.
#ifndef PACKER_CONTAINER_H
#define PACKER_CONTAINER_H

#include <cstdint>

#include "packer/header_format.h"

class CFile;

// Context of one codec call, handed unchanged to the two callbacks below.
struct TransferState {
    CFile* source;
    CFile* target;
    uint32_t count; // packing: stream bytes written so far; unpacking: stream bytes still allowed
    uint32_t mode;  // kTransferPacking or kTransferUnpacking
    uint32_t crc;   // CRC-32 register of the uncompressed data, started at 0xFFFFFFFF
};

#if defined(_WIN32) && !defined(_WIN64)
// The shipped 32-bit build keeps the record at five 4-byte fields.
static_assert(sizeof(TransferState) == 20);
static_assert(sizeof(PackHeader) == 280);
#endif

inline constexpr uint32_t kTransferPacking = 1;
inline constexpr uint32_t kTransferUnpacking = 2;

// Work area that each PackFile and UnpackFile call obtains for the codec.
inline constexpr unsigned int kCodecWorkAreaSize = 36312;

// Codec read callback: reads up to *size bytes from the source (unpacking: cut to the remaining
// count, the cut size written back to *size); returns the number read, 0 at the end.
unsigned int ReadSourceBlock(char* buffer, unsigned int* size, void* context);

// Codec write callback: writes all *size bytes to the target; a short write throws.
void WriteTargetBlock(char* buffer, unsigned int* size, void* context);

// Packs sourcePath into targetPath (created or truncated). crcOut, when given, receives the
// CRC-32 of the source; ratioOut, when given, the stream size in percent of the source length.
// Returns 1 on success, 0 after printing its error line. File errors throw CFileException; both
// files are closed by then. Files are held with no sharing for the whole call.
int PackFile(const char* sourcePath, const char* targetPath, uint32_t* crcOut, uint16_t* ratioOut);

// Unpacks the packed file sourcePath into targetPath (created or truncated) and gives it the
// stored times and attributes, also after a failed stream. crcOut, when given, receives the
// CRC-32 of the bytes written. Returns 1 or 0 as PackFile; file errors and an end of file inside
// the header throw.
int UnpackFile(const char* sourcePath, const char* targetPath, uint32_t* crcOut);

// Returns 1 when path is a packed file, else 0 (also for a missing path, a folder, a file held
// by another process or too short a file). With header, fills it as well; a stored path that
// does not fit recordedPath then makes the answer 0.
int ReadPackHeader(const char* path, PackHeader* header);

#endif
