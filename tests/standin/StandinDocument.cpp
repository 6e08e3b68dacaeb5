/*
 * Plays the document object of one loaded page. A host reaches it through IHTMLDocument2 and
 * ICustomDoc, and apart from QueryInterface each of those calls handled here goes into the shared
 * journal, under the document's number, before it is answered. Title, address, body and UI handler
 * are the state behind the answers, and Json() gathers them into one object.
 */
#include "tests/standin/StandinDocument.h"

#include "tests/standin/Bstr.h"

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
    return Bstr::CopyOut(m_title, title);
}

STDMETHODIMP StandinDocument::put_title(BSTR title) {
    m_journal->Call("IHTMLDocument2::put_title",
                    JsonObject().Add("document", m_number).Add("title", Bstr::TextOf(title)));
    m_title = Bstr::TextOf(title);
    return S_OK;
}

STDMETHODIMP StandinDocument::get_URL(BSTR* url) {
    m_journal->Call("IHTMLDocument2::get_URL", JsonObject().Add("document", m_number));
    return Bstr::CopyOut(m_url, url);
}

STDMETHODIMP StandinDocument::get_body(IHTMLElement** body) {
    m_journal->Call("IHTMLDocument2::get_body", JsonObject().Add("document", m_number));
    // Checked after the journal entry, so a call with a null pointer is still on record.
    if (!body) return E_POINTER;
    return AnswerInterface(static_cast<IHTMLElement*>(m_body.Get()), reinterpret_cast<void**>(body));
}

STDMETHODIMP StandinDocument::get_readyState(BSTR* state) {
    m_journal->Call("IHTMLDocument2::get_readyState", JsonObject().Add("document", m_number));
    // There is no loading phase: a host that polls sees a finished page at once.
    return Bstr::CopyOut(L"complete", state);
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
        .AddRaw("body", m_body->Json())
        .Text();
}
