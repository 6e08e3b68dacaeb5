#pragma once

// What the processor, and the operating system under it, let the vectorised paths use. A
// register width counts only when the system saves those registers across a switch of
// threads, as the compiler's own check (__builtin_cpu_supports) has it.
struct ProcessorFeatures {
    bool sse2 = false;
    bool pclmul = false;    // carry-less multiplication on 128-bit registers (PCLMULQDQ)
    bool avx2 = false;      // with the system saving the 256-bit registers
    bool vpclmul = false;   // carry-less multiplication on whole wide registers (VPCLMULQDQ)
    bool avx512 = false;    // AVX-512 F, with the system saving the 512-bit and mask registers
    bool avx512bw = false;  // and its byte and word instructions
};

// Read once, on the first call; every field false where the build is not for x86.
const ProcessorFeatures& ThisProcessorFeatures();
