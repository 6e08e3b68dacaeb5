#pragma once

#include <windows.h>

#include "game/SkinWindowDefaults.h"
#include "launcher/LauncherNames.h"
#include "toolkit/win32/text/WideText.h"
#include "toolkit/win32/window/WindowImplBase.h"

class CMircroClientWebFrame;

// The program's first window and the owner of the login screen: a frameless window shaped by
// its background picture, with a minimize and a close button, and the login web frame laid
// over one rectangle of it. Its destruction ends the message loop and so the program.
class CMicroClientLogin : public WindowImplBase {
public:
    // What the login window's closing is told when the player leaves: by its own close button
    // or by a Yes to the game window's exit question. Nothing reads it.
    static constexpr UINT kCloseCode = IDOK;

    CMicroClientLogin() = default;
    ~CMicroClientLogin() override;

    // The login web frame while it lives: null before InitWindow creates it and again once it
    // has ended (a WM_CLOSE that reaches the frame itself still closes it on its own).
    CMircroClientWebFrame* GetWebFrame() const { return m_webFrame; }

protected:
    const wchar_t* GetWndClassName() const override { return kSkinWindowClassName; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;
    void InitWindow() override;
    void OnClick(TNotifyUI& msg) override;
    const wchar_t* GetLayoutFolder() const override { return kSkinLayoutFolder; }
    const wchar_t* GetLayoutFile() const override { return AsWide(kLoginLayoutFile); }
    // Return and Escape never close the login screen.
    LRESULT ResponseDefaultKeyEvent(WPARAM key) override;
    UILIB_RESOURCETYPE GetResourceType() const override { return kSkinResourceType; }
    unsigned GetResourceID() const override { return kSkinPackageResourceId; }
    LRESULT OnDestroy(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

private:
    void CreateWebFrame();

    // Not owned: the frame deletes itself with its window, and tells us when it goes.
    CMircroClientWebFrame* m_webFrame = nullptr;
    // Whether our next paint is followed by showing the frame above us again
    // (CMircroClientWebFrame::ShowAboveOwnerAgain): our first paint, and the first after we
    // come back from minimized.
    bool m_frameToShowAfterPaint = true;
    bool m_minimized = false;
};

// The one login window object of the process, created without a native window on first use.
// Once that object has deleted itself the accessor answers null, and callers do nothing.
CMicroClientLogin* GetLoginWindow();
