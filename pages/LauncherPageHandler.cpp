#include "pages/LauncherPageHandler.h"

#include <optional>
#include <string>
#include <string_view>

#include "pages/PageDocument.h"
#include "pages/PopupOpening.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/win32/text/WideText.h"

namespace {

// The address an event names, as the browser hands it over: a string. Anything else is no
// address at all.
std::u16string_view AddressOf(const VARIANT* url) {
    if (!url || V_VT(url) != VT_BSTR || !V_BSTR(url)) return {};
    return std::u16string_view(AsUtf16(V_BSTR(url)), ::SysStringLen(V_BSTR(url)));
}

}  // namespace

void CLauncherPageHandler::AttachPage(HWND window, CWebBrowserUI* browser) {
    m_window = window;
    m_browser = browser;
}

IWebBrowser2* CLauncherPageHandler::Browser() const {
    return m_browser ? m_browser->GetWebBrowser2() : nullptr;
}

HRESULT CLauncherPageHandler::NewWindow3(IDispatch** dispatch, VARIANT_BOOL*& cancel, DWORD, BSTR, BSTR url) {
    return AnswerNewWindow3(m_window, Browser(), dispatch, cancel, url);
}

HRESULT CLauncherPageHandler::NewWindow2(IDispatch** dispatch, VARIANT_BOOL*& cancel) {
    return AnswerNewWindow2(m_window, Browser(), dispatch, cancel);
}

HRESULT CLauncherPageHandler::NavigateError(IDispatch* dispatch, VARIANT*& url, VARIANT*&, VARIANT*&,
                                            VARIANT_BOOL*& cancel) {
    IWebBrowser2* browser = Browser();
    if (!browser || !IsTopLevelPage(*browser, dispatch)) return S_OK;
    if (!m_errorPage.PageFailed(AddressOf(url))) return S_OK;
    *cancel = VARIANT_TRUE;
    // Not from inside the engine's error: a navigation started there makes Wine's engine ask
    // the server for the failed page again, and no engine needs it started before the event
    // is over.
    m_posted.Post([this] { OpenErrorPage(); });
    return S_OK;
}

void CLauncherPageHandler::OpenErrorPage() {
    IWebBrowser2* browser = Browser();
    // Unless another page has come meanwhile.
    if (browser && m_errorPage.IsErrorPageNavigation(ErrorPageFlow::kAddress))
        NavigatePage(*browser, ErrorPageFlow::kAddress);
}

HRESULT CLauncherPageHandler::DocumentComplete(IDispatch* dispatch, VARIANT*& url) {
    IWebBrowser2* browser = Browser();
    if (!browser || !IsTopLevelPage(*browser, dispatch)) return S_OK;
    if (const std::optional<std::u16string> page = m_errorPage.DocumentLoaded(AddressOf(url)))
        WriteDocument(*browser, *page);
    return S_OK;
}

bool CLauncherPageHandler::IsErrorPageNavigation(IDispatch* dispatch, const VARIANT* url) const {
    IWebBrowser2* browser = Browser();
    return browser && IsTopLevelPage(*browser, dispatch) && m_errorPage.IsErrorPageNavigation(AddressOf(url));
}

bool CLauncherPageHandler::RetryFailedPage() {
    IWebBrowser2* browser = Browser();
    const std::optional<std::u16string_view> address = m_errorPage.RetryAddress();
    if (!browser || !address) return false;
    // A copy: the navigation's events may change what the flow holds.
    NavigatePage(*browser, std::u16string(*address));
    return true;
}
