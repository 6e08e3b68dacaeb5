#pragma once

#include <windows.h>

#include <exdisp.h>

#include "toolkit/win32/activex/ComObject.h"

class CWebBrowserHost;

// Receives the browser's DWebBrowserEvents2 and hands each to the host by its dispatch id.
class CWebBrowserEventSink final : public ComObject<IDispatch> {
public:
    explicit CWebBrowserEventSink(CWebBrowserHost* host) : m_host(host) {}
    // The host is going away; events that still arrive are dropped.
    void Detach() { m_host = nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    // IDispatch
    STDMETHODIMP GetTypeInfoCount(UINT* count) override;
    STDMETHODIMP GetTypeInfo(UINT index, LCID locale, ITypeInfo** typeInfo) override;
    STDMETHODIMP GetIDsOfNames(REFIID iid, LPOLESTR* names, UINT nameCount, LCID locale,
                               DISPID* ids) override;
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID locale, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* exception, UINT* argumentError) override;

private:
    CWebBrowserHost* m_host;
};
