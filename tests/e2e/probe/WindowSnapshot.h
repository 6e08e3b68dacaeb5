#pragma once

#include <windows.h>

#include <string>
#include <vector>

// What a test wants to know about one window: who owns it, what it says and where it is.
// Texts are read with GetWindowTextW, which for another process's window returns the text
// the system keeps for it without sending that process a message, so a hung or busy
// launcher cannot stall the probe.
struct WindowInfo {
    HWND handle = nullptr;
    DWORD processId = 0;
    std::wstring className;
    std::wstring text;
    int controlId = 0;
    bool visible = false;
    bool minimized = false;
    bool maximized = false;
    bool enabled = false;
    RECT rect{};
    HWND owner = nullptr;
    // The X window that Wine shows a top-level window in (0 on Windows): X tools (xdotool,
    // import) act on it, and its _NET_WM_PID tells which Unix process owns the window.
    UINT_PTR x11Window = 0;
    std::vector<WindowInfo> children;
};

struct DesktopSnapshot {
    HWND foreground = nullptr;
    std::vector<WindowInfo> windows;
};

// The top-level windows of the desktop in z-order (topmost first), each with all its
// descendants. Hidden top-level windows (message-only helpers, IME windows) are left out
// unless asked for.
DesktopSnapshot TakeDesktopSnapshot(bool includeHidden);
