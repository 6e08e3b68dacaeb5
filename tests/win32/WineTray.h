#pragma once

#include <windows.h>

#include <commctrl.h>

#include <cstddef>
#include <iterator>
#include <string>
#include <vector>

#include "toolkit/win32/handles/UniqueHandle.h"

// The notification area as Wine's virtual desktop `shell` shows it (the session's desktop,
// tests/harness/shell_desktop.py): explorer.exe draws every icon itself in its taskbar
// window, Shell_TrayWnd, and keeps tooltip controls with a tool for each icon: the tool's
// rectangle is where the icon is drawn in the taskbar, its text is the icon's tip. An icon
// taken away with its owner window keeps its tool, with an empty rectangle: it counts no more;
// and once icons have come and gone there can be several tooltip controls, so all are read. Everything
// here lives in explorer's process: the tips are read through memory in that process, and a
// mouse message posted to the taskbar at an icon's place reaches the icon's owner as the
// shell's callback, the way a click there would.
namespace WineTray {

inline constexpr wchar_t kTrayClass[] = L"Shell_TrayWnd";
inline constexpr wchar_t kTooltipClass[] = L"tooltips_class32";

struct Icon {
    HWND tray;
    RECT place;  // in the taskbar's client coordinates
    std::wstring tip;
};

inline std::wstring ClassOf(HWND window) {
    wchar_t name[64] = {};
    ::GetClassNameW(window, name, 64);
    return name;
}

inline HWND TrayWindow() {
    return ::FindWindowW(kTrayClass, nullptr);
}

inline BOOL CALLBACK CollectTrayTooltip(HWND window, LPARAM found) {
    if (ClassOf(window) == kTooltipClass && ::GetWindow(window, GW_OWNER) == TrayWindow())
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// The taskbar's tooltip controls: more than one once icons have come and gone.
inline std::vector<HWND> TrayTooltips() {
    std::vector<HWND> found;
    ::EnumWindows(CollectTrayTooltip, reinterpret_cast<LPARAM>(&found));
    return found;
}

// Memory in another process for the length of a scope.
class RemoteBuffer {
public:
    RemoteBuffer(HANDLE process, size_t size)
        : m_process(process),
          m_address(::VirtualAllocEx(process, nullptr, size, MEM_COMMIT, PAGE_READWRITE)) {}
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

// The icons of one tooltip control of the tray, added to icons; false when its tools changed
// while it was read.
inline bool ReadIconsOf(HWND tray, HWND tooltip, std::vector<Icon>& icons) {
    DWORD processId = 0;
    ::GetWindowThreadProcessId(tooltip, &processId);
    const UniqueKernelHandle process(
        ::OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) return true;
    struct Exchange {
        TTTOOLINFOW tool;
        wchar_t text[1024];
    };
    const int count = static_cast<int>(::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0));
    {
        RemoteBuffer remote(process.Get(), sizeof(Exchange));
        auto* there = static_cast<Exchange*>(remote.Address());
        for (int i = 0; there && i < count; ++i) {
            Exchange local = {};
            local.tool.cbSize = sizeof(local.tool);
            SIZE_T moved = 0;
            // The tool's record first (its text the control keeps to itself), then its text.
            if (!::WriteProcessMemory(process.Get(), there, &local, sizeof(local), &moved)) break;
            if (!::SendMessageW(tooltip, TTM_ENUMTOOLSW, i, reinterpret_cast<LPARAM>(&there->tool))) continue;
            if (!::ReadProcessMemory(process.Get(), there, &local, sizeof(local), &moved)) break;
            if (local.tool.hwnd != tray || ::IsRectEmpty(&local.tool.rect)) continue;
            local.tool.lpszText = there->text;
            if (!::WriteProcessMemory(process.Get(), there, &local, sizeof(local), &moved)) break;
            ::SendMessageW(tooltip, TTM_GETTEXTW, std::size(local.text), reinterpret_cast<LPARAM>(&there->tool));
            if (!::ReadProcessMemory(process.Get(), there, &local, sizeof(local), &moved)) break;
            local.text[std::size(local.text) - 1] = L'\0';
            icons.push_back(Icon{tray, local.tool.rect, local.text});
        }
    }
    return static_cast<int>(::SendMessageW(tooltip, TTM_GETTOOLCOUNT, 0, 0)) == count;
}

// The icons as one reading of the tray sees them; false when they changed while it was read.
inline bool ReadIcons(std::vector<Icon>& icons) {
    icons.clear();
    const HWND tray = TrayWindow();
    if (!tray) return true;
    const std::vector<HWND> tooltips = TrayTooltips();
    bool undisturbed = true;
    for (HWND tooltip : tooltips) undisturbed = ReadIconsOf(tray, tooltip, icons) && undisturbed;
    // Other programs add and remove icons meanwhile; a reading they disturbed is no reading.
    return undisturbed && TrayTooltips() == tooltips;
}

// Every icon in the tray with its tip, from a reading nobody disturbed.
inline std::vector<Icon> Icons() {
    constexpr int kAttempts = 20;
    std::vector<Icon> icons;
    for (int attempt = 0; attempt < kAttempts && !ReadIcons(icons); ++attempt) ::Sleep(10);
    return icons;
}

// What the tray shows, for a failure message: each icon with its place and tip.
inline std::wstring Describe() {
    std::wstring text;
    text += L"tray " + std::to_wstring(reinterpret_cast<uintptr_t>(TrayWindow())) + L", " +
            std::to_wstring(TrayTooltips().size()) + L" tooltips, icons:";
    for (const Icon& icon : Icons()) {
        text += L" [" + std::to_wstring(icon.place.left) + L"," + std::to_wstring(icon.place.top) + L"," +
                std::to_wstring(icon.place.right) + L"," + std::to_wstring(icon.place.bottom) + L" \"" + icon.tip +
                L"\"]";
    }
    return text;
}

// A mouse message over the icon's place in the taskbar, as the X server would deliver a click
// on it.
inline void Post(const Icon& icon, UINT mouseMessage) {
    const WPARAM keys = mouseMessage == WM_LBUTTONDOWN || mouseMessage == WM_LBUTTONDBLCLK ? MK_LBUTTON
                        : mouseMessage == WM_RBUTTONDOWN                                   ? MK_RBUTTON
                        : mouseMessage == WM_MBUTTONDOWN                                   ? MK_MBUTTON
                                                                                           : 0;
    const POINT centre = {(icon.place.left + icon.place.right) / 2, (icon.place.top + icon.place.bottom) / 2};
    ::PostMessageW(icon.tray, mouseMessage, keys, MAKELPARAM(centre.x, centre.y));
}

}  // namespace WineTray
