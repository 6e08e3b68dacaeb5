#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

// Answers the message boxes the calling thread shows while it lives, one reaction per box in
// the order the boxes appear: press a button, or do something else first (a test may make a
// second request while a box is open). A box with no reaction left is answered No, so that a
// box nobody expected can never hang a test (a box with only OK gets OK). The code under test
// blocks in the box's modal loop, and a CBT hook on the same thread sees the box when it is
// activated, so neither a second thread nor any waiting is needed: when the call returns,
// every box it showed is in Boxes(), with what it said.
class ScriptedMessageBoxes {
public:
    struct Box {
        HWND window;
        std::wstring text;
        std::wstring caption;
        HWND owner;
        bool hasOk;
        bool hasYes;
        bool hasNo;
        bool hasCancel;
        HICON icon;
    };
    using Reaction = std::function<void(const Box&)>;

    ScriptedMessageBoxes() {
        s_current = this;
        m_hook = ::SetWindowsHookExW(WH_CBT, &ScriptedMessageBoxes::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~ScriptedMessageBoxes() {
        if (m_hook) ::UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    ScriptedMessageBoxes(const ScriptedMessageBoxes&) = delete;
    ScriptedMessageBoxes& operator=(const ScriptedMessageBoxes&) = delete;

    bool Installed() const { return m_hook != nullptr; }
    const std::vector<Box>& Boxes() const { return m_boxes; }

    void Then(Reaction reaction) { m_reactions.push_back(std::move(reaction)); }
    void ThenPress(int button) {
        Then([button](const Box& box) { Press(box.window, button); });
    }

    static void Press(HWND box, int button) {
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED),
                       reinterpret_cast<LPARAM>(::GetDlgItem(box, button)));
    }
    // Boxes noted so far that have not been destroyed yet.
    int OpenCount() const { return static_cast<int>(m_open.size()); }
    // When a window of this thread began to be destroyed, counted from 0 among all the
    // windows destroyed while the catcher lives (the hook hears of it before the window's own
    // owned windows go); -1 when it has not been.
    int DestructionOrder(HWND window) const {
        for (size_t i = 0; i < m_destroyed.size(); ++i) {
            if (m_destroyed[i] == window) return static_cast<int>(i);
        }
        return -1;
    }

private:
    static constexpr wchar_t kDialogClass[] = L"#32770";
    static constexpr int kMessageTextId = 0xFFFF;

    static std::wstring TextOf(HWND window) {
        wchar_t text[1024] = {};
        ::GetWindowTextW(window, text, static_cast<int>(std::size(text)));
        return text;
    }

    static BOOL CALLBACK FindIcon(HWND child, LPARAM found) {
        wchar_t className[16] = {};
        ::GetClassNameW(child, className, static_cast<int>(std::size(className)));
        if (std::wstring(className) == L"Static" &&
            (::GetWindowLongW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            *reinterpret_cast<HICON*>(found) =
                reinterpret_cast<HICON>(::SendMessageW(child, STM_GETICON, 0, 0));
            return FALSE;
        }
        return TRUE;
    }

    void Note(HWND window) {
        HWND textControl = ::GetDlgItem(window, kMessageTextId);
        HICON icon = nullptr;
        ::EnumChildWindows(window, FindIcon, reinterpret_cast<LPARAM>(&icon));
        m_boxes.push_back(Box{window, textControl ? TextOf(textControl) : std::wstring(), TextOf(window),
                              ::GetWindow(window, GW_OWNER), ::GetDlgItem(window, IDOK) != nullptr,
                              ::GetDlgItem(window, IDYES) != nullptr, ::GetDlgItem(window, IDNO) != nullptr,
                              ::GetDlgItem(window, IDCANCEL) != nullptr, icon});
        m_open.push_back(window);
        const Box noted = m_boxes.back();
        if (m_reactions.empty()) {
            Press(window, noted.hasNo ? IDNO : IDOK);
            return;
        }
        const Reaction reaction = std::move(m_reactions.front());
        m_reactions.pop_front();
        reaction(noted);
    }

    static bool IsDialog(HWND window) {
        wchar_t className[16] = {};
        ::GetClassNameW(window, className, static_cast<int>(std::size(className)));
        return std::wstring(className) == kDialogClass;
    }

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto window = reinterpret_cast<HWND>(wParam);
        if (ScriptedMessageBoxes* self = s_current) {
            // A box may be activated more than once; it is noted the first time only, until it
            // is destroyed (a later box may then get the same handle).
            if (code == HCBT_DESTROYWND) {
                std::erase(self->m_open, window);
                self->m_destroyed.push_back(window);
            }
            if (code == HCBT_ACTIVATE && IsDialog(window) && !self->IsOpen(window)) self->Note(window);
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    bool IsOpen(HWND window) const {
        for (HWND open : m_open) {
            if (open == window) return true;
        }
        return false;
    }

    static inline thread_local ScriptedMessageBoxes* s_current = nullptr;
    HHOOK m_hook = nullptr;
    std::deque<Reaction> m_reactions;
    std::vector<Box> m_boxes;
    std::vector<HWND> m_open;
    std::vector<HWND> m_destroyed;
};
