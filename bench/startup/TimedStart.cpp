/*
 * Starts a program and polls, first for a visible window of the picture's size, then for the
 * picture itself on the screen at that window's corner. One stopwatch, begun just before the
 * process is created, supplies both times; the memory peak is read after a settling pause. A
 * separate wait tells a caller when the picture has left the screen.
 */
#include "bench/startup/TimedStart.h"

#include <psapi.h>

#include "bench/startup/RunningProgram.h"
#include "bench/startup/Stopwatch.h"

namespace {

// Polling the screen costs one X round trip a point; a millisecond between looks keeps the
// watcher off the processor the program under test needs and still resolves a start to
// about a millisecond.
constexpr DWORD kPollIntervalMs = 1;

struct WindowSearch {
    DWORD processId;
    SIZE size;
    HWND found;
};

// TRUE lets EnumWindows go on, FALSE stops it at the first match. The outer size is compared,
// borders included: for an 800 by 600 picture, a window of 816 by 639 is passed over.
BOOL CALLBACK CheckWindow(HWND window, LPARAM parameter) {
    auto* search = reinterpret_cast<WindowSearch*>(parameter);
    DWORD owner = 0;
    ::GetWindowThreadProcessId(window, &owner);
    if (owner != search->processId || !::IsWindowVisible(window)) return TRUE;
    RECT rect = {};
    if (!::GetWindowRect(window, &rect)) return TRUE;
    if (rect.right - rect.left != search->size.cx || rect.bottom - rect.top != search->size.cy) return TRUE;
    search->found = window;
    return FALSE;
}

// The program's visible top-level window of exactly the frame's size, if it has one yet.
HWND FindFrameWindow(DWORD processId, SIZE size) {
    WindowSearch search{processId, size, nullptr};
    ::EnumWindows(CheckWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

}  // namespace

StartMeasurement MeasureStart(const std::wstring& program, const FrameSignature& frame, HDC screen,
                              const StartOptions& options) {
    StartMeasurement result;
    // CreateProcessW may write into its command line, hence a buffer of its own; the quotes keep a
    // path with spaces in one piece.
    std::wstring commandLine = L"\"" + program + L"\"";
    const std::wstring folder = FolderOf(program);
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    PROCESS_INFORMATION info = {};

    const Stopwatch clock;
    if (!::CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                          folder.empty() ? nullptr : folder.c_str(), &startup, &info)) {
        result.whyNot = L"cannot start it (error " + std::to_wstring(::GetLastError()) + L")";
        return result;
    }
    const RunningProgram running(info);

    HWND window = nullptr;
    for (;;) {
        if (running.HasEnded()) {
            DWORD code = 0;
            ::GetExitCodeProcess(running.Process(), &code);
            result.whyNot = L"it ended before its first frame, with exit code " + std::to_wstring(code);
            return result;
        }
        // Searched for only until found, so windowMs keeps the first sighting; the position below
        // is read afresh on each look, as the window may move.
        if (!window) {
            window = FindFrameWindow(info.dwProcessId, frame.Size());
            if (window) result.windowMs = clock.ElapsedMs();
        }
        if (window) {
            RECT rect = {};
            ::GetWindowRect(window, &rect);
            result.windowOrigin = POINT{rect.left, rect.top};
            if (frame.IsShownAt(screen, result.windowOrigin)) {
                result.firstFrameMs = clock.ElapsedMs();
                break;
            }
        }
        // Tested after the look, so a frame seen on the last pass still counts. The limit runs
        // from the start and covers window and frame together.
        if (clock.ElapsedMs() > options.timeoutMs) {
            result.whyNot =
                window ? L"its window never showed the frame" : L"it never made a window of the frame's size";
            return result;
        }
        ::Sleep(kPollIntervalMs);
    }

    ::Sleep(options.settleMs);
    // The peak covers the process's whole life, so memory it has already given back still counts.
    PROCESS_MEMORY_COUNTERS memory = {};
    memory.cb = sizeof(memory);
    if (!::GetProcessMemoryInfo(running.Process(), &memory, sizeof(memory))) {
        result.whyNot = L"cannot read its memory counters (error " + std::to_wstring(::GetLastError()) + L")";
        return result;
    }
    result.peakWorkingSet = memory.PeakWorkingSetSize;
    result.ok = true;
    return result;
}

bool WaitUntilFrameGone(const FrameSignature& frame, HDC screen, POINT origin, DWORD timeoutMs) {
    const Stopwatch clock;
    // The screen is checked before the clock, so even a timeout of 0 gets one look.
    while (frame.IsPartlyShownAt(screen, origin)) {
        if (clock.ElapsedMs() > timeoutMs) return false;
        ::Sleep(kPollIntervalMs);
    }
    return true;
}
