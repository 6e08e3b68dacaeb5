/*
 * Walks from the browser to its document, body and style, and gives up silently at the first step
 * that fails.
 */
#include "toolkit/win32/browser/PageBodyStyle.h"

#include <mshtml.h>
#include <wrl/client.h>

#include "toolkit/win32/handles/UniqueBstr.h"

void RemovePageScrollBarsAndBorder(IWebBrowser2& browser) {
    using Microsoft::WRL::ComPtr;
    ComPtr<IDispatch> documentDispatch;
    // Success alone is not enough, as the call can succeed with no document loaded and a null
    // pointer.
    if (FAILED(browser.get_Document(&documentDispatch)) || !documentDispatch) return;
    ComPtr<IHTMLDocument2> document;
    if (FAILED(documentDispatch.As(&document))) return;
    ComPtr<IHTMLElement> body;
    if (FAILED(document->get_body(&body)) || !body) return;

    // The UniqueBstr objects free their strings at scope end. Clearing scrollValue as well would
    // free the same string twice.
    const UniqueBstr scrollAttribute(u"scroll");
    const UniqueBstr no(u"no");
    VARIANT scrollValue;
    ::VariantInit(&scrollValue);
    V_VT(&scrollValue) = VT_BSTR;
    V_BSTR(&scrollValue) = no.Get();  // still owned by no
    constexpr LONG kAnyCase = 0;
    body->setAttribute(scrollAttribute.Get(), scrollValue, kAnyCase);

    ComPtr<IHTMLStyle> style;
    if (FAILED(body->get_style(&style)) || !style) return;
    const UniqueBstr hidden(u"hidden");
    const UniqueBstr none(u"none");
    style->put_overflow(hidden.Get());
    style->put_border(none.Get());
    style->put_borderStyle(none.Get());
}
