#include "toolkit/core/archive/ZipCrc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <vector>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define MC_TESTS_CARRYLESS_PATHS 1
#include <cpuid.h>
#endif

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

std::string NameOf(ZipCrc32Method method) {
    return std::string(ZipCrc32MethodName(method));
}

// Whether the upper halves of the vector registers (above 128 bits) hold anything, as the
// processor's in-use bitmap says (XGETBV with ECX = 1); nothing where it cannot say.
std::optional<bool> UpperHalvesInUse() {
#if defined(MC_TESTS_CARRYLESS_PATHS)
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx) || !(ecx & bit_OSXSAVE)) return std::nullopt;
    constexpr unsigned kReadsInUse = 1u << 2;  // CPUID leaf 0Dh, sub-leaf 1, EAX
    if (!__get_cpuid_count(0x0D, 1, &eax, &ebx, &ecx, &edx) || !(eax & kReadsInUse)) return std::nullopt;
    unsigned low = 0;
    unsigned high = 0;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(1));
    constexpr unsigned kYmmUpperHalves = 1u << 2;
    constexpr unsigned kZmmUpperHalves = 1u << 6;
    return (low & (kYmmUpperHalves | kZmmUpperHalves)) != 0;
#else
    return std::nullopt;
#endif
}

constexpr ZipCrc32Method kEveryMethod[] = {ZipCrc32Method::Table, ZipCrc32Method::Carryless128,
                                           ZipCrc32Method::Carryless128Avx2, ZipCrc32Method::Carryless256,
                                           ZipCrc32Method::Carryless512};

TEST(ZipCrc32, KnownValues) {
    EXPECT_EQ(ZipCrc32({}), 0u);
    const std::string digits = "123456789";  // the check value every CRC-32 catalogue gives
    EXPECT_EQ(ZipCrc32({reinterpret_cast<const uint8_t*>(digits.data()), digits.size()}), 0xCBF43926u);
}

TEST(ZipCrc32, TheTablesAreAlwaysThere) {
    EXPECT_TRUE(ZipCrc32MethodAvailable(ZipCrc32Method::Table));
}

// The launcher reads CPUID itself rather than carry libgcc's processor model; it must come
// to the compiler's own answer, operating system's register state included.
TEST(ZipCrc32, MethodsAreAvailableWhereTheCompilersCheckSaysSo) {
#if defined(MC_TESTS_CARRYLESS_PATHS)
    __builtin_cpu_init();
    const bool pclmul = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    const bool avx2 = pclmul && __builtin_cpu_supports("avx2");
    const bool vpclmul = pclmul && __builtin_cpu_supports("vpclmulqdq");
    EXPECT_EQ(ZipCrc32MethodAvailable(ZipCrc32Method::Carryless128), pclmul);
    EXPECT_EQ(ZipCrc32MethodAvailable(ZipCrc32Method::Carryless128Avx2), avx2);
    EXPECT_EQ(ZipCrc32MethodAvailable(ZipCrc32Method::Carryless256), vpclmul && avx2);
    EXPECT_EQ(ZipCrc32MethodAvailable(ZipCrc32Method::Carryless512), vpclmul && __builtin_cpu_supports("avx512f"));
#else
    for (ZipCrc32Method method : kEveryMethod) {
        if (method != ZipCrc32Method::Table) EXPECT_FALSE(ZipCrc32MethodAvailable(method)) << NameOf(method);
    }
#endif
}

// Every method this processor runs, so that a path ZipCrc32 does not pick here is still
// held to zlib's answer. A machine without a path skips it and says so.
class ZipCrc32ByMethod : public testing::TestWithParam<ZipCrc32Method> {
protected:
    void SetUp() override {
        if (!ZipCrc32MethodAvailable(GetParam())) GTEST_SKIP() << NameOf(GetParam()) << " does not run here";
    }
    uint32_t Crc(const uint8_t* bytes, size_t length) const {
        return ZipCrc32Using(GetParam(), {bytes, length});
    }
};

// Each path has a step of four registers, a register of its own, and 16-byte lanes and
// single bytes after them: every length across all of those boundaries, from every
// alignment a load can have within the widest register, must give zlib's answer.
TEST_P(ZipCrc32ByMethod, SameAsZlibForEveryLengthAndAlignment) {
    const std::vector<uint8_t> bytes = RandomBytes(4096 + 64);
    for (size_t offset = 0; offset < 64; ++offset) {
        for (size_t length = 0; length <= 1100; ++length) {
            ASSERT_EQ(Crc(bytes.data() + offset, length), ZlibCrc32(bytes.data() + offset, length))
                << "offset " << offset << ", length " << length;
        }
    }
    for (size_t length = 1100; length <= 4096; length += 13) {
        ASSERT_EQ(Crc(bytes.data() + 3, length), ZlibCrc32(bytes.data() + 3, length)) << "length " << length;
    }
}

TEST_P(ZipCrc32ByMethod, SameAsZlibForLargeBuffers) {
    const std::vector<uint8_t> bytes = RandomBytes(5 * 1024 * 1024 + 77);
    for (size_t length : {size_t{399052}, size_t{1024 * 1024}, bytes.size() - 1, bytes.size()}) {
        EXPECT_EQ(Crc(bytes.data(), length), ZlibCrc32(bytes.data(), length)) << "length " << length;
        EXPECT_EQ(Crc(bytes.data() + 1, length - 1), ZlibCrc32(bytes.data() + 1, length - 1))
            << "length " << length - 1 << " at offset 1";
    }
}

// From 20 KiB on, the 128-bit paths reduce the first part of a buffer by XORs beside the
// folding of the rest and combine the two (with AVX2, on 256-bit registers from 40 KiB on);
// where the parts meet moves with the length, and the reduced lanes slide through a window
// every 1,200 lanes (600 units of 32 bytes). Lengths across the points where the splits
// begin, across the windows' slides (near 34 KB and 61 KB), and with every count of lanes
// and of bytes left over after the last step.
TEST_P(ZipCrc32ByMethod, SameAsZlibWhereLargeBuffersAreSplit) {
    const std::vector<uint8_t> bytes = RandomBytes(96 * 1024);
    for (size_t split : {size_t{20 * 1024}, size_t{40 * 1024}}) {
        for (size_t length = split - 40; length <= split + 200; ++length) {
            ASSERT_EQ(Crc(bytes.data() + 5, length), ZlibCrc32(bytes.data() + 5, length)) << "length " << length;
        }
    }
    for (size_t length = 33000; length <= 34500; length += 7) {
        ASSERT_EQ(Crc(bytes.data() + 1, length), ZlibCrc32(bytes.data() + 1, length)) << "length " << length;
    }
    for (size_t length = 60000; length <= 63000; length += 7) {
        ASSERT_EQ(Crc(bytes.data() + 1, length), ZlibCrc32(bytes.data() + 1, length)) << "length " << length;
    }
}

TEST_P(ZipCrc32ByMethod, SameAsZlibForUniformBytes) {
    for (size_t length : {size_t{1000}, size_t{70000}}) {
        for (uint8_t value : {0x00, 0xFF, 0x80}) {
            const std::vector<uint8_t> bytes(length, value);
            EXPECT_EQ(Crc(bytes.data(), bytes.size()), ZlibCrc32(bytes.data(), bytes.size()))
                << "byte " << int{value} << ", length " << length;
        }
    }
}

// A flipped bit anywhere, in the first register, deep in a step or in the tail, shows.
TEST_P(ZipCrc32ByMethod, OneChangedBitChangesIt) {
    std::vector<uint8_t> bytes = RandomBytes(1000);
    const uint32_t before = Crc(bytes.data(), bytes.size());
    for (size_t at : {size_t{0}, size_t{3}, size_t{200}, size_t{511}, size_t{999}}) {
        bytes[at] ^= 0x10;
        EXPECT_NE(Crc(bytes.data(), bytes.size()), before) << "bit flipped at " << at;
        EXPECT_EQ(Crc(bytes.data(), bytes.size()), ZlibCrc32(bytes.data(), bytes.size()))
            << "bit flipped at " << at;
        bytes[at] ^= 0x10;
    }
}

// In a large buffer too, whichever part of it the bit falls in: the reduced lanes, the last
// of them that are folded, the folded part, the lanes and the bytes after the last step.
TEST_P(ZipCrc32ByMethod, OneChangedBitInALargeBufferChangesIt) {
    std::vector<uint8_t> bytes = RandomBytes(100007);
    const uint32_t before = Crc(bytes.data(), bytes.size());
    std::vector<size_t> places;
    for (size_t at = 0; at < 64; ++at) places.push_back(at);
    for (size_t at = 64; at < bytes.size() - 200; at += 997) places.push_back(at);
    for (size_t at = bytes.size() - 200; at < bytes.size(); ++at) places.push_back(at);
    for (size_t at : places) {
        bytes[at] ^= 0x01;
        const uint32_t changed = Crc(bytes.data(), bytes.size());
        ASSERT_NE(changed, before) << "bit flipped at " << at;
        ASSERT_EQ(changed, ZlibCrc32(bytes.data(), bytes.size())) << "bit flipped at " << at;
        bytes[at] ^= 0x01;
    }
}

// The wide paths leave the registers' upper halves unused, at every length: in use, they
// make every SSE instruction the program runs afterwards wait on them (the 32-bit build's
// 128-bit CRC took four times as long once the 256-bit path had run before it).
TEST_P(ZipCrc32ByMethod, LeavesTheUpperHalvesOfTheVectorRegistersUnused) {
    const std::vector<uint8_t> bytes = RandomBytes(100000);
    if (!UpperHalvesInUse()) GTEST_SKIP() << "the processor does not say whether they are in use";
    for (size_t length : {size_t{40}, size_t{100}, size_t{1000}, size_t{30000}, size_t{50000}, bytes.size()}) {
        const uint32_t crc = Crc(bytes.data(), length);
        const std::optional<bool> inUse = UpperHalvesInUse();
        EXPECT_EQ(crc, ZlibCrc32(bytes.data(), length)) << "length " << length;
        EXPECT_EQ(inUse, false) << "length " << length;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryMethod, ZipCrc32ByMethod, testing::ValuesIn(kEveryMethod),
                         [](const testing::TestParamInfo<ZipCrc32Method>& info) {
                             return NameOf(info.param);
                         });

// What ZipCrc32 itself picks must agree too, around the points where it changes path.
TEST(ZipCrc32, SameAsZlibAtEveryPathBoundary) {
    const std::vector<uint8_t> bytes = RandomBytes(2048);
    for (size_t length = 0; length <= 600; ++length) {
        ASSERT_EQ(ZipCrc32({bytes.data() + 1, length}), ZlibCrc32(bytes.data() + 1, length))
            << "length " << length;
    }
}

// Unless something chose otherwise, ZipCrc32 takes the widest path the processor runs.
TEST(ZipCrc32, SelectsTheFastestAvailableMethodByDefault) {
    ZipCrc32Method fastest = ZipCrc32Method::Table;
    for (ZipCrc32Method method : kEveryMethod) {
        if (ZipCrc32MethodAvailable(method)) fastest = method;
    }
    EXPECT_EQ(SelectedZipCrc32Method(), fastest);
}

// The benchmarks force each path through the reader; ZipCrc32 must then still give zlib's
// value, and handing back the previous method must restore it.
TEST(ZipCrc32, GivesZlibsValueWhicheverMethodIsSelected) {
    const std::vector<uint8_t> bytes = RandomBytes(3000);
    const ZipCrc32Method original = SelectedZipCrc32Method();
    for (ZipCrc32Method method : kEveryMethod) {
        if (!ZipCrc32MethodAvailable(method)) continue;
        const ZipCrc32Method before = SelectZipCrc32Method(method);
        EXPECT_EQ(SelectedZipCrc32Method(), method);
        for (size_t length : {size_t{0}, size_t{15}, size_t{100}, size_t{2999}}) {
            EXPECT_EQ(ZipCrc32({bytes.data() + 1, length}), ZlibCrc32(bytes.data() + 1, length))
                << NameOf(method) << ", length " << length;
        }
        EXPECT_EQ(SelectZipCrc32Method(before), method);
    }
    EXPECT_EQ(SelectedZipCrc32Method(), original);
}

}  // namespace
