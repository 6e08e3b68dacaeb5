#pragma once

#include <string_view>

class CPaintManagerUI;
class CWebBrowserEventHandler;

// What the browser host needs from the control that owns it. The host asks again whenever
// it needs an answer, so the owner may change its handler at any time.
struct WebBrowserHostOwner {
    // The handler that receives the browser's events; null for the defaults.
    virtual CWebBrowserEventHandler* EventHandler() = 0;
    // Read once, when the browser is created.
    virtual std::u16string_view HomePage() = 0;
    virtual bool AutoNavigate() = 0;
    // The name handed to NavigateComplete2.
    virtual std::u16string_view ControlName() = 0;
    // The paint manager of the owner's window, which offers the browser its keys first;
    // read once, when the browser is created.
    virtual CPaintManagerUI* Manager() = 0;

protected:
    ~WebBrowserHostOwner() = default;
};
