#pragma once

#include <memory>

#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/win32/browser/WebBrowserHostOwner.h"

class CWebBrowserHost;

// The browser control of a layout with the real browser inside: the system's WebBrowser
// (or the class the layout names) created in place in the window at the control's first
// layout, moved and shown along with the control, and closed with it.
class CHostedWebBrowserUI : public CWebBrowserUI, private WebBrowserHostOwner {
public:
    CHostedWebBrowserUI();
    ~CHostedWebBrowserUI() override;

    void SetVisible(bool visible) override;
    void Refresh2(int level) override;
    IWebBrowser2* GetWebBrowser2() const override;

protected:
    bool CreateHostedControl() override;
    void OnPositionChanged() override;

private:
    // WebBrowserHostOwner
    CWebBrowserEventHandler* EventHandler() override { return GetWebBrowserEventHandler(); }
    std::u16string_view HomePage() override { return GetHomePage().View(); }
    bool AutoNavigate() override { return IsAutoNavigation(); }
    std::u16string_view ControlName() override { return GetName().View(); }
    CPaintManagerUI* Manager() override;

    std::unique_ptr<CWebBrowserHost> m_host;
};
