#pragma once

#include "toolkit/core/processor/ProcessorFeatures.h"

// What the processor, and the operating system under it, let the package CRC fold with:
// carry-less multiplication on 128-bit registers (PCLMULQDQ with SSE2), with AVX2 for its
// XORs beside it, and on whole 256- or 512-bit registers (VPCLMULQDQ with AVX2 or AVX-512).
// A wide path counts only when the system saves those registers across a switch of threads,
// as the compiler's own check (__builtin_cpu_supports) has it.
struct CarrylessProcessor {
    bool carryless128 = false;
    bool carryless128Avx2 = false;
    bool carryless256 = false;
    bool carryless512 = false;
};

// From the processor's features (read once); every field false where the build is not for x86.
inline CarrylessProcessor ThisCarrylessProcessor() {
    const ProcessorFeatures& features = ThisProcessorFeatures();
    CarrylessProcessor carryless;
    carryless.carryless128 = features.pclmul && features.sse2;
    carryless.carryless128Avx2 = carryless.carryless128 && features.avx2;
    carryless.carryless256 = carryless.carryless128 && features.avx2 && features.vpclmul;
    carryless.carryless512 = carryless.carryless128 && features.avx512 && features.vpclmul;
    return carryless;
}
