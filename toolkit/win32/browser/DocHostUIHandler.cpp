/*
 * Sits between the browser's document and the event handler of the host. Apart from QueryInterface
 * and GetHostInfo, which are answered here, a call is passed on to whatever Handler() returns, and
 * the handler's result goes back unchanged. Methods with an object or string to return first empty
 * that out parameter through ClearOut. After Detach the object stays usable, because the default
 * handler steps in for the host's.
 */
#include "toolkit/win32/browser/DocHostUIHandler.h"

#include "toolkit/win32/browser/WebBrowserEventHandler.h"
#include "toolkit/win32/browser/WebBrowserHost.h"

namespace {

// Handlers that keep the default write nothing into their out parameters; the browser
// must then find "nothing" there rather than whatever its stack held.
template <typename T>
bool ClearOut(T** out) {
    // False makes the caller return E_POINTER before the handler is asked, so handlers may write
    // through these out parameters without a null test.
    if (!out) return false;
    *out = nullptr;
    return true;
}

}  // namespace

STDMETHODIMP CDocHostUIHandler::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // Both interfaces resolve to the same base pointer, which keeps the object's COM identity
    // stable.
    if (iid == IID_IUnknown || iid == IID_IDocHostUIHandler)
        return AnswerInterface(static_cast<IDocHostUIHandler*>(this), object);
    return E_NOINTERFACE;
}

// Looked up again on each call rather than cached, so the reply comes from the handler the host
// reports at that moment. It returns a reference, which lets the forwarding methods do without a
// null test even after Detach.
CWebBrowserEventHandler& CDocHostUIHandler::Handler() const {
    return m_host ? m_host->CurrentHandler() : DefaultWebBrowserEventHandler();
}

STDMETHODIMP CDocHostUIHandler::ShowContextMenu(DWORD menuId, POINT* position, IUnknown* commandTarget,
                                                IDispatch* objectHit) {
    return Handler().ShowContextMenu(menuId, position, commandTarget, objectHit);
}

STDMETHODIMP CDocHostUIHandler::GetHostInfo(DOCHOSTUIINFO* info) {
    // This answer does not depend on m_host and stays the same after Detach. The flags are added
    // with OR, so bits already set in the structure survive; the double-click field is
    // overwritten.
    if (!info) return E_POINTER;
    // The launcher's windows draw their own frame around the page.
    info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
    info->dwDoubleClick = DOCHOSTUIDBLCLK_DEFAULT;
    return S_OK;
}

STDMETHODIMP CDocHostUIHandler::ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject,
                                       IOleCommandTarget* commandTarget, IOleInPlaceFrame* frame,
                                       IOleInPlaceUIWindow* document) {
    return Handler().ShowUI(id, activeObject, commandTarget, frame, document);
}

STDMETHODIMP CDocHostUIHandler::HideUI() {
    return Handler().HideUI();
}
STDMETHODIMP CDocHostUIHandler::UpdateUI() {
    return Handler().UpdateUI();
}
STDMETHODIMP CDocHostUIHandler::EnableModeless(BOOL enable) {
    return Handler().EnableModeless(enable);
}

STDMETHODIMP CDocHostUIHandler::OnDocWindowActivate(BOOL activate) {
    return Handler().OnDocWindowActivate(activate);
}

STDMETHODIMP CDocHostUIHandler::OnFrameWindowActivate(BOOL activate) {
    return Handler().OnFrameWindowActivate(activate);
}

STDMETHODIMP CDocHostUIHandler::ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) {
    return Handler().ResizeBorder(border, window, frameWindow);
}

STDMETHODIMP CDocHostUIHandler::TranslateAccelerator(LPMSG message, const GUID* commandGroup,
                                                     DWORD commandId) {
    return Handler().TranslateAccelerator(message, commandGroup, commandId);
}

STDMETHODIMP CDocHostUIHandler::GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
    if (!ClearOut(key)) return E_POINTER;
    return Handler().GetOptionKeyPath(key, reserved);
}

STDMETHODIMP CDocHostUIHandler::GetDropTarget(IDropTarget* dropTarget, IDropTarget** replacement) {
    // Only the replacement is emptied; dropTarget is an input and reaches the handler as it came,
    // null included.
    if (!ClearOut(replacement)) return E_POINTER;
    return Handler().GetDropTarget(dropTarget, replacement);
}

STDMETHODIMP CDocHostUIHandler::GetExternal(IDispatch** external) {
    if (!ClearOut(external)) return E_POINTER;
    return Handler().GetExternal(external);
}

STDMETHODIMP CDocHostUIHandler::TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* translated) {
    if (!ClearOut(translated)) return E_POINTER;
    return Handler().TranslateUrl(translate, url, translated);
}

STDMETHODIMP CDocHostUIHandler::FilterDataObject(IDataObject* dataObject, IDataObject** replacement) {
    if (!ClearOut(replacement)) return E_POINTER;
    return Handler().FilterDataObject(dataObject, replacement);
}
