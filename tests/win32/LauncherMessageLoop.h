#pragma once

#include <windows.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "toolkit/win32/window/PaintManager.h"

// The launcher's message loop as the window tests run it: a test pumps until what it waits
// for has happened, and sees the quit codes that would have ended the real loop.
namespace launcher_loop {

inline constexpr DWORD kDefaultTimeoutMs = 20000;

// Quit codes posted to this thread, in order; the real loop would have ended at the first.
inline std::vector<WPARAM> quitCodes;

// One message the way the launcher's loop handles it: the windows' pre-translation first.
inline void Dispatch(MSG& message) {
    if (message.message == WM_QUIT) {
        quitCodes.push_back(message.wParam);
        return;
    }
    if (CPaintManagerUI::TranslateMessage(&message)) return;
    ::TranslateMessage(&message);
    ::DispatchMessageW(&message);
}

// Dispatches messages until done() holds or the time is up; the browser's work and every
// posted close come back to this thread as messages.
inline bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = kDefaultTimeoutMs) {
    const ULONGLONG deadline = ::GetTickCount64() + timeoutMs;
    for (;;) {
        MSG message;
        while (::PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) Dispatch(message);
        if (done()) return true;
        const ULONGLONG now = ::GetTickCount64();
        if (now >= deadline) return false;
        ::MsgWaitForMultipleObjects(0, nullptr, FALSE,
                                    static_cast<DWORD>(std::min<ULONGLONG>(deadline - now, 50)), QS_ALLINPUT);
    }
}

// Dispatches what is already queued.
inline void PumpPending() {
    PumpUntil([] { return true; });
}

}  // namespace launcher_loop
