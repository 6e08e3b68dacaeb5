/*
 * Ties the life of a hosted browser to a layout control: creation resolves the class and passes
 * window, position and visibility to the host, and later changes are forwarded only once the host
 * reports a created control.
 */
#include "toolkit/win32/browser/HostedWebBrowserUI.h"

#include <windows.h>

#include <objbase.h>

#include "toolkit/win32/browser/WebBrowserHost.h"
#include "toolkit/win32/text/WideText.h"
#include "toolkit/win32/window/PaintManager.h"

namespace {

// A layout names the class in registry form, or by a programmatic identifier.
bool ResolveClassId(const CDuiString& text, CLSID& clsid) {
    // The test for empty text must precede GetAt(0). Text such as "{...}" is parsed as a class
    // identifier, while "Shell.Explorer" is looked up as a programmatic one.
    if (text.IsEmpty()) return false;
    if (text.GetAt(0) == u'{') return SUCCEEDED(::CLSIDFromString(AsWide(text.GetData()), &clsid));
    return SUCCEEDED(::CLSIDFromProgID(AsWide(text.GetData()), &clsid));
}

}  // namespace

CHostedWebBrowserUI::CHostedWebBrowserUI()
    : m_host(std::make_unique<CWebBrowserHost>(static_cast<WebBrowserHostOwner&>(*this))) {}

CHostedWebBrowserUI::~CHostedWebBrowserUI() {
    // Runs while this object, which the host knows as its owner, is still whole.
    m_host->Destroy();
}

CPaintManagerUI* CHostedWebBrowserUI::Manager() {
    // Every manager of the Win32 side is a CPaintManagerUI: it is the one that made this
    // control.
    return static_cast<CPaintManagerUI*>(GetManager());
}

bool CHostedWebBrowserUI::CreateHostedControl() {
    CPaintManagerUI* manager = Manager();
    if (!manager || !manager->GetPaintWindow()) return false;
    CLSID clsid = {};
    if (!ResolveClassId(GetClsid(), clsid)) return false;
    return SUCCEEDED(m_host->Create(manager->GetPaintWindow(), GetPos(), IsVisible(), clsid));
}

void CHostedWebBrowserUI::OnPositionChanged() {
    CWebBrowserUI::OnPositionChanged();
    // Tested after the base call, so a control created during that call gets its position too.
    if (m_host->IsCreated()) m_host->SetPos(GetPos());
}

void CHostedWebBrowserUI::SetVisible(bool visible) {
    CWebBrowserUI::SetVisible(visible);
    if (m_host->IsCreated()) m_host->SetVisible(visible);
}

void CHostedWebBrowserUI::Refresh2(int level) {
    if (m_host->IsCreated()) m_host->Refresh2(level);
}

IWebBrowser2* CHostedWebBrowserUI::GetWebBrowser2() const {
    // The raw pointer carries no reference for the caller, who must not release it.
    return m_host->GetWebBrowser2().Get();
}
