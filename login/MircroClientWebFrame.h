#pragma once

#include <windows.h>

#include <functional>
#include <utility>

#include "game/SkinWindowDefaults.h"
#include "launcher/LauncherNames.h"
#include "toolkit/win32/browser/WebBrowserEventHandler.h"
#include "toolkit/win32/text/WideText.h"
#include "toolkit/win32/window/WindowImplBase.h"

class CMircroClientPlayFrame;

// The window that shows the game's login page: a borderless layered popup owned by the login
// window and laid over a rectangle of it, filled by the embedded browser. It watches every
// navigation of its browser; the first one whose address holds the hand-off keyword opens
// the game window instead, and the login screen goes away.
class CMircroClientWebFrame : public WindowImplBase, public CWebBrowserEventHandler {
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
    UILIB_RESOURCETYPE GetResourceType() const override { return kSkinResourceType; }
    unsigned GetResourceID() const override { return kSkinPackageResourceId; }
    LRESULT OnCreate(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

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
