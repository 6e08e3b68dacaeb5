#pragma once

#include <windows.h>

#include <exdisp.h>
#include <ocidl.h>
#include <wrl/client.h>

#include <string_view>

#include "toolkit/win32/activex/ActiveXHost.h"
#include "toolkit/win32/activex/ActiveXSiteExtension.h"
#include "toolkit/win32/window/MessageFilter.h"

class CDocHostUIHandler;
class CPaintManagerUI;
class CWebBrowserDownloadManager;
class CWebBrowserEventHandler;
class CWebBrowserEventSink;
class DispatchArguments;
struct WebBrowserHostOwner;

// The system's WebBrowser control inside a window of the launcher: created in place, given
// its home page, and wired so that its events, the document's host questions and its
// downloads all end at the owner's CWebBrowserEventHandler.
//
// The COM objects the browser holds (event sink, UI handler, download manager) reach this
// host through a pointer that Destroy cuts, so the browser may keep them as long as it
// likes. An event handler may tear the host down from inside an event: nothing of the host
// is touched after the handler returns.
class CWebBrowserHost final : public ITranslateAccelerator, private ActiveXSiteExtension {
public:
    explicit CWebBrowserHost(WebBrowserHostOwner& owner);
    ~CWebBrowserHost();
    CWebBrowserHost(const CWebBrowserHost&) = delete;
    CWebBrowserHost& operator=(const CWebBrowserHost&) = delete;

    // Creates the browser in a child window of parent at rect (parent's client coordinates),
    // registers it for keys with the owner's paint manager, opens the home page when the
    // owner asks for it and connects to the browser's events. On failure nothing is left.
    // Another class id serves stand-ins for the browser in tests.
    HRESULT Create(HWND parent, const RECT& rect, bool visible = true, REFCLSID clsid = CLSID_WebBrowser);
    // Disconnects everything and closes the browser, also while a navigation is under way.
    void Destroy();

    bool IsCreated() const { return m_browser != nullptr; }
    HWND GetHostWindow() const { return m_activeX.GetHostWindow(); }
    void SetPos(const RECT& rect) { m_activeX.SetPos(rect); }
    void SetVisible(bool visible) { m_activeX.SetVisible(visible); }

    HRESULT Navigate2(std::u16string_view url);
    // level is one of the REFRESH_ constants.
    HRESULT Refresh2(int level);
    // Null until the browser is created.
    Microsoft::WRL::ComPtr<IWebBrowser2> GetWebBrowser2() const { return m_browser; }

    // Keys aimed at the browser's windows go to the browser first; S_OK when it took one.
    LRESULT TranslateAccelerator(MSG* message) override;

    // For the browser's COM objects.
    // The handler to ask now: the owner's, or the defaults when it has none or is going.
    CWebBrowserEventHandler& CurrentHandler();
    // One event of DWebBrowserEvents2; the answer goes back to the browser.
    HRESULT OnBrowserEvent(DISPID id, const DispatchArguments& arguments);

private:
    // ActiveXSiteExtension: what the browser looks for on its site.
    HRESULT QuerySiteInterface(REFIID iid, void** object) override;
    bool GetAmbientProperty(DISPID id, VARIANT* value) override;
    HRESULT QueryService(REFGUID service, REFIID iid, void** object) override;

    HRESULT OnBeforeNavigate2(const DispatchArguments& arguments);
    HRESULT OnNavigateComplete2(const DispatchArguments& arguments);
    HRESULT OnNavigateError(const DispatchArguments& arguments);
    HRESULT OnNewWindow3(const DispatchArguments& arguments);
    HRESULT OnCommandStateChange(const DispatchArguments& arguments);
    HRESULT OnDocumentComplete(const DispatchArguments& arguments);

    HRESULT ConnectEvents();
    void DisconnectEvents();
    void BecomeDocumentUIHandler();

    WebBrowserHostOwner& m_owner;
    CActiveXHost m_activeX;
    // Set while Destroy runs: the owner may be half gone by then.
    bool m_closing = false;
    CPaintManagerUI* m_manager = nullptr;
    Microsoft::WRL::ComPtr<IWebBrowser2> m_browser;
    Microsoft::WRL::ComPtr<CWebBrowserEventSink> m_eventSink;
    Microsoft::WRL::ComPtr<CDocHostUIHandler> m_uiHandler;
    Microsoft::WRL::ComPtr<CWebBrowserDownloadManager> m_downloadManager;
    Microsoft::WRL::ComPtr<IConnectionPoint> m_eventConnection;
    DWORD m_eventCookie = 0;
};
