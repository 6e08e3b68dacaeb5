#pragma once

#include <windows.h>

#include <string>

#include "bench/startup/FrameSignature.h"

// One start of a program, timed from the moment it is asked to start until the screen shows
// its first frame, then ended.
struct StartMeasurement {
    bool ok = false;
    std::wstring whyNot;          // when not ok
    double windowMs = 0;          // until its window of the frame's size exists
    double firstFrameMs = 0;      // until the screen shows the frame
    SIZE_T peakWorkingSet = 0;    // bytes, once it has settled after its first frame
    POINT windowOrigin = {0, 0};  // where its window lay
};

struct StartOptions {
    DWORD settleMs = 500;     // how long it runs on after its first frame, before its memory is read
    DWORD timeoutMs = 30000;  // how long a first frame may take
};

// Starts the program (a full path; its folder becomes the current directory), watches for
// the frame and ends the program again, whatever happened. The screen is handed over as a
// DC for GetPixel.
StartMeasurement MeasureStart(const std::wstring& program, const FrameSignature& frame, HDC screen,
                              const StartOptions& options);

// Waits until the screen no longer shows any of the frame at origin, as after a program
// that showed it has ended; false when it still does after timeoutMs.
bool WaitUntilFrameGone(const FrameSignature& frame, HDC screen, POINT origin, DWORD timeoutMs);
