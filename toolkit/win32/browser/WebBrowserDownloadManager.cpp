/*
 * Hands each download the browser announces to the host's current event handler, with the
 * arguments and the result passed through untouched.
 */
#include "toolkit/win32/browser/WebBrowserDownloadManager.h"

#include "toolkit/win32/browser/WebBrowserEventHandler.h"
#include "toolkit/win32/browser/WebBrowserHost.h"

STDMETHODIMP CWebBrowserDownloadManager::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == __uuidof(IDownloadManager))
        return AnswerInterface(static_cast<IDownloadManager*>(this), object);
    return E_NOINTERFACE;
}

STDMETHODIMP CWebBrowserDownloadManager::Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb,
                                                  LONG bindFlags, BINDINFO* bindInfo, LPCOLESTR headers,
                                                  LPCOLESTR redirect, UINT codePage) {
    // Chosen anew per download; without a host the default handler decides, so the browser still
    // gets an answer if it outlives the host.
    CWebBrowserEventHandler& handler = m_host ? m_host->CurrentHandler() : DefaultWebBrowserEventHandler();
    return handler.Download(moniker, bindContext, bindVerb, bindFlags, bindInfo, headers, redirect, codePage);
}
