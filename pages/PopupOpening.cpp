#include "pages/PopupOpening.h"

#include <ocidl.h>
#include <wrl/client.h>

#include <optional>
#include <string_view>
#include <utility>

#include "launcher/PopupAddressPolicy.h"
#include "launcher/PopupRoster.h"
#include "pages/PagePopupWindow.h"
#include "toolkit/win32/text/WideText.h"

using Microsoft::WRL::ComPtr;

namespace {

// Every popup of the process, whichever window's page opened it.
PopupRoster& OpenPopups() {
    static PopupRoster roster;
    return roster;
}

// Set by the first NewWindow3 the process sees: from then on NewWindow2 is left to it.
bool g_engineSendsNewWindow3 = false;

// The popup the last NewWindow2 opened, while nothing has navigated it yet: that is when an
// engine that sends both events sends NewWindow3 for the same window.
struct PopupFromNewWindow2 {
    unsigned number = 0;
    CPagePopupWindow* popup = nullptr;
};
PopupFromNewWindow2 g_fromNewWindow2;

CPagePopupWindow* TakePopupFromNewWindow2() {
    const PopupFromNewWindow2 taken = std::exchange(g_fromNewWindow2, {});
    // The number is never given out again, so while it is open the pointer is that popup's.
    if (!taken.popup || !OpenPopups().IsOpen(taken.number) || taken.popup->HasNavigated()) return nullptr;
    return taken.popup;
}

// The class of the opener's browser, so that the page in the popup runs in the same engine;
// the system's browser when it does not say.
CLSID BrowserClassOf(IWebBrowser2* opener) {
    CLSID clsid = CLSID_WebBrowser;
    ComPtr<IPersist> persist;
    CLSID told = {};
    if (opener && SUCCEEDED(opener->QueryInterface(IID_PPV_ARGS(&persist))) &&
        SUCCEEDED(persist->GetClassID(&told)))
        clsid = told;
    return clsid;
}

CPagePopupWindow* OpenPopup(HWND owner, IWebBrowser2* opener, std::u16string_view address) {
    const std::optional<unsigned> number = OpenPopups().Admit();
    if (!number) return nullptr;
    CPagePopupWindow* popup = CPagePopupWindow::Open(owner, BrowserClassOf(opener), address, *number,
                                                     [](unsigned ended) { OpenPopups().Release(ended); });
    if (!popup) OpenPopups().Release(*number);
    return popup;
}

// ppDisp is in and out: whatever the engine left in it is ours to let go before it gets the
// popup's browser, with a reference of its own.
bool HandBack(CPagePopupWindow& popup, IDispatch** dispatch) {
    ComPtr<IDispatch> browser = popup.BrowserDispatch();
    if (!browser) return false;
    if (*dispatch) (*dispatch)->Release();
    *dispatch = browser.Detach();
    return true;
}

std::u16string_view TextOf(BSTR text) {
    return text ? std::u16string_view(AsUtf16(text), ::SysStringLen(text)) : std::u16string_view();
}

HRESULT Cancel(VARIANT_BOOL* cancel) {
    *cancel = VARIANT_TRUE;
    return S_OK;
}

}  // namespace

HRESULT AnswerNewWindow3(HWND owner, IWebBrowser2* opener, IDispatch** dispatch, VARIANT_BOOL* cancel,
                         BSTR url) {
    g_engineSendsNewWindow3 = true;
    CPagePopupWindow* earlier = TakePopupFromNewWindow2();
    // Without a place for the new browser the engine would open a window of its own.
    if (!dispatch || !MayOpenInPopup(TextOf(url))) {
        if (earlier) earlier->Close();
        return Cancel(cancel);
    }
    CPagePopupWindow* popup = earlier ? earlier : OpenPopup(owner, opener, TextOf(url));
    if (!popup) return Cancel(cancel);
    if (!HandBack(*popup, dispatch)) {
        popup->Close();
        return Cancel(cancel);
    }
    return S_OK;
}

HRESULT AnswerNewWindow2(HWND owner, IWebBrowser2* opener, IDispatch** dispatch, VARIANT_BOOL* cancel) {
    if (g_engineSendsNewWindow3) return S_OK;
    if (!dispatch) return Cancel(cancel);
    CPagePopupWindow* popup = OpenPopup(owner, opener, {});
    if (!popup) return Cancel(cancel);
    if (!HandBack(*popup, dispatch)) {
        popup->Close();
        return Cancel(cancel);
    }
    popup->CheckFirstNavigation();
    g_fromNewWindow2 = {popup->Number(), popup};
    return S_OK;
}
