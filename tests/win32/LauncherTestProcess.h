#pragma once

#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/ClientConfig.h"
#include "app/ConfigResource.h"
#include "pages/PagePopupWindow.h"
#include "tests/win32/WideStrings.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/win32/window/PaintManager.h"

// The process a test of the launcher's windows runs in, set up as start-up sets up the
// launcher's: OLE for the browsers, the toolkit taking its resources from this program (the
// shipped settings and skin are linked into it), and the shipped settings read. The client
// name gets `tag` and the process id behind it: the tray icon's tip is the client name, and
// other programs of the run look for their own.
inline void SetUpLauncherTestProcess(const std::wstring& tag) {
    static const HRESULT ole = ::OleInitialize(nullptr);
    ASSERT_TRUE(SUCCEEDED(ole));
    CPaintManagerUI::SetInstance(::GetModuleHandleW(nullptr));
    CPaintManagerUI::SetResourceDll(::GetModuleHandleW(nullptr));
    CMarkup reader;
    LoadConfigResource(reader, kConfigResourceId);
    ParseConfig(reader, GetConfig());
    ASSERT_FALSE(GetConfig().GetClientName().IsEmpty()) << "the shipped settings were not read";
    const std::wstring name = Wide(GetConfig().GetClientName().Str()) + L" " + tag + L" " +
                              std::to_wstring(::GetCurrentProcessId());
    GetConfig().SetConfigValue(u"clientName", Utf16(name));
}

inline BOOL CALLBACK CollectPagePopup(HWND window, LPARAM found) {
    wchar_t className[64] = {};
    ::GetClassNameW(window, className, 64);
    if (std::wstring(className) == CPagePopupWindow::kClassName)
        reinterpret_cast<std::vector<HWND>*>(found)->push_back(window);
    return TRUE;
}

// Every popup window a page of this thread has opened.
inline std::vector<HWND> PagePopupsOfThisThread() {
    std::vector<HWND> found;
    ::EnumThreadWindows(::GetCurrentThreadId(), CollectPagePopup, reinterpret_cast<LPARAM>(&found));
    return found;
}
