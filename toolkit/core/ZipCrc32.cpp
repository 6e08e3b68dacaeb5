#include "ZipCrc32.h"

#include <zlib.h>

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define MC_CARRYLESS_CRC 1
#include <emmintrin.h>
#include <wmmintrin.h>
#endif

namespace {

// zlib's own, for what the folding leaves over and for processors without it. zlib takes
// lengths as uInt, so a large buffer goes in pieces.
std::uint32_t TableCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    constexpr std::size_t kLargestPiece = 1u << 30;
    while (length > 0) {
        const std::size_t piece = length < kLargestPiece ? length : kLargestPiece;
        crc = static_cast<std::uint32_t>(crc32(crc, bytes, static_cast<uInt>(piece)));
        bytes += piece;
        length -= piece;
    }
    return crc;
}

#if defined(MC_CARRYLESS_CRC)

// The folding of Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"
// for the bit-reflected polynomial P = 0x104C11DB7. The constants are remainders x^n mod P,
// bit-reflected like the polynomial and shifted left by one: n = 544 and 480 fold a lane
// four lanes (512 bits) forward, n = 160 and 96 one lane forward, n = 64 folds 64 bits to
// 32; Barrett's reduction takes the quotient x^64 / P and P itself.
constexpr long long kFold512Low = 0x154442bd4;
constexpr long long kFold512High = 0x1c6e41596;
constexpr long long kFold128Low = 0x1751997d0;
constexpr long long kFold128High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641;
constexpr long long kBarrettQuotient = 0x1f7011641;

constexpr std::size_t kLane = 16;
constexpr std::size_t kFourLanes = 4 * kLane;

#define MC_CARRYLESS __attribute__((target("sse2,pclmul")))

MC_CARRYLESS inline __m128i Load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane's two halves, each times its constant, added to the data the lane lands on.
MC_CARRYLESS inline __m128i Fold(__m128i lane, __m128i constants, __m128i data) {
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), data);
}

// The CRC of a whole number of lanes, at least four of them.
MC_CARRYLESS std::uint32_t FoldedCrc32(std::uint32_t crc, const std::uint8_t* bytes, std::size_t length) {
    const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
    const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
    const __m128i fold64 = _mm_set_epi64x(0, kFold64);
    const __m128i barrett = _mm_set_epi64x(kBarrettQuotient, kPolynomial);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);

    // The register starts inverted, as zlib's does, and goes in with the first four bytes.
    __m128i lane0 = _mm_xor_si128(Load(bytes), _mm_cvtsi32_si128(static_cast<int>(~crc)));
    __m128i lane1 = Load(bytes + kLane);
    __m128i lane2 = Load(bytes + 2 * kLane);
    __m128i lane3 = Load(bytes + 3 * kLane);
    bytes += kFourLanes;
    length -= kFourLanes;
    for (; length >= kFourLanes; bytes += kFourLanes, length -= kFourLanes) {
        lane0 = Fold(lane0, fold512, Load(bytes));
        lane1 = Fold(lane1, fold512, Load(bytes + kLane));
        lane2 = Fold(lane2, fold512, Load(bytes + 2 * kLane));
        lane3 = Fold(lane3, fold512, Load(bytes + 3 * kLane));
    }
    __m128i folded = Fold(lane0, fold128, lane1);
    folded = Fold(folded, fold128, lane2);
    folded = Fold(folded, fold128, lane3);
    for (; length >= kLane; bytes += kLane, length -= kLane) folded = Fold(folded, fold128, Load(bytes));

    // 128 bits to 64: the low half folds onto the high half.
    folded = _mm_xor_si128(_mm_srli_si128(folded, 8), _mm_clmulepi64_si128(fold128, folded, 0x01));
    // 64 bits to 32 more.
    folded = _mm_xor_si128(_mm_srli_si128(folded, 4),
                           _mm_clmulepi64_si128(fold64, _mm_and_si128(folded, low32), 0x00));
    // Barrett's reduction leaves the remainder in the second 32 bits.
    __m128i quotient = _mm_clmulepi64_si128(_mm_and_si128(folded, low32), barrett, 0x10);
    quotient = _mm_clmulepi64_si128(_mm_and_si128(quotient, low32), barrett, 0x00);
    folded = _mm_xor_si128(folded, quotient);
    return ~static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(folded, 4)));
}

bool HasCarrylessMultiply() {
    static const bool has = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse2");
    }();
    return has;
}

#endif

}  // namespace

std::uint32_t ZipCrc32(std::span<const std::uint8_t> bytes) {
    const std::uint32_t empty = static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
#if defined(MC_CARRYLESS_CRC)
    if (bytes.size() >= kFourLanes && HasCarrylessMultiply()) {
        const std::size_t folded = bytes.size() / kLane * kLane;
        const std::uint32_t crc = FoldedCrc32(empty, bytes.data(), folded);
        return TableCrc32(crc, bytes.data() + folded, bytes.size() - folded);
    }
#endif
    return TableCrc32(empty, bytes.data(), bytes.size());
}
