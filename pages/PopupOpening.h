#pragma once

#include <windows.h>

#include <exdisp.h>

// How a window of the launcher answers its page's request for a new window: the login
// page's frame, the game window and every popup answer alike.
//
// A web address or the blank page opens in a popup window of the launcher (PagePopupWindow)
// owned by owner, and the popup's new browser goes back to the engine through dispatch, so
// the page keeps its session and window.opener. Any other address is cancelled, and so is
// every request while eight popups are open (PopupRoster); a cancelled request opens
// nothing, not even a window of the system's browser. opener is the browser whose page
// asks: the popup's browser is made of its class.
HRESULT AnswerNewWindow3(HWND owner, IWebBrowser2* opener, IDispatch** dispatch, VARIANT_BOOL* cancel,
                         BSTR url);

// NewWindow2 carries no address. Once the engine has shown that it sends NewWindow3 too, it
// is left to that; before, the popup opens (within the same count) and its first navigation
// is held to the rule instead. A NewWindow3 that follows for the same window gets the same
// popup back.
HRESULT AnswerNewWindow2(HWND owner, IWebBrowser2* opener, IDispatch** dispatch, VARIANT_BOOL* cancel);
