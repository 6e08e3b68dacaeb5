#pragma once

#include <windows.h>

#include <downloadmgr.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <servprov.h>
#include <wrl/client.h>

#include "tests/standin/TestObject.h"

// What the test site answers, as the launcher's host answers.
constexpr DWORD kHostUiFlags = DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO;
// Handed out by Invoke as the ambient download setting. It holds just these two bits, none of
// those that forbid something, such as DLCTL_NO_SCRIPTS.
constexpr long kDownloadControl = DLCTL_DLIMAGES | DLCTL_VIDEOS;

// The command target a host may offer on its site; it answers the script-error question the
// way it is told to and notes what it was asked.
class TestCommandTarget final : public TestObject<IOleCommandTarget> {
public:
    HRESULT answer = S_OK;
    VARIANT_BOOL goOn = VARIANT_TRUE;
    int asked = 0;
    GUID group = {};
    DWORD command = 0;
    VARTYPE inType = VT_EMPTY;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleCommandTarget) return Answer(this, object);
        return E_NOINTERFACE;
    }
    STDMETHODIMP QueryStatus(const GUID*, ULONG, OLECMD*, OLECMDTEXT*) override { return E_NOTIMPL; }
    STDMETHODIMP Exec(const GUID* asking, DWORD id, DWORD, VARIANT* in, VARIANT* out) override {
        ++asked;
        group = asking ? *asking : GUID{};
        command = id;
        inType = in ? V_VT(in) : static_cast<VARTYPE>(VT_ILLEGAL);
        if (out) {
            V_VT(out) = VT_BOOL;
            V_BOOL(out) = goOn;
        }
        return answer;
    }
};

class TestDownloadManager final : public TestObject<IDownloadManager> {
public:
    int downloads = 0;
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        *object = nullptr;
        if (iid == IID_IUnknown || iid == __uuidof(IDownloadManager)) return Answer(this, object);
        return E_NOINTERFACE;
    }
    STDMETHODIMP Download(IMoniker* moniker, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR,
                          UINT) override {
        // Counts calls, not successes: a null moniker is refused but still raises the number.
        ++downloads;
        return moniker ? S_OK : E_INVALIDARG;
    }
};

// Client site, in-place site, ambient properties, document host and services in one, as a
// control container usually is.
class TestSite final
    : public TestObject<IOleClientSite, IOleInPlaceSite, IDispatch, IDocHostUIHandler, IServiceProvider> {
public:
    // The window is only borrowed: the site hands it out in GetWindow and does not destroy it.
    explicit TestSite(HWND window) : m_window(window) {}

    int canActivateAsked = 0, activated = 0, deactivated = 0, hostInfoAsked = 0, downloadControlAsked = 0,
        contextMenus = 0;
    Microsoft::WRL::ComPtr<TestDownloadManager> downloadManager = Make<TestDownloadManager>();
    // Offered on the site only when set.
    Microsoft::WRL::ComPtr<TestCommandTarget> commandTarget;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IOleClientSite)
            return Answer(static_cast<IOleClientSite*>(this), object);
        if (iid == IID_IOleWindow || iid == IID_IOleInPlaceSite)
            return Answer(static_cast<IOleInPlaceSite*>(this), object);
        if (iid == IID_IDispatch) return Answer(static_cast<IDispatch*>(this), object);
        if (iid == IID_IDocHostUIHandler) return Answer(static_cast<IDocHostUIHandler*>(this), object);
        if (iid == IID_IServiceProvider) return Answer(static_cast<IServiceProvider*>(this), object);
        if (iid == IID_IOleCommandTarget && commandTarget) return commandTarget->QueryInterface(iid, object);
        return E_NOINTERFACE;
    }

    // IOleClientSite
    STDMETHODIMP SaveObject() override { return E_NOTIMPL; }
    STDMETHODIMP GetMoniker(DWORD, DWORD, IMoniker** moniker) override {
        *moniker = nullptr;
        return E_NOTIMPL;
    }
    STDMETHODIMP GetContainer(IOleContainer** container) override {
        *container = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP ShowObject() override { return S_OK; }
    STDMETHODIMP OnShowWindow(BOOL) override { return S_OK; }
    STDMETHODIMP RequestNewObjectLayout() override { return E_NOTIMPL; }

    // IOleInPlaceSite
    STDMETHODIMP GetWindow(HWND* window) override {
        *window = m_window;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP CanInPlaceActivate() override {
        ++canActivateAsked;
        // S_OK gives permission; any other answer would tell the browser not to activate in place.
        return S_OK;
    }
    STDMETHODIMP OnInPlaceActivate() override {
        ++activated;
        return S_OK;
    }
    STDMETHODIMP OnUIActivate() override { return S_OK; }
    // Succeeds with a null frame and a null document window, so the caller must be ready to work
    // without either.
    STDMETHODIMP GetWindowContext(IOleInPlaceFrame** frame, IOleInPlaceUIWindow** document, LPRECT position,
                                  LPRECT clip, LPOLEINPLACEFRAMEINFO) override {
        *frame = nullptr;
        *document = nullptr;
        *position = *clip = RECT{0, 0, 50, 50};  // DoVerb's rectangle must win over this
        return S_OK;
    }
    STDMETHODIMP Scroll(SIZE) override { return E_NOTIMPL; }
    STDMETHODIMP OnUIDeactivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnInPlaceDeactivate() override {
        ++deactivated;
        return S_OK;
    }
    STDMETHODIMP DiscardUndoState() override { return S_OK; }
    STDMETHODIMP DeactivateAndUndo() override { return S_OK; }
    STDMETHODIMP OnPosRectChange(LPCRECT) override { return S_OK; }

    // IDispatch: the ambient properties.
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS*, VARIANT* result, EXCEPINFO*,
                        UINT*) override {
        // The flag is tested with & because callers may combine bits: method and property get
        // together are 1 | 2 = 3, which passes. Requests turned down here do not raise the
        // counter.
        if (id != DISPID_AMBIENT_DLCONTROL || !(flags & DISPATCH_PROPERTYGET) || !result)
            return DISP_E_MEMBERNOTFOUND;
        ++downloadControlAsked;
        // The old content is overwritten without being cleared, so the caller must pass an
        // initialized VARIANT.
        V_VT(result) = VT_I4;
        V_I4(result) = kDownloadControl;
        return S_OK;
    }

    // IDocHostUIHandler
    STDMETHODIMP ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        ++contextMenus;
        // S_OK says the host has dealt with the menu, so the browser shows none of its own.
        return S_OK;
    }
    STDMETHODIMP GetHostInfo(DOCHOSTUIINFO* info) override {
        ++hostInfoAsked;
        // Adds to the flags already in the structure instead of replacing them.
        info->dwFlags |= kHostUiFlags;
        return S_OK;
    }
    STDMETHODIMP ShowUI(DWORD, IOleInPlaceActiveObject*, IOleCommandTarget*, IOleInPlaceFrame*,
                        IOleInPlaceUIWindow*) override {
        // S_FALSE says the host put up no menus or toolbars of its own.
        return S_FALSE;
    }
    STDMETHODIMP HideUI() override { return S_OK; }
    STDMETHODIMP UpdateUI() override { return S_OK; }
    STDMETHODIMP EnableModeless(BOOL) override { return S_OK; }
    STDMETHODIMP OnDocWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP OnFrameWindowActivate(BOOL) override { return S_OK; }
    STDMETHODIMP ResizeBorder(LPCRECT, IOleInPlaceUIWindow*, BOOL) override { return S_OK; }
    // S_FALSE leaves the key to the browser's normal handling.
    STDMETHODIMP TranslateAccelerator(LPMSG, const GUID*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetOptionKeyPath(LPOLESTR*, DWORD) override { return S_FALSE; }
    STDMETHODIMP GetDropTarget(IDropTarget*, IDropTarget**) override { return E_NOTIMPL; }
    STDMETHODIMP GetExternal(IDispatch**) override { return E_NOTIMPL; }
    // S_FALSE means the address is to be used unchanged, so the output pointer is not written.
    STDMETHODIMP TranslateUrl(DWORD, LPWSTR, LPWSTR*) override { return S_FALSE; }
    STDMETHODIMP FilterDataObject(IDataObject*, IDataObject**) override { return S_FALSE; }

    // IServiceProvider
    STDMETHODIMP QueryService(REFGUID service, REFIID iid, void** object) override {
        *object = nullptr;
        // The service id picks the object and the interface id is left to that object's
        // QueryInterface, which also adds the caller's reference. The site's own QueryInterface
        // does not offer this interface.
        if (service == __uuidof(IDownloadManager)) return downloadManager->QueryInterface(iid, object);
        return E_NOINTERFACE;
    }

private:
    HWND m_window;
};
