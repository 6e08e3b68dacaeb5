// How the stand-in lives in its host's window: the OLE object, in-place activation, keys and
// drawing.
#include "tests/standin/StandinBrowser.h"

using Microsoft::WRL::ComPtr;

namespace {

// What the system's browser reports, so hosts that look at it treat us the same.
constexpr DWORD kMiscStatus = OLEMISC_SETCLIENTSITEFIRST | OLEMISC_ACTIVATEWHENVISIBLE | OLEMISC_INSIDEOUT |
                              OLEMISC_CANTLINKINSIDE | OLEMISC_RECOMPOSEONRESIZE;

// Draw gets its bounds as a RECTL, while the view paints into a RECT. The two hold the same four
// numbers but are distinct types, so the fields are copied one by one.
RECT RectOf(const RECTL& rect) {
    return RECT{rect.left, rect.top, rect.right, rect.bottom};
}

}  // namespace

// The parameter is a copy, so ActivateInPlace can pass m_status itself and have the same text
// moved back into it. The view receives the whole page text each time, with an empty title while
// there is no document.
void StandinBrowser::ShowStatus(std::wstring status) {
    m_status = std::move(status);
    m_view.SetText(PageViewText{m_instance, m_location, m_document ? m_document->Title() : L"", m_status});
}

// --- IOleObject ----------------------------------------------------------------------------

STDMETHODIMP StandinBrowser::SetClientSite(IOleClientSite* site) {
    Call("IOleObject::SetClientSite", JsonObject().Add("site", site != nullptr));
    // Taking the site away ends our life in it.
    if (!site) DeactivateInPlace();
    // The old site is replaced only after DeactivateInPlace has run, so it is still held while it
    // hears of the deactivation. A new non-null site leaves an active window and its in-place site
    // as they are.
    m_clientSite = site;
    return S_OK;
}

STDMETHODIMP StandinBrowser::GetClientSite(IOleClientSite** site) {
    Call("IOleObject::GetClientSite");
    if (!site) return E_POINTER;
    *site = nullptr;
    // Having no site is a success with a null result, not an error. Otherwise CopyTo adds a
    // reference that the caller must release.
    if (!m_clientSite) return S_OK;
    return m_clientSite.CopyTo(site);
}

STDMETHODIMP StandinBrowser::SetHostNames(LPCOLESTR application, LPCOLESTR object) {
    Call("IOleObject::SetHostNames", JsonObject()
                                         .Add("application", application ? application : L"")
                                         .Add("object", object ? object : L""));
    return S_OK;
}

STDMETHODIMP StandinBrowser::Close(DWORD saveOption) {
    Call("IOleObject::Close", JsonObject().Add("saveOption", saveOption));
    // Ending the navigation and deactivating both call out of this object, and the host may drop
    // its last reference during such a call. Without this extra reference, the m_clientSite reset
    // below could touch a destroyed object.
    const ComPtr<IWebBrowser2> keepAlive(this);
    // Empties m_pending, so a load that is already posted finds nothing to do when it arrives, and
    // a driver waiting on that navigation is answered with "closed".
    EndPending("closed");
    DeactivateInPlace();
    // The site would otherwise stay referenced until our last release; hosts tear down in
    // any order after Close.
    m_clientSite.Reset();
    return S_OK;
}

STDMETHODIMP StandinBrowser::SetMoniker(DWORD, IMoniker*) {
    return NotImplemented("IOleObject::SetMoniker");
}

STDMETHODIMP StandinBrowser::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    // A COM out pointer is cleared even when the call fails, so that the caller does not release a
    // stray value.
    if (moniker) *moniker = nullptr;
    return NotImplemented("IOleObject::GetMoniker");
}

STDMETHODIMP StandinBrowser::InitFromData(IDataObject*, BOOL, DWORD) {
    return NotImplemented("IOleObject::InitFromData");
}

STDMETHODIMP StandinBrowser::GetClipboardData(DWORD, IDataObject** data) {
    if (data) *data = nullptr;
    return NotImplemented("IOleObject::GetClipboardData");
}

// The parent window and index are only recorded. The window that the view is created in comes from
// the site's GetWindow, so a host cannot choose it through this call. A null position leaves the
// placement to the site.
STDMETHODIMP StandinBrowser::DoVerb(LONG verb, LPMSG, IOleClientSite* activeSite, LONG index, HWND parent,
                                    LPCRECT position) {
    JsonObject details;
    details.Add("verb", static_cast<long>(verb))
        .Add("index", static_cast<long>(index))
        .AddWindow("parent", parent);
    if (position) details.AddRect("position", *position);
    Call("IOleObject::DoVerb", std::move(details));
    switch (verb) {
        // These three verbs activate the object without taking the focus or the frame's keys; only
        // OLEIVERB_UIACTIVATE adds that step.
        case OLEIVERB_PRIMARY:
        case OLEIVERB_SHOW:
        case OLEIVERB_INPLACEACTIVATE:
            return ActivateInPlace(activeSite, position, false);
        case OLEIVERB_UIACTIVATE:
            return ActivateInPlace(activeSite, position, true);
        // Hiding keeps the window and the in-place site, so the object still counts as active and
        // the site is told nothing.
        case OLEIVERB_HIDE:
            m_view.Show(false);
            return S_OK;
        case OLEIVERB_DISCARDUNDOSTATE:
            return S_OK;
        default:
            return OLEOBJ_E_INVALIDVERB;
    }
}

STDMETHODIMP StandinBrowser::EnumVerbs(IEnumOLEVERB** verbs) {
    if (verbs) *verbs = nullptr;
    Call("IOleObject::EnumVerbs");
    // This success code sends the caller to the registry for the verbs of the class, so no
    // enumerator is built.
    return OLE_S_USEREG;
}

STDMETHODIMP StandinBrowser::Update() {
    Call("IOleObject::Update");
    return S_OK;
}

STDMETHODIMP StandinBrowser::IsUpToDate() {
    Call("IOleObject::IsUpToDate");
    return S_OK;
}

STDMETHODIMP StandinBrowser::GetUserClassID(CLSID* clsid) {
    Call("IOleObject::GetUserClassID");
    if (!clsid) return E_POINTER;
    *clsid = CLSID_WebBrowser;
    return S_OK;
}

STDMETHODIMP StandinBrowser::GetUserType(DWORD, LPOLESTR* userType) {
    if (userType) *userType = nullptr;
    Call("IOleObject::GetUserType");
    return OLE_S_USEREG;
}

// Stores a size for both GetExtent methods to report. It neither moves nor resizes the window:
// that goes through MoveTo and m_rect, which are kept apart from m_extent.
STDMETHODIMP StandinBrowser::SetExtent(DWORD aspect, SIZEL* size) {
    JsonObject details;
    details.Add("aspect", aspect);
    if (size) details.Add("cx", size->cx).Add("cy", size->cy);
    Call("IOleObject::SetExtent", std::move(details));
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    m_extent = *size;
    return S_OK;
}

STDMETHODIMP StandinBrowser::GetExtent(DWORD aspect, SIZEL* size) {
    Call("IOleObject::GetExtent", JsonObject().Add("aspect", aspect));
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *size = m_extent;
    return S_OK;
}

STDMETHODIMP StandinBrowser::Advise(IAdviseSink*, DWORD* connection) {
    if (connection) *connection = 0;
    Call("IOleObject::Advise");
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP StandinBrowser::Unadvise(DWORD) {
    Call("IOleObject::Unadvise");
    // Advise hands out no connection and reports 0, so whatever number is passed here cannot name
    // one.
    return OLE_E_NOCONNECTION;
}

STDMETHODIMP StandinBrowser::EnumAdvise(IEnumSTATDATA** advise) {
    if (advise) *advise = nullptr;
    Call("IOleObject::EnumAdvise");
    return OLE_E_ADVISENOTSUPPORTED;
}

// The same bits are reported for any aspect, unlike GetExtent, which accepts only
// DVASPECT_CONTENT.
STDMETHODIMP StandinBrowser::GetMiscStatus(DWORD aspect, DWORD* status) {
    Call("IOleObject::GetMiscStatus", JsonObject().Add("aspect", aspect));
    if (!status) return E_POINTER;
    *status = kMiscStatus;
    return S_OK;
}

STDMETHODIMP StandinBrowser::SetColorScheme(LOGPALETTE*) {
    return NotImplemented("IOleObject::SetColorScheme");
}

// --- in-place activation -------------------------------------------------------------------

HRESULT StandinBrowser::ActivateInPlace(IOleClientSite* activeSite, LPCRECT position, bool uiActivate) {
    // An existing window means the site has already been through the handshake below. It is only
    // moved or given the UI, as a second OnInPlaceActivate would not be matched by a second
    // OnInPlaceDeactivate.
    if (m_view.Window()) {
        if (position) MoveTo(*position);
        if (uiActivate && !m_uiActive) ActivateUi();
        return S_OK;
    }
    // A site passed with the verb is used for this activation only; m_clientSite keeps its value.
    IOleClientSite* site = activeSite ? activeSite : m_clientSite.Get();
    if (!site) return E_UNEXPECTED;
    ComPtr<IOleInPlaceSite> inPlaceSite;
    if (FAILED(site->QueryInterface(IID_PPV_ARGS(&inPlaceSite)))) return E_NOINTERFACE;

    const HRESULT canActivate = inPlaceSite->CanInPlaceActivate();
    m_journal->Event("IOleInPlaceSite::CanInPlaceActivate", JsonObject().AddResult("result", canActivate));
    // S_FALSE is how a site refuses, and it would pass a SUCCEEDED test, so the result is compared
    // with S_OK itself.
    if (canActivate != S_OK) return E_FAIL;
    const HRESULT activated = inPlaceSite->OnInPlaceActivate();
    m_journal->Event("IOleInPlaceSite::OnInPlaceActivate", JsonObject().AddResult("result", activated));

    HWND parent = nullptr;
    const HRESULT windowResult = inPlaceSite->GetWindow(&parent);
    m_journal->Event("IOleInPlaceSite::GetWindow",
                     JsonObject().AddWindow("window", parent).AddResult("result", windowResult));

    ComPtr<IOleInPlaceFrame> frame;
    // Stays null when the host's document window is also its frame window, so later uses of
    // m_uiWindow test it first.
    ComPtr<IOleInPlaceUIWindow> uiWindow;
    RECT placed = {};
    RECT clip = {};
    OLEINPLACEFRAMEINFO frameInfo = {};
    // OLE requires the caller to fill in the size of the structure before passing it.
    frameInfo.cb = sizeof frameInfo;
    const HRESULT context = inPlaceSite->GetWindowContext(&frame, &uiWindow, &placed, &clip, &frameInfo);
    m_journal->Event("IOleInPlaceSite::GetWindowContext", JsonObject()
                                                              .AddResult("result", context)
                                                              .Add("frame", frame != nullptr)
                                                              .Add("uiWindow", uiWindow != nullptr)
                                                              .AddRect("position", placed)
                                                              .AddRect("clip", clip)
                                                              .AddWindow("frameWindow", frameInfo.hwndFrame));

    // The rectangle DoVerb was given wins over the site's own idea of it.
    const RECT rect = position ? *position : placed;
    if (FAILED(windowResult) || !parent || !m_view.Create(parent, rect)) {
        // The site has already been told of the activation and has to hear that it ended.
        // DeactivateInPlace could not do this, because m_inPlaceSite is not set yet.
        inPlaceSite->OnInPlaceDeactivate();
        return E_FAIL;
    }
    // The members are filled in only once the window exists, so a failed attempt leaves no
    // half-active state behind.
    m_inPlaceSite = inPlaceSite;
    m_frame = frame;
    m_uiWindow = uiWindow;
    m_rect = rect;
    // The status may have been set before there was a window, so the current text is sent to the
    // view again.
    ShowStatus(m_status);
    if (uiActivate) ActivateUi();
    return S_OK;
}

// Needs m_inPlaceSite, so ActivateInPlace sets its members before calling here. The site hears of
// it first, then the frame and document window learn where to send keys, and the focus moves last.
void StandinBrowser::ActivateUi() {
    if (!m_inPlaceSite) return;
    const HRESULT result = m_inPlaceSite->OnUIActivate();
    m_journal->Event("IOleInPlaceSite::OnUIActivate", JsonObject().AddResult("result", result));
    // Set before the frame is called, so that a UIDeactivate arriving during those calls finds the
    // UI active and undoes it.
    m_uiActive = true;
    IOleInPlaceActiveObject* active = this;
    if (m_frame) m_frame->SetActiveObject(active, L"Stand-in browser");
    if (m_uiWindow) m_uiWindow->SetActiveObject(active, L"Stand-in browser");
    if (m_view.Window()) ::SetFocus(m_view.Window());
}

STDMETHODIMP StandinBrowser::GetWindow(HWND* window) {
    Call("IOleWindow::GetWindow");
    if (!window) return E_POINTER;
    *window = m_view.Window();
    // Before activation and after deactivation there is no window, and the caller gets null
    // together with E_FAIL.
    return *window ? S_OK : E_FAIL;
}

STDMETHODIMP StandinBrowser::ContextSensitiveHelp(BOOL) {
    return NotImplemented("IOleWindow::ContextSensitiveHelp");
}

STDMETHODIMP StandinBrowser::InPlaceDeactivate() {
    Call("IOleInPlaceObject::InPlaceDeactivate", JsonObject().Add("active", m_view.Window() != nullptr));
    DeactivateInPlace();
    return S_OK;
}

void StandinBrowser::DeactivateInPlace() {
    // With neither a window nor a site there is nothing to end. Close, InPlaceDeactivate and a
    // null SetClientSite can therefore follow one another, and the site hears of the deactivation
    // once.
    if (!m_view.Window() && !m_inPlaceSite) return;
    // Comes first because it still needs the frame, the UI window and the in-place site, which are
    // all let go below.
    DeactivateUi();
    m_view.Destroy();
    // Taken out first: the site may call back into us while it hears of it.
    const ComPtr<IOleInPlaceSite> site = std::move(m_inPlaceSite);
    m_frame.Reset();
    m_uiWindow.Reset();
    if (site) {
        const HRESULT result = site->OnInPlaceDeactivate();
        m_journal->Event("IOleInPlaceSite::OnInPlaceDeactivate", JsonObject().AddResult("result", result));
    }
}

STDMETHODIMP StandinBrowser::UIDeactivate() {
    Call("IOleInPlaceObject::UIDeactivate", JsonObject().Add("uiActive", m_uiActive));
    DeactivateUi();
    return S_OK;
}

void StandinBrowser::DeactivateUi() {
    if (!m_uiActive) return;
    // Cleared before any call goes out, so a host that calls UIDeactivate again from inside one of
    // them gets an immediate return.
    m_uiActive = false;
    if (m_frame) m_frame->SetActiveObject(nullptr, nullptr);
    if (m_uiWindow) m_uiWindow->SetActiveObject(nullptr, nullptr);
    if (m_inPlaceSite) {
        // FALSE says that no undo state is kept, which agrees with the answer of
        // ReactivateAndUndo.
        const HRESULT result = m_inPlaceSite->OnUIDeactivate(FALSE);
        m_journal->Event("IOleInPlaceSite::OnUIDeactivate", JsonObject().AddResult("result", result));
    }
}

STDMETHODIMP StandinBrowser::SetObjectRects(LPCRECT position, LPCRECT clip) {
    JsonObject details;
    if (position) details.AddRect("position", *position);
    if (clip) details.AddRect("clip", *clip);
    Call("IOleInPlaceObject::SetObjectRects", std::move(details));
    if (!position) return E_POINTER;
    // Only the position is applied. The clip rectangle is recorded but does not reach the view.
    MoveTo(*position);
    return S_OK;
}

void StandinBrowser::MoveTo(const RECT& position) {
    // Kept in step with the view because ShowContextMenu works out the middle of the page from it.
    m_rect = position;
    m_view.Move(position);
}

STDMETHODIMP StandinBrowser::ReactivateAndUndo() {
    Call("IOleInPlaceObject::ReactivateAndUndo");
    return INPLACE_E_NOTUNDOABLE;
}

STDMETHODIMP StandinBrowser::TranslateAccelerator(LPMSG message) {
    JsonObject details;
    if (message) {
        // For a key message wParam is the virtual key code: pressing Tab is recorded as message
        // 256 (WM_KEYDOWN) with key 9.
        details.Add("message", message->message)
            .Add("key", static_cast<unsigned long>(message->wParam))
            .AddWindow("window", message->hwnd);
    }
    // The page has no accelerators of its own: every key goes on to the window it was for.
    details.AddResult("result", S_FALSE);
    Call("IOleInPlaceActiveObject::TranslateAccelerator", std::move(details));
    return S_FALSE;
}

STDMETHODIMP StandinBrowser::OnFrameWindowActivate(BOOL activate) {
    Call("IOleInPlaceActiveObject::OnFrameWindowActivate", JsonObject().Add("activate", activate != FALSE));
    return S_OK;
}

STDMETHODIMP StandinBrowser::OnDocWindowActivate(BOOL activate) {
    Call("IOleInPlaceActiveObject::OnDocWindowActivate", JsonObject().Add("activate", activate != FALSE));
    return S_OK;
}

STDMETHODIMP StandinBrowser::ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) {
    Call("IOleInPlaceActiveObject::ResizeBorder");
    return S_OK;
}

STDMETHODIMP StandinBrowser::EnableModeless(BOOL enable) {
    Call("IOleInPlaceActiveObject::EnableModeless", JsonObject().Add("enable", enable != FALSE));
    return S_OK;
}

// --- IViewObject2 --------------------------------------------------------------------------

STDMETHODIMP StandinBrowser::Draw(DWORD aspect, LONG, void*, DVTARGETDEVICE*, HDC, HDC draw, LPCRECTL bounds,
                                  LPCRECTL, BOOL(STDMETHODCALLTYPE*)(ULONG_PTR), ULONG_PTR) {
    Call("IViewObject::Draw", JsonObject().Add("aspect", aspect));
    if (!draw || !bounds) return E_INVALIDARG;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    // Paints into the host's device context at the host's bounds, not at m_rect. The target device
    // and the callback for interrupting a long drawing are ignored.
    m_view.Paint(draw, RectOf(*bounds));
    return S_OK;
}

STDMETHODIMP StandinBrowser::GetColorSet(DWORD, LONG, void*, DVTARGETDEVICE*, HDC, LOGPALETTE** colours) {
    if (colours) *colours = nullptr;
    Call("IViewObject::GetColorSet");
    return S_FALSE;  // no particular palette
}

STDMETHODIMP StandinBrowser::Freeze(DWORD, LONG, void*, DWORD*) {
    return NotImplemented("IViewObject::Freeze");
}
STDMETHODIMP StandinBrowser::Unfreeze(DWORD) {
    return NotImplemented("IViewObject::Unfreeze");
}

STDMETHODIMP StandinBrowser::SetAdvise(DWORD, DWORD, IAdviseSink*) {
    Call("IViewObject::SetAdvise");
    return OLE_E_ADVISENOTSUPPORTED;
}

STDMETHODIMP StandinBrowser::GetAdvise(DWORD* aspects, DWORD* flags, IAdviseSink** sink) {
    // SetAdvise accepts no sink, so zeros and null are the true answer here, and the call
    // succeeds.
    if (aspects) *aspects = 0;
    if (flags) *flags = 0;
    if (sink) *sink = nullptr;
    Call("IViewObject::GetAdvise");
    return S_OK;
}

// The IViewObject2 counterpart of IOleObject::GetExtent. Both read m_extent, so a host gets the
// same size whichever interface it asks.
STDMETHODIMP StandinBrowser::GetExtent(DWORD aspect, LONG, DVTARGETDEVICE*, LPSIZEL size) {
    Call("IViewObject2::GetExtent", JsonObject().Add("aspect", aspect));
    if (!size) return E_POINTER;
    if (aspect != DVASPECT_CONTENT) return DV_E_DVASPECT;
    *size = m_extent;
    return S_OK;
}
