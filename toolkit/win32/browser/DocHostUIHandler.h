#pragma once

#include <windows.h>

#include <mshtmhst.h>

#include "toolkit/win32/activex/ComObject.h"

class CWebBrowserEventHandler;
class CWebBrowserHost;

// Answers the document's host questions. The host information is ours (no 3-D border, no
// scroll bars); every other question goes to the window's event handler unchanged.
class CDocHostUIHandler final : public ComObject<IDocHostUIHandler> {
public:
    explicit CDocHostUIHandler(CWebBrowserHost* host) : m_host(host) {}
    // The host is going away; from now on the defaults answer.
    void Detach() { m_host = nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD menuId, POINT* position, IUnknown* commandTarget,
                                 IDispatch* objectHit) override;
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override;
    STDMETHODIMP ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                        IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) override;
    STDMETHODIMP HideUI() override;
    STDMETHODIMP UpdateUI() override;
    STDMETHODIMP EnableModeless(BOOL enable) override;
    STDMETHODIMP OnDocWindowActivate(BOOL activate) override;
    STDMETHODIMP OnFrameWindowActivate(BOOL activate) override;
    STDMETHODIMP ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) override;
    STDMETHODIMP TranslateAccelerator(LPMSG message, const GUID* commandGroup, DWORD commandId) override;
    STDMETHODIMP GetOptionKeyPath(LPOLESTR* key, DWORD reserved) override;
    STDMETHODIMP GetDropTarget(IDropTarget* dropTarget, IDropTarget** replacement) override;
    STDMETHODIMP GetExternal(IDispatch** external) override;
    STDMETHODIMP TranslateUrl(DWORD translate, LPWSTR url, LPWSTR* translated) override;
    STDMETHODIMP FilterDataObject(IDataObject* dataObject, IDataObject** replacement) override;

private:
    CWebBrowserEventHandler& Handler() const;

    CWebBrowserHost* m_host;
};
