#pragma once

#include <windows.h>

#include <exdisp.h>
#include <exdispid.h>
#include <oaidl.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "tests/standin/BstrText.h"
#include "tests/standin/TestObject.h"

// One event as the sink received it, with what was wrong with its arguments, if anything.
struct SeenEvent {
    DISPID id = 0;
    std::wstring url;
    IDispatch* page = nullptr;  // compared only, never called
    std::wstring targetFrameName;
    std::wstring title;
    long statusCode = 0;
    // NewWindow2, NewWindow3: what the slot for the new window held when the event came.
    IDispatch* slotHeld = nullptr;  // compared only
    // WindowClosing: IsChildWindow; WindowSet*: the number.
    bool childWindow = false;
    long number = 0;
    // Empty when no check failed. There is room for one message, so a later finding replaces an
    // earlier one.
    std::string layoutProblem;
};

// A DWebBrowserEvents2 sink that checks each event's argument layout the way a host reads it,
// and cancels the navigations the test asks it to.
class TestSink final : public TestObject<IDispatch> {
public:
    std::vector<SeenEvent> events;
    std::wstring cancelWhenUrlHas;
    // NewWindow2 and NewWindow3: cancelled, or given what this makes (a new reference) as
    // the new window.
    bool cancelNewWindows = false;
    std::function<IDispatch*()> newWindow;
    bool cancelWindowClosing = false;
    // Called after each event has been noted, inside the browser's call.
    std::function<void(const SeenEvent&)> onEvent;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override {
        if (!object) return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == DIID_DWebBrowserEvents2)
            return Answer(this, object);
        return E_NOINTERFACE;
    }
    STDMETHODIMP GetTypeInfoCount(UINT* count) override {
        *count = 0;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    STDMETHODIMP Invoke(DISPID id, REFIID iid, LCID, WORD flags, DISPPARAMS* parameters, VARIANT*, EXCEPINFO*,
                        UINT*) override {
        SeenEvent event;
        event.id = id;
        if (iid != IID_NULL) event.layoutProblem = "interface id is not IID_NULL";
        if (!(flags & DISPATCH_METHOD)) event.layoutProblem = "not a method call";
        if (parameters && parameters->cNamedArgs != 0) event.layoutProblem = "named arguments";
        if (parameters) Read(*parameters, event);
        events.push_back(event);
        // Gets the local copy, not the stored element: a callback that sets off further events
        // makes the vector grow, which could leave a reference into it dangling.
        if (onEvent) onEvent(event);
        return S_OK;
    }

    size_t Count(DISPID id) const {
        return std::count_if(events.begin(), events.end(), [id](const SeenEvent& e) { return e.id == id; });
    }
    // Searches from the newest event backwards and gives null if there is none. The pointer leads
    // into the vector, so it is good only until the next event arrives.
    const SeenEvent* Last(DISPID id) const {
        const auto found =
            std::find_if(events.rbegin(), events.rend(), [id](const SeenEvent& e) { return e.id == id; });
        return found == events.rend() ? nullptr : &*found;
    }

private:
    // Arguments come last first: position p of the declaration is rgvarg[count - 1 - p].
    static VARIANT* At(DISPPARAMS& parameters, UINT position) {
        return &parameters.rgvarg[parameters.cArgs - 1 - position];
    }
    // A VARIANT* parameter: VT_BYREF | VT_VARIANT pointing at the value.
    static VARIANT* Referenced(DISPPARAMS& parameters, UINT position, std::string& problem) {
        VARIANT* argument = At(parameters, position);
        if (V_VT(argument) != (VT_BYREF | VT_VARIANT) || !V_VARIANTREF(argument)) {
            problem = "argument " + std::to_string(position) + " is not VT_BYREF|VT_VARIANT";
            return nullptr;
        }
        return V_VARIANTREF(argument);
    }
    static std::wstring Text(const VARIANT* value, std::string& problem, const char* what) {
        if (!value) return {};
        if (V_VT(value) != VT_BSTR) {
            problem = std::string(what) + " is not a BSTR";
            return {};
        }
        return BstrText(V_BSTR(value));
    }
    static IDispatch* Page(DISPPARAMS& parameters, std::string& problem) {
        VARIANT* page = At(parameters, 0);
        if (V_VT(page) != VT_DISPATCH || !V_DISPATCH(page)) {
            problem = "pDisp is not a VT_DISPATCH";
            return nullptr;
        }
        return V_DISPATCH(page);
    }
    bool Expect(DISPPARAMS& parameters, UINT count, SeenEvent& event) {
        if (parameters.cArgs == count && parameters.rgvarg) return true;
        event.layoutProblem =
            "expected " + std::to_string(count) + " arguments, got " + std::to_string(parameters.cArgs);
        return false;
    }

    void Read(DISPPARAMS& parameters, SeenEvent& event) {
        std::string& problem = event.layoutProblem;
        switch (event.id) {
            case DISPID_BEFORENAVIGATE2: {
                if (!Expect(parameters, 7, event)) return;
                event.page = Page(parameters, problem);
                event.url = Text(Referenced(parameters, 1, problem), problem, "URL");
                const VARIANT* flags = Referenced(parameters, 2, problem);
                if (flags && V_VT(flags) != VT_I4) problem = "Flags is not VT_I4";
                event.targetFrameName = Text(Referenced(parameters, 3, problem), problem, "TargetFrameName");
                Referenced(parameters, 4, problem);
                Text(Referenced(parameters, 5, problem), problem, "Headers");
                VARIANT* cancel = At(parameters, 6);
                if (V_VT(cancel) != (VT_BYREF | VT_BOOL) || !V_BOOLREF(cancel)) {
                    problem = "Cancel is not VT_BYREF|VT_BOOL";
                    return;
                }
                if (*V_BOOLREF(cancel) != VARIANT_FALSE) problem = "Cancel did not start out VARIANT_FALSE";
                if (!cancelWhenUrlHas.empty() && event.url.find(cancelWhenUrlHas) != std::wstring::npos)
                    *V_BOOLREF(cancel) = VARIANT_TRUE;
                return;
            }
            case DISPID_NAVIGATECOMPLETE2:
            case DISPID_DOCUMENTCOMPLETE:
                if (!Expect(parameters, 2, event)) return;
                event.page = Page(parameters, problem);
                event.url = Text(Referenced(parameters, 1, problem), problem, "URL");
                return;
            case DISPID_NAVIGATEERROR: {
                if (!Expect(parameters, 5, event)) return;
                event.page = Page(parameters, problem);
                event.url = Text(Referenced(parameters, 1, problem), problem, "URL");
                event.targetFrameName = Text(Referenced(parameters, 2, problem), problem, "TargetFrameName");
                const VARIANT* status = Referenced(parameters, 3, problem);
                if (status && V_VT(status) == VT_I4)
                    event.statusCode = V_I4(status);
                else
                    problem = "StatusCode is not VT_I4";
                if (V_VT(At(parameters, 4)) != (VT_BYREF | VT_BOOL))
                    problem = "Cancel is not VT_BYREF|VT_BOOL";
                return;
            }
            case DISPID_TITLECHANGE:
                if (!Expect(parameters, 1, event)) return;
                event.title = Text(At(parameters, 0), problem, "Text");
                return;
            case DISPID_NEWWINDOW2:
            case DISPID_NEWWINDOW3: {
                if (!Expect(parameters, event.id == DISPID_NEWWINDOW2 ? 2 : 5, event)) return;
                VARIANT* slot = At(parameters, 0);
                VARIANT* cancel = At(parameters, 1);
                if (V_VT(slot) != (VT_BYREF | VT_DISPATCH) || !V_DISPATCHREF(slot)) {
                    problem = "ppDisp is not VT_BYREF|VT_DISPATCH";
                    return;
                }
                if (V_VT(cancel) != (VT_BYREF | VT_BOOL) || !V_BOOLREF(cancel)) {
                    problem = "Cancel is not VT_BYREF|VT_BOOL";
                    return;
                }
                if (event.id == DISPID_NEWWINDOW3) {
                    if (V_VT(At(parameters, 2)) != VT_I4) problem = "dwFlags is not VT_I4";
                    Text(At(parameters, 3), problem, "bstrUrlContext");
                    event.url = Text(At(parameters, 4), problem, "bstrUrl");
                }
                event.slotHeld = *V_DISPATCHREF(slot);
                if (cancelNewWindows) {
                    *V_BOOLREF(cancel) = VARIANT_TRUE;
                } else if (newWindow) {
                    if (*V_DISPATCHREF(slot)) (*V_DISPATCHREF(slot))->Release();
                    *V_DISPATCHREF(slot) = newWindow();
                }
                return;
            }
            case DISPID_WINDOWCLOSING: {
                if (!Expect(parameters, 2, event)) return;
                const VARIANT* child = At(parameters, 0);
                if (V_VT(child) != VT_BOOL) problem = "IsChildWindow is not VT_BOOL";
                event.childWindow = V_BOOL(child) != VARIANT_FALSE;
                VARIANT* cancel = At(parameters, 1);
                if (V_VT(cancel) != (VT_BYREF | VT_BOOL) || !V_BOOLREF(cancel)) {
                    problem = "Cancel is not VT_BYREF|VT_BOOL";
                    return;
                }
                if (cancelWindowClosing) *V_BOOLREF(cancel) = VARIANT_TRUE;
                return;
            }
            case DISPID_WINDOWSETLEFT:
            case DISPID_WINDOWSETTOP:
            case DISPID_WINDOWSETWIDTH:
            case DISPID_WINDOWSETHEIGHT:
                if (!Expect(parameters, 1, event)) return;
                if (V_VT(At(parameters, 0)) != VT_I4) problem = "the number is not VT_I4";
                event.number = V_I4(At(parameters, 0));
                return;
            default:
                return;
        }
    }
};
