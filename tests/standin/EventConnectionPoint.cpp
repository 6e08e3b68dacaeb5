/*
 * Presents the browser's event source as a separate COM object that holds no sinks itself. Advise
 * and Unadvise go straight to the browser, so a cookie obtained here belongs to the browser's own
 * list and stays valid when this object is gone.
 */
#include "tests/standin/EventConnectionPoint.h"

#include <exdisp.h>

#include "tests/standin/StandinBrowser.h"

EventConnectionPoint::EventConnectionPoint(StandinBrowser* browser) : m_browser(browser) {}

EventConnectionPoint::~EventConnectionPoint() = default;

STDMETHODIMP EventConnectionPoint::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // The container interface is not answered here, because it belongs to another COM identity;
    // GetConnectionPointContainer leads to it.
    if (iid == IID_IUnknown || iid == IID_IConnectionPoint)
        return AnswerInterface(static_cast<IConnectionPoint*>(this), object);
    return E_NOINTERFACE;
}

STDMETHODIMP EventConnectionPoint::GetConnectionInterface(IID* iid) {
    if (!iid) return E_POINTER;
    *iid = DIID_DWebBrowserEvents2;
    return S_OK;
}

STDMETHODIMP EventConnectionPoint::GetConnectionPointContainer(IConnectionPointContainer** container) {
    if (!container) return E_POINTER;
    return AnswerInterface(static_cast<IConnectionPointContainer*>(m_browser.Get()),
                           reinterpret_cast<void**>(container));
}

STDMETHODIMP EventConnectionPoint::Advise(IUnknown* sink, DWORD* cookie) {
    return m_browser->AdviseEventSink(sink, cookie);
}

STDMETHODIMP EventConnectionPoint::Unadvise(DWORD cookie) {
    return m_browser->UnadviseEventSink(cookie);
}

STDMETHODIMP EventConnectionPoint::EnumConnections(IEnumConnections** connections) {
    // The out pointer is cleared even on failure, so the caller never reads a stale one.
    if (connections) *connections = nullptr;
    return E_NOTIMPL;
}
