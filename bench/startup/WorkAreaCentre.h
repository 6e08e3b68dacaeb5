#pragma once

#include <windows.h>

// Where CenterWindow puts a window of this size that no owner holds: the middle of the work
// area, kept on it. The references place their windows where the launcher's would be.
inline POINT CentreOfWorkArea(SIZE size) {
    RECT work = {};
    ::SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    LONG x = (work.left + work.right) / 2 - size.cx / 2;
    LONG y = (work.top + work.bottom) / 2 - size.cy / 2;
    if (x < work.left) x = work.left;
    if (y < work.top) y = work.top;
    return POINT{x, y};
}
