#pragma once

#include <windows.h>

#include <ocidl.h>
#include <wrl/client.h>

#include "tests/standin/ComObjectBase.h"

class StandinBrowser;

// The browser's DWebBrowserEvents2 connection point. It keeps the browser alive while a
// host holds it, but the sinks live in the browser, so no cycle keeps anything alive.
class EventConnectionPoint final : public ComObjectBase<IConnectionPoint> {
public:
    explicit EventConnectionPoint(StandinBrowser* browser);
    ~EventConnectionPoint() override;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;
    STDMETHODIMP GetConnectionInterface(IID* iid) override;
    STDMETHODIMP GetConnectionPointContainer(IConnectionPointContainer** container) override;
    STDMETHODIMP Advise(IUnknown* sink, DWORD* cookie) override;
    STDMETHODIMP Unadvise(DWORD cookie) override;
    STDMETHODIMP EnumConnections(IEnumConnections** connections) override;

private:
    Microsoft::WRL::ComPtr<StandinBrowser> m_browser;
};
