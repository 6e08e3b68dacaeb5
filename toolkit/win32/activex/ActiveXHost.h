#pragma once

#include <windows.h>

#include <ole2.h>
#include <wrl/client.h>

#include "toolkit/win32/handles/UniqueHandle.h"

class ActiveXSiteExtension;
class CActiveXFrame;
class CActiveXSite;

// Runs one ActiveX control in place inside a child window of ours. The control only ever
// sees the site and frame objects; they reach back to the host through a pointer that
// teardown cuts, so a control that holds on to them after we are gone finds nobody home
// instead of freed memory, and nothing of ours keeps the host or the control alive.
class CActiveXHost {
public:
    // The extension, when given, must live as long as the host.
    explicit CActiveXHost(ActiveXSiteExtension* extension = nullptr);
    ~CActiveXHost();
    CActiveXHost(const CActiveXHost&) = delete;
    CActiveXHost& operator=(const CActiveXHost&) = delete;

    // Makes the host window a child of parent at rect (parent's client coordinates), creates
    // the control and activates it in place. On failure nothing is left behind.
    HRESULT Create(REFCLSID clsid, HWND parent, const RECT& rect, bool visible = true);
    // Deactivates and closes the control, takes the site back from it and destroys the host
    // window. Safe to call at any time, also after the parent window is gone.
    void Destroy();

    bool IsCreated() const { return m_control != nullptr; }
    HWND GetHostWindow() const { return m_window.Get(); }
    // The host window's rectangle in its parent's client coordinates.
    RECT GetPos() const { return m_rect; }
    void SetPos(const RECT& rect);
    void SetVisible(bool visible);

    // The control seen through another of its interfaces, or null.
    template <typename Interface>
    Microsoft::WRL::ComPtr<Interface> QueryControl() const {
        Microsoft::WRL::ComPtr<Interface> result;
        if (m_control) m_control.As(&result);
        return result;
    }

    // For the site: what the control is told about its place.
    RECT ObjectRect() const;
    IOleInPlaceFrame* Frame() const;
    ActiveXSiteExtension* Extension() const { return m_extension; }
    // The control asked for a size of its own; it keeps filling the host window.
    void RestoreObjectRect();

private:
    bool CreateHostWindow(HWND parent, const RECT& rect, bool visible);

    ActiveXSiteExtension* m_extension;
    UniqueWindow m_window;  // the parent may have taken it with it already
    RECT m_rect = {};
    Microsoft::WRL::ComPtr<CActiveXSite> m_site;
    Microsoft::WRL::ComPtr<CActiveXFrame> m_frame;
    Microsoft::WRL::ComPtr<IOleObject> m_control;
};
