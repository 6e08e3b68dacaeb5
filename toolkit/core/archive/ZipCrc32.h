#pragma once

#include <cstdint>
#include <span>
#include <string_view>

// The CRC-32 that ZIP entries carry (the ISO-HDLC one, as zlib's crc32 computes it) of a
// whole buffer. The archive reader checks every entry it inflates against it, so on the
// skin package, whose images hardly compress, checking costs nearly as much as inflating:
// where the processor multiplies without carries (PCLMULQDQ, on every x86 since about
// 2010) this folds 64 bytes a step, several times faster than zlib's tables, and where it
// does so on whole 256- or 512-bit registers (VPCLMULQDQ) it folds 128 or 256 bytes a step.
// With 128-bit multiplication only, a large buffer's first part is reduced by XORs beside
// the folding of the rest, so that the load and vector units share the work.
std::uint32_t ZipCrc32(std::span<const std::uint8_t> bytes);

// The ways of computing it, slowest first. ZipCrc32 takes the fastest one the processor
// runs; each must give the same value, so tests compare every available one with zlib's.
enum class ZipCrc32Method {
    Table,             // zlib's tables, on any processor
    Carryless128,      // PCLMULQDQ on 128-bit registers, the XORs beside it on 128-bit ones
    Carryless128Avx2,  // the same with the XORs on 256-bit registers (AVX2)
    Carryless256,      // VPCLMULQDQ on 256-bit registers (AVX2)
    Carryless512,      // VPCLMULQDQ on 512-bit registers (AVX-512)
};

// Whether this build has the method and the processor (and its operating system) runs it.
bool ZipCrc32MethodAvailable(ZipCrc32Method method);

// The CRC-32 by one given method, which must be available.
std::uint32_t ZipCrc32Using(ZipCrc32Method method, std::span<const std::uint8_t> bytes);

// The method's name as benchmarks and test reports show it ("Carryless128" and so on).
std::string_view ZipCrc32MethodName(ZipCrc32Method method);

// The method ZipCrc32 takes: the fastest available one, unless SelectZipCrc32Method chose
// another.
ZipCrc32Method SelectedZipCrc32Method();

// Makes ZipCrc32, and so the archive reader, take the given method, which must be
// available, and returns the one it took before. The benchmarks use it to measure the
// reader as a processor with only that method would run it; the launcher never calls it.
ZipCrc32Method SelectZipCrc32Method(ZipCrc32Method method);
