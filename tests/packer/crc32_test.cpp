// The CRC-32 step: the standard check value, and steps that compose.
#include <gtest/gtest.h>

#include <string>

#include "packer/crc32.h"

namespace {

TEST(Crc32Update, GivesTheStandardCheckValue) {
    const std::string check = "123456789";
    // The register starts at all ones and is inverted once at the end; with no bytes it comes back
    // unchanged, so the inverse is zero.
    EXPECT_EQ(~Crc32Update(check.data(), check.size(), 0xFFFFFFFFu), 0xCBF43926u);
    EXPECT_EQ(~Crc32Update("", 0, 0xFFFFFFFFu), 0u);
    // A zero count reads nothing from the pointer and returns the seed as given.
    EXPECT_EQ(Crc32Update("x", 0, 0x12345678u), 0x12345678u);
}

TEST(Crc32Update, PiecesComposeToTheWhole) {
    std::string data;
    for (int i = 0; i < 10000; ++i)
        data.push_back(static_cast<char>(i * 7 + i / 13));
    uint32_t whole = Crc32Update(data.data(), data.size(), 0xFFFFFFFFu);
    for (size_t split : {1u, 7u, 4096u, 9999u}) {
        SCOPED_TRACE(split);
        // The raw register from the first piece seeds the second, with no inversion in between.
        uint32_t reg = Crc32Update(data.data(), split, 0xFFFFFFFFu);
        reg = Crc32Update(data.data() + split, data.size() - split, reg);
        EXPECT_EQ(reg, whole);
    }
}

} // namespace
