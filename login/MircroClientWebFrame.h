#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "game/SkinWindowDefaults.h"
#include "launcher/LauncherNames.h"
#include "pages/LauncherPageHandler.h"
#include "toolkit/win32/text/WideText.h"
#include "toolkit/win32/window/WindowImplBase.h"

class CMircroClientPlayFrame;

// The window that shows the game's login page: a borderless layered popup owned by the login
// window and laid over a rectangle of it, filled by the embedded browser. It watches every
// navigation of its browser; the first one whose address holds the hand-off keyword opens
// the game window instead, and the login screen goes away. Its page's new windows and a page
// that cannot load are handled as for every page of the launcher (CLauncherPageHandler).
class CMircroClientWebFrame : public WindowImplBase, public CLauncherPageHandler {
public:
    // Pure green: wherever the login page paints exactly this colour, the frame is see-through.
    static constexpr COLORREF kTransparentColourKey = RGB(0, 255, 0);

    CMircroClientWebFrame() = default;
    ~CMircroClientWebFrame() override;

    // The first call records where the frame lies (left, top: its offset from the login
    // window's corner; the rest: its size). Every later one gets the login window's screen
    // rectangle and puts the frame at its corner plus that offset, with the recorded size.
    // Offsets of 0 and 0 count as "not placed yet", so the next call records again.
    void PlaceWebFrame(int left, int top, int right, int bottom);

    // Hides the frame and shows it again where it is, activating nothing, so that it lies
    // above its owner's window as the system now draws it. The login window calls it after
    // its first paint and after its first paint back from minimized: Wine gives the login
    // window a new X window when it first draws itself layered and raises that window when
    // it is restored, and an owned window shown before stays under it there, the page hidden
    // behind the login picture. Where an owned window always lies above its owner (Windows)
    // nothing changes: the frame keeps its place, size, z-order and activation, and both
    // moments come right after the system itself has shown the frame (at creation, and with
    // its owner's restore). A hidden frame stays hidden.
    void ShowAboveOwnerAgain();

    // Called once when the frame is destroyed, so that its owner stops using it; the frame
    // can end before the login window does. Null tells nobody.
    void TellWhenEnded(std::function<void()> onEnded) { m_onEnded = std::move(onEnded); }

    // The game window once the hand-off has made it; null before.
    CMircroClientPlayFrame* GetPlayFrame() const { return m_playFrame; }

    // The hand-off: a navigation to an address holding the keyword is cancelled and opens the
    // game window instead.
    HRESULT BeforeNavigate2(IDispatch* dispatch, VARIANT*& url, VARIANT*& flags, VARIANT*& targetFrameName,
                            VARIANT*& postData, VARIANT*& headers, VARIANT_BOOL*& cancel) override;

protected:
    const wchar_t* GetWndClassName() const override { return kSkinWindowClassName; }
    void OnFinalMessage(HWND window) override;
    void InitWindow() override;
    const wchar_t* GetLayoutFolder() const override { return kSkinLayoutFolder; }
    const wchar_t* GetLayoutFile() const override { return AsWide(kLoginWebFrameLayoutFile); }
    // Return and Escape typed into the login page are the page's (Escape closes a drop-down
    // there): the frame has no default key of its own.
    LRESULT ResponseDefaultKeyEvent(WPARAM key) override;
    UILIB_RESOURCETYPE GetResourceType() const override { return kSkinResourceType; }
    unsigned GetResourceID() const override { return kSkinPackageResourceId; }
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;
    // The close command (Alt+F4 while the login page or the frame has the keyboard) closes
    // the login screen, and so ends the program, as it does on the login window itself.
    LRESULT OnSysCommand(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void OpenGameWindow(const CDuiString& address);

    // Not owned: the game window deletes itself with its window; our destructor destroys
    // that window.
    CMircroClientPlayFrame* m_playFrame = nullptr;
    int m_offsetX = 0;
    int m_offsetY = 0;
    int m_frameHeight = 0;
    int m_frameWidth = 0;
    std::function<void()> m_onEnded;
};
