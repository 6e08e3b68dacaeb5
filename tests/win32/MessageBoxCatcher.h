#pragma once

#include <windows.h>

#include <iterator>
#include <string>
#include <vector>

// Catches every message box that the calling thread shows while the catcher lives: notes what
// the box says and answers it with OK. The code under test blocks in the box's modal loop, and
// a CBT hook on the same thread sees the box when it is activated, so neither a second thread
// nor any waiting is needed: when the call returns, every box it showed is in Boxes().
class MessageBoxCatcher {
public:
    struct Box {
        std::wstring text;
        std::wstring caption;
        HWND owner;
        bool hasOk;
        bool hasCancel;
        bool hasYes;
        bool hasNo;
    };

    MessageBoxCatcher() {
        s_current = this;
        m_hook = ::SetWindowsHookExW(WH_CBT, &MessageBoxCatcher::Hook, nullptr, ::GetCurrentThreadId());
    }
    ~MessageBoxCatcher() {
        if (m_hook) ::UnhookWindowsHookEx(m_hook);
        s_current = nullptr;
    }
    MessageBoxCatcher(const MessageBoxCatcher&) = delete;
    MessageBoxCatcher& operator=(const MessageBoxCatcher&) = delete;

    bool Installed() const { return m_hook != nullptr; }
    const std::vector<Box>& Boxes() const { return m_boxes; }

private:
    static constexpr wchar_t kDialogClass[] = L"#32770";
    // The static control that holds a message box's text.
    static constexpr int kMessageTextId = 0xFFFF;

    static std::wstring TextOf(HWND window) {
        wchar_t text[1024] = {};
        ::GetWindowTextW(window, text, static_cast<int>(std::size(text)));
        return text;
    }

    void Note(HWND box) {
        HWND textControl = ::GetDlgItem(box, kMessageTextId);
        m_boxes.push_back(Box{textControl ? TextOf(textControl) : std::wstring(), TextOf(box),
                              ::GetWindow(box, GW_OWNER), ::GetDlgItem(box, IDOK) != nullptr,
                              ::GetDlgItem(box, IDCANCEL) != nullptr, ::GetDlgItem(box, IDYES) != nullptr,
                              ::GetDlgItem(box, IDNO) != nullptr});
        ::PostMessageW(box, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }

    static bool IsDialog(HWND window) {
        wchar_t className[16] = {};
        ::GetClassNameW(window, className, static_cast<int>(std::size(className)));
        return std::wstring(className) == kDialogClass;
    }

    static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam) {
        const auto window = reinterpret_cast<HWND>(wParam);
        if (MessageBoxCatcher* catcher = s_current) {
            // A box may be activated more than once; it is noted the first time only, until
            // it is destroyed (a later box may then get the same handle).
            if (code == HCBT_DESTROYWND && window == catcher->m_open) catcher->m_open = nullptr;
            if (code == HCBT_ACTIVATE && window != catcher->m_open && IsDialog(window)) {
                catcher->m_open = window;
                catcher->Note(window);
            }
        }
        return ::CallNextHookEx(nullptr, code, wParam, lParam);
    }

    static inline thread_local MessageBoxCatcher* s_current = nullptr;
    HHOOK m_hook = nullptr;
    HWND m_open = nullptr;
    std::vector<Box> m_boxes;
};
