#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

// The notification area as Wine shows it on a desktop without a taskbar: explorer.exe keeps
// one standalone tray window with a child window for each icon, and one tooltip control that
// holds each icon's tip as a tool of the icon's window. Everything here lives in explorer's
// process: the tips are read through memory in that process, and a mouse message posted to an
// icon's window reaches the icon's owner as the shell's callback, the way a click would.
namespace WineTray {

inline constexpr wchar_t kTrayClass[] = L"__winex11_standalone_tray";
inline constexpr wchar_t kIconClass[] = L"__winex11_tray_icon";
inline constexpr wchar_t kTooltipClass[] = L"tooltips_class32";

struct Icon {
    HWND window;
    std::wstring tip;
};

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

inline BOOL CALLBACK CollectIconWindow(HWND window, LPARAM found) {
    if (ClassOf(window) == kIconClass) reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

inline HWND TrayWindow() {
    return ::FindWindowW(kTrayClass, nullptr);
}

inline std::vector<HWND> IconWindows() {
    std::vector<HWND> found;
    if (HWND tray = TrayWindow()) ::EnumChildWindows(tray, CollectIconWindow, reinterpret_cast<LPARAM>(&found));
    return found;
}

inline BOOL CALLBACK FindTrayTooltip(HWND window, LPARAM found) {
    if (ClassOf(window) == kTooltipClass && ::GetWindow(window, GW_OWNER) == TrayWindow()) {
        *reinterpret_cast<HWND*>(found) = window;
        return FALSE;
    }
    return TRUE;
}

// Memory in another process for the length of a scope.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size)
        : m_process(process), m_address(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
    ~RemoteBuffer() {
        if (m_address) ::VirtualFreeEx(m_process, m_address, 0, MEM_RELEASE);
    }
    RemoteBuffer(const RemoteBuffer&) = delete;
    RemoteBuffer& operator=(const RemoteBuffer&) = delete;
    void* Address() const { return m_address; }

private:
    HANDLE m_process;
    void* m_address;
};

// The icons as one reading of the tray sees them; false when they changed while it was read.
inline bool ReadIcons(std::vector<Icon>& icons) {
    icons.clear();
    const std::vector<HWND> windows = IconWindows();
    for (HWND window : windows) icons.push_back(Icon{window, L""});
    HWND tooltip = nullptr;
    ::EnumWindows(FindTrayTooltip, reinterpret_cast<LPARAM>(&tooltip));
    if (!tooltip) return true;

    DWORD processId = 0;
    ::GetWindowThreadProcessId(tooltip, &processId);
    HANDLE process = ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId);
    if (!process) return true;
    struct Exchange {
        TTTOOLINFOW tool;
        wchar_t text[1024];
    };
    const int count = static_cast<int>(::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    {
        RemoteBuffer remote(process, sizeof(Exchange));
        auto* there = static_cast<Exchange*>(remote.Address());
        for (int i = 0; there && i < count; ++i) {
            Exchange local = {};
            local.tool.cbSize = sizeof(local.tool);
            local.tool.lpszText = there->text;
            SIZE_T moved = 0;
            if (!::WriteProcessMemory(process, there, &local, sizeof(local), &moved)) break;
            if (!::SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&there->tool))) continue;
            if (!::ReadProcessMemory(process, there, &local, sizeof(local), &moved)) break;
            local.text[std::size(local.text) - 1] = L'\0';
            const HWND owner = (local.tool.uFlags & TTF_IDISHWND) ? reinterpret_cast<HWND>(local.tool.uId)
                                                                   : local.tool.hwnd;
            for (Icon& icon : icons) {
                if (icon.window == owner) icon.tip = local.text;
            }
        }
    }
    ::CloseHandle(process);
    // Other programs add and remove icons meanwhile; a reading they disturbed is no reading.
    return static_cast<int>(::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0)) == count && IconWindows() == windows;
}

// Every icon in the tray with its tip, from a reading nobody disturbed.
inline std::vector<Icon> Icons() {
    constexpr int kAttempts = 20;
    std::vector<Icon> icons;
    for (int attempt = 0; attempt < kAttempts && !ReadIcons(icons); ++attempt) ::Sleep(10);
    return icons;
}

// A mouse message over the icon, as the X server would deliver a click on it.
inline void Post(HWND icon, UINT mouseMessage) {
    const WPARAM keys = mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_LBUTTONDBLCLK ? MK_LBUTTON
                        : mouseMessage == WM_RBUTTONDOWN                                   ? MK_RBUTTON
                        : mouseMessage == WM_MBUTTONDOWN                                   ? MK_MBUTTON
                                                                                           : 0;
    ::PostMessageW(icon, mouseMessage, keys, MAKELPARAM(4, 4));
}

}  // namespace WineTray
