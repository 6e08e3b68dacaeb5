#include "toolkit/win32/activex/ActiveXFrame.h"

STDMETHODIMP CActiveXFrame::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IOleWindow || iid == IID_IOleInPlaceUIWindow ||
        iid == IID_IOleInPlaceFrame)
        return AnswerInterface(static_cast<IOleInPlaceFrame*>(this), object);
    return E_NOINTERFACE;
}

STDMETHODIMP CActiveXFrame::GetWindow(HWND* window) {
    if (!window) return E_POINTER;
    *window = m_frameWindow;
    return m_frameWindow ? S_OK : E_FAIL;
}

STDMETHODIMP CActiveXFrame::ContextSensitiveHelp(BOOL) {
    return E_NOTIMPL;
}

STDMETHODIMP CActiveXFrame::GetBorder(LPRECT) {
    return INPLACE_E_NOTOOLSPACE;
}
STDMETHODIMP CActiveXFrame::RequestBorderSpace(LPCBORDERWIDTHS) {
    return INPLACE_E_NOTOOLSPACE;
}
// Giving up all border space (no widths) is always fine; asking for some is not.
STDMETHODIMP CActiveXFrame::SetBorderSpace(LPCBORDERWIDTHS widths) {
    return widths ? INPLACE_E_NOTOOLSPACE : S_OK;
}
// The host asks the control itself for its active object when it needs one; keeping it
// here would tie the control's lifetime to the frame it holds.
STDMETHODIMP CActiveXFrame::SetActiveObject(IOleInPlaceActiveObject*, LPCOLESTR) {
    return S_OK;
}

STDMETHODIMP CActiveXFrame::InsertMenus(HMENU, LPOLEMENUGROUPWIDTHS) {
    return S_OK;
}
STDMETHODIMP CActiveXFrame::SetMenu(HMENU, HOLEMENU, HWND) {
    return S_OK;
}
STDMETHODIMP CActiveXFrame::RemoveMenus(HMENU) {
    return S_OK;
}
STDMETHODIMP CActiveXFrame::SetStatusText(LPCOLESTR) {
    return S_OK;
}
STDMETHODIMP CActiveXFrame::EnableModeless(BOOL) {
    return S_OK;
}
STDMETHODIMP CActiveXFrame::TranslateAccelerator(LPMSG, WORD) {
    return S_FALSE;
}
