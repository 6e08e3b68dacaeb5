#pragma once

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

// Read once, on the first call; every field false where the build is not for x86.
const CarrylessProcessor& ThisCarrylessProcessor();
