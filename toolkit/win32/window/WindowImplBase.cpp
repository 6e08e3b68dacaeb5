#include "toolkit/win32/window/WindowImplBase.h"

#include <windowsx.h>

#include <cstring>

#include "toolkit/core/controls/CaptionButtonNames.h"
#include "toolkit/core/markup/DialogBuilder.h"
#include "toolkit/win32/resources/ResourceBytes.h"
#include "toolkit/win32/text/WideText.h"

namespace {

// The resource type LoadSkinPackage searches for; a package stored under another type is not
// found.
constexpr wchar_t kSkinPackageType[] = L"ZIPRES";
// The text says that loading the resource file failed; OnCreate shows it before ending the
// program.
constexpr wchar_t kLayoutFailureText[] = L"加载资源文件失败";
constexpr wchar_t kLayoutFailureCaption[] = L"Duilib";
// A window whose layout cannot be built cannot be shown at all: the program ends.
constexpr UINT kExitLayoutFailure = 1;

}  // namespace

// --- Notifications and keys -------------------------------------------------------------------

void WindowImplBase::Notify(TNotifyUI& msg) {
    LoopDispatch(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    // A notification without a sender gets an empty name. Binding the temporary to the reference
    // keeps it alive until the end of the method.
    const CDuiString& name = msg.pSender ? msg.pSender->GetName() : CDuiString();
    if (name == kCloseButtonName) {
        Close(IDOK);
    } else if (name == kMinimizeButtonName) {
        // The command passes through this window's own dispatch, so OnSysCommand handles a skin
        // button just like the same command from the system menu.
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == kMaximizeButtonName) {
        SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    } else if (name == kRestoreButtonName) {
        SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    }
}

LRESULT WindowImplBase::ResponseDefaultKeyEvent(WPARAM key) {
    if (key == VK_ESCAPE) {
        Close(IDOK);
        return TRUE;
    }
    return FALSE;
}

// Reached through the manager's OfferToFilters, because OnCreate registers this window as a
// filter. It therefore sees keys typed into a child window as well, unless a translator took them
// first.
LRESULT WindowImplBase::MessageHandler(UINT message, WPARAM wParam, LPARAM, bool& handled) {
    // The answer is not used: Return and Escape still reach the window as usual.
    if (message == WM_KEYDOWN && (wParam == VK_RETURN || wParam == VK_ESCAPE))
        ResponseDefaultKeyEvent(wParam);
    // Left false so that the message loop still dispatches the message.
    handled = false;
    return 0;
}

std::unique_ptr<CControlUI> WindowImplBase::CreateControl(const char16_t*) {
    // Layouts use only the toolkit's own controls.
    return nullptr;
}

LONG WindowImplBase::GetStyle() {
    LONG style = ::GetWindowLongW(m_hWnd, GWL_STYLE);
    // WS_CAPTION is made of the border and dialog frame bits, so both go. Other bits, such as the
    // sizing border or the system menu, stay as they were set.
    style &= ~WS_CAPTION;
    // Clipping keeps painting on this window from drawing over hosted child windows.
    style |= WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    return style;
}

void WindowImplBase::OnFinalMessage(HWND) {
    // The windows of the program delete themselves here; the skin package stays loaded.
}

// --- The dispatch -----------------------------------------------------------------------------

LRESULT WindowImplBase::HandleMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    LRESULT result = 0;
    // Starts as true, so a handler that does not touch the flag ends the message with its own
    // result. A handler that wants the later stages to run must clear it.
    bool handled = true;
    switch (message) {
        case WM_CREATE:
            result = OnCreate(message, wParam, lParam, handled);
            break;
        case WM_DESTROY:
            result = OnDestroy(message, wParam, lParam, handled);
            break;
        case WM_SIZE:
            result = OnSize(message, wParam, lParam, handled);
            break;
        case WM_SETFOCUS:
            result = OnSetFocus(message, wParam, lParam, handled);
            break;
        case WM_KILLFOCUS:
            result = OnKillFocus(message, wParam, lParam, handled);
            break;
        case WM_CLOSE:
            result = OnClose(message, wParam, lParam, handled);
            break;
        case WM_ERASEBKGND:
            result = OnErasebkgnd(message, wParam, lParam, handled);
            break;
        case WM_GETMINMAXINFO:
            result = OnGetMinMaxInfo(message, wParam, lParam, handled);
            break;
        case WM_NCCALCSIZE:
            result = OnNcCalcSize(message, wParam, lParam, handled);
            break;
        case WM_NCHITTEST:
            result = OnNcHitTest(message, wParam, lParam, handled);
            break;
        case WM_NCPAINT:
            result = OnNcPaint(message, wParam, lParam, handled);
            break;
        case WM_NCACTIVATE:
            result = OnNcActivate(message, wParam, lParam, handled);
            break;
        case WM_KEYDOWN:
            result = OnKeyDown(message, wParam, lParam, handled);
            break;
        case WM_CHAR:
            result = OnChar(message, wParam, lParam, handled);
            break;
        case WM_SYSCOMMAND:
            result = OnSysCommand(message, wParam, lParam, handled);
            break;
        case WM_MOUSEMOVE:
            result = OnMouseMove(message, wParam, lParam, handled);
            break;
        case WM_LBUTTONDOWN:
            result = OnLButtonDown(message, wParam, lParam, handled);
            break;
        case WM_LBUTTONUP:
            result = OnLButtonUp(message, wParam, lParam, handled);
            break;
        case WM_MOUSEWHEEL:
            result = OnMouseWheel(message, wParam, lParam, handled);
            break;
        default:
            handled = false;
            break;
    }
    if (handled) return result;

    // Set again because HandleCustomMessage follows the same convention. WM_SIZE shows the full
    // path: OnSize clears the flag, HandleCustomMessage clears it again, the manager resizes the
    // tree but returns false, and CWindowWnd gets the message last.
    handled = true;
    result = HandleCustomMessage(message, wParam, lParam, handled);
    if (handled) return result;

    if (m_pm.MessageHandler(message, wParam, lParam, result)) return result;
    return CWindowWnd::HandleMessage(message, wParam, lParam);
}

// --- Handlers that leave the message to the rest of the dispatch ---------------------------------

#define MC_PASS_ON(handler)                                                \
    LRESULT WindowImplBase::handler(UINT, WPARAM, LPARAM, bool& handled) { \
        handled = false;                                                   \
        return 0;                                                          \
    }
// Clearing handled is what matters here: if OnMouseMove returned with it still true, the manager
// would get no mouse moves and hovering would stop working.
MC_PASS_ON(OnClose)
MC_PASS_ON(OnDestroy)
MC_PASS_ON(OnMouseWheel)
MC_PASS_ON(OnMouseHover)
MC_PASS_ON(OnChar)
MC_PASS_ON(OnKeyDown)
MC_PASS_ON(OnKillFocus)
MC_PASS_ON(OnSetFocus)
MC_PASS_ON(OnLButtonDown)
MC_PASS_ON(OnLButtonUp)
MC_PASS_ON(OnMouseMove)
MC_PASS_ON(HandleCustomMessage)
#undef MC_PASS_ON

// --- The frame: none drawn by the system --------------------------------------------------------

LRESULT WindowImplBase::OnNcActivate(UINT, WPARAM wParam, LPARAM, bool& handled) {
    // A minimized window's button still wants the system's handling; otherwise the
    // activation change draws no frame.
    if (::IsIconic(m_hWnd)) handled = false;
    // On deactivation wParam is 0 and TRUE lets the change go ahead, where FALSE would prevent it.
    // On activation the system ignores the answer.
    return wParam == 0 ? TRUE : FALSE;
}

LRESULT WindowImplBase::OnNcCalcSize(UINT, WPARAM, LPARAM, bool&) {
    // The whole window is client area: the skin draws its own frame.
    return 0;
}

LRESULT WindowImplBase::OnNcPaint(UINT, WPARAM, LPARAM, bool&) {
    // Ending the message here keeps the default procedure from drawing a standard frame over the
    // skin.
    return 0;
}

LRESULT WindowImplBase::OnErasebkgnd(UINT, WPARAM, LPARAM, bool&) {
    // Everything is painted from the off-screen frame; erasing first would only flicker.
    return 1;
}

LRESULT WindowImplBase::OnNcHitTest(UINT, WPARAM, LPARAM lParam, bool&) {
    // The position is in screen coordinates and signed: on a monitor to the left of the primary
    // one x is negative.
    POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
    ::ScreenToClient(m_hWnd, &point);
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    const HitTestCode code =
        m_pm.HitTest(point, SIZE{client.right, client.bottom}, ::IsZoomed(m_hWnd) != FALSE);
    // The code goes to the system as it is, so the values of HitTestCode have to match the Windows
    // HT constants.
    return static_cast<LRESULT>(code);
}

LRESULT WindowImplBase::OnGetMinMaxInfo(UINT, WPARAM, LPARAM lParam, bool&) {
    // A window without a system frame would maximize over the whole monitor, taskbar
    // included; it maximizes to the work area instead.
    auto* info = reinterpret_cast<MINMAXINFO*>(lParam);
    MONITORINFO monitor = {};
    // GetMonitorInfoW fails unless the size is filled in; on failure the system's own limits stay
    // in place.
    monitor.cbSize = sizeof(monitor);
    if (::GetMonitorInfoW(::MonitorFromWindow(m_hWnd, MONITOR_DEFAULTTOPRIMARY), &monitor)) {
        const RECT work = monitor.rcWork;
        const RECT whole = monitor.rcMonitor;
        // The position is relative to the monitor's corner, not the desktop's. For a monitor
        // spanning x 1920 to 3840 and y 0 to 1080 with a 40-pixel taskbar on top, this gives
        // position 0,40 and size 1920 by 1040.
        info->ptMaxPosition.x = work.left - whole.left;
        info->ptMaxPosition.y = work.top - whole.top;
        info->ptMaxSize.x = work.right - work.left;
        info->ptMaxSize.y = work.bottom - work.top;
    }
    return 0;
}

LRESULT WindowImplBase::OnSize(UINT, WPARAM wParam, LPARAM, bool& handled) {
    const SIZE corner = m_pm.GetRoundCorner();
    if (wParam != SIZE_MINIMIZED && (corner.cx != 0 || corner.cy != 0)) {
        RECT window = {};
        ::GetWindowRect(m_hWnd, &window);
        const SIZE size{window.right - window.left, window.bottom - window.top};
        const bool sameRegion = size.cx == m_regionSize.cx && size.cy == m_regionSize.cy &&
                                corner.cx == m_regionCorner.cx && corner.cy == m_regionCorner.cy;
        if (!sameRegion) {
            UniqueRegion region(::CreateRoundRectRgn(0, 0, size.cx + 1, size.cy + 1, corner.cx, corner.cy));
            // The window owns a region it accepts; one it refuses is still ours to delete.
            if (region && ::SetWindowRgn(m_hWnd, region.Get(), TRUE)) {
                region.Release();
                m_regionSize = size;
                m_regionCorner = corner;
            }
        }
    }
    // The paint manager lays the tree out for the new size.
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnSysCommand(UINT, WPARAM wParam, LPARAM lParam, bool&) {
    // The low four bits of wParam are used by the system, and the macro masks them off; a direct
    // comparison could miss the close command.
    if (GET_SC_WPARAM(wParam) == SC_CLOSE) {
        // Closing is turned into WM_CLOSE, so it takes the same way through OnClose as other close
        // requests.
        SendMessage(WM_CLOSE, 0, 0);
        return 0;
    }
    // The remaining commands go straight to the default procedure, so HandleCustomMessage and the
    // manager do not see them.
    return ::DefWindowProcW(m_hWnd, WM_SYSCOMMAND, wParam, lParam);
}

// --- Creation ---------------------------------------------------------------------------------

bool WindowImplBase::LoadSkinPackage() {
    // An existing copy is kept and not replaced, because the opened package goes on reading from
    // these bytes.
    if (m_lpResourceZIPBuffer) return true;
    const std::span<const uint8_t> bytes =
        FindResourceBytes(CPaintManagerUI::GetResourceDll(), GetResourceID(), kSkinPackageType);
    if (bytes.empty()) return false;
    // The copy does not depend on the resource module staying loaded.
    m_lpResourceZIPBuffer = std::make_unique<uint8_t[]>(bytes.size());
    std::memcpy(m_lpResourceZIPBuffer.get(), bytes.data(), bytes.size());
    m_dwResourceZIPSize = static_cast<DWORD>(bytes.size());
    return true;
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool&) {
    ::SetWindowLongW(m_hWnd, GWL_STYLE, GetStyle());
    // The client size becomes the size of the whole window. SWP_FRAMECHANGED makes the new style
    // take effect by sending WM_NCCALCSIZE, which OnNcCalcSize answers.
    RECT client = {};
    ::GetClientRect(m_hWnd, &client);
    ::SetWindowPos(m_hWnd, nullptr, client.left, client.top, client.right - client.left,
                   client.bottom - client.top, SWP_FRAMECHANGED);

    // Until Init has put the manager in the pre-translation list, the filter added next would not
    // be asked.
    m_pm.Init(m_hWnd);
    m_pm.AddPreMessageFilter(this);

    CDuiString path = CPaintManagerUI::GetInstancePath();
    path += CDuiString(AsUtf16(GetLayoutFolder()));
    CPaintManagerUI::SetResourcePath(path);

    if (GetResourceType() == UILIB_ZIPRESOURCE) {
        if (!LoadSkinPackage()) return 0;
        CPaintManagerUI::SetResourceZip(m_lpResourceZIPBuffer.get(), m_dwResourceZIPSize);
    }

    CDialogBuilder builder;
    std::unique_ptr<CControlUI> root = builder.Create(AsUtf16(GetLayoutFile()), u"", this, &m_pm);
    // ExitProcess does not return, so root is not null after this block.
    if (!root) {
        ::MessageBoxW(nullptr, kLayoutFailureText, kLayoutFailureCaption, MB_ICONERROR);
        ::ExitProcess(kExitLayoutFailure);
    }
    // The manager takes ownership of the tree here, and root is empty afterwards.
    m_pm.AttachDialog(std::move(root));
    m_pm.AddNotifier(this);
    // Comes last so that it finds the tree attached and this window registered for notifications.
    InitWindow();
    return 0;
}
