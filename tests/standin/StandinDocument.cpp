#include "tests/standin/StandinDocument.h"

#include "tests/standin/BstrText.h"
#include "tests/standin/HtmlTitle.h"

// The body is built from m_journal and m_number, so both must stay declared before m_body in the
// class. The journal parameter has been moved from by then, hence the use of the member.
StandinDocument::StandinDocument(SharedJournal journal, std::wstring url, std::wstring title)
    : m_journal(std::move(journal)),
      m_number(m_journal->NextDocumentNumber()),
      m_url(std::move(url)),
      m_title(std::move(title)),
      m_body(MakeComObject<StandinBodyElement>(m_journal, m_number)) {}

STDMETHODIMP StandinDocument::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLDocument || iid == IID_IHTMLDocument2)
        return AnswerInterface(static_cast<IHTMLDocument2*>(this), object);
    if (iid == __uuidof(ICustomDoc)) return AnswerInterface(static_cast<ICustomDoc*>(this), object);
    return E_NOINTERFACE;
}

HRESULT StandinDocument::NotImplemented(const char* method) {
    m_journal->Call(method, JsonObject().Add("document", m_number).AddResult("result", E_NOTIMPL));
    return E_NOTIMPL;
}

STDMETHODIMP StandinDocument::get_title(BSTR* title) {
    m_journal->Call("IHTMLDocument2::get_title",
                    JsonObject().Add("document", m_number).Add("title", m_title));
    return CopyBstrOut(m_title, title);
}

STDMETHODIMP StandinDocument::put_title(BSTR title) {
    m_journal->Call("IHTMLDocument2::put_title",
                    JsonObject().Add("document", m_number).Add("title", BstrText(title)));
    m_title = BstrText(title);
    return S_OK;
}

STDMETHODIMP StandinDocument::get_URL(BSTR* url) {
    m_journal->Call("IHTMLDocument2::get_URL", JsonObject().Add("document", m_number));
    return CopyBstrOut(m_url, url);
}

STDMETHODIMP StandinDocument::get_body(IHTMLElement** body) {
    m_journal->Call("IHTMLDocument2::get_body", JsonObject().Add("document", m_number));
    // Checked after the journal entry, so a call with a null pointer is still on record.
    if (!body) return E_POINTER;
    return AnswerInterface(static_cast<IHTMLElement*>(m_body.Get()), reinterpret_cast<void**>(body));
}

STDMETHODIMP StandinDocument::get_readyState(BSTR* state) {
    m_journal->Call("IHTMLDocument2::get_readyState", JsonObject().Add("document", m_number));
    return CopyBstrOut(L"complete", state);
}

STDMETHODIMP StandinDocument::write(SAFEARRAY* text) {
    // A host writes an array of variants, each a string (anything else is written as the
    // browser would convert it; the stand-in takes strings only).
    std::wstring added;
    HRESULT result = text ? S_OK : E_INVALIDARG;
    if (text && (::SafeArrayGetDim(text) != 1 || (text->fFeatures & FADF_VARIANT) == 0))
        result = E_INVALIDARG;
    if (SUCCEEDED(result)) {
        LONG first = 0;
        LONG last = -1;
        ::SafeArrayGetLBound(text, 1, &first);
        ::SafeArrayGetUBound(text, 1, &last);
        VARIANT* items = nullptr;
        result = ::SafeArrayAccessData(text, reinterpret_cast<void**>(&items));
        if (SUCCEEDED(result)) {
            for (LONG i = 0; i <= last - first; ++i) {
                if (V_VT(&items[i]) == VT_BSTR) added += BstrText(V_BSTR(&items[i]));
            }
            ::SafeArrayUnaccessData(text);
        }
    }
    m_journal->Call("IHTMLDocument2::write", JsonObject()
                                                 .Add("document", m_number)
                                                 .Add("characters", static_cast<unsigned long>(added.size()))
                                                 .AddResult("result", result));
    if (FAILED(result)) return result;
    m_written += added;
    const std::wstring title = HtmlTitle(JsonObject::Utf8(m_written));
    if (!title.empty()) m_title = title;
    return S_OK;
}

STDMETHODIMP StandinDocument::close() {
    m_journal->Call("IHTMLDocument2::close", JsonObject().Add("document", m_number));
    return S_OK;
}

STDMETHODIMP StandinDocument::SetUIHandler(IDocHostUIHandler* handler) {
    m_journal->Call("ICustomDoc::SetUIHandler",
                    JsonObject().Add("document", m_number).Add("handler", handler != nullptr));
    // The ComPtr releases the handler held before; null leaves the document without one.
    m_uiHandler = handler;
    return S_OK;
}

std::string StandinDocument::Json() const {
    return JsonObject()
        .Add("number", m_number)
        .Add("url", m_url)
        .Add("title", m_title)
        .Add("uiHandler", m_uiHandler != nullptr)
        .Add("written", m_written)
        .AddRaw("body", m_body->Json())
        .Text();
}
