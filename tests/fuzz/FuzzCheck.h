#pragma once

#include <cstdio>
#include <cstdlib>

// A broken promise of the code under test ends the run the way a crash does, so libFuzzer
// keeps the input that showed it. The condition's text says which promise it was.
#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : FuzzCheckFailed(#condition, __FILE__, __LINE__))

[[noreturn]] inline void FuzzCheckFailed(const char* condition, const char* file, int line) {
    std::fprintf(stderr, "%s:%d: broken promise: %s\n", file, line, condition);
    std::abort();
}
