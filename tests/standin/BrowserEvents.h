#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

#include "tests/standin/EventSinks.h"

// The DWebBrowserEvents2 events the stand-in fires, with their arguments laid out as the
// system's browser lays them out: DISPPARAMS holds them last first, the page or frame as a
// plain VT_DISPATCH, every VARIANT* parameter as VT_BYREF | VT_VARIANT pointing at the
// value, and the cancel flag as VT_BYREF | VT_BOOL. Hosts read these by position, so the
// layout is the contract.
namespace BrowserEvents {

struct Answer {
    EventSinks::Delivery delivery;
    // What the sinks left in the cancel flag (VARIANT_FALSE when nobody wrote it).
    VARIANT_BOOL cancel = VARIANT_FALSE;
};

// BeforeNavigate2(pDisp, URL, Flags, TargetFrameName, PostData, Headers, Cancel).
Answer BeforeNavigate2(EventSinks& sinks, IDispatch* page, const std::wstring& url, long flags,
                       const std::wstring& targetFrameName);
// NavigateComplete2(pDisp, URL).
EventSinks::Delivery NavigateComplete2(EventSinks& sinks, IDispatch* page, const std::wstring& url);
// DocumentComplete(pDisp, URL).
EventSinks::Delivery DocumentComplete(EventSinks& sinks, IDispatch* page, const std::wstring& url);
// NavigateError(pDisp, URL, TargetFrameName, StatusCode, Cancel).
Answer NavigateError(EventSinks& sinks, IDispatch* page, const std::wstring& url,
                     const std::wstring& targetFrameName, long statusCode);
// TitleChange(Text).
EventSinks::Delivery TitleChange(EventSinks& sinks, const std::wstring& title);
// NewWindow2(ppDisp, Cancel) and NewWindow3(ppDisp, Cancel, dwFlags, bstrUrlContext,
// bstrUrl): newWindow is the slot the host may put the new window's browser in.
Answer NewWindow2(EventSinks& sinks, IDispatch** newWindow);
Answer NewWindow3(EventSinks& sinks, IDispatch** newWindow, long flags, const std::wstring& context,
                  const std::wstring& url);
// WindowClosing(IsChildWindow, Cancel).
Answer WindowClosing(EventSinks& sinks, bool childWindow);
// WindowSetLeft, WindowSetTop, WindowSetWidth, WindowSetHeight (id says which): one number.
EventSinks::Delivery WindowSet(EventSinks& sinks, DISPID id, long value);

}  // namespace BrowserEvents
