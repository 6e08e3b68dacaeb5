#pragma once

#include <windows.h>

#include <oaidl.h>

class CWebBrowserEventHandler;
class DispatchArguments;

// The browser's events about the page's own window (NewWindow2, TitleChange, WindowClosing,
// WindowSetLeft, -Top, -Width, -Height), checked and handed to the handler as the host hands
// on the others. DISP_E_MEMBERNOTFOUND for an event that is none of these, as for every
// event nobody passes on; DISP_E_BADPARAMCOUNT for one with the wrong number of arguments.
HRESULT DeliverWindowEvent(CWebBrowserEventHandler& handler, DISPID id, const DispatchArguments& arguments);
