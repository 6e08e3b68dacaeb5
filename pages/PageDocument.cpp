/*
 * Works on a hosted browser's top-level page through COM: recognises it among frames, navigates
 * it, reads its title and replaces its content. Title and content both go through the current
 * document's IHTMLDocument2, so a document without that interface yields an empty title or a
 * failed result.
 */
#include "pages/PageDocument.h"

#include <mshtml.h>
#include <oleauto.h>
#include <wrl/client.h>

#include <memory>

#include "toolkit/win32/handles/UniqueBstr.h"
#include "toolkit/win32/text/WideText.h"

using Microsoft::WRL::ComPtr;

namespace {

struct SafeArrayDeleter {
    void operator()(SAFEARRAY* array) const { ::SafeArrayDestroy(array); }
};
// Destroying the array frees the variants in it, and the strings they hold.
using UniqueSafeArray = std::unique_ptr<SAFEARRAY, SafeArrayDeleter>;

// COM objects are the same object when they answer the same IUnknown.
ComPtr<IUnknown> IdentityOf(IUnknown* object) {
    ComPtr<IUnknown> identity;
    if (object) object->QueryInterface(IID_PPV_ARGS(&identity));
    return identity;
}

}  // namespace

bool IsTopLevelPage(IWebBrowser2& browser, IDispatch* dispatch) {
    const ComPtr<IUnknown> page = IdentityOf(dispatch);
    // A null dispatch has an empty identity and must not match, even if the browser's own identity
    // came back empty too.
    return page && page.Get() == IdentityOf(&browser).Get();
}

HRESULT NavigatePage(IWebBrowser2& browser, std::u16string_view address) {
    const UniqueBstr text(address);
    if (!text) return E_OUTOFMEMORY;
    // Not to be passed to VariantClear, which would free the string that text still owns.
    VARIANT url;
    ::VariantInit(&url);
    V_VT(&url) = VT_BSTR;
    V_BSTR(&url) = text.Get();  // still owned by text
    // One empty variant serves for flags, target frame, post data and headers.
    VARIANT none;
    ::VariantInit(&none);
    return browser.Navigate2(&url, &none, &none, &none, &none);
}

std::u16string DocumentTitle(IWebBrowser2& browser) {
    ComPtr<IDispatch> documentDispatch;
    if (FAILED(browser.get_Document(&documentDispatch)) || !documentDispatch) return {};
    ComPtr<IHTMLDocument2> document;
    if (FAILED(documentDispatch.As(&document))) return {};
    UniqueBstr title;
    if (FAILED(document->get_title(title.Receive()))) return {};
    return std::u16string(title.View());
}

HRESULT WriteDocument(IWebBrowser2& browser, std::u16string_view html) {
    ComPtr<IDispatch> documentDispatch;
    HRESULT result = browser.get_Document(&documentDispatch);
    if (FAILED(result) || !documentDispatch) return FAILED(result) ? result : E_UNEXPECTED;
    ComPtr<IHTMLDocument2> document;
    result = documentDispatch.As(&document);
    if (FAILED(result)) return result;

    // write takes an array of variants; a single element carries the whole text.
    const UniqueSafeArray lines(::SafeArrayCreateVector(VT_VARIANT, 0, 1));
    if (!lines) return E_OUTOFMEMORY;
    VARIANT* line = nullptr;
    result = ::SafeArrayAccessData(lines.get(), reinterpret_cast<void**>(&line));
    if (FAILED(result)) return result;
    // Owned by the array from the start.
    V_VT(line) = VT_BSTR;
    V_BSTR(line) = ::SysAllocStringLen(AsWide(html.data()), static_cast<UINT>(html.size()));
    // Remembered so that the array is unlocked before any return: SafeArrayDestroy refuses a
    // locked array, which would then leak.
    const bool written = V_BSTR(line) != nullptr;
    ::SafeArrayUnaccessData(lines.get());
    if (!written) return E_OUTOFMEMORY;

    result = document->write(lines.get());
    if (FAILED(result)) return result;
    // Ends the stream write opened; otherwise a later write would append to this text.
    return document->close();
}
