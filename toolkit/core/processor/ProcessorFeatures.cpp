#include "toolkit/core/processor/ProcessorFeatures.h"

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
// model of every processor (about 5 KB of the launcher) to answer a few questions.
ProcessorFeatures ReadProcessorFeatures() {
    ProcessorFeatures features;
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return features;
    features.sse2 = edx & bit_SSE2;
    features.pclmul = ecx & bit_PCLMUL;
    if (!(ecx & bit_OSXSAVE)) return features;
    const unsigned saved = SavedRegisterState();
    if (!__get_cpuid_count(7, 0, &eax, &ebx, &ecx, &edx)) return features;
    features.avx2 = (saved & kSavesSseAndAvx) == kSavesSseAndAvx && (ebx & bit_AVX2);
    features.vpclmul = ecx & bit_VPCLMULQDQ;
    features.avx512 = (saved & kSavesAvx512) == kSavesAvx512 && (ebx & bit_AVX512F);
    features.avx512bw = features.avx512 && (ebx & bit_AVX512BW);
    return features;
}

#else

ProcessorFeatures ReadProcessorFeatures() {
    return {};
}

#endif

}  // namespace

const ProcessorFeatures& ThisProcessorFeatures() {
    static const ProcessorFeatures features = ReadProcessorFeatures();
    return features;
}
