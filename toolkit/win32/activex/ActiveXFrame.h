#pragma once

#include <windows.h>

#include <ole2.h>

#include "toolkit/win32/activex/ComObject.h"

// The in-place frame a hosted control is given: the top-level window it sits in. The
// launcher's windows have no menus, toolbars or status bars to share, so the frame
// politely declines every request for room or menus.
class CActiveXFrame final : public ComObject<IOleInPlaceFrame> {
public:
    explicit CActiveXFrame(HWND frameWindow) : m_frameWindow(frameWindow) {}
    // The host is going away; the window must not be handed out any more.
    void Detach() { m_frameWindow = nullptr; }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    // IOleWindow
    STDMETHODIMP GetWindow(HWND* window) override;
    STDMETHODIMP ContextSensitiveHelp(BOOL enterMode) override;

    // IOleInPlaceUIWindow
    STDMETHODIMP GetBorder(LPRECT border) override;
    STDMETHODIMP RequestBorderSpace(LPCBORDERWIDTHS widths) override;
    STDMETHODIMP SetBorderSpace(LPCBORDERWIDTHS widths) override;
    STDMETHODIMP SetActiveObject(IOleInPlaceActiveObject* activeObject, LPCOLESTR name) override;

    // IOleInPlaceFrame
    STDMETHODIMP InsertMenus(HMENU shared, LPOLEMENUGROUPWIDTHS widths) override;
    STDMETHODIMP SetMenu(HMENU shared, HOLEMENU descriptor, HWND activeObjectWindow) override;
    STDMETHODIMP RemoveMenus(HMENU shared) override;
    STDMETHODIMP SetStatusText(LPCOLESTR text) override;
    STDMETHODIMP EnableModeless(BOOL enable) override;
    STDMETHODIMP TranslateAccelerator(LPMSG message, WORD id) override;

private:
    HWND m_frameWindow;
};
