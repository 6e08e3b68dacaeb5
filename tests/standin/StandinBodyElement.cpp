/*
 * Plays the body element of a loaded page for a host that reads or changes it. Attributes are kept
 * as text in a map and the style in an object of its own, which shares the journal and document
 * number. Attribute and style calls are journaled before their arguments are checked, so refused
 * calls show up too. Json gives the resulting state for the description of the document.
 */
#include "tests/standin/StandinBodyElement.h"

#include "tests/standin/BstrText.h"
#include "tests/standin/VariantText.h"

// m_style takes m_journal because the parameter has been moved from by then; this needs m_journal
// declared before m_style.
StandinBodyElement::StandinBodyElement(SharedJournal journal, unsigned document)
    : m_journal(std::move(journal)),
      m_document(document),
      m_style(MakeComObject<StandinStyle>(m_journal, document)) {}

STDMETHODIMP StandinBodyElement::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    // All three share one pointer, as COM wants the same IUnknown at each request.
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLElement)
        return AnswerInterface(static_cast<IHTMLElement*>(this), object);
    return E_NOINTERFACE;
}

HRESULT StandinBodyElement::NotImplemented(const char* method) {
    m_journal->Call(method, JsonObject().Add("document", m_document).AddResult("result", E_NOTIMPL));
    return E_NOTIMPL;
}

STDMETHODIMP StandinBodyElement::setAttribute(BSTR name, VARIANT value, LONG flags) {
    const std::wstring attribute = BstrText(name);
    const std::wstring text = VariantText(value);
    // The variant's type is journaled because the map keeps just the text: whatever type was set,
    // getAttribute returns a string.
    m_journal->Call("IHTMLElement::setAttribute", JsonObject()
                                                      .Add("document", m_document)
                                                      .Add("name", attribute)
                                                      .Add("value", text)
                                                      .Add("type", static_cast<int>(V_VT(&value)))
                                                      .Add("flags", static_cast<long>(flags)));
    if (!name) return E_INVALIDARG;
    m_attributes[attribute] = text;
    return S_OK;
}

STDMETHODIMP StandinBodyElement::getAttribute(BSTR name, LONG flags, VARIANT* value) {
    const std::wstring attribute = BstrText(name);
    m_journal->Call("IHTMLElement::getAttribute", JsonObject()
                                                      .Add("document", m_document)
                                                      .Add("name", attribute)
                                                      .Add("flags", static_cast<long>(flags)));
    if (!value) return E_POINTER;
    ::VariantInit(value);
    const auto found = m_attributes.find(attribute);
    if (found == m_attributes.end()) {
        // An attribute that was never set reads as VT_NULL with S_OK, which differs from one set
        // to an empty string.
        V_VT(value) = VT_NULL;
        return S_OK;
    }
    V_VT(value) = VT_BSTR;
    return CopyBstrOut(found->second, &V_BSTR(value));
}

STDMETHODIMP StandinBodyElement::get_style(IHTMLStyle** style) {
    m_journal->Call("IHTMLElement::get_style", JsonObject().Add("document", m_document));
    if (!style) return E_POINTER;
    return AnswerInterface(static_cast<IHTMLStyle*>(m_style.Get()), reinterpret_cast<void**>(style));
}

// Not journaled, unlike the calls above.
STDMETHODIMP StandinBodyElement::get_tagName(BSTR* name) {
    return CopyBstrOut(L"BODY", name);
}

std::string StandinBodyElement::Json() const {
    JsonObject attributes;
    for (const auto& [name, value] : m_attributes) attributes.Add(JsonObject::Utf8(name), value);
    // Both parts are JSON already, so they go in raw instead of being quoted as strings.
    return JsonObject().AddRaw("attributes", attributes.Text()).AddRaw("style", m_style->Json()).Text();
}
