#include "toolkit/win32/browser/WebBrowserHost.h"

#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>

#include <string>
#include <utility>

#include "toolkit/win32/activex/DispatchArguments.h"
#include "toolkit/win32/browser/DocHostCommandTarget.h"
#include "toolkit/win32/browser/DocHostUIHandler.h"
#include "toolkit/win32/browser/PageBodyStyle.h"
#include "toolkit/win32/browser/WebBrowserDownloadManager.h"
#include "toolkit/win32/browser/WebBrowserEventHandler.h"
#include "toolkit/win32/browser/WebBrowserEventSink.h"
#include "toolkit/win32/browser/WebBrowserHostOwner.h"
#include "toolkit/win32/browser/WebBrowserWindowEvents.h"
#include "toolkit/win32/handles/UniqueBstr.h"
#include "toolkit/win32/window/PaintManager.h"

using Microsoft::WRL::ComPtr;

namespace {

// Pages load their images and videos; scripts, ActiveX and Java keep the browser's defaults.
constexpr LONG kDownloadControlFlags = DLCTL_DLIMAGES | DLCTL_VIDEOS;

// The browser asks for its download manager under the manager's own interface id.
const GUID& DownloadManagerService() {
    return __uuidof(IDownloadManager);
}

constexpr char16_t kBlankPage[] = u"about:blank";

// Argument counts of the events we pass on, as DWebBrowserEvents2 declares them.
constexpr UINT kBeforeNavigate2Arguments = 7;
constexpr UINT kNavigateComplete2Arguments = 2;
constexpr UINT kDocumentCompleteArguments = 2;
constexpr UINT kNavigateErrorArguments = 5;
constexpr UINT kNewWindow3Arguments = 5;
constexpr UINT kCommandStateChangeArguments = 2;

}  // namespace

CWebBrowserHost::CWebBrowserHost(WebBrowserHostOwner& owner) : m_owner(owner), m_activeX(this) {}

CWebBrowserHost::~CWebBrowserHost() {
    Destroy();
}

HRESULT CWebBrowserHost::Create(HWND parent, const RECT& rect, bool visible, REFCLSID clsid) {
    // A second call leaves the running browser alone; S_FALSE still passes a SUCCEEDED test.
    if (IsCreated()) return S_FALSE;
    // The browser asks its site for these while it is being created.
    m_eventSink = MakeComObject<CWebBrowserEventSink>(this);
    m_uiHandler = MakeComObject<CDocHostUIHandler>(this);
    m_downloadManager = MakeComObject<CWebBrowserDownloadManager>(this);

    HRESULT result = m_activeX.Create(clsid, parent, rect, visible);
    if (SUCCEEDED(result)) {
        m_browser = m_activeX.QueryControl<IWebBrowser2>();
        // The class id is the caller's choice, so a control that was created but lacks
        // IWebBrowser2 is turned into a failure and torn down below.
        if (!m_browser) result = E_NOINTERFACE;
    }
    if (FAILED(result)) {
        Destroy();
        return result;
    }

    // The manager is remembered so that Destroy unregisters from the same one without asking the
    // owner again.
    m_manager = m_owner.Manager();
    if (m_manager) m_manager->AddTranslateAccelerator(this);

    if (m_owner.AutoNavigate()) {
        // A copy, so the text stays valid through the blank page's navigation whatever happens to
        // the string behind the owner's view.
        const std::u16string homePage(m_owner.HomePage());
        if (!homePage.empty()) {
            // The blank page first gives the browser a document before the real page arrives.
            Navigate2(kBlankPage);
            Navigate2(homePage);
        }
    }

    // The sink is connected last, so events the browser fires during the two navigation calls
    // above do not reach the handler.
    result = ConnectEvents();
    if (FAILED(result)) Destroy();
    return result;
}

void CWebBrowserHost::Destroy() {
    // While the flag is set, CurrentHandler answers with the defaults, so questions that arrive
    // during teardown do not reach the owner. The earlier value is put back at the end: a nested
    // Destroy leaves the flag set for the outer one, and after the outer one the host can be
    // created again.
    const bool wasClosing = std::exchange(m_closing, true);
    // The member is cleared before the call, so a repeated Destroy does not unregister twice.
    if (m_manager) std::exchange(m_manager, nullptr)->RemoveTranslateAccelerator(this);
    // Events are disconnected first, while the control still exists to take the Unadvise.
    DisconnectEvents();
    m_browser.Reset();
    m_activeX.Destroy();
    // The browser, or a document it still keeps, may hold these for a while yet.
    if (m_eventSink) m_eventSink->Detach();
    if (m_uiHandler) m_uiHandler->Detach();
    if (m_downloadManager) m_downloadManager->Detach();
    m_eventSink.Reset();
    m_uiHandler.Reset();
    m_downloadManager.Reset();
    m_closing = wasClosing;
}

HRESULT CWebBrowserHost::Navigate2(std::u16string_view url) {
    // A handler called from inside the navigation may destroy this host; the browser must
    // outlive its own call.
    const ComPtr<IWebBrowser2> browser = m_browser;
    if (!browser) return E_UNEXPECTED;
    const UniqueBstr text(url);
    if (!text) return E_OUTOFMEMORY;
    VARIANT address;
    ::VariantInit(&address);
    // The VARIANT only borrows the string. It must not go through VariantClear, which would free
    // what text frees again on return.
    V_VT(&address) = VT_BSTR;
    V_BSTR(&address) = text.Get();  // still owned by text
    // An empty VARIANT stands for each optional argument left out: flags, target frame, post data
    // and headers.
    VARIANT none;
    ::VariantInit(&none);
    return browser->Navigate2(&address, &none, &none, &none, &none);
}

HRESULT CWebBrowserHost::Refresh2(int level) {
    const ComPtr<IWebBrowser2> browser = m_browser;
    if (!browser) return E_UNEXPECTED;
    VARIANT refreshLevel;
    ::VariantInit(&refreshLevel);
    V_VT(&refreshLevel) = VT_I4;
    V_I4(&refreshLevel) = level;
    return browser->Refresh2(&refreshLevel);
}

LRESULT CWebBrowserHost::TranslateAccelerator(MSG* message) {
    // The range covers key and character messages; null and everything else is declined with
    // S_FALSE.
    if (!message || message->message < WM_KEYFIRST || message->message > WM_KEYLAST) return S_FALSE;
    // Only keys typed into the page: the window's own keys must keep working while the
    // browser is there.
    const HWND host = GetHostWindow();
    if (!host || !message->hwnd || (message->hwnd != host && !::IsChild(host, message->hwnd))) return S_FALSE;
    const ComPtr<IOleInPlaceActiveObject> activeObject = m_activeX.QueryControl<IOleInPlaceActiveObject>();
    if (!activeObject) return S_FALSE;
    // Any answer but S_OK, error codes included, becomes S_FALSE, so a failure is not mistaken for
    // a key the browser used.
    return activeObject->TranslateAccelerator(message) == S_OK ? S_OK : S_FALSE;
}

CWebBrowserEventHandler& CWebBrowserHost::CurrentHandler() {
    // The closing test comes first, so that an owner already being destroyed is not called at all.
    // A null handler from the owner leads to the shared defaults, which means callers get a usable
    // reference in either case.
    CWebBrowserEventHandler* handler = m_closing ? nullptr : m_owner.EventHandler();
    return handler ? *handler : DefaultWebBrowserEventHandler();
}

HRESULT CWebBrowserHost::OnBrowserEvent(DISPID id, const DispatchArguments& arguments) {
    switch (id) {
        case DISPID_BEFORENAVIGATE2:
            return OnBeforeNavigate2(arguments);
        case DISPID_NAVIGATECOMPLETE2:
            return OnNavigateComplete2(arguments);
        case DISPID_NAVIGATEERROR:
            return OnNavigateError(arguments);
        case DISPID_NEWWINDOW3:
            return OnNewWindow3(arguments);
        case DISPID_COMMANDSTATECHANGE:
            return OnCommandStateChange(arguments);
        case DISPID_STATUSTEXTCHANGE:
            return S_OK;
        case DISPID_DOCUMENTCOMPLETE:
            return OnDocumentComplete(arguments);
        default:
            return DeliverWindowEvent(CurrentHandler(), id, arguments);
    }
}

HRESULT CWebBrowserHost::OnBeforeNavigate2(const DispatchArguments& arguments) {
    // Seven arguments mean indexes 0 to 6 in the event's declared order: 0 is the dispatch object,
    // 1 the address and 6 the cancel flag. Checking the count first ensures that each index used
    // below exists.
    if (!arguments.HasCount(kBeforeNavigate2Arguments)) return DISP_E_BADPARAMCOUNT;
    VARIANT* url = arguments.Variant(1);
    VARIANT* flags = arguments.Variant(2);
    VARIANT* targetFrameName = arguments.Variant(3);
    VARIANT* postData = arguments.Variant(4);
    VARIANT* headers = arguments.Variant(5);
    // Handlers may always write the answer; without a place for it, it is dropped.
    VARIANT_BOOL unused = VARIANT_FALSE;
    VARIANT_BOOL* cancel = arguments.BoolReference(6);
    if (!cancel) cancel = &unused;
    return CurrentHandler().BeforeNavigate2(arguments.Dispatch(0), url, flags, targetFrameName, postData,
                                            headers, cancel);
}

// The host's own work comes before the handler call, because the handler may destroy the host and
// members are off limits once it returns.
HRESULT CWebBrowserHost::OnNavigateComplete2(const DispatchArguments& arguments) {
    if (!arguments.HasCount(kNavigateComplete2Arguments)) return DISP_E_BADPARAMCOUNT;
    // Each new document asks its own UI handler, so the host takes the place again.
    BecomeDocumentUIHandler();
    VARIANT* url = arguments.Variant(1);
    const CDuiString controlName(m_owner.ControlName());
    return CurrentHandler().NavigateComplete2(arguments.Dispatch(0), url, controlName);
}

HRESULT CWebBrowserHost::OnNavigateError(const DispatchArguments& arguments) {
    if (!arguments.HasCount(kNavigateErrorArguments)) return DISP_E_BADPARAMCOUNT;
    VARIANT* url = arguments.Variant(1);
    VARIANT* targetFrameName = arguments.Variant(2);
    VARIANT* statusCode = arguments.Variant(3);
    VARIANT_BOOL unused = VARIANT_FALSE;
    VARIANT_BOOL* cancel = arguments.BoolReference(4);
    if (!cancel) cancel = &unused;
    return CurrentHandler().NavigateError(arguments.Dispatch(0), url, targetFrameName, statusCode, cancel);
}

HRESULT CWebBrowserHost::OnNewWindow3(const DispatchArguments& arguments) {
    if (!arguments.HasCount(kNewWindow3Arguments)) return DISP_E_BADPARAMCOUNT;
    VARIANT_BOOL unused = VARIANT_FALSE;
    VARIANT_BOOL* cancel = arguments.BoolReference(1);
    if (!cancel) cancel = &unused;
    // Argument 0 is passed on as a reference to the browser's own slot, so a handler can supply
    // the object that is to receive the new window.
    return CurrentHandler().NewWindow3(arguments.DispatchReference(0), cancel,
                                       static_cast<DWORD>(arguments.Long(2)), arguments.Bstr(3),
                                       arguments.Bstr(4));
}

HRESULT CWebBrowserHost::OnCommandStateChange(const DispatchArguments& arguments) {
    if (!arguments.HasCount(kCommandStateChangeArguments)) return DISP_E_BADPARAMCOUNT;
    return CurrentHandler().CommandStateChange(arguments.Long(0), arguments.Bool(1));
}

HRESULT CWebBrowserHost::OnDocumentComplete(const DispatchArguments& arguments) {
    if (!arguments.HasCount(kDocumentCompleteArguments)) return DISP_E_BADPARAMCOUNT;
    const ComPtr<IWebBrowser2> browser = m_browser;
    if (browser) RemovePageScrollBarsAndBorder(*browser.Get());
    VARIANT* url = arguments.Variant(1);
    return CurrentHandler().DocumentComplete(arguments.Dispatch(0), url);
}

void CWebBrowserHost::BecomeDocumentUIHandler() {
    if (!m_browser || !m_uiHandler) return;
    ComPtr<IDispatch> document;
    // Failure is silent here: without a document, or with one that lacks ICustomDoc, no UI handler
    // is set and the navigation event carries on.
    if (FAILED(m_browser->get_Document(&document)) || !document) return;
    ComPtr<ICustomDoc> customDocument;
    if (SUCCEEDED(document.As(&customDocument))) customDocument->SetUIHandler(m_uiHandler.Get());
}

HRESULT CWebBrowserHost::ConnectEvents() {
    ComPtr<IConnectionPointContainer> container;
    HRESULT result = m_browser.As(&container);
    if (FAILED(result)) return result;
    ComPtr<IConnectionPoint> connection;
    result = container->FindConnectionPoint(DIID_DWebBrowserEvents2, &connection);
    if (FAILED(result)) return result;
    DWORD cookie = 0;
    result = connection->Advise(static_cast<IDispatch*>(m_eventSink.Get()), &cookie);
    if (FAILED(result)) return result;
    // Both fields are set only after Advise succeeded, so DisconnectEvents cannot pass on a cookie
    // that was not issued.
    m_eventConnection = connection;
    m_eventCookie = cookie;
    return S_OK;
}

void CWebBrowserHost::DisconnectEvents() {
    // Without a connection this step is skipped, which lets Destroy run after a Create that failed
    // early.
    if (m_eventConnection) m_eventConnection->Unadvise(m_eventCookie);
    m_eventConnection.Reset();
    m_eventCookie = 0;
}

HRESULT CWebBrowserHost::QuerySiteInterface(REFIID iid, void** object) {
    *object = nullptr;
    if (iid == IID_IDocHostUIHandler && m_uiHandler) return m_uiHandler->QueryInterface(iid, object);
    // Holds nothing of ours, so each browser that asks may have one of its own.
    if (iid == IID_IOleCommandTarget)
        return MakeComObject<CDocHostCommandTarget>()->QueryInterface(iid, object);
    return E_NOINTERFACE;
}

bool CWebBrowserHost::GetAmbientProperty(DISPID id, VARIANT* value) {
    // False leaves other ambient properties unanswered and value untouched.
    if (id != DISPID_AMBIENT_DLCONTROL) return false;
    V_VT(value) = VT_I4;
    V_I4(value) = kDownloadControlFlags;
    return true;
}

HRESULT CWebBrowserHost::QueryService(REFGUID service, REFIID iid, void** object) {
    *object = nullptr;
    // Only the service id is compared here; whether iid is supported is for the download manager
    // to decide.
    if (service == DownloadManagerService() && m_downloadManager)
        return m_downloadManager->QueryInterface(iid, object);
    return E_NOINTERFACE;
}
