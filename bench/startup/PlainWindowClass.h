#pragma once

#include <windows.h>

// A window class as the reference programs register theirs: the procedure, the arrow cursor,
// nothing else (no icon, no background brush: they paint every pixel themselves).
inline bool RegisterPlainWindowClass(const wchar_t* name, WNDPROC procedure, HINSTANCE instance) {
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    windowClass.lpszClassName = name;
    return ::RegisterClassExW(&windowClass) != 0;
}
