#include "toolkit/win32/browser/WebBrowserWindowEvents.h"

#include <exdispid.h>

#include "toolkit/win32/activex/DispatchArguments.h"
#include "toolkit/win32/browser/WebBrowserEventHandler.h"

namespace {

// Argument counts as DWebBrowserEvents2 declares them.
constexpr UINT kNewWindow2Arguments = 2;
constexpr UINT kTitleChangeArguments = 1;
constexpr UINT kWindowClosingArguments = 2;
constexpr UINT kWindowSetArguments = 1;

HRESULT DeliverWindowSet(DISPID id, const DispatchArguments& arguments, CWebBrowserEventHandler& handler) {
    if (!arguments.HasCount(kWindowSetArguments)) return DISP_E_BADPARAMCOUNT;
    const long value = arguments.Long(0);
    switch (id) {
        case DISPID_WINDOWSETLEFT:
            return handler.WindowSetLeft(value);
        case DISPID_WINDOWSETTOP:
            return handler.WindowSetTop(value);
        case DISPID_WINDOWSETWIDTH:
            return handler.WindowSetWidth(value);
        default:
            return handler.WindowSetHeight(value);
    }
}

}  // namespace

HRESULT DeliverWindowEvent(CWebBrowserEventHandler& handler, DISPID id, const DispatchArguments& arguments) {
    // Handlers may always write the answer; without a place for it, it is dropped.
    VARIANT_BOOL unused = VARIANT_FALSE;
    switch (id) {
        case DISPID_NEWWINDOW2: {
            if (!arguments.HasCount(kNewWindow2Arguments)) return DISP_E_BADPARAMCOUNT;
            VARIANT_BOOL* cancel = arguments.BoolReference(1);
            if (!cancel) cancel = &unused;
            return handler.NewWindow2(arguments.DispatchReference(0), cancel);
        }
        case DISPID_TITLECHANGE:
            if (!arguments.HasCount(kTitleChangeArguments)) return DISP_E_BADPARAMCOUNT;
            return handler.TitleChange(arguments.Bstr(0));
        case DISPID_WINDOWCLOSING: {
            if (!arguments.HasCount(kWindowClosingArguments)) return DISP_E_BADPARAMCOUNT;
            VARIANT_BOOL* cancel = arguments.BoolReference(1);
            if (!cancel) cancel = &unused;
            return handler.WindowClosing(arguments.Bool(0), cancel);
        }
        case DISPID_WINDOWSETLEFT:
        case DISPID_WINDOWSETTOP:
        case DISPID_WINDOWSETWIDTH:
        case DISPID_WINDOWSETHEIGHT:
            return DeliverWindowSet(id, arguments, handler);
        default:
            return DISP_E_MEMBERNOTFOUND;
    }
}
