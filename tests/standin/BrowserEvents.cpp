/*
 * Builds the argument list for each browser event and passes it to EventSinks::Fire. Each function
 * adds its arguments in declared order to a local ArgumentList, whose Parameters() reverses them
 * and returns a DISPPARAMS pointing into that list. The list, the strings and the cancel flag are
 * locals that live until Fire returns, so the pointers in the arguments stay valid during the
 * call. Events with a cancel flag return it beside the delivery result in an Answer; the others
 * return the delivery result alone.
 */
#include "tests/standin/BrowserEvents.h"

#include <exdispid.h>

#include <algorithm>
#include <vector>

#include "tests/standin/BstrText.h"

namespace {

// The arguments of one event in the order the event declares them; Parameters() turns them
// around into what Invoke receives. The values behind by-reference arguments belong to the
// caller and outlive the call.
class ArgumentList {
public:
    ArgumentList& Dispatch(IDispatch* value) {
        VARIANT& argument = Next();
        V_VT(&argument) = VT_DISPATCH;
        V_DISPATCH(&argument) = value;  // not ours: no reference taken for the call
        return *this;
    }
    ArgumentList& VariantReference(VARIANT* value) {
        VARIANT& argument = Next();
        V_VT(&argument) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(&argument) = value;
        return *this;
    }
    ArgumentList& BoolReference(VARIANT_BOOL* value) {
        VARIANT& argument = Next();
        V_VT(&argument) = VT_BYREF | VT_BOOL;
        V_BOOLREF(&argument) = value;
        return *this;
    }
    ArgumentList& DispatchReference(IDispatch** value) {
        VARIANT& argument = Next();
        V_VT(&argument) = VT_BYREF | VT_DISPATCH;
        V_DISPATCHREF(&argument) = value;
        return *this;
    }
    ArgumentList& Bool(VARIANT_BOOL value) {
        VARIANT& argument = Next();
        V_VT(&argument) = VT_BOOL;
        V_BOOL(&argument) = value;
        return *this;
    }
    ArgumentList& Long(long value) {
        VARIANT& argument = Next();
        V_VT(&argument) = VT_I4;
        V_I4(&argument) = value;
        return *this;
    }
    ArgumentList& String(BSTR value) {
        VARIANT& argument = Next();
        V_VT(&argument) = VT_BSTR;
        V_BSTR(&argument) = value;  // still owned by the caller
        return *this;
    }

    // Call this once, after the last argument is added. A second call would turn the order back,
    // and rgvarg points into the vector, so a later addition could move the storage and the list
    // must outlive the result. For NewWindow2 the sink finds the cancel flag in rgvarg[0] and the
    // window slot in rgvarg[1].
    DISPPARAMS Parameters() {
        std::reverse(m_arguments.begin(), m_arguments.end());
        DISPPARAMS parameters = {};
        parameters.rgvarg = m_arguments.data();
        parameters.cArgs = static_cast<UINT>(m_arguments.size());
        return parameters;
    }

private:
    // The returned reference holds only until the next call, since growing the vector may move its
    // elements; each adder fills its argument before returning.
    VARIANT& Next() {
        m_arguments.emplace_back();
        ::VariantInit(&m_arguments.back());
        return m_arguments.back();
    }
    // Destroying the list clears none of these VARIANTs. They only borrow their pointers, so
    // VariantClear here would release the page once too often and free a BSTR that its UniqueBstr
    // frees as well.
    std::vector<VARIANT> m_arguments;
};

// A value behind a VT_BYREF | VT_VARIANT argument. A sink may replace what it holds; what
// is there at the end is freed here.
class ReferencedValue {
public:
    ReferencedValue() { ::VariantInit(&m_value); }
    explicit ReferencedValue(const std::wstring& text) : ReferencedValue() {
        V_VT(&m_value) = VT_BSTR;
        // The explicit length keeps embedded nulls, and an empty text still gives a BSTR of length
        // zero.
        V_BSTR(&m_value) = ::SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
    }
    explicit ReferencedValue(long number) : ReferencedValue() {
        V_VT(&m_value) = VT_I4;
        V_I4(&m_value) = number;
    }
    ~ReferencedValue() { ::VariantClear(&m_value); }
    // A copy would hold the same BSTR, and both destructors would free it.
    ReferencedValue(const ReferencedValue&) = delete;
    ReferencedValue& operator=(const ReferencedValue&) = delete;

    VARIANT* Get() { return &m_value; }

private:
    VARIANT m_value;
};

// Serves the events whose arguments are just page and URL. A URL that a sink puts in place of this
// one is dropped on return.
EventSinks::Delivery PageAndUrl(EventSinks& sinks, DISPID id, IDispatch* page, const std::wstring& url) {
    ReferencedValue address(url);
    ArgumentList arguments;
    arguments.Dispatch(page).VariantReference(address.Get());
    DISPPARAMS parameters = arguments.Parameters();
    return sinks.Fire(id, parameters);
}

}  // namespace

namespace BrowserEvents {

// Seven arguments put cancel in rgvarg[0], URL in rgvarg[5] and page in rgvarg[6]. Only the cancel
// flag reaches the caller: changes a sink makes to the URL, flags or headers end with the locals.
Answer BeforeNavigate2(EventSinks& sinks, IDispatch* page, const std::wstring& url, long flags,
                       const std::wstring& targetFrameName) {
    ReferencedValue address(url);
    ReferencedValue navigationFlags(flags);
    ReferencedValue frameName(targetFrameName);
    ReferencedValue postData;  // VT_EMPTY: a GET
    // Selects the text constructor, so the sink sees an empty VT_BSTR here, not VT_EMPTY as for
    // the post data.
    ReferencedValue headers(std::wstring{});
    Answer answer;
    ArgumentList arguments;
    arguments.Dispatch(page)
        .VariantReference(address.Get())
        .VariantReference(navigationFlags.Get())
        .VariantReference(frameName.Get())
        .VariantReference(postData.Get())
        .VariantReference(headers.Get())
        .BoolReference(&answer.cancel);
    DISPPARAMS parameters = arguments.Parameters();
    // Sets only the delivery, leaving the cancel value the sinks wrote during the call.
    answer.delivery = sinks.Fire(DISPID_BEFORENAVIGATE2, parameters);
    return answer;
}

EventSinks::Delivery NavigateComplete2(EventSinks& sinks, IDispatch* page, const std::wstring& url) {
    return PageAndUrl(sinks, DISPID_NAVIGATECOMPLETE2, page, url);
}

EventSinks::Delivery DocumentComplete(EventSinks& sinks, IDispatch* page, const std::wstring& url) {
    return PageAndUrl(sinks, DISPID_DOCUMENTCOMPLETE, page, url);
}

// The status code travels as a VT_I4 behind a VARIANT reference, in rgvarg[1], just after cancel
// in the reversed order.
Answer NavigateError(EventSinks& sinks, IDispatch* page, const std::wstring& url,
                     const std::wstring& targetFrameName, long statusCode) {
    ReferencedValue address(url);
    ReferencedValue frameName(targetFrameName);
    ReferencedValue status(statusCode);
    Answer answer;
    ArgumentList arguments;
    arguments.Dispatch(page)
        .VariantReference(address.Get())
        .VariantReference(frameName.Get())
        .VariantReference(status.Get())
        .BoolReference(&answer.cancel);
    DISPPARAMS parameters = arguments.Parameters();
    answer.delivery = sinks.Fire(DISPID_NAVIGATEERROR, parameters);
    return answer;
}

EventSinks::Delivery TitleChange(EventSinks& sinks, const std::wstring& title) {
    // Must be a named local: the argument holds only the raw pointer, so a temporary would be
    // freed before Fire runs.
    const UniqueBstr text = MakeBstr(title);
    ArgumentList arguments;
    arguments.String(text.Get());
    DISPPARAMS parameters = arguments.Parameters();
    return sinks.Fire(DISPID_TITLECHANGE, parameters);
}

// What a sink stores in the slot stays there for the caller, who owns it; nothing here reads or
// releases it.
Answer NewWindow2(EventSinks& sinks, IDispatch** newWindow) {
    Answer answer;
    ArgumentList arguments;
    arguments.DispatchReference(newWindow).BoolReference(&answer.cancel);
    DISPPARAMS parameters = arguments.Parameters();
    answer.delivery = sinks.Fire(DISPID_NEWWINDOW2, parameters);
    return answer;
}

// Cancel is the second of five arguments, so it lands in rgvarg[3], not in rgvarg[0] as in the
// other cancellable events.
Answer NewWindow3(EventSinks& sinks, IDispatch** newWindow, long flags, const std::wstring& context,
                  const std::wstring& url) {
    const UniqueBstr contextText = MakeBstr(context);
    const UniqueBstr urlText = MakeBstr(url);
    Answer answer;
    ArgumentList arguments;
    arguments.DispatchReference(newWindow)
        .BoolReference(&answer.cancel)
        .Long(flags)
        .String(contextText.Get())
        .String(urlText.Get());
    DISPPARAMS parameters = arguments.Parameters();
    answer.delivery = sinks.Fire(DISPID_NEWWINDOW3, parameters);
    return answer;
}

Answer WindowClosing(EventSinks& sinks, bool childWindow) {
    Answer answer;
    ArgumentList arguments;
    // VARIANT_TRUE is -1, so the bool is mapped explicitly; a plain conversion would give 1.
    arguments.Bool(childWindow ? VARIANT_TRUE : VARIANT_FALSE).BoolReference(&answer.cancel);
    DISPPARAMS parameters = arguments.Parameters();
    answer.delivery = sinks.Fire(DISPID_WINDOWCLOSING, parameters);
    return answer;
}

// The id goes to Fire unchecked, so the caller must pass an event that takes a single long.
EventSinks::Delivery WindowSet(EventSinks& sinks, DISPID id, long value) {
    ArgumentList arguments;
    arguments.Long(value);
    DISPPARAMS parameters = arguments.Parameters();
    return sinks.Fire(id, parameters);
}

}  // namespace BrowserEvents
