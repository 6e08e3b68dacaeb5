#pragma once

#include <windows.h>

#include <vector>

#include "DuiString.h"
#include "MessageFilter.h"

// Per-window manager of a skinned window, plus the process-wide facts every window shares:
// the module the toolkit registers its classes with and the module resources come from.
class CPaintManagerUI {
public:
    CPaintManagerUI() = default;
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // Binds the manager to its window and enters it in the pre-translation list.
    void Init(HWND window);
    HWND GetPaintWindow() const { return m_window; }

    static void SetInstance(HINSTANCE instance);
    static HINSTANCE GetInstance();
    // The executable's folder with its trailing backslash; empty before SetInstance.
    static CDuiString GetInstancePath();
    static void SetResourceDll(HINSTANCE instance);
    static HINSTANCE GetResourceDll();

    bool AddPreMessageFilter(IMessageFilterUI* filter);
    bool RemovePreMessageFilter(IMessageFilterUI* filter);
    bool AddTranslateAccelerator(ITranslateAccelerator* translator);
    bool RemoveTranslateAccelerator(ITranslateAccelerator* translator);

    // Runs the thread's message loop until WM_QUIT.
    static void MessageLoop();
    // Offers a queued message to the windows it concerns; true when one of them took it.
    static bool TranslateMessage(const MSG* message);

private:
    bool OfferToTranslators(MSG* message);
    bool OfferToFilters(const MSG* message);

    HWND m_window = nullptr;
    std::vector<IMessageFilterUI*> m_preMessageFilters;
    std::vector<ITranslateAccelerator*> m_translators;
};
