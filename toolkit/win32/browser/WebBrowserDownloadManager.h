#pragma once

#include <windows.h>

#include <downloadmgr.h>

#include "toolkit/win32/activex/ComObject.h"

class CWebBrowserHost;

// Offered to the browser as its download manager, so that every download the page starts
// is put to the window's event handler instead of the browser's own download dialog.
class CWebBrowserDownloadManager final : public ComObject<IDownloadManager> {
public:
    explicit CWebBrowserDownloadManager(CWebBrowserHost* host) : m_host(host) {}
    // The host is going away; from now on the defaults answer.
    void Detach() { m_host = nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    // IDownloadManager
    STDMETHODIMP Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb, LONG bindFlags,
                          BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect, UINT codePage) override;

private:
    CWebBrowserHost* m_host;
};
