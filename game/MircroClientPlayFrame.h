#pragma once

#include <windows.h>

#include <functional>

#include "game/TrayIcon.h"
#include "pages/LauncherPageHandler.h"
#include "toolkit/core/text/DuiString.h"
#include "toolkit/win32/handles/UniqueHandle.h"
#include "toolkit/win32/window/WindowImplBase.h"

class CControlUI;
class CWebBrowserUI;

// The window the game is played in: a skinned, resizable window with its own title bar
// (logo, page title, service, refresh, minimize, maximize/restore and close buttons) above
// the game page, and the program's icon in the notification area.
//
// The login web frame creates it once, at the hand-off, and it lives until the program ends.
// It never closes itself: every way of closing it asks the player first, and a confirmed
// exit runs the action its maker gave (the login window's close, whose end takes this window
// with it). Its page's new windows and a page that cannot load are handled as for every page
// of the launcher (CLauncherPageHandler).
class CMircroClientPlayFrame : public WindowImplBase, public CLauncherPageHandler {
public:
    CMircroClientPlayFrame() = default;
    ~CMircroClientPlayFrame() override;

    // The address the game page opens. Read while the window is being created, so a later
    // call changes nothing on the page.
    void SetGameUrl(CDuiString address);

    // What a Yes to the exit question runs to end the program: false when there was nothing
    // left to end. Without one, Yes does nothing.
    void SetEndProgram(std::function<bool()> endProgram) { m_endProgram = std::move(endProgram); }

    // Asks the player whether to leave the game; Yes ends the program.
    void ConfirmExit();

protected:
    const wchar_t* GetWndClassName() const override;
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;
    void InitWindow() override;
    void OnClick(TNotifyUI& msg) override;
    const wchar_t* GetLayoutFolder() const override;
    const wchar_t* GetLayoutFile() const override;
    // Return and Escape have no default action here: a stray Escape must not end the game.
    LRESULT ResponseDefaultKeyEvent(WPARAM key) override;
    UILIB_RESOURCETYPE GetResourceType() const override;
    unsigned GetResourceID() const override;

    // The browser finished a navigation of the page or of a frame inside it.
    HRESULT NavigateComplete2(IDispatch* dispatch, VARIANT*& url, const CDuiString& controlName) override;

private:
    void SwapMaximizeButtons(CControlUI& clicked, CControlUI* partner, int showCommand);
    void OpenServicePage();
    void OnTrayNotification(LPARAM mouseMessage);
    void OnMenuCommand(WORD command);
    void ShowTrayMenu();
    void ShowIfHidden();
    void BuildLogo();
    // Answers every other exit confirmation still open (they lie below this one on the
    // stack); each returns and does nothing, the outermost then closes the login window.
    void AnswerOpenConfirmations();

    CWebBrowserUI* m_browser = nullptr;
    // Declared before the tray icon so that it outlives the icon that shows it.
    UniqueIcon m_smallIcon;
    CTrayIcon m_trayIcon;
    CControlUI* m_maxButton = nullptr;
    CControlUI* m_restoreButton = nullptr;
    CDuiString m_gameUrl;
    std::function<bool()> m_endProgram;

    // Exit confirmations nest: each opens a modal box whose loop goes on dispatching, so a
    // second exit request (the tray menu, say) opens a second box inside the first. The
    // login window may only be closed once none of them is open any more: its end destroys
    // this window, and a box still open would return into a deleted object.
    int m_openConfirmations = 0;
    bool m_exitConfirmed = false;
    bool m_exitRequested = false;
};
