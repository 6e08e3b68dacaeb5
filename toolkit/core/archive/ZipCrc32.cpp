#include "toolkit/core/archive/ZipCrc32.h"

#include <zlib.h>

#include <atomic>
#include <cstring>

#include "toolkit/core/archive/CarrylessProcessor.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__)) && defined(__SSE2__)
#define MC_CARRYLESS_CRC 1
#include <immintrin.h>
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

std::uint32_t EmptyCrc32() {
    return static_cast<std::uint32_t>(crc32(0L, Z_NULL, 0));
}

#if defined(MC_CARRYLESS_CRC)

// The folding of Intel's "Fast CRC Computation for Generic Polynomials Using PCLMULQDQ"
// for the bit-reflected polynomial P = 0x104C11DB7. A 128-bit lane moves d bits forward
// when its low half is multiplied by x^(d+32) mod P and its high half by x^(d-32) mod P;
// the constants are those remainders, bit-reflected like the polynomial and shifted left
// by one, named by d. n = 64 folds 64 bits to 32; Barrett's reduction takes the quotient
// x^64 / P and P itself.
constexpr long long kFold2048Low = 0x11542778a;
constexpr long long kFold2048High = 0x1322d1430;
constexpr long long kFold1024Low = 0x1e88ef372;
constexpr long long kFold1024High = 0x14a7fe880;
constexpr long long kFold512Low = 0x154442bd4;
constexpr long long kFold512High = 0x1c6e41596;
constexpr long long kFold384Low = 0x03db1ecdc;
constexpr long long kFold384High = 0x174359406;
constexpr long long kFold256Low = 0x0f1da05aa;
constexpr long long kFold256High = 0x15a546366;
constexpr long long kFold128Low = 0x1751997d0;
constexpr long long kFold128High = 0x0ccaa009e;
constexpr long long kFold64 = 0x163cd6124;
constexpr long long kPolynomial = 0x1db710641;
constexpr long long kBarrettQuotient = 0x1f7011641;

constexpr std::size_t kLane = 16;
// Each path keeps four registers folding side by side: one fold's multiplications take
// several cycles, and four independent chains keep the multiplier busy meanwhile.
constexpr std::size_t kAccumulators = 4;
constexpr std::size_t kStep128 = kAccumulators * kLane;
constexpr std::size_t kStep256 = kAccumulators * 2 * kLane;
constexpr std::size_t kStep512 = kAccumulators * 4 * kLane;

#define MC_CARRYLESS_128 __attribute__((target("sse2,pclmul")))
#define MC_CARRYLESS_256 __attribute__((target("avx2,pclmul,vpclmulqdq")))
#define MC_CARRYLESS_512 __attribute__((target("avx512f,pclmul,vpclmulqdq")))

MC_CARRYLESS_128 inline __m128i Load(const std::uint8_t* at) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
}

// lane's two halves, each times its constant, added to the data the lane lands on.
MC_CARRYLESS_128 inline __m128i Fold(__m128i lane, __m128i constants, __m128i data) {
    const __m128i low = _mm_clmulepi64_si128(lane, constants, 0x00);
    const __m128i high = _mm_clmulepi64_si128(lane, constants, 0x11);
    return _mm_xor_si128(_mm_xor_si128(low, high), data);
}

// The register starts inverted, as zlib's does, and goes in with the first four bytes.
MC_CARRYLESS_128 inline __m128i StartValue(std::uint32_t crc) {
    return _mm_cvtsi32_si128(static_cast<int>(~crc));
}

// Folds the remaining whole lanes into folded, then reduces its 128 bits to the CRC.
MC_CARRYLESS_128 inline std::uint32_t FinishCrc32(__m128i folded, const std::uint8_t* bytes,
                                                  std::size_t length) {
    const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
    const __m128i fold64 = _mm_set_epi64x(0, kFold64);
    const __m128i barrett = _mm_set_epi64x(kBarrettQuotient, kPolynomial);
    const __m128i low32 = _mm_set_epi32(0, 0, 0, -1);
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

// The CRC of a whole number of lanes, at least one.
MC_CARRYLESS_128 std::uint32_t Carryless128Crc32(std::uint32_t crc, const std::uint8_t* bytes,
                                                 std::size_t length) {
    const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
    if (length < kStep128)
        return FinishCrc32(_mm_xor_si128(Load(bytes), StartValue(crc)), bytes + kLane, length - kLane);

    const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
    __m128i lane0 = _mm_xor_si128(Load(bytes), StartValue(crc));
    __m128i lane1 = Load(bytes + kLane);
    __m128i lane2 = Load(bytes + 2 * kLane);
    __m128i lane3 = Load(bytes + 3 * kLane);
    bytes += kStep128;
    length -= kStep128;
    for (; length >= kStep128; bytes += kStep128, length -= kStep128) {
        lane0 = Fold(lane0, fold512, Load(bytes));
        lane1 = Fold(lane1, fold512, Load(bytes + kLane));
        lane2 = Fold(lane2, fold512, Load(bytes + 2 * kLane));
        lane3 = Fold(lane3, fold512, Load(bytes + 3 * kLane));
    }
    __m128i folded = Fold(lane0, fold128, lane1);
    folded = Fold(folded, fold128, lane2);
    folded = Fold(folded, fold128, lane3);
    return FinishCrc32(folded, bytes, length);
}

// On a processor that multiplies 128 bits at a time the multiplier is the limit: two
// multiplications for every 16 bytes, one every cycle or two, while the load and vector
// XOR units mostly wait. So a large buffer is split in two and both parts go through one
// loop: the second part is folded as above, the first is reduced with no multiplication at
// all, only loads and XORs (the idea of Russell's "Chorba"), and the two CRCs are combined.
//
// The reduction rests on a multiple of P with few terms: with y = x^128, one lane's step, P
// divides y^300 + y^155 + y^117 + y^89 + 1 (a search over sums of five powers of y found
// none of lower degree). So a lane times y^300 leaves the same remainder as the lane times
// y^155 + y^117 + y^89 + 1: a lane 300 or more lanes before the end can be taken out and
// added as it is to the lanes 145, 183, 211 and 300 places after it, and the CRC stays
// what it was. Done from the front, each lane of the reduced stream is its own bytes plus
// the reduced lanes 145, 183, 211 and 300 places before it, until only the last 300 are
// left; those are folded. Squaring a polynomial over two elements squares each term, so P
// also divides the same sum in y^2: the reduction works alike on 32-byte units, a 256-bit
// register's, where the processor has AVX2.
constexpr std::size_t kReducedSpan = 300;

// The folded part's four lanes joined and folded over what is left of it, then its CRC and
// the reduced part's combined.
MC_CARRYLESS_128 inline std::uint32_t CombineParts(std::uint32_t reducedCrc, __m128i lane0, __m128i lane1,
                                                   __m128i lane2, __m128i lane3, const std::uint8_t* folding,
                                                   const std::uint8_t* end, std::size_t foldedLength) {
    const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
    __m128i folded = Fold(lane0, fold128, lane1);
    folded = Fold(folded, fold128, lane2);
    folded = Fold(folded, fold128, lane3);
    const std::uint32_t foldedCrc = FinishCrc32(folded, folding, static_cast<std::size_t>(end - folding));
    // Entries are at most 64 MiB, so the length fits zlib's offset type on every build.
    return static_cast<std::uint32_t>(crc32_combine(reducedCrc, foldedCrc, static_cast<z_off_t>(foldedLength)));
}

// Lanes reduced for every step of four folded ones: five loads and a store for a reduced
// lane, two multiplications for a folded one; this split keeps both sides busy on the
// processors measured.
constexpr std::size_t kReducedPerStep = 8;
// The reduced lanes go into a window on the stack, the newest behind the others; when it is
// full the last kReducedSpan move to its front. A whole number of steps after the span.
constexpr std::size_t kReducedWindow = kReducedSpan + 150 * kReducedPerStep;
// Below this the reduction's own end (its last 300 lanes and the combining) costs more
// than it saves.
constexpr std::size_t kSplitFrom = 20 * 1024;

// The CRC of a whole number of lanes, at least one: the reduction over the first part and
// the folding over the rest side by side when there are enough of them.
MC_CARRYLESS_128 std::uint32_t ReducedAndCarryless128Crc32(std::uint32_t crc, const std::uint8_t* bytes,
                                                          std::size_t length) {
    if (length < kSplitFrom) return Carryless128Crc32(crc, bytes, length);
    // Each step reduces kReducedPerStep lanes and folds four; the folded part has four more
    // to start from and the few left over, the reduced part the kReducedSpan that stay.
    const std::size_t steps = (length / kLane - kReducedSpan - kAccumulators) / (kReducedPerStep + kAccumulators);
    const std::size_t reducedLength = (steps * kReducedPerStep + kReducedSpan) * kLane;
    const std::uint8_t* const end = bytes + length;
    const std::uint8_t* folding = bytes + reducedLength;

    // The lanes before the buffer count as reduced zeros, but for the register's start: the
    // first lane takes it from 300 places back.
    alignas(16) __m128i window[kReducedWindow];
    for (std::size_t at = 0; at < kReducedSpan; ++at) window[at] = _mm_setzero_si128();
    window[0] = StartValue(crc);
    __m128i* newest = window + kReducedSpan;

    const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
    __m128i lane0 = _mm_xor_si128(Load(folding), StartValue(EmptyCrc32()));
    __m128i lane1 = Load(folding + kLane);
    __m128i lane2 = Load(folding + 2 * kLane);
    __m128i lane3 = Load(folding + 3 * kLane);
    folding += kStep128;
    for (std::size_t step = 0; step < steps; ++step) {
        // Unrolled, the reduced lanes' loads and stores interleave with the multiplications.
#pragma GCC unroll 8
        for (std::size_t at = 0; at < kReducedPerStep; ++at, bytes += kLane, ++newest) {
            const __m128i earlier = _mm_xor_si128(_mm_load_si128(newest - 145), _mm_load_si128(newest - 183));
            _mm_store_si128(newest, _mm_xor_si128(_mm_xor_si128(Load(bytes), earlier),
                                                  _mm_xor_si128(_mm_load_si128(newest - 211),
                                                                _mm_load_si128(newest - 300))));
        }
        if (newest == window + kReducedWindow) {
            std::memcpy(window, newest - kReducedSpan, sizeof window[0] * kReducedSpan);
            newest = window + kReducedSpan;
        }
        lane0 = Fold(lane0, fold512, Load(folding));
        lane1 = Fold(lane1, fold512, Load(folding + kLane));
        lane2 = Fold(lane2, fold512, Load(folding + 2 * kLane));
        lane3 = Fold(lane3, fold512, Load(folding + 3 * kLane));
        folding += kStep128;
    }

    // The last kReducedSpan lanes stay, so lane j of them takes only the reduced lanes from
    // before them: those more than j places back.
    alignas(16) __m128i last[kReducedSpan];
    const __m128i* const before = newest - kReducedSpan;
    for (std::size_t j = 0; j < kReducedSpan; ++j) last[j] = _mm_xor_si128(Load(bytes + j * kLane), before[j]);
    for (const std::size_t back : {145, 183, 211}) {
        const __m128i* const from = newest - back;
        for (std::size_t j = 0; j < back; ++j) last[j] = _mm_xor_si128(last[j], from[j]);
    }
    // They are the reduced part's remainder itself, so they fold from a register of zero.
    const std::uint32_t reducedCrc =
        Carryless128Crc32(~std::uint32_t{0}, reinterpret_cast<const std::uint8_t*>(last), sizeof last);
    return CombineParts(reducedCrc, lane0, lane1, lane2, lane3, folding, end, length - reducedLength);
}

#define MC_CARRYLESS_128_AVX2 __attribute__((target("avx2,pclmul")))

// The same with the reduction on 256-bit registers: twice the bytes for the same loads, so
// fewer folded bytes for as many reduced ones. Its memory goes through unaligned loads and
// stores, which cost no more on aligned addresses, so that it never leans on the stack's
// alignment.
constexpr std::size_t kUnit256 = 2 * kLane;
// Six units for every four folded lanes did best here, the loop left rolled (unrolled it
// was slower).
constexpr std::size_t kReducedPerStep256 = 6;
// Slides every 600 units, as the 128-bit window every 1,200 lanes.
constexpr std::size_t kReducedWindow256 = kReducedSpan + 100 * kReducedPerStep256;
// Its last 300 units are twice as long: below this the reduction on 128-bit registers does
// better.
constexpr std::size_t kSplitFrom256 = 40 * 1024;

MC_CARRYLESS_128_AVX2 inline __m256i LoadUnit(const void* at) {
    return _mm256_loadu_si256(static_cast<const __m256i*>(at));
}

MC_CARRYLESS_128_AVX2 inline void StoreUnit(void* at, __m256i unit) {
    _mm256_storeu_si256(static_cast<__m256i*>(at), unit);
}

// The CRC of a whole number of lanes, at least one, as ReducedAndCarryless128Crc32 computes
// it but for the reduction's registers.
MC_CARRYLESS_128_AVX2 std::uint32_t ReducedOnAvx2AndCarryless128Crc32(std::uint32_t crc, const std::uint8_t* bytes,
                                                                    std::size_t length) {
    if (length < kSplitFrom256) return ReducedAndCarryless128Crc32(crc, bytes, length);
    const std::size_t steps =
        (length - kReducedSpan * kUnit256 - kStep128) / (kReducedPerStep256 * kUnit256 + kStep128);
    const std::size_t reducedLength = (steps * kReducedPerStep256 + kReducedSpan) * kUnit256;
    const std::uint8_t* const end = bytes + length;
    const std::uint8_t* folding = bytes + reducedLength;

    alignas(32) std::uint8_t window[kReducedWindow256 * kUnit256];
    std::memset(window, 0, kReducedSpan * kUnit256);
    StoreUnit(window, _mm256_zextsi128_si256(StartValue(crc)));
    std::uint8_t* newest = window + kReducedSpan * kUnit256;

    const __m128i fold512 = _mm_set_epi64x(kFold512High, kFold512Low);
    __m128i lane0 = _mm_xor_si128(Load(folding), StartValue(EmptyCrc32()));
    __m128i lane1 = Load(folding + kLane);
    __m128i lane2 = Load(folding + 2 * kLane);
    __m128i lane3 = Load(folding + 3 * kLane);
    folding += kStep128;
    for (std::size_t step = 0; step < steps; ++step) {
        for (std::size_t at = 0; at < kReducedPerStep256; ++at, bytes += kUnit256, newest += kUnit256) {
            const __m256i earlier =
                _mm256_xor_si256(LoadUnit(newest - 145 * kUnit256), LoadUnit(newest - 183 * kUnit256));
            StoreUnit(newest, _mm256_xor_si256(_mm256_xor_si256(LoadUnit(bytes), earlier),
                                               _mm256_xor_si256(LoadUnit(newest - 211 * kUnit256),
                                                                LoadUnit(newest - 300 * kUnit256))));
        }
        if (newest == window + sizeof window) {
            // Copied here, not by memcpy: a call while the upper halves are in use pays for them.
            for (std::size_t at = 0; at < kReducedSpan * kUnit256; at += kUnit256) {
                StoreUnit(window + at, LoadUnit(newest - kReducedSpan * kUnit256 + at));
            }
            newest = window + kReducedSpan * kUnit256;
        }
        lane0 = Fold(lane0, fold512, Load(folding));
        lane1 = Fold(lane1, fold512, Load(folding + kLane));
        lane2 = Fold(lane2, fold512, Load(folding + 2 * kLane));
        lane3 = Fold(lane3, fold512, Load(folding + 3 * kLane));
        folding += kStep128;
    }

    alignas(32) std::uint8_t last[kReducedSpan * kUnit256];
    const std::uint8_t* const before = newest - kReducedSpan * kUnit256;
    for (std::size_t j = 0; j < sizeof last; j += kUnit256) {
        StoreUnit(last + j, _mm256_xor_si256(LoadUnit(bytes + j), LoadUnit(before + j)));
    }
    for (const std::size_t back : {145, 183, 211}) {
        const std::uint8_t* const from = newest - back * kUnit256;
        for (std::size_t j = 0; j < back * kUnit256; j += kUnit256) {
            StoreUnit(last + j, _mm256_xor_si256(LoadUnit(last + j), LoadUnit(from + j)));
        }
    }
    // The folding that follows is not AVX code (see Carryless256Crc32).
    _mm256_zeroupper();
    const std::uint32_t reducedCrc = Carryless128Crc32(~std::uint32_t{0}, last, sizeof last);
    return CombineParts(reducedCrc, lane0, lane1, lane2, lane3, folding, end, length - reducedLength);
}

MC_CARRYLESS_256 inline __m256i Load256(const std::uint8_t* at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
}

MC_CARRYLESS_256 inline __m256i Fold256(__m256i lanes, __m256i constants, __m256i data) {
    const __m256i low = _mm256_clmulepi64_epi128(lanes, constants, 0x00);
    const __m256i high = _mm256_clmulepi64_epi128(lanes, constants, 0x11);
    return _mm256_xor_si256(_mm256_xor_si256(low, high), data);
}

// The CRC of a whole number of lanes, at least one.
MC_CARRYLESS_256 std::uint32_t Carryless256Crc32(std::uint32_t crc, const std::uint8_t* bytes,
                                                 std::size_t length) {
    constexpr std::size_t kRegister = 2 * kLane;
    if (length < kRegister) return Carryless128Crc32(crc, bytes, length);
    const __m256i fold256 = _mm256_set_epi64x(kFold256High, kFold256Low, kFold256High, kFold256Low);
    const __m256i start = _mm256_zextsi128_si256(StartValue(crc));

    __m256i folded;
    if (length < kStep256) {
        folded = _mm256_xor_si256(Load256(bytes), start);
        bytes += kRegister;
        length -= kRegister;
    } else {
        const __m256i fold1024 = _mm256_set_epi64x(kFold1024High, kFold1024Low, kFold1024High, kFold1024Low);
        __m256i lanes0 = _mm256_xor_si256(Load256(bytes), start);
        __m256i lanes1 = Load256(bytes + kRegister);
        __m256i lanes2 = Load256(bytes + 2 * kRegister);
        __m256i lanes3 = Load256(bytes + 3 * kRegister);
        bytes += kStep256;
        length -= kStep256;
        for (; length >= kStep256; bytes += kStep256, length -= kStep256) {
            lanes0 = Fold256(lanes0, fold1024, Load256(bytes));
            lanes1 = Fold256(lanes1, fold1024, Load256(bytes + kRegister));
            lanes2 = Fold256(lanes2, fold1024, Load256(bytes + 2 * kRegister));
            lanes3 = Fold256(lanes3, fold1024, Load256(bytes + 3 * kRegister));
        }
        folded = Fold256(lanes0, fold256, lanes1);
        folded = Fold256(folded, fold256, lanes2);
        folded = Fold256(folded, fold256, lanes3);
    }
    for (; length >= kRegister; bytes += kRegister, length -= kRegister) {
        folded = Fold256(folded, fold256, Load256(bytes));
    }
    const __m128i fold128 = _mm_set_epi64x(kFold128High, kFold128Low);
    const __m128i lane = Fold(_mm256_castsi256_si128(folded), fold128, _mm256_extracti128_si256(folded, 1));
    // What follows may be the 128-bit code, not AVX (at -Os it is not inlined): the upper
    // halves left in use would make each of its instructions, and every SSE instruction the
    // program runs after it, wait on them (four times slower on the processors measured).
    // The compiler clears them only where it inlines the rest.
    _mm256_zeroupper();
    return FinishCrc32(lane, bytes, length);
}

MC_CARRYLESS_512 inline __m512i Load512(const std::uint8_t* at) {
    return _mm512_loadu_si512(at);
}

MC_CARRYLESS_512 inline __m512i Fold512(__m512i lanes, __m512i constants, __m512i data) {
    const __m512i low = _mm512_clmulepi64_epi128(lanes, constants, 0x00);
    const __m512i high = _mm512_clmulepi64_epi128(lanes, constants, 0x11);
    constexpr int kXorOfAll3 = 0x96;
    return _mm512_ternarylogic_epi64(low, high, data, kXorOfAll3);
}

MC_CARRYLESS_512 inline __m512i Repeat(long long high, long long low) {
    return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// The CRC of a whole number of lanes, at least one.
MC_CARRYLESS_512 std::uint32_t Carryless512Crc32(std::uint32_t crc, const std::uint8_t* bytes,
                                                 std::size_t length) {
    constexpr std::size_t kRegister = 4 * kLane;
    if (length < kRegister) return Carryless128Crc32(crc, bytes, length);
    const __m512i fold512 = Repeat(kFold512High, kFold512Low);
    const __m512i start = _mm512_zextsi128_si512(StartValue(crc));

    __m512i folded;
    if (length < kStep512) {
        folded = _mm512_xor_si512(Load512(bytes), start);
        bytes += kRegister;
        length -= kRegister;
    } else {
        const __m512i fold2048 = Repeat(kFold2048High, kFold2048Low);
        __m512i lanes0 = _mm512_xor_si512(Load512(bytes), start);
        __m512i lanes1 = Load512(bytes + kRegister);
        __m512i lanes2 = Load512(bytes + 2 * kRegister);
        __m512i lanes3 = Load512(bytes + 3 * kRegister);
        bytes += kStep512;
        length -= kStep512;
        for (; length >= kStep512; bytes += kStep512, length -= kStep512) {
            lanes0 = Fold512(lanes0, fold2048, Load512(bytes));
            lanes1 = Fold512(lanes1, fold2048, Load512(bytes + kRegister));
            lanes2 = Fold512(lanes2, fold2048, Load512(bytes + 2 * kRegister));
            lanes3 = Fold512(lanes3, fold2048, Load512(bytes + 3 * kRegister));
        }
        folded = Fold512(lanes0, fold512, lanes1);
        folded = Fold512(folded, fold512, lanes2);
        folded = Fold512(folded, fold512, lanes3);
    }
    for (; length >= kRegister; bytes += kRegister, length -= kRegister) {
        folded = Fold512(folded, fold512, Load512(bytes));
    }
    // The four lanes move onto the last one at once: 384, 256 and 128 bits forward, the
    // last lane not at all (its constants are 0 and it goes in as it is).
    const __m512i toLast = _mm512_set_epi64(0, 0, kFold128High, kFold128Low, kFold256High, kFold256Low,
                                            kFold384High, kFold384Low);
    constexpr __mmask8 kLastLane = 0xC0;
    const __m512i moved = Fold512(folded, toLast, _mm512_maskz_mov_epi64(kLastLane, folded));
    // (The zero-masked extractions: GCC 12 warns about the plain ones' undefined upper bits.)
    constexpr __mmask8 kAll = 0xF;
    const __m128i lane = _mm_xor_si128(_mm_xor_si128(_mm512_maskz_extracti32x4_epi32(kAll, moved, 0),
                                                     _mm512_maskz_extracti32x4_epi32(kAll, moved, 1)),
                                       _mm_xor_si128(_mm512_maskz_extracti32x4_epi32(kAll, moved, 2),
                                                     _mm512_maskz_extracti32x4_epi32(kAll, moved, 3)));
    // As on the 256-bit path: the upper halves cleared before code that is not AVX.
    _mm256_zeroupper();
    return FinishCrc32(lane, bytes, length);
}

// The whole 16-byte lanes go to the folding, the bytes after them to the tables.
template <typename FoldLanes>
std::uint32_t FoldThenTable(FoldLanes foldLanes, std::span<const std::uint8_t> bytes) {
    const std::size_t lanes = bytes.size() / kLane * kLane;
    const std::uint32_t crc = foldLanes(EmptyCrc32(), bytes.data(), lanes);
    return TableCrc32(crc, bytes.data() + lanes, bytes.size() - lanes);
}

#endif

}  // namespace

bool ZipCrc32MethodAvailable(ZipCrc32Method method) {
    switch (method) {
        case ZipCrc32Method::Table:
            return true;
#if defined(MC_CARRYLESS_CRC)
        case ZipCrc32Method::Carryless128:
            return ThisCarrylessProcessor().carryless128;
        case ZipCrc32Method::Carryless128Avx2:
            return ThisCarrylessProcessor().carryless128Avx2;
        case ZipCrc32Method::Carryless256:
            return ThisCarrylessProcessor().carryless256;
        case ZipCrc32Method::Carryless512:
            return ThisCarrylessProcessor().carryless512;
#else
        default:
            return false;
#endif
    }
    return false;
}

std::uint32_t ZipCrc32Using(ZipCrc32Method method, std::span<const std::uint8_t> bytes) {
#if defined(MC_CARRYLESS_CRC)
    // A buffer shorter than one lane leaves the folding nothing to do.
    if (bytes.size() >= kLane) {
        switch (method) {
            case ZipCrc32Method::Table:
                break;
            case ZipCrc32Method::Carryless128:
                return FoldThenTable(ReducedAndCarryless128Crc32, bytes);
            case ZipCrc32Method::Carryless128Avx2:
                return FoldThenTable(ReducedOnAvx2AndCarryless128Crc32, bytes);
            case ZipCrc32Method::Carryless256:
                return FoldThenTable(Carryless256Crc32, bytes);
            case ZipCrc32Method::Carryless512:
                return FoldThenTable(Carryless512Crc32, bytes);
        }
    }
#else
    (void)method;
#endif
    return TableCrc32(EmptyCrc32(), bytes.data(), bytes.size());
}

std::string_view ZipCrc32MethodName(ZipCrc32Method method) {
    switch (method) {
        case ZipCrc32Method::Table:
            return "Table";
        case ZipCrc32Method::Carryless128:
            return "Carryless128";
        case ZipCrc32Method::Carryless128Avx2:
            return "Carryless128Avx2";
        case ZipCrc32Method::Carryless256:
            return "Carryless256";
        case ZipCrc32Method::Carryless512:
            return "Carryless512";
    }
    return "?";
}

namespace {

ZipCrc32Method FastestAvailableMethod() {
    for (ZipCrc32Method method :
         {ZipCrc32Method::Carryless512, ZipCrc32Method::Carryless256, ZipCrc32Method::Carryless128Avx2,
          ZipCrc32Method::Carryless128}) {
        if (ZipCrc32MethodAvailable(method)) return method;
    }
    return ZipCrc32Method::Table;
}

// Chosen once, before the first entry is read; a relaxed load costs what a plain one does.
std::atomic<ZipCrc32Method>& Selected() {
    static std::atomic<ZipCrc32Method> selected{FastestAvailableMethod()};
    return selected;
}

}  // namespace

ZipCrc32Method SelectedZipCrc32Method() {
    return Selected().load(std::memory_order_relaxed);
}

ZipCrc32Method SelectZipCrc32Method(ZipCrc32Method method) {
    return Selected().exchange(method, std::memory_order_relaxed);
}

std::uint32_t ZipCrc32(std::span<const std::uint8_t> bytes) {
    return ZipCrc32Using(SelectedZipCrc32Method(), bytes);
}
