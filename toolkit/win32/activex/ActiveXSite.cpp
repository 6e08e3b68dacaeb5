/*
 * Answers the calls a hosted control makes on its container. Fixed replies cover what needs no
 * host, while the window, frame, rectangle, ambient properties and services are fetched through
 * m_host at the moment of the call. Detach sets m_host to null while the control may still hold
 * references, so methods that use the host test it first and then fail or do nothing. Interfaces,
 * properties and services beyond the generic ones pass to the host's extension, which is optional
 * and so needs a null test of its own.
 */
#include "toolkit/win32/activex/ActiveXSite.h"

#include "toolkit/win32/activex/ActiveXHost.h"
#include "toolkit/win32/activex/ActiveXSiteExtension.h"

STDMETHODIMP CActiveXSite::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // COM identity demands the same pointer for every IUnknown query, and the IOleClientSite base
    // serves as that one; a direct cast to IUnknown would be ambiguous among the five bases. Each
    // cast below selects the base whose vtable fits the requested interface.
    if (iid == IID_IUnknown || iid == IID_IOleClientSite)
        return AnswerInterface(static_cast<IOleClientSite*>(this), object);
    if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
        return AnswerInterface(static_cast<IOleInPlaceSite*>(this), object);
    if (iid == IID_IOleControlSite) return AnswerInterface(static_cast<IOleControlSite*>(this), object);
    if (iid == IID_IDispatch) return AnswerInterface(static_cast<IDispatch*>(this), object);
    if (iid == IID_IServiceProvider) return AnswerInterface(static_cast<IServiceProvider*>(this), object);
    // The extension has to add the caller's reference itself, since AnswerInterface plays no part
    // on this path.
    if (m_host && m_host->Extension()) return m_host->Extension()->QuerySiteInterface(iid, object);
    return E_NOINTERFACE;
}

// The control lives inside a window of the launcher; it has nothing to save and no name.
STDMETHODIMP CActiveXSite::SaveObject() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::GetMoniker(DWORD, DWORD, IMoniker** moniker) {
    if (moniker) *moniker = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::GetContainer(IOleContainer** container) {
    if (container) *container = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CActiveXSite::ShowObject() {
    return S_OK;
}
STDMETHODIMP CActiveXSite::OnShowWindow(BOOL) {
    return S_OK;
}
STDMETHODIMP CActiveXSite::RequestNewObjectLayout() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_host ? m_host->GetHostWindow() : nullptr;
    // Fails with a null window both after Detach and while the host has no window yet.
    return *window ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXSite::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::CanInPlaceActivate() {
    return m_host && m_host->GetHostWindow() ? S_OK : S_FALSE;
}
STDMETHODIMP CActiveXSite::OnInPlaceActivate() {
    return S_OK;
}
STDMETHODIMP CActiveXSite::OnUIActivate() {
    return S_OK;
}

STDMETHODIMP CActiveXSite::GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document,
                                            LPRECT position, LPRECT clip, LPOLEINPLACEFRAMEINFO frameInfo) {
    if (!frame || !document || !position || !clip || !frameInfo) return E_POINTER;
    *frame = nullptr;
    // No document window of our own: the frame is the only user-interface window there is.
    *document = nullptr;
    // Both out pointers are null by now, so failing here leaves the control nothing to release.
    if (!m_host || !m_host->Frame()) return E_UNEXPECTED;

    *frame = m_host->Frame();
    (*frame)->AddRef();
    *position = *clip = m_host->ObjectRect();
    // Starts as null because the result of GetWindow is not checked.
    HWND frameWindow = nullptr;
    (*frame)->GetWindow(&frameWindow);
    // The size field cb stays as the caller filled it. A null table with zero entries tells the
    // control that the frame has no accelerators to match.
    frameInfo->fMDIApp = FALSE;
    frameInfo->hwndFrame = frameWindow;
    frameInfo->haccel = nullptr;
    frameInfo->cAccelEntries = 0;
    return S_OK;
}

STDMETHODIMP CActiveXSite::Scroll(SIZE) {
    return E_NOTIMPL;
}
STDMETHODIMP CActiveXSite::OnUIDeactivate(BOOL) {
    return S_OK;
}
STDMETHODIMP CActiveXSite::OnInPlaceDeactivate() {
    return S_OK;
}
STDMETHODIMP CActiveXSite::DiscardUndoState() {
    return S_OK;
}
STDMETHODIMP CActiveXSite::DeactivateAndUndo() {
    return S_OK;
}

STDMETHODIMP CActiveXSite::OnPosRectChange(LPCRECT) {
    // The layout decides where the control goes, not the control.
    if (m_host) m_host->RestoreObjectRect();
    return S_OK;
}

STDMETHODIMP CActiveXSite::OnControlInfoChanged() {
    return S_OK;
}
STDMETHODIMP CActiveXSite::LockInPlaceActive(BOOL) {
    return S_OK;
}

STDMETHODIMP CActiveXSite::GetExtendedControl(IDispatch** extended) {
    if (extended) *extended = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::TransformCoords(POINTL*, POINTF*, DWORD) {
    return E_NOTIMPL;
}
// Keys reach the control through the paint manager's translators, not through the site.
STDMETHODIMP CActiveXSite::TranslateAccelerator(MSG*, DWORD) {
    return S_FALSE;
}
STDMETHODIMP CActiveXSite::OnFocus(BOOL) {
    return S_OK;
}
STDMETHODIMP CActiveXSite::ShowPropertyFrame() {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CActiveXSite::GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXSite::Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS*, VARIANT* result,
                                  EXCEPINFO*, UINT*) {
    // The flags are a bit mask, so a read combined with a method call passes the test below (3 & 2
    // is 2), while a plain property put does not (4 & 2 is 0).
    if (iid != IID_NULL) return E_INVALIDARG;
    // Ambient properties are only ever read; anything we do not know the control takes its
    // own default for.
    if (!(flags & DISPATCH_PROPERTYGET) || !m_host || !m_host->Extension()) return DISP_E_MEMBERNOTFOUND;
    VARIANT value;
    ::VariantInit(&value);
    // On false the value is dropped without being cleared, so an extension must not leave a string
    // or reference in it when it declines.
    if (!m_host->Extension()->GetAmbientProperty(id, &value)) return DISP_E_MEMBERNOTFOUND;
    // Without a result to fill, the value is cleared here to free what it owns. Otherwise the
    // plain assignment below moves that ownership to the caller, and clearing value afterwards
    // would free it under the caller.
    if (!result) {
        ::VariantClear(&value);
        return E_INVALIDARG;
    }
    *result = value;
    return S_OK;
}

STDMETHODIMP CActiveXSite::QueryService(REFGUID service, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (!m_host || !m_host->Extension()) return E_NOINTERFACE;
    return m_host->Extension()->QueryService(service, iid, object);
}
