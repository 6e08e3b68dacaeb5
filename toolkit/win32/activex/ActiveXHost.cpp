/*
 * Hosts one in-process ActiveX control in a child window of its own. Create builds the host
 * window, the frame and the site, then makes the COM object, hands it the site and activates it in
 * place. If one of those steps fails, Destroy takes down whatever exists so far. The calling
 * thread must have initialised COM before Create. The stored rectangle is in the parent's client
 * coordinates and feeds both the window position and the control's own rectangle.
 */
#include "toolkit/win32/activex/ActiveXHost.h"

#include <utility>

#include "toolkit/win32/activex/ActiveXFrame.h"
#include "toolkit/win32/activex/ActiveXSite.h"

namespace {

constexpr wchar_t kHostWindowClass[] = L"MicroClientActiveXHost";

// The host window only gives the control a place in the window tree; the control paints
// all of it, so the class has no background brush and no behaviour of its own.
bool RegisterHostWindowClass() {
    // Registration runs once per process and its result is kept, a failure included. A class that
    // already exists counts as success.
    static const bool registered = [] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kHostWindowClass;
        return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

int Width(const RECT& rect) {
    return rect.right - rect.left;
}
int Height(const RECT& rect) {
    return rect.bottom - rect.top;
}

}  // namespace

CActiveXHost::CActiveXHost(ActiveXSiteExtension* extension) : m_extension(extension) {}

CActiveXHost::~CActiveXHost() {
    Destroy();
}

bool CActiveXHost::CreateHostWindow(HWND parent, const RECT& rect, bool visible) {
    if (!RegisterHostWindowClass()) return false;
    const DWORD style = WS_CHILD | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | (visible ? WS_VISIBLE : 0);
    m_window.Reset(::CreateWindowExW(0, kHostWindowClass, L"", style, rect.left, rect.top, Width(rect),
                                     Height(rect), parent, nullptr, ::GetModuleHandleW(nullptr), nullptr));
    m_rect = rect;
    return static_cast<bool>(m_window);
}

HRESULT CActiveXHost::Create(REFCLSID clsid, HWND parent, const RECT& rect, bool visible) {
    if (IsCreated()) return S_FALSE;
    if (!parent || !::IsWindow(parent)) return E_INVALIDARG;
    if (!CreateHostWindow(parent, rect, visible)) {
        // The error code is read before Destroy, whose window and COM calls could overwrite it. A
        // last error of 0 would map to S_OK, so E_FAIL stands in for it below.
        const HRESULT failure = HRESULT_FROM_WIN32(::GetLastError());
        Destroy();
        return FAILED(failure) ? failure : E_FAIL;
    }
    m_frame = MakeComObject<CActiveXFrame>(::GetAncestor(parent, GA_ROOT));
    m_site = MakeComObject<CActiveXSite>(this);

    Microsoft::WRL::ComPtr<IOleObject> control;
    HRESULT result = ::CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&control));
    if (SUCCEEDED(result)) {
        // Stored before SetClientSite, so that Destroy can close the control if that call or the
        // activation fails.
        m_control = control;
        result = control->SetClientSite(m_site.Get());
    }
    if (SUCCEEDED(result)) {
        // A control that keeps state must be told it starts out new before it is shown.
        Microsoft::WRL::ComPtr<IPersistStreamInit> persist;
        if (SUCCEEDED(control.As(&persist))) persist->InitNew();
        RECT objectRect = ObjectRect();
        result =
            control->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site.Get(), 0, m_window.Get(), &objectRect);
    }
    if (FAILED(result)) {
        Destroy();
        return result;
    }
    RestoreObjectRect();
    return S_OK;
}

void CActiveXHost::Destroy() {
    // Taken out first: the control calls back into the site while it shuts down, and a
    // nested Destroy must find nothing left to do.
    Microsoft::WRL::ComPtr<IOleObject> control = std::move(m_control);
    if (control) {
        Microsoft::WRL::ComPtr<IOleInPlaceObject> inPlace;
        if (SUCCEEDED(control.As(&inPlace))) inPlace->InPlaceDeactivate();
        control->Close(OLECLOSE_NOSAVE);
        control->SetClientSite(nullptr);
    }
    // The host drops its reference while the site and frame are still attached, so a control that
    // shuts down on this release can still call them.
    control.Reset();
    if (m_site) m_site->Detach();
    m_site.Reset();
    if (m_frame) m_frame->Detach();
    m_frame.Reset();
    m_window.Reset();
    m_rect = {};
}

// The control fills the host window, so its rectangle starts at the origin: an m_rect of {10, 20,
// 110, 70} gives {0, 0, 100, 50}.
RECT CActiveXHost::ObjectRect() const {
    return RECT{0, 0, Width(m_rect), Height(m_rect)};
}

IOleInPlaceFrame* CActiveXHost::Frame() const {
    return m_frame.Get();
}

void CActiveXHost::RestoreObjectRect() {
    Microsoft::WRL::ComPtr<IOleInPlaceObject> inPlace = QueryControl<IOleInPlaceObject>();
    if (!inPlace) return;
    const RECT objectRect = ObjectRect();
    inPlace->SetObjectRects(&objectRect, &objectRect);
}

void CActiveXHost::SetPos(const RECT& rect) {
    m_rect = rect;
    if (!m_window) return;
    ::MoveWindow(m_window.Get(), rect.left, rect.top, Width(rect), Height(rect), TRUE);
    RestoreObjectRect();
}

void CActiveXHost::SetVisible(bool visible) {
    // SW_SHOWNA shows the window without activating it, so the active window stays as it was.
    if (m_window) ::ShowWindow(m_window.Get(), visible ? SW_SHOWNA : SW_HIDE);
}
