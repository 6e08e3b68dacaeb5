#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "toolkit/win32/handles/UniqueHandle.h"

// The user's own pointer, for tests that need it where they say. On Windows SetCursorPos puts
// it there. Under Wine in a virtual desktop a moved cursor does not stay: the desktop's
// process, which owns the X window under the pointer, reports the X pointer where the X server
// has it, and a position set from inside Wine is undone by its next report. There the pointer
// moves through the X server (xdotool), as a real one would, and Wine follows it.
namespace real_pointer {

inline bool RunningUnderWine() {
    return ::GetProcAddress(::GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}

// Starts a Unix program from this Wine program. Wine hands back no handle of a Unix program
// it starts, so the caller waits for what the program does to arrive.
inline void StartUnixProgram(const std::wstring& commandLine) {
    std::wstring command = commandLine;
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(::CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                                 &process))
        << "could not start " << testing::PrintToString(commandLine);
    UniqueKernelHandle processHandle(process.hProcess);
    UniqueKernelHandle threadHandle(process.hThread);
}

inline bool CursorAt(POINT point) {
    POINT at = {};
    return ::GetCursorPos(&at) && at.x == point.x && at.y == point.y;
}

// Moves the pointer to a screen point and returns once the system has it there; pumpUntil
// dispatches this thread's messages meanwhile (the pointer may come over one of its windows).
inline bool MoveTo(POINT point, const std::function<bool(const std::function<bool()>&)>& pumpUntil) {
    if (!RunningUnderWine()) {
        ::SetCursorPos(point.x, point.y);
        return CursorAt(point);
    }
    StartUnixProgram(L"/usr/bin/xdotool mousemove " + std::to_wstring(point.x) + L" " + std::to_wstring(point.y));
    return pumpUntil([point] { return CursorAt(point); });
}

}  // namespace real_pointer
