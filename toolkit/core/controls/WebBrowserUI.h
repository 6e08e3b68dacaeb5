#pragma once

#include "toolkit/core/controls/ActiveXUI.h"

// Receives the browser's events; defined by the Win32 side, where the browser lives.
class CWebBrowserEventHandler;
// The browser's own automation interface, likewise a Win32 type.
struct IWebBrowser2;

// The embedded web browser. The Win32 side creates the browser, navigates it and reports
// its events; this part holds what window code configures before the first layout.
class CWebBrowserUI : public CActiveXUI {
public:
    const char16_t* GetClass() const override;

    // With auto-navigation, the created browser opens "about:blank" and then the home page,
    // when one is set.
    bool IsAutoNavigation() const { return m_autoNavigation; }
    void SetAutoNavigation(bool autoNavigation) { m_autoNavigation = autoNavigation; }
    // Only stores the address; the browser opens it when it is created.
    const CDuiString& GetHomePage() const { return m_homePage; }
    void SetHomePage(std::u16string_view address) { m_homePage = CDuiString(address); }

    CWebBrowserEventHandler* GetWebBrowserEventHandler() const { return m_eventHandler; }
    // A null handler, or the one already stored, changes nothing. Not owned.
    void SetWebBrowserEventHandler(CWebBrowserEventHandler* handler);

    void SetAttribute(std::u16string_view name, std::u16string_view value) override;

    // Reloads the page (level is one of the browser's REFRESH_ values); nothing before the
    // browser exists, and nothing where no browser can be hosted.
    virtual void Refresh2(int level) { (void)level; }
    // The browser, once it is created; not a new reference: the control keeps it.
    virtual IWebBrowser2* GetWebBrowser2() const { return nullptr; }

private:
    bool m_autoNavigation = false;
    CDuiString m_homePage;
    CWebBrowserEventHandler* m_eventHandler = nullptr;
};
