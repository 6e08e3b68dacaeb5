#pragma once

#include <windows.h>

#include <exdisp.h>
#include <objbase.h>
#include <wrl/client.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/standin/MailboxProtocol.h"

// The stand-in browser (tests/standin) as the WebBrowser class of this process only. The
// stand-in's class factory is registered with COM for the process, so every browser our
// windows create here is a stand-in, while test programs running beside this one keep the
// system's browser and the prefix's registry stays as it was.
class InProcessStandin {
public:
    InProcessStandin() {
        m_module = ::LoadLibraryW(L"standin_browser.dll");
        if (!m_module) return;
        using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
        const auto getClassObject = reinterpret_cast<GetClassObject>(
            reinterpret_cast<void (*)()>(::GetProcAddress(m_module, "DllGetClassObject")));
        if (!getClassObject) return;
        Microsoft::WRL::ComPtr<IUnknown> factory;
        if (FAILED(getClassObject(CLSID_WebBrowser, IID_PPV_ARGS(&factory)))) return;
        m_registered = SUCCEEDED(::CoRegisterClassObject(
            CLSID_WebBrowser, factory.Get(), CLSCTX_INPROC_SERVER, REGCLS_MULTIPLEUSE, &m_cookie));
    }
    ~InProcessStandin() {
        if (m_registered) ::CoRevokeClassObject(m_cookie);
        // The DLL pins itself while its browsers live; it is not unloaded here.
    }
    InProcessStandin(const InProcessStandin&) = delete;
    InProcessStandin& operator=(const InProcessStandin&) = delete;

    bool Registered() const { return m_registered; }

private:
    HMODULE m_module = nullptr;
    DWORD m_cookie = 0;
    bool m_registered = false;
};

// The mailboxes of this process's stand-in browsers, newest last.
inline std::vector<HWND> StandinMailboxes() {
    std::vector<std::pair<unsigned, HWND>> found;
    HWND window = nullptr;
    while ((window = ::FindWindowExW(HWND_MESSAGE, window, MailboxProtocol::kWindowClass, nullptr)) !=
           nullptr) {
        wchar_t name[128] = {};
        ::GetWindowTextW(window, name, 128);
        DWORD processId = 0;
        unsigned instance = 0;
        if (MailboxProtocol::ParseWindowName(name, &processId, &instance) &&
            processId == ::GetCurrentProcessId())
            found.emplace_back(instance, window);
    }
    std::sort(found.begin(), found.end());
    std::vector<HWND> mailboxes;
    for (const auto& entry : found) mailboxes.push_back(entry.second);
    return mailboxes;
}

// Commands to the stand-in browsers of this thread, as standin_driver.exe gives them from
// outside. A browser runs each command from its message queue and answers with one line of
// JSON; Send returns at once, and the answer is there once the caller's message loop has run
// the command.
class StandinMailbox {
public:
    StandinMailbox() {
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = &StandinMailbox::WindowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = kClassName;
        ::RegisterClassExW(&windowClass);
        m_window = ::CreateWindowExW(0, kClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                     ::GetModuleHandleW(nullptr), this);
    }
    ~StandinMailbox() {
        if (m_window) ::DestroyWindow(m_window);
    }
    StandinMailbox(const StandinMailbox&) = delete;
    StandinMailbox& operator=(const StandinMailbox&) = delete;

    bool Send(HWND browser, MailboxProtocol::Command command,
              const std::vector<std::wstring>& arguments = {}) {
        m_answer.reset();
        const std::wstring packed = MailboxProtocol::PackArguments(arguments);
        COPYDATASTRUCT data = {};
        data.dwData = command;
        data.cbData = static_cast<DWORD>(packed.size() * sizeof(wchar_t));
        data.lpData = const_cast<wchar_t*>(packed.data());
        return m_window && ::SendMessageW(browser, WM_COPYDATA, reinterpret_cast<WPARAM>(m_window),
                                          reinterpret_cast<LPARAM>(&data)) != 0;
    }
    bool Answered() const { return m_answer.has_value(); }
    const std::string& Answer() const { return *m_answer; }

private:
    static constexpr wchar_t kClassName[] = L"GameWindowTestStandinMailbox";

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
        if (message == WM_NCCREATE) {
            const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
            ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        }
        auto* self = reinterpret_cast<StandinMailbox*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
        if (message == WM_COPYDATA && self) {
            const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
            if (data->dwData != MailboxProtocol::kAnswer) return FALSE;
            self->m_answer = std::string(static_cast<const char*>(data->lpData), data->cbData);
            return TRUE;
        }
        return ::DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    std::optional<std::string> m_answer;
};
