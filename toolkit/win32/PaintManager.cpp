#include "PaintManager.h"

#include <algorithm>

#include "WideText.h"

namespace {

HINSTANCE g_instance = nullptr;
HINSTANCE g_resourceModule = nullptr;

// Managers in the order their windows were created; pre-translation walks it newest first.
std::vector<CPaintManagerUI*>& PreMessageManagers() {
    static std::vector<CPaintManagerUI*> managers;
    return managers;
}

template <typename T>
bool AddOnce(std::vector<T*>& list, T* item) {
    if (!item || std::find(list.begin(), list.end(), item) != list.end()) return false;
    list.push_back(item);
    return true;
}

template <typename T>
bool RemoveItem(std::vector<T*>& list, T* item) {
    auto it = std::find(list.begin(), list.end(), item);
    if (it == list.end()) return false;
    list.erase(it);
    return true;
}

bool IsChildWindow(HWND window) {
    return (::GetWindowLongW(window, GWL_STYLE) & WS_CHILD) != 0;
}

// GetParent answers the parent of a child and the owner of a popup, which is exactly the
// chain along which keys typed into an embedded page travel up to the skinned windows.
bool IsAncestorOf(HWND ancestor, HWND window) {
    for (HWND next = ::GetParent(window); next; next = ::GetParent(next)) {
        if (next == ancestor) return true;
    }
    return false;
}

}  // namespace

CPaintManagerUI::~CPaintManagerUI() {
    RemoveItem(PreMessageManagers(), this);
}

void CPaintManagerUI::Init(HWND window) {
    m_window = window;
    AddOnce(PreMessageManagers(), this);
}

void CPaintManagerUI::SetInstance(HINSTANCE instance) { g_instance = instance; }
HINSTANCE CPaintManagerUI::GetInstance() { return g_instance; }
void CPaintManagerUI::SetResourceDll(HINSTANCE instance) { g_resourceModule = instance; }
HINSTANCE CPaintManagerUI::GetResourceDll() { return g_resourceModule ? g_resourceModule : g_instance; }

CDuiString CPaintManagerUI::GetInstancePath() {
    if (!g_instance) return {};
    wchar_t path[MAX_PATH + 1] = {};
    ::GetModuleFileNameW(g_instance, path, MAX_PATH);
    std::u16string text(AsUtf16(path));
    const size_t slash = text.find_last_of(u"\\/");
    text.resize(slash == std::u16string::npos ? 0 : slash + 1);
    return CDuiString(std::move(text));
}

bool CPaintManagerUI::AddPreMessageFilter(IMessageFilterUI* filter) { return AddOnce(m_preMessageFilters, filter); }
bool CPaintManagerUI::RemovePreMessageFilter(IMessageFilterUI* filter) { return RemoveItem(m_preMessageFilters, filter); }
bool CPaintManagerUI::AddTranslateAccelerator(ITranslateAccelerator* translator) { return AddOnce(m_translators, translator); }
bool CPaintManagerUI::RemoveTranslateAccelerator(ITranslateAccelerator* translator) { return RemoveItem(m_translators, translator); }

bool CPaintManagerUI::OfferToTranslators(MSG* message) {
    // A translator may unregister itself while handling a key, so walk a copy.
    const std::vector<ITranslateAccelerator*> translators = m_translators;
    for (ITranslateAccelerator* translator : translators) {
        if (translator->TranslateAccelerator(message) == S_OK) return true;
    }
    return false;
}

bool CPaintManagerUI::OfferToFilters(const MSG* message) {
    const std::vector<IMessageFilterUI*> filters = m_preMessageFilters;
    for (IMessageFilterUI* filter : filters) {
        bool handled = false;
        filter->MessageHandler(message->message, message->wParam, message->lParam, handled);
        if (handled) return true;
    }
    return false;
}

bool CPaintManagerUI::TranslateMessage(const MSG* message) {
    MSG copy = *message;
    const bool toChild = IsChildWindow(message->hwnd);
    // A window may be destroyed while it handles the message; walk a snapshot and skip
    // managers that have left the list meanwhile.
    const std::vector<CPaintManagerUI*> managers = PreMessageManagers();
    for (auto it = managers.rbegin(); it != managers.rend(); ++it) {
        CPaintManagerUI* manager = *it;
        const auto& live = PreMessageManagers();
        if (std::find(live.begin(), live.end(), manager) == live.end()) continue;
        const bool concerned = toChild ? IsAncestorOf(manager->m_window, message->hwnd)
                                       : manager->m_window == message->hwnd;
        if (!concerned) continue;
        if (manager->OfferToTranslators(&copy)) return true;
        if (manager->OfferToFilters(&copy)) return true;
        if (!toChild) return false;
    }
    return false;
}

void CPaintManagerUI::MessageLoop() {
    MSG message = {};
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) {
        if (CPaintManagerUI::TranslateMessage(&message)) continue;
        ::TranslateMessage(&message);
        try {
            ::DispatchMessageW(&message);
        } catch (...) {
            // A failure inside one message must not end the player's session.
        }
    }
}
