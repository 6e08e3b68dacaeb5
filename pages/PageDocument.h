#pragma once

#include <windows.h>

#include <exdisp.h>

#include <string>
#include <string_view>

// What the launcher does to the top-level page of a browser it hosts.

// Whether dispatch, the page or frame a browser event is about, is the browser's top-level
// page rather than a frame inside it.
bool IsTopLevelPage(IWebBrowser2& browser, IDispatch* dispatch);

// Sends the top-level page to address.
HRESULT NavigatePage(IWebBrowser2& browser, std::u16string_view address);

// Replaces what the loaded document shows with html, written into it in one piece.
HRESULT WriteDocument(IWebBrowser2& browser, std::u16string_view html);

// The loaded document's title; empty when there is none.
std::u16string DocumentTitle(IWebBrowser2& browser);
