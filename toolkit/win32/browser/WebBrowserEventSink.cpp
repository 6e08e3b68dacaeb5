/*
 * Takes the calls the browser makes for its events and forwards each to the host as a dispatch id
 * with wrapped arguments. The browser gets to this object through the connection that the host's
 * ConnectEvents makes. Once Detach has cleared the host pointer, events are answered with S_OK and
 * go nowhere.
 */
#include "toolkit/win32/browser/WebBrowserEventSink.h"

#include "toolkit/win32/activex/DispatchArguments.h"
#include "toolkit/win32/browser/WebBrowserHost.h"

STDMETHODIMP CWebBrowserEventSink::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // DWebBrowserEvents2 is a dispinterface: its events arrive through IDispatch::Invoke, so one
    // IDispatch pointer serves all three ids.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
        return AnswerInterface(static_cast<IDispatch*>(this), object);
    return E_NOINTERFACE;
}

STDMETHODIMP CWebBrowserEventSink::GetTypeInfoCount(UINT* count) {
    if (!count) return E_POINTER;
    *count = 0;
    return S_OK;
}

STDMETHODIMP CWebBrowserEventSink::GetTypeInfo(UINT, LCID, ITypeInfo** typeInfo) {
    if (typeInfo) *typeInfo = nullptr;
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserEventSink::GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) {
    return E_NOTIMPL;
}

STDMETHODIMP CWebBrowserEventSink::Invoke(DISPID id, REFIID iid, LCID, WORD, DISPPARAMS* params, VARIANT*,
                                          EXCEPINFO*, UINT*) {
    if (iid != IID_NULL) return E_INVALIDARG;
    if (!m_host) return S_OK;
    // The handler may tear the host down, which lets go of this sink: keep it alive until
    // the call is over.
    const Microsoft::WRL::ComPtr<CWebBrowserEventSink> keepAlive(this);
    return m_host->OnBrowserEvent(id, DispatchArguments(params));
}
