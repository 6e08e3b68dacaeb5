#include "ZipCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <random>
#include <vector>

namespace {

uint32_t ZlibCrc32(const uint8_t* bytes, size_t length) {
    return static_cast<uint32_t>(crc32(crc32(0L, Z_NULL, 0), bytes, static_cast<uInt>(length)));
}

std::vector<uint8_t> RandomBytes(size_t count) {
    std::mt19937 generator(20261218);
    std::vector<uint8_t> bytes(count);
    for (uint8_t& byte : bytes) byte = static_cast<uint8_t>(generator());
    return bytes;
}

TEST(ZipCrc32, KnownValues) {
    EXPECT_EQ(ZipCrc32({}), 0u);
    const std::string digits = "123456789";  // the check value every CRC-32 catalogue gives
    EXPECT_EQ(ZipCrc32({reinterpret_cast<const uint8_t*>(digits.data()), digits.size()}), 0xCBF43926u);
}

// Short buffers take zlib's tables, longer ones the folding and a remainder: every length
// around the boundaries, from every alignment, must give zlib's answer.
TEST(ZipCrc32, SameAsZlibForEveryLengthAndAlignment) {
    const std::vector<uint8_t> bytes = RandomBytes(4096 + 64);
    for (size_t offset = 0; offset < 16; ++offset) {
        for (size_t length = 0; length <= 600; ++length) {
            ASSERT_EQ(ZipCrc32({bytes.data() + offset, length}), ZlibCrc32(bytes.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
    }
    for (size_t length : {1023u, 1024u, 1025u, 4095u, 4096u}) {
        EXPECT_EQ(ZipCrc32({bytes.data(), length}), ZlibCrc32(bytes.data(), length)) << "length " << length;
    }
}

TEST(ZipCrc32, SameAsZlibForUniformBytes) {
    for (uint8_t value : {0x00, 0xFF, 0x80}) {
        const std::vector<uint8_t> bytes(1000, value);
        EXPECT_EQ(ZipCrc32(bytes), ZlibCrc32(bytes.data(), bytes.size())) << "byte " << int{value};
    }
}

TEST(ZipCrc32, OneChangedBitChangesIt) {
    std::vector<uint8_t> bytes = RandomBytes(256);
    const uint32_t before = ZipCrc32(bytes);
    bytes[200] ^= 0x10;
    EXPECT_NE(ZipCrc32(bytes), before);
    EXPECT_EQ(ZipCrc32(bytes), ZlibCrc32(bytes.data(), bytes.size()));
}

}  // namespace
