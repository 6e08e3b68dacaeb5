#pragma once

#include <windows.h>

#include <algorithm>
#include <vector>

// What some windows of this thread were told, in order, while a journal lives: each window's
// procedure is wrapped for the journal's scope and put back at its end. It records paints,
// activations and the shows, hides and moves of WM_WINDOWPOSCHANGED, whoever caused them
// (the system, the window itself or another of the launcher's windows).
class WindowMessageJournal {
public:
    struct Entry {
        HWND window;
        UINT message;
        // WM_WINDOWPOSCHANGED: the flags of the change; 0 for every other message.
        UINT positionFlags;
    };

    explicit WindowMessageJournal(std::vector<HWND> windows) {
        Current() = this;
        for (HWND window : windows) {
            const auto previous = reinterpret_cast<WNDPROC>(
                ::SetWindowLongPtrW(window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&Record)));
            m_wrapped.push_back({window, previous});
        }
    }
    ~WindowMessageJournal() {
        for (const Wrapped& wrapped : m_wrapped) {
            if (::IsWindow(wrapped.window))
                ::SetWindowLongPtrW(wrapped.window, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(wrapped.previous));
        }
        Current() = nullptr;
    }
    WindowMessageJournal(const WindowMessageJournal&) = delete;
    WindowMessageJournal& operator=(const WindowMessageJournal&) = delete;

    const std::vector<Entry>& Entries() const { return m_entries; }
    void Clear() { m_entries.clear(); }

private:
    struct Wrapped {
        HWND window;
        WNDPROC previous;
    };

    static WindowMessageJournal*& Current() {
        static WindowMessageJournal* current = nullptr;
        return current;
    }

    static bool Wanted(UINT message) {
        return message == WM_PAINT || message == WM_WINDOWPOSCHANGED || message == WM_ACTIVATE ||
               message == WM_NCACTIVATE || message == WM_SETFOCUS || message == WM_KILLFOCUS;
    }

    static LRESULT CALLBACK Record(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        WindowMessageJournal* journal = Current();
        const auto wrapped = std::find_if(journal->m_wrapped.begin(), journal->m_wrapped.end(),
                                          [window](const Wrapped& w) { return w.window == window; });
        const WNDPROC previous = wrapped->previous;
        if (Wanted(message)) {
            const UINT flags =
                message == WM_WINDOWPOSCHANGED ? reinterpret_cast<const WINDOWPOS*>(lParam)->flags : 0;
            journal->m_entries.push_back({window, message, flags});
        }
        return ::CallWindowProcW(previous, window, message, wParam, lParam);
    }

    std::vector<Wrapped> m_wrapped;
    std::vector<Entry> m_entries;
};
