#pragma once

#include <windows.h>

#include <string>

#include "bench/startup/FrameSignature.h"

// One hand-off of a program, timed from the moment its login page is told to navigate to the
// game's address until the screen shows the game window's first frame.
struct HandOffMeasurement {
    bool ok = false;
    std::wstring whyNot;          // when not ok
    double pageReadyMs = 0;       // from the start until its login page had loaded
    double windowMs = 0;          // from the navigation until the game window exists
    double answerMs = 0;          // from the navigation until the page said how it ended
    double firstFrameMs = 0;      // from the navigation until the screen shows the frame
    POINT windowOrigin = {0, 0};  // where the game window lay
    SIZE windowSize = {0, 0};     // and its size then
};

struct HandOffOptions {
    std::wstring address;      // where the login page navigates: the game's address
    std::wstring windowTitle;  // the game window's title
    DWORD settleMs = 500;      // how long the login screen stays alone before the navigation
    DWORD timeoutMs = 30000;   // how long the login page, and then the first frame, may take
};

// Starts the program (a full path, its folder the current directory, the frame's picture
// its only argument), waits until its login page has loaded and settled, makes the page
// navigate, watches for the game window's frame and ends the program again, whatever
// happened. The screen is handed over as a DC for GetPixel.
HandOffMeasurement MeasureHandOff(const std::wstring& program, const std::wstring& picture,
                                  const FrameSignature& frame, HDC screen, const HandOffOptions& options);
