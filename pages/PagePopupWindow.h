#pragma once

#include <windows.h>

#include <exdisp.h>
#include <wrl/client.h>

#include <functional>
#include <string_view>

#include "launcher/PopupPlacement.h"
#include "toolkit/win32/browser/WebBrowserEventHandler.h"
#include "toolkit/win32/browser/WebBrowserHost.h"
#include "toolkit/win32/browser/WebBrowserHostOwner.h"
#include "toolkit/win32/window/PaintManager.h"
#include "toolkit/win32/window/WindowWnd.h"

// A window a page opened (window.open, target="_blank"): an ordinary resizable window with
// the system's caption, owned by the window whose page opened it, filled by a browser of its
// own. The engine that asked for the window is handed that browser and loads the page into
// it, so the page keeps its session and its window.opener.
//
// Its caption follows its page's title; its page may place and size it, inside the work
// area; it closes when its page calls window.close() or the player closes it, and with the
// window that owns it. A page in it opens popups of its own by the same rule.
class CPagePopupWindow final : public CWindowWnd,
                               public CWebBrowserEventHandler,
                               private WebBrowserHostOwner {
public:
    // The popups' window class, by which other programs and the tests find them.
    static constexpr wchar_t kClassName[] = L"MicroClientPagePopup";

    // Makes the window over owner and the browser in it (of browserClass), and shows it;
    // address is only its first caption, as the engine loads the page itself. number is the
    // popup's number among the open ones, handed to onEnded when the window has gone. Null,
    // with nothing left behind and onEnded not called, when either cannot be made.
    static CPagePopupWindow* Open(HWND owner, REFCLSID browserClass, std::u16string_view address,
                                  unsigned number, std::function<void(unsigned)> onEnded);

    ~CPagePopupWindow() override;

    unsigned Number() const { return m_number; }
    // The browser as the engine takes it back through NewWindow3's ppDisp: its automation
    // object, with a reference for the caller.
    Microsoft::WRL::ComPtr<IDispatch> BrowserDispatch() const;
    // Whether anything has navigated the browser yet.
    bool HasNavigated() const { return m_hasNavigated; }
    // The engine asked for the window without saying where it goes (NewWindow2): its first
    // navigation is held to the popup rule, and the window closes if it breaks it.
    void CheckFirstNavigation() { m_checkFirstNavigation = true; }

    // CWebBrowserEventHandler
    HRESULT BeforeNavigate2(IDispatch* dispatch, VARIANT*& url, VARIANT*& flags, VARIANT*& targetFrameName,
                            VARIANT*& postData, VARIANT*& headers, VARIANT_BOOL*& cancel) override;
    HRESULT NewWindow3(IDispatch** dispatch, VARIANT_BOOL*& cancel, DWORD flags, BSTR urlContext,
                       BSTR url) override;
    HRESULT NewWindow2(IDispatch** dispatch, VARIANT_BOOL*& cancel) override;
    HRESULT DocumentComplete(IDispatch* dispatch, VARIANT*& url) override;
    HRESULT TitleChange(BSTR title) override;
    HRESULT WindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL*& cancel) override;
    HRESULT WindowSetLeft(long left) override;
    HRESULT WindowSetTop(long top) override;
    HRESULT WindowSetWidth(long width) override;
    HRESULT WindowSetHeight(long height) override;

protected:
    const wchar_t* GetWndClassName() const override { return kClassName; }
    LRESULT HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnFinalMessage(HWND window) override;

private:
    explicit CPagePopupWindow(unsigned number);

    // Where the window goes now: what the page has asked so far, over the anchor.
    void Place();
    // Plain text in the system's caption: nothing in it is interpreted.
    void ShowTitle(std::u16string_view title);

    // WebBrowserHostOwner: the browser loads nothing of ours, and keys typed into it reach
    // it through this window's own pre-translation.
    CWebBrowserEventHandler* EventHandler() override { return this; }
    std::u16string_view HomePage() override { return {}; }
    bool AutoNavigate() override { return false; }
    std::u16string_view ControlName() override { return {}; }
    CPaintManagerUI* Manager() override { return &m_keys; }

    const unsigned m_number;
    std::function<void(unsigned)> m_onEnded;
    // Until the window is made, Open owns the object; from then on the window does.
    bool m_ownedByWindow = false;
    // Holds no controls: it only enters the window in the message loop's pre-translation,
    // so that the browser gets its keys (Tab, Return in a form) before they are dispatched.
    CPaintManagerUI m_keys;
    CWebBrowserHost m_host;
    // What the window is centred over unless its page says where it goes: the window whose
    // page opened it, as it was then (or the work area, if that was not on the screen).
    RECT m_anchor = {};
    PopupAsked m_asked;
    bool m_hasNavigated = false;
    bool m_checkFirstNavigation = false;
};
