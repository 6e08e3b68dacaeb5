#pragma once

// RECT, SIZE and POINT with the Windows field names on both sides: the Windows types
// themselves in the win32 tree, plain records of the same layout elsewhere.
#ifdef _WIN32
#include <windef.h>
#else
#include <cstdint>
struct RECT {
    int32_t left;
    int32_t top;
    int32_t right;
    int32_t bottom;
};
struct SIZE {
    int32_t cx;
    int32_t cy;
};
struct POINT {
    int32_t x;
    int32_t y;
};
#endif
