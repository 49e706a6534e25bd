// Table-driven CRC-32, one byte per step.
#include "packer/crc32.h"

#include <array>

namespace {

constexpr uint32_t kPolynomial = 0xEDB88320u;

constexpr std::array<uint32_t, 256> MakeCrcTable() {
    std::array<uint32_t, 256> table{};
    // Each entry is its byte value shifted right eight times, with the polynomial xored in
    // whenever the bit shifted out is 1.
    for (uint32_t n = 0; n < 256; ++n) {
        uint32_t value = n;
        for (int bit = 0; bit < 8; ++bit)
            value = (value & 1) ? (value >> 1) ^ kPolynomial : value >> 1;
        table[n] = value;
    }
    return table;
}

constexpr std::array<uint32_t, 256> kCrcTable = MakeCrcTable();

} // namespace

uint32_t Crc32Update(const void* buffer, size_t size, uint32_t reg) {
    const unsigned char* bytes = static_cast<const unsigned char*>(buffer);
    for (size_t i = 0; i < size; ++i)
        reg = kCrcTable[(reg ^ bytes[i]) & 0xFF] ^ (reg >> 8);
    return reg;
}
