/*
 * Answers the parts of the browser control that need neither activation nor page loading:
 * interface lookup, properties, event subscription and persistence. Navigate and Refresh calls are
 * checked here and handed to StartNavigation and StartRefresh; busy and ready state are then read
 * from m_pending and m_document. Calls from the host go into m_journal, mostly before their
 * arguments are checked, so that a refused call leaves a trace too. Describe gathers the state and
 * the journal into one JSON text for the driver.
 */
#include "tests/standin/StandinBrowser.h"

#include <exdispid.h>

#include <atomic>
#include <cstdio>

#include "tests/standin/BstrText.h"
#include "tests/standin/EventConnectionPoint.h"

using Microsoft::WRL::ComPtr;

namespace {

// Numbered in the order the process creates them: the launcher's login browser is 1, its
// game browser 2. The module is pinned, so a number is never given out twice in a process.
unsigned NextInstanceNumber() {
    // Atomic: each apartment thread of a process may make browsers of its own.
    static std::atomic<unsigned> last{0};
    // The increment and the read are one step, so two threads can't get the same number. The first
    // is 1, which leaves 0 free to mean no browser, as in m_opener.
    return ++last;
}

std::string IidText(REFIID iid) {
    // The text takes 38 characters, braces and hyphens included, and the terminator makes 39, so
    // 40 is enough.
    char text[40];
    std::snprintf(text, sizeof text, "{%08lX-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", iid.Data1,
                  iid.Data2, iid.Data3, iid.Data4[0], iid.Data4[1], iid.Data4[2], iid.Data4[3], iid.Data4[4],
                  iid.Data4[5], iid.Data4[6], iid.Data4[7]);
    return text;
}

}  // namespace

// The mailbox receives *this before the constructor is done, and its number from m_instance, which
// must therefore stay declared ahead of it. The key listener may capture this because the view is
// a member and goes with the browser.
StandinBrowser::StandinBrowser()
    : m_instance(NextInstanceNumber()),
      m_journal(std::make_shared<CallJournal>()),
      m_mailbox(*this, m_instance) {
    StandinModule::Pin();
    m_view.SetKeyListener([this](UINT message, WPARAM key) { NoteKey(message, key); });
    ShowStatus(L"created, nothing loaded yet");
}

StandinBrowser::~StandinBrowser() {
    // Done in the destructor's body, while the journal, mailbox and view still exist; a navigation
    // still loading ends with this outcome.
    EndPending("destroyed");
}

STDMETHODIMP StandinBrowser::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // IUnknown and IDispatch are reachable through several bases, so the cast settles on one. A
    // host may compare IUnknown pointers to tell objects apart, so this answer must not vary.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IWebBrowser || iid == IID_IWebBrowserApp ||
        iid == IID_IWebBrowser2)
        return AnswerInterface(static_cast<IWebBrowser2*>(this), object);
    if (iid == IID_IOleObject) return AnswerInterface(static_cast<IOleObject*>(this), object);
    // IOleWindow is a base of both in-place interfaces; the cast picks IOleInPlaceObject for it.
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceObject)
        return AnswerInterface(static_cast<IOleInPlaceObject*>(this), object);
    if (iid == IID_IOleInPlaceActiveObject)
        return AnswerInterface(static_cast<IOleInPlaceActiveObject*>(this), object);
    if (iid == IID_IViewObject || iid == IID_IViewObject2)
        return AnswerInterface(static_cast<IViewObject2*>(this), object);
    if (iid == IID_IConnectionPointContainer)
        return AnswerInterface(static_cast<IConnectionPointContainer*>(this), object);
    if (iid == IID_IPersist || iid == IID_IPersistStreamInit)
        return AnswerInterface(static_cast<IPersistStreamInit*>(this), object);
    if (iid == kStandinBrowserIdentity) return AnswerInterface(static_cast<IWebBrowser2*>(this), object);
    // What a host looked for and did not get says as much about it as what it used.
    Call("QueryInterface", JsonObject().Add("iid", IidText(iid)).AddResult("result", E_NOINTERFACE));
    return E_NOINTERFACE;
}

// Overrides the base's hook, so that methods without an implementation are journaled under their
// own names.
HRESULT StandinBrowser::NotImplemented(const char* method) {
    Call(method, JsonObject().AddResult("result", E_NOTIMPL));
    return E_NOTIMPL;
}

// --- IWebBrowser2 --------------------------------------------------------------------------

STDMETHODIMP StandinBrowser::Navigate(BSTR url, VARIANT*, VARIANT* targetFrameName, VARIANT*, VARIANT*) {
    const std::wstring address = BstrText(url);
    Call("IWebBrowser2::Navigate", JsonObject().Add("url", address));
    if (!url) return E_INVALIDARG;
    // A target name that is not a plain VT_BSTR counts as none, and the navigation goes ahead. The
    // two nulls below mean that the page itself navigates and that no driver waits for the end.
    const std::wstring target =
        targetFrameName && V_VT(targetFrameName) == VT_BSTR ? BstrText(V_BSTR(targetFrameName)) : L"";
    return StartNavigation(address, nullptr, target, nullptr);
}

STDMETHODIMP StandinBrowser::Navigate2(VARIANT* url, VARIANT* flags, VARIANT* targetFrameName,
                                       VARIANT* postData, VARIANT* headers) {
    // The address comes as a string, or as a reference to a variant that holds one.
    const VARIANT* address = url && V_VT(url) == (VT_BYREF | VT_VARIANT) ? V_VARIANTREF(url) : url;
    const bool isText = address && V_VT(address) == VT_BSTR;
    const std::wstring text = isText ? BstrText(V_BSTR(address)) : L"";
    // -1 marks a null pointer, because 0 is already the type of an empty variant.
    auto typeOf = [](const VARIANT* value) { return value ? static_cast<int>(V_VT(value)) : -1; };
    Call("IWebBrowser2::Navigate2", JsonObject()
                                        .Add("url", text)
                                        .Add("urlType", typeOf(url))
                                        .Add("flagsType", typeOf(flags))
                                        .Add("targetFrameNameType", typeOf(targetFrameName))
                                        .Add("postDataType", typeOf(postData))
                                        .Add("headersType", typeOf(headers)));
    if (!isText) return E_INVALIDARG;
    const std::wstring target =
        targetFrameName && V_VT(targetFrameName) == VT_BSTR ? BstrText(V_BSTR(targetFrameName)) : L"";
    return StartNavigation(text, nullptr, target, nullptr);
}

STDMETHODIMP StandinBrowser::Refresh() {
    Call("IWebBrowser2::Refresh");
    StartRefresh(REFRESH_NORMAL, nullptr);
    return S_OK;
}

STDMETHODIMP StandinBrowser::Refresh2(VARIANT* level) {
    // Hosts pass the level as whatever integer type they like; the browser reads the number.
    VARIANT number;
    ::VariantInit(&number);
    // A VT_I2 holding 3 is journaled as levelType 2 and level 3. If the conversion fails, number
    // holds no usable value, so the level is left out of the journal and E_INVALIDARG follows. An
    // integer needs no VariantClear.
    const bool readable = level && SUCCEEDED(::VariantChangeType(&number, level, 0, VT_I4));
    JsonObject details;
    details.Add("levelType", level ? static_cast<int>(V_VT(level)) : -1);
    if (readable) details.Add("level", static_cast<long>(V_I4(&number)));
    Call("IWebBrowser2::Refresh2", std::move(details));
    if (!level) return E_POINTER;
    if (!readable) return E_INVALIDARG;
    StartRefresh(V_I4(&number), nullptr);
    return S_OK;
}

STDMETHODIMP StandinBrowser::Stop() {
    Call("IWebBrowser2::Stop");
    // The host gets S_OK whether or not something was loading.
    EndPending("stopped");
    return S_OK;
}

STDMETHODIMP StandinBrowser::get_Document(IDispatch** document) {
    // 0 in the journal stands for no document.
    Call("IWebBrowser2::get_Document", JsonObject().Add("document", m_document ? m_document->Number() : 0u));
    if (!document) return E_POINTER;
    *document = nullptr;
    if (!m_document) return S_OK;  // nothing loaded yet: no document, and no error either
    return AnswerInterface(static_cast<IHTMLDocument2*>(m_document.Get()),
                           reinterpret_cast<void**>(document));
}

STDMETHODIMP StandinBrowser::get_LocationURL(BSTR* url) {
    Call("IWebBrowser2::get_LocationURL", JsonObject().Add("url", m_location));
    return CopyBstrOut(m_location, url);
}

STDMETHODIMP StandinBrowser::get_LocationName(BSTR* name) {
    const std::wstring title = m_document ? m_document->Title() : L"";
    Call("IWebBrowser2::get_LocationName");
    // Falls back to the address when there is no document or its title is empty.
    return CopyBstrOut(title.empty() ? m_location : title, name);
}

STDMETHODIMP StandinBrowser::get_Busy(VARIANT_BOOL* busy) {
    Call("IWebBrowser2::get_Busy");
    if (!busy) return E_POINTER;
    *busy = m_pending ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

// m_pending is tested first, so a browser that already has a document reports LOADING again while
// the next page loads. The states go from 0 (nothing yet) to 1 (loading) to 4 (complete); 2 and 3
// are not reported.
STDMETHODIMP StandinBrowser::get_ReadyState(READYSTATE* state) {
    Call("IWebBrowser2::get_ReadyState");
    if (!state) return E_POINTER;
    *state = m_pending ? READYSTATE_LOADING : m_document ? READYSTATE_COMPLETE : READYSTATE_UNINITIALIZED;
    return S_OK;
}

STDMETHODIMP StandinBrowser::get_Silent(VARIANT_BOOL* silent) {
    Call("IWebBrowser2::get_Silent");
    if (!silent) return E_POINTER;
    *silent = m_silent ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP StandinBrowser::put_Silent(VARIANT_BOOL silent) {
    Call("IWebBrowser2::put_Silent", JsonObject().Add("silent", silent != VARIANT_FALSE));
    // Any non-zero value counts as true: a host that puts 1 reads back VARIANT_TRUE, which is -1.
    m_silent = silent != VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP StandinBrowser::get_Application(IDispatch** application) {
    Call("IWebBrowser2::get_Application");
    if (!application) return E_POINTER;
    // A browser control is its own application object.
    return AnswerInterface(static_cast<IWebBrowser2*>(this), reinterpret_cast<void**>(application));
}

STDMETHODIMP StandinBrowser::get_RegisterAsBrowser(VARIANT_BOOL* registered) {
    Call("IWebBrowser2::get_RegisterAsBrowser");
    if (!registered) return E_POINTER;
    *registered = m_registeredAsBrowser ? VARIANT_TRUE : VARIANT_FALSE;
    return S_OK;
}

STDMETHODIMP StandinBrowser::put_RegisterAsBrowser(VARIANT_BOOL registered) {
    Call("IWebBrowser2::put_RegisterAsBrowser", JsonObject().Add("registered", registered != VARIANT_FALSE));
    m_registeredAsBrowser = registered != VARIANT_FALSE;
    return S_OK;
}

// --- IConnectionPointContainer -------------------------------------------------------------

STDMETHODIMP StandinBrowser::EnumConnectionPoints(IEnumConnectionPoints** points) {
    Call("IConnectionPointContainer::EnumConnectionPoints", JsonObject().AddResult("result", E_NOTIMPL));
    // The out pointer is cleared on failure too, so the host is not left with a stale one.
    if (points) *points = nullptr;
    return E_NOTIMPL;
}

// Makes a new connection point at each successful call, and Detach passes its reference to the
// caller. The sinks are kept in m_sinks, not in the point. Requests for other event interfaces get
// CONNECT_E_NOCONNECTION.
STDMETHODIMP StandinBrowser::FindConnectionPoint(REFIID iid, IConnectionPoint** point) {
    const bool events = iid == DIID_DWebBrowserEvents2;
    Call("IConnectionPointContainer::FindConnectionPoint",
         JsonObject().Add("iid", IidText(iid)).Add("DWebBrowserEvents2", events));
    if (!point) return E_POINTER;
    *point = nullptr;
    if (!events) return CONNECT_E_NOCONNECTION;
    *point = MakeComObject<EventConnectionPoint>(this).Detach();
    return S_OK;
}

// The cookie is zeroed first, so a failed call leaves 0 in it. The sink's event interface can be
// held as IDispatch because a dispinterface has the same vtable.
HRESULT StandinBrowser::AdviseEventSink(IUnknown* sink, DWORD* cookie) {
    if (cookie) *cookie = 0;
    // The browser asks for the event interface first and takes plain IDispatch otherwise.
    ComPtr<IDispatch> dispatch;
    const char* asked = "none";
    if (sink && SUCCEEDED(sink->QueryInterface(DIID_DWebBrowserEvents2,
                                               reinterpret_cast<void**>(dispatch.GetAddressOf())))) {
        asked = "DWebBrowserEvents2";
    } else if (sink && SUCCEEDED(sink->QueryInterface(IID_PPV_ARGS(&dispatch)))) {
        asked = "IDispatch";
    }
    HRESULT result = S_OK;
    // Without a cookie to hand back, the host could not unsubscribe, so the sink is refused even
    // if it has the right interface. The journal still tells which interface it offered.
    if (!sink || !cookie) {
        result = E_POINTER;
    } else if (!dispatch) {
        result = CONNECT_E_CANNOTCONNECT;
    } else {
        *cookie = m_sinks.Add(dispatch);
    }
    Call("IConnectionPoint::Advise", JsonObject()
                                         .Add("interface", asked)
                                         .Add("cookie", cookie ? *cookie : 0ul)
                                         .AddResult("result", result));
    return result;
}

HRESULT StandinBrowser::UnadviseEventSink(DWORD cookie) {
    // Removes before journaling, since the entry carries the result. A cookie that is not in the
    // list gives CONNECT_E_NOCONNECTION.
    const HRESULT result = m_sinks.Remove(cookie) ? S_OK : CONNECT_E_NOCONNECTION;
    Call("IConnectionPoint::Unadvise", JsonObject().Add("cookie", cookie).AddResult("result", result));
    return result;
}

// --- IPersistStreamInit --------------------------------------------------------------------

STDMETHODIMP StandinBrowser::GetClassID(CLSID* clsid) {
    Call("IPersist::GetClassID");
    if (!clsid) return E_POINTER;
    *clsid = CLSID_WebBrowser;
    return S_OK;
}

STDMETHODIMP StandinBrowser::IsDirty() {
    Call("IPersistStreamInit::IsDirty");
    // S_FALSE means unchanged: there is nothing a host would have to save.
    return S_FALSE;
}

STDMETHODIMP StandinBrowser::Load(LPSTREAM) {
    return NotImplemented("IPersistStreamInit::Load");
}
STDMETHODIMP StandinBrowser::Save(LPSTREAM, BOOL) {
    return NotImplemented("IPersistStreamInit::Save");
}
STDMETHODIMP StandinBrowser::GetSizeMax(ULARGE_INTEGER*) {
    return NotImplemented("IPersistStreamInit::GetSizeMax");
}

// Succeeds where Load does not, so a host that sets up a fresh control this way can go on.
STDMETHODIMP StandinBrowser::InitNew() {
    Call("IPersistStreamInit::InitNew");
    return S_OK;
}

// --- what the driver sees ------------------------------------------------------------------

std::string StandinBrowser::Describe() const {
    // Null until activation has made the window; parent and root are then null as well, and active
    // is false. Nothing in here goes through Call, so asking for the description adds no entry to
    // the journal.
    const HWND window = m_view.Window();
    JsonObject description;
    description.Add("pid", static_cast<unsigned long>(::GetCurrentProcessId()))
        .Add("instance", m_instance)
        .AddWindow("mailbox", m_mailbox.Window())
        .AddWindow("window", window)
        .AddWindow("parent", window ? ::GetParent(window) : nullptr)
        .AddWindow("root", window ? ::GetAncestor(window, GA_ROOT) : nullptr)
        .AddRect("rect", m_rect)
        .Add("active", window != nullptr)
        .Add("uiActive", m_uiActive)
        .Add("visible", window && ::IsWindowVisible(window))
        .Add("clientSite", m_clientSite != nullptr)
        .Add("sinks", static_cast<unsigned long>(m_sinks.Count()))
        .Add("url", m_location)
        .Add("title", m_document ? m_document->Title() : L"")
        .Add("status", m_status)
        .Add("busy", m_pending.has_value())
        .Add("silent", m_silent)
        .Add("opener", m_opener)
        .Add("registerAsBrowser", m_registeredAsBrowser);
    // These two keys appear only when a value is held, so a driver can tell a host that answered 0
    // from one with no answer on record.
    if (m_hostInfoFlags) description.Add("hostInfoFlags", static_cast<unsigned long>(*m_hostInfoFlags));
    if (m_downloadControl) description.Add("downloadControl", *m_downloadControl);
    // Without a document the raw text gives a JSON null, not the string "null".
    description.AddRaw("document", m_document ? m_document->Json() : "null")
        .Add("droppedCalls", static_cast<unsigned long>(m_journal->Dropped()))
        .AddRaw("calls", m_journal->Json());
    return description.Text();
}
