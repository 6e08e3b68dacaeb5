#include "toolkit/core/archive/CarrylessProcessor.h"

#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
#include <cpuid.h>
#define MC_READS_CPUID 1
#endif

namespace {

#if defined(MC_READS_CPUID)

// The register state the system saves, as XGETBV reads it from XCR0 (read only where
// CPUID says the system enabled XSAVE, or the instruction faults).
constexpr unsigned kSavesSseAndAvx = 0x06;                  // XMM and the upper YMM halves
constexpr unsigned kSavesAvx512 = kSavesSseAndAvx | 0xE0;   // and the mask, upper ZMM and ZMM16-31

unsigned SavedRegisterState() {
    unsigned low = 0;
    unsigned high = 0;
    __asm__("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return low;
}

// CPUID itself, not the compiler's __builtin_cpu_supports: that one brings libgcc's whole
// model of every processor (about 5 KB of the launcher) to answer three questions.
CarrylessProcessor ReadCarrylessProcessor() {
    CarrylessProcessor processor;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return processor;
    processor.carryless128 = (ecx & bit_PCLMUL) && (edx & bit_SSE2);
    if (!processor.carryless128 || !(ecx & bit_OSXSAVE)) return processor;
    const unsigned saved = SavedRegisterState();
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return processor;
    const bool avx2 = (saved & kSavesSseAndAvx) == kSavesSseAndAvx && (ebx & bit_AVX2);
    const bool vpclmul = ecx & bit_VPCLMULQDQ;
    processor.carryless128Avx2 = avx2;
    processor.carryless256 = avx2 && vpclmul;
    processor.carryless512 = (saved & kSavesAvx512) == kSavesAvx512 && (ebx & bit_AVX512F) && vpclmul;
    return processor;
}

#else

CarrylessProcessor ReadCarrylessProcessor() {
    return {};
}

#endif

}  // namespace

const CarrylessProcessor& ThisCarrylessProcessor() {
    static const CarrylessProcessor processor = ReadCarrylessProcessor();
    return processor;
}
