#pragma once

#include <windows.h>

#include <shellapi.h>

// The game window's icon in the notification area. A plain record: the game window holds it
// by value, adds the icon once in its initialisation and removes it when it goes, so that no
// dead icon is left in the taskbar after the game ends.
//
// The icon uses the shell's default notification behaviour (no version is asked for): a
// callback carries the icon id 0 in wParam and the mouse message itself in lParam.
class CTrayIcon {
public:
    CTrayIcon();
    ~CTrayIcon();
    CTrayIcon(const CTrayIcon&) = delete;
    CTrayIcon& operator=(const CTrayIcon&) = delete;

    // Adds the icon with owner as the window that receives its callbacks. The icon handle
    // stays the caller's. A null tip adds no tip; a longer one than the field holds is cut
    // (see FitTrayTip).
    void Add(HWND owner, HICON icon, const wchar_t* tip);
    // Takes the icon out of the notification area; once it is out, does nothing more.
    void Remove();
    // Puts the icon back as it was added, after a restarted shell has come up without it
    // (see TaskbarCreatedMessage); a shell that still shows it keeps the one it has. Does
    // nothing while no icon is added.
    void AddAgain();

    HWND GetOwner() const { return m_owner; }
    HICON GetIcon() const { return m_icon; }
    const NOTIFYICONDATAW& GetNotifyIconData() const { return m_data; }

private:
    HWND m_owner = nullptr;
    HICON m_icon = nullptr;
    NOTIFYICONDATAW m_data;
};

// The message the shell sends the owner for mouse events over the icon.
inline constexpr UINT kTrayCallbackMessage = WM_USER + 1;

// The message a shell that has (re)started broadcasts to every top-level window: the icons
// added before are gone with the old one. 0 if it cannot be registered.
UINT TaskbarCreatedMessage();
