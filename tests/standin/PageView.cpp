/*
 * Gives a page's place in the host a child window that shows text. PageView keeps the latest
 * PageViewText; SetText stores it and invalidates the window, and the later WM_PAINT brings it
 * back through WindowProcedure to Paint, which draws from the bounds it is given. The window finds
 * its PageView through a pointer set during creation and cleared at WM_NCDESTROY. Text and key
 * listener live in the object, so they can be set before Create and outlast Destroy.
 */
#include "tests/standin/PageView.h"

#include "tests/standin/StandinModule.h"

namespace {

constexpr wchar_t kPageViewClass[] = L"MicroclientStandinPage";
constexpr COLORREF kBackground = RGB(0xF4, 0xF6, 0xF9);
constexpr COLORREF kBanner = RGB(0xDD, 0xE4, 0xEE);
constexpr COLORREF kText = RGB(0x1F, 0x29, 0x37);
constexpr COLORREF kQuietText = RGB(0x52, 0x5F, 0x73);
constexpr int kMargin = 12;

// The static runs the registration once per module and keeps its result, a failure included; a
// procedure passed by a later call is ignored. A class that already exists counts as success.
bool RegisterPageViewClass(WNDPROC procedure) {
    static const bool registered = [procedure] {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof windowClass;
        // A change of size repaints the whole window, since the ellipsis in DrawLine depends on
        // the width.
        windowClass.style = CS_HREDRAW | CS_VREDRAW;
        windowClass.lpfnWndProc = procedure;
        windowClass.hInstance = StandinModule::Instance();
        windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
        windowClass.lpszClassName = kPageViewClass;
        return ::RegisterClassExW(&windowClass) != 0 || ::GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
    }();
    return registered;
}

// The negative height asks for the height of the characters without internal leading, so 13
// becomes -13.
UniqueFont MakeFont(int height, int weight) {
    return UniqueFont(::CreateFontW(-height, 0, 0, 0, weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                                    OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                                    DEFAULT_PITCH | FF_SWISS, L"Tahoma"));
}

// One line of text at top, cut with an ellipsis where it does not fit; returns the next top.
int DrawLine(HDC dc, HFONT font, COLORREF colour, const std::wstring& text, const RECT& bounds, int top) {
    const ScopedSelection selection(dc, font);
    ::SetTextColor(dc, colour);
    TEXTMETRICW metrics = {};
    ::GetTextMetricsW(dc, &metrics);
    RECT line = {bounds.left + kMargin, top, bounds.right - kMargin, top + metrics.tmHeight};
    ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &line,
                DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
    return line.bottom + metrics.tmHeight / 3;
}

}  // namespace

bool PageView::Create(HWND parent, const RECT& rect) {
    // A second Create keeps the existing window and ignores both parent and rect; call Destroy
    // first to change the parent.
    if (m_window) return true;
    if (!RegisterPageViewClass(&PageView::WindowProcedure)) return false;
    // Passing this lets WindowProcedure find the object from WM_NCCREATE on. The window keeps that
    // address, so the object must not move while the window lives.
    m_window.Reset(::CreateWindowExW(0, kPageViewClass, L"",
                                     WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, rect.left,
                                     rect.top, rect.right - rect.left, rect.bottom - rect.top, parent,
                                     nullptr, StandinModule::Instance(), this));
    return static_cast<bool>(m_window);
}

// Without a window the rectangle is dropped, not remembered for a later Create.
void PageView::Move(const RECT& rect) {
    if (m_window)
        ::MoveWindow(m_window.Get(), rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                     TRUE);
}

// SW_SHOWNA shows the window without activating it, so focus stays where it was.
void PageView::Show(bool visible) {
    if (m_window) ::ShowWindow(m_window.Get(), visible ? SW_SHOWNA : SW_HIDE);
}

void PageView::SetText(PageViewText text) {
    m_text = std::move(text);
    if (m_window) ::InvalidateRect(m_window.Get(), nullptr, TRUE);
}

// Needs no window, only a device context and bounds. The transparent background mode keeps the
// text from painting boxes over the banner colour.
void PageView::Paint(HDC dc, const RECT& bounds) const {
    const UniqueBrush background(::CreateSolidBrush(kBackground));
    ::FillRect(dc, &bounds, background.Get());
    const UniqueBrush bannerBrush(::CreateSolidBrush(kBanner));
    const UniqueFont bannerFont = MakeFont(13, FW_NORMAL);
    const UniqueFont titleFont = MakeFont(22, FW_BOLD);
    const UniqueFont textFont = MakeFont(15, FW_NORMAL);
    ::SetBkMode(dc, TRANSPARENT);

    const std::wstring banner =
        L"Stand-in browser #" + std::to_wstring(m_text.instance) + L" \u2014 test double, no HTML engine";
    RECT bannerRect = bounds;
    bannerRect.bottom = bounds.top + 26;
    ::FillRect(dc, &bannerRect, bannerBrush.Get());
    DrawLine(dc, bannerFont.Get(), kQuietText, banner, bounds, bounds.top + 6);

    // With bounds.top at 0 the banner covers 0 to 26 and the title starts at 38; the lines below
    // follow from what DrawLine returns.
    int top = bannerRect.bottom + kMargin;
    top = DrawLine(dc, titleFont.Get(), kText, m_text.title.empty() ? L"(no title)" : m_text.title, bounds,
                   top);
    top = DrawLine(dc, textFont.Get(), kText, m_text.url.empty() ? L"(no page)" : m_text.url, bounds, top);
    DrawLine(dc, textFont.Get(), kQuietText, m_text.status, bounds, top);
}

LRESULT CALLBACK PageView::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    // Null for messages that come before WM_NCCREATE or after WM_NCDESTROY, hence the checks
    // below.
    const auto* view = reinterpret_cast<const PageView*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
        case WM_ERASEBKGND:
            return 1;  // WM_PAINT fills everything
        case WM_PAINT: {
            PAINTSTRUCT paint;
            const HDC dc = ::BeginPaint(window, &paint);
            // The layout needs the full client area, not just the invalid part; BeginPaint already
            // clips the drawing.
            RECT client;
            ::GetClientRect(window, &client);
            if (view) view->Paint(dc, client);
            ::EndPaint(window, &paint);
            return 0;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            // A click puts the keyboard in the page, as in a real browser; keys then pass
            // through the host's accelerator translation to us.
            ::SetFocus(window);
            return 0;
        case WM_KEYDOWN:
        case WM_KEYUP:
        case WM_SYSKEYDOWN:
        case WM_SYSKEYUP:
            // Breaks rather than returns, so DefWindowProcW still gets the key and can turn Alt+F4
            // into a system command.
            if (view && view->m_keyListener) view->m_keyListener(message, wParam);
            break;
        case WM_NCDESTROY:
            ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
            break;
        default:
            break;
    }
    return ::DefWindowProcW(window, message, wParam, lParam);
}
