// CRC-32 step used by the packer's read and write callbacks.
#ifndef PACKER_CRC32_H
#define PACKER_CRC32_H

#include <cstddef>
#include <cstdint>

// One step of the reflected, table-driven CRC-32 (polynomial 0xEDB88320) over size bytes of
// buffer, starting from register and returning the new register. No inversion is done here:
// start at 0xFFFFFFFF and invert the final value to get the usual CRC-32. A size of 0 returns
// register unchanged.
uint32_t Crc32Update(const void* buffer, size_t size, uint32_t reg);

#endif
