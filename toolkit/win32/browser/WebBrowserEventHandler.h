#pragma once

#include <windows.h>

#include <downloadmgr.h>
#include <exdisp.h>
#include <mshtmhst.h>

#include "toolkit/core/text/DuiString.h"

// What a window wants to know about, or decide for, the browser it embeds. Each operation
// is named after the browser question or event that reaches it, and each default is the
// answer the launcher wants for remote pages: no context menu, no external object for
// scripts, no downloads, and every navigation allowed.
//
// The slot order is fixed: windows of the launcher and other programs built on the toolkit
// override these operations, so they must stay where they are.
class CWebBrowserEventHandler {
public:
    // Before each navigation of the page or of a frame inside it; setting *cancel to
    // VARIANT_TRUE stops the navigation before any request leaves.
    virtual HRESULT BeforeNavigate2(IDispatch* dispatch, VARIANT*& url, VARIANT*& flags,
                                    VARIANT*& targetFrameName, VARIANT*& postData, VARIANT*& headers,
                                    VARIANT_BOOL*& cancel) {
        (void)dispatch, (void)url, (void)flags, (void)targetFrameName, (void)postData, (void)headers,
            (void)cancel;
        return S_OK;
    }
    virtual HRESULT NavigateError(IDispatch* dispatch, VARIANT*& url, VARIANT*& targetFrameName,
                                  VARIANT*& statusCode, VARIANT_BOOL*& cancel) {
        (void)dispatch, (void)url, (void)targetFrameName, (void)statusCode, (void)cancel;
        return S_OK;
    }
    // controlName is the name the browser control has in its window's layout.
    virtual HRESULT NavigateComplete2(IDispatch* dispatch, VARIANT*& url, const CDuiString& controlName) {
        (void)dispatch, (void)url, (void)controlName;
        return S_OK;
    }
    // Kept for the slot order; the browser control does not pass progress on.
    virtual HRESULT ProgressChange(LONG progress, LONG progressMax) {
        (void)progress, (void)progressMax;
        return S_OK;
    }
    virtual HRESULT NewWindow3(IDispatch** dispatch, VARIANT_BOOL*& cancel, DWORD flags, BSTR urlContext,
                               BSTR url) {
        (void)dispatch, (void)cancel, (void)flags, (void)urlContext, (void)url;
        return S_OK;
    }
    virtual HRESULT CommandStateChange(long command, VARIANT_BOOL enable) {
        (void)command, (void)enable;
        return S_OK;
    }

    // The document host's questions. S_OK here means "handled": no menu is shown.
    virtual HRESULT ShowContextMenu(DWORD menuId, POINT* position, IUnknown* commandTarget,
                                    IDispatch* objectHit) {
        (void)menuId, (void)position, (void)commandTarget, (void)objectHit;
        return S_OK;
    }
    // Kept for the slot order: the browser control answers this question itself.
    virtual HRESULT GetHostInfo(DOCHOSTUIINFO* info) {
        if (info) info->dwFlags |= DOCHOSTUIFLAG_NO3DBORDER;
        return S_OK;
    }
    // S_FALSE lets the browser show its own user interface.
    virtual HRESULT ShowUI(DWORD id, IOleInPlaceActiveObject* activeObject, IOleCommandTarget* commandTarget,
                           IOleInPlaceFrame* frame, IOleInPlaceUIWindow* document) {
        (void)id, (void)activeObject, (void)commandTarget, (void)frame, (void)document;
        return S_FALSE;
    }
    virtual HRESULT HideUI() { return S_OK; }
    virtual HRESULT UpdateUI() { return S_OK; }
    virtual HRESULT EnableModeless(BOOL enable) {
        (void)enable;
        return S_OK;
    }
    virtual HRESULT OnDocWindowActivate(BOOL activate) {
        (void)activate;
        return S_OK;
    }
    virtual HRESULT OnFrameWindowActivate(BOOL activate) {
        (void)activate;
        return S_OK;
    }
    virtual HRESULT ResizeBorder(LPCRECT border, IOleInPlaceUIWindow* window, BOOL frameWindow) {
        (void)border, (void)window, (void)frameWindow;
        return S_OK;
    }
    // S_FALSE: the browser handles its own accelerators.
    virtual HRESULT TranslateAccelerator(LPMSG message, const GUID* commandGroup, DWORD commandId) {
        (void)message, (void)commandGroup, (void)commandId;
        return S_FALSE;
    }
    // Writing nothing keeps the browser's default settings.
    virtual HRESULT GetOptionKeyPath(LPOLESTR* key, DWORD reserved) {
        (void)key, (void)reserved;
        return S_OK;
    }
    virtual HRESULT GetDropTarget(IDropTarget* dropTarget, IDropTarget** replacement) {
        (void)dropTarget, (void)replacement;
        return E_NOTIMPL;
    }
    // Page scripts get no object of ours to call.
    virtual HRESULT GetExternal(IDispatch** external) {
        (void)external;
        return E_NOTIMPL;
    }
    // Writing nothing leaves the address as it is.
    virtual HRESULT TranslateUrl(DWORD translate, OLECHAR* url, OLECHAR** translated) {
        (void)translate, (void)url, (void)translated;
        return S_OK;
    }
    virtual HRESULT FilterDataObject(IDataObject* dataObject, IDataObject** replacement) {
        (void)dataObject, (void)replacement;
        return S_OK;
    }
    // S_OK counts the download as handled, so the browser starts none of its own: remote
    // pages cannot drop files on the player's machine.
    virtual HRESULT Download(IMoniker* moniker, IBindCtx* bindContext, DWORD bindVerb, LONG bindFlags,
                             BINDINFO* bindInfo, LPCOLESTR headers, LPCOLESTR redirect, UINT codePage) {
        (void)moniker, (void)bindContext, (void)bindVerb, (void)bindFlags, (void)bindInfo, (void)headers,
            (void)redirect, (void)codePage;
        return S_OK;
    }

    // The page's own window, after the operations above so that their slots stay where they
    // are. Each default leaves the browser to its own handling.

    // The older form of NewWindow3, without the address; engines that have NewWindow3 may
    // send both for one window.
    virtual HRESULT NewWindow2(IDispatch** dispatch, VARIANT_BOOL*& cancel) {
        (void)dispatch, (void)cancel;
        return S_OK;
    }
    // The top-level document, or a frame's, has loaded completely.
    virtual HRESULT DocumentComplete(IDispatch* dispatch, VARIANT*& url) {
        (void)dispatch, (void)url;
        return S_OK;
    }
    virtual HRESULT TitleChange(BSTR title) {
        (void)title;
        return S_OK;
    }
    // The page called window.close().
    virtual HRESULT WindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL*& cancel) {
        (void)isChildWindow, (void)cancel;
        return S_OK;
    }
    // The page places or sizes its window (window.open's features, moveTo, resizeTo).
    virtual HRESULT WindowSetLeft(long left) {
        (void)left;
        return S_OK;
    }
    virtual HRESULT WindowSetTop(long top) {
        (void)top;
        return S_OK;
    }
    virtual HRESULT WindowSetWidth(long width) {
        (void)width;
        return S_OK;
    }
    virtual HRESULT WindowSetHeight(long height) {
        (void)height;
        return S_OK;
    }

protected:
    // Handlers are parts of windows that own them; nobody deletes one through this interface.
    ~CWebBrowserEventHandler() = default;
};

// The answers the browser gets while no handler is registered, or after its host is gone.
inline CWebBrowserEventHandler& DefaultWebBrowserEventHandler() {
    struct Defaults final : CWebBrowserEventHandler {};
    static Defaults defaults;
    return defaults;
}
