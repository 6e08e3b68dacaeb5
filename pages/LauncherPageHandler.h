#pragma once

#include <windows.h>

#include <exdisp.h>

#include "launcher/ErrorPageFlow.h"
#include "pages/PostedWork.h"
#include "toolkit/win32/browser/WebBrowserEventHandler.h"

class CWebBrowserUI;

// The browser events of a launcher window that shows one of the game's own pages (the login
// page's frame, the game window), answered alike for both: the page's new windows open in
// popups of the launcher (PopupOpening.h), and when the page itself cannot be loaded the
// launcher's error page takes the place of the engine's (ErrorPageFlow.h).
class CLauncherPageHandler : public CWebBrowserEventHandler {
public:
    HRESULT NewWindow3(IDispatch** dispatch, VARIANT_BOOL*& cancel, DWORD flags, BSTR urlContext,
                       BSTR url) override;
    HRESULT NewWindow2(IDispatch** dispatch, VARIANT_BOOL*& cancel) override;
    // Only the top-level page's failures; a frame or anything the page loads changes nothing.
    HRESULT NavigateError(IDispatch* dispatch, VARIANT*& url, VARIANT*& targetFrameName, VARIANT*& statusCode,
                          VARIANT_BOOL*& cancel) override;
    HRESULT DocumentComplete(IDispatch* dispatch, VARIANT*& url) override;

protected:
    CLauncherPageHandler() = default;
    ~CLauncherPageHandler() = default;

    // window owns the page's popups; browser (may be null) is the control that shows the
    // page. Called by the window's initialisation, before any page is loaded.
    void AttachPage(HWND window, CWebBrowserUI* browser);
    // True for the navigation that only brings up the error page: whatever watches the
    // page's navigations leaves it alone.
    bool IsErrorPageNavigation(IDispatch* dispatch, const VARIANT* url) const;
    // While the error page is on show, sends the page back to the address that failed and
    // answers true; false otherwise.
    bool RetryFailedPage();

private:
    IWebBrowser2* Browser() const;
    void OpenErrorPage();

    HWND m_window = nullptr;
    // Not owned: a control of the window's own tree.
    CWebBrowserUI* m_browser = nullptr;
    ErrorPageFlow m_errorPage;
    // Declared last, so that work it still holds goes before anything it would touch.
    CPostedWork m_posted;
};
