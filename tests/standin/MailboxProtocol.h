#pragma once

#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <string_view>
#include <vector>

// How standin_driver.exe talks to the stand-in browsers living inside another process.
//
// Each browser object owns a hidden message-only window of the class below, named after
// its process id and its instance number (1 for the first browser the process created).
// The driver finds them with FindWindowEx(HWND_MESSAGE, ...), sends one WM_COPYDATA with a
// command and its UTF-16 arguments (wParam: the driver's own message-only window), and the
// browser answers with one WM_COPYDATA of UTF-8 JSON back to that window, once the command
// has run. The browser runs the command from its own message queue, never inside the
// driver's SendMessage, so the host sees it exactly as it would see a click in the page.
namespace MailboxProtocol {

inline constexpr wchar_t kWindowClass[] = L"MicroclientStandinBrowserMailbox";

enum Command : ULONG_PTR {
    kDescribe = 1,   // no arguments: the instance's state and its journal
    kNavigate = 2,   // url: the page navigates (a link was clicked)
    kNavigateFrame,  // url, frame name: a frame inside the page navigates
    kSetTitle,       // text: the document's title changes
    kContextMenu,    // no arguments: the player right-clicks the page
    kDownload,       // url: the page starts a file download
    kFocusPage,      // no arguments: the player clicks into the page, which takes the keyboard
    kScriptError,    // no arguments: a script of the page fails, and the engine asks its host
    kOpenWindow,     // url, how (NewWindow3, NewWindow2 or both): the page opens a window
    kCloseWindow,    // no arguments: the page calls window.close()
    kSetWindowRect,  // name, number, ... (left, top, width, height): the page places its window
    kFollowLink,     // element id: the player clicks that link of what the host wrote
    kCommandsEnd,    // not a command: one past the last
};

// dwData of the answer, so that the driver ignores any other WM_COPYDATA.
inline constexpr ULONG_PTR kAnswer = 0x53544E44;  // "STND"

inline std::wstring WindowName(DWORD processId, unsigned instance) {
    wchar_t name[64];
    std::swprintf(name, 64, L"standin-browser pid=%lu instance=%u", static_cast<unsigned long>(processId),
                  instance);
    return name;
}

inline bool ParseWindowName(const wchar_t* name, DWORD* processId, unsigned* instance) {
    unsigned long pid = 0;
    unsigned number = 0;
    if (std::swscanf(name, L"standin-browser pid=%lu instance=%u", &pid, &number) != 2) return false;
    *processId = pid;
    *instance = number;
    return true;
}

// Arguments travel as UTF-16 strings, each ended by a null character.
inline std::wstring PackArguments(const std::vector<std::wstring>& arguments) {
    std::wstring packed;
    for (const std::wstring& argument : arguments) {
        packed += argument;
        packed += L'\0';
    }
    return packed;
}

inline std::vector<std::wstring> UnpackArguments(const void* data, size_t bytes) {
    std::vector<std::wstring> arguments;
    const std::wstring_view packed(static_cast<const wchar_t*>(data), data ? bytes / sizeof(wchar_t) : 0);
    size_t start = 0;
    while (start < packed.size()) {
        size_t end = packed.find(L'\0', start);
        if (end == std::wstring_view::npos) end = packed.size();
        arguments.emplace_back(packed.substr(start, end - start));
        start = end + 1;
    }
    return arguments;
}

}  // namespace MailboxProtocol
