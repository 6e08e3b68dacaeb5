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

}  // namespace BrowserEvents
