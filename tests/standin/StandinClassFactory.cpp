/*
 * Answers COM's request for a browser: each accepted CreateInstance call makes a new
 * StandinBrowser and lets its QueryInterface choose the interface and the result.
 */
#include "tests/standin/StandinClassFactory.h"

#include "tests/standin/StandinBrowser.h"

STDMETHODIMP StandinClassFactory::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IClassFactory)
        return AnswerInterface(static_cast<IClassFactory*>(this), object);
    return E_NOINTERFACE;
}

STDMETHODIMP StandinClassFactory::CreateInstance(IUnknown* outer, REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (outer) return CLASS_E_NOAGGREGATION;
    const auto browser = MakeComObject<StandinBrowser>();
    return browser->QueryInterface(iid, object);
}

STDMETHODIMP StandinClassFactory::LockServer(BOOL lock) {
    // Any nonzero BOOL counts as a lock, so it is reduced to a bool first.
    StandinModule::Lock(lock != FALSE);
    return S_OK;
}
