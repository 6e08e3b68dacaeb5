/*
 * Runs queued callables one per window message, in the order they were posted. Post makes the
 * window on first use, and WindowProcedure finds the object again through the window's user data
 * and lets RunNext take the front entry. The work runs on the thread whose Post created the
 * window.
 */
#include "pages/PostedWork.h"

#include <utility>

namespace {

constexpr wchar_t kClassName[] = L"MicroClientPostedWork";
constexpr UINT kRunWorkMessage = WM_APP + 1;

}  // namespace

bool CPostedWork::EnsureWindow() {
    if (m_window) return true;
    const HINSTANCE module = ::GetModuleHandleW(nullptr);
    WNDCLASSEXW windowClass = {};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = &CPostedWork::WindowProcedure;
    windowClass.hInstance = module;
    windowClass.lpszClassName = kClassName;
    // Registered once for the process; later objects find the class there.
    ::RegisterClassExW(&windowClass);
    // Passing this lets WM_NCCREATE store the object before kRunWorkMessage can arrive.
    m_window.Reset(::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, module, this));
    return static_cast<bool>(m_window);
}

void CPostedWork::Post(std::function<void()> work) {
    if (!EnsureWindow()) return;
    m_work.push_back(std::move(work));
    ::PostMessageW(m_window.Get(), kRunWorkMessage, 0, 0);
}

void CPostedWork::RunNext() {
    if (m_work.empty()) return;
    // Moved out and popped before the call, so the callable outlives the queue and may itself call
    // Post.
    const std::function<void()> work = std::move(m_work.front());
    m_work.pop_front();
    // The work may end the object that posted it, and this with it: nothing of ours is
    // touched after it.
    work();
}

LRESULT CALLBACK CPostedWork::WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<CPostedWork*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == kRunWorkMessage && self) {
        self->RunNext();
        return 0;
    }
    // Later messages to the dying window then find no object and get default handling.
    if (message == WM_NCDESTROY) ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    return ::DefWindowProcW(window, message, wParam, lParam);
}
