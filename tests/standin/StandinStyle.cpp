#include "tests/standin/StandinStyle.h"

#include "tests/standin/BstrText.h"

STDMETHODIMP StandinStyle::QueryInterface(REFIID iid, void** object) {
    if (!object) return E_POINTER;
    *object = nullptr;
    if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IHTMLStyle)
        return AnswerInterface(static_cast<IHTMLStyle*>(this), object);
    return E_NOINTERFACE;
}

HRESULT StandinStyle::NotImplemented(const char* method) {
    m_journal->Call(method, JsonObject().Add("document", m_document).AddResult("result", E_NOTIMPL));
    return E_NOTIMPL;
}

HRESULT StandinStyle::Put(const char* property, BSTR value) {
    const std::wstring text = BstrText(value);
    m_journal->Call(std::string("IHTMLStyle::put_") + property,
                    JsonObject().Add("document", m_document).Add("value", text));
    m_properties[property] = text;
    return S_OK;
}

HRESULT StandinStyle::Get(const char* property, BSTR* value) {
    m_journal->Call(std::string("IHTMLStyle::get_") + property, JsonObject().Add("document", m_document));
    const auto found = m_properties.find(property);
    return CopyBstrOut(found == m_properties.end() ? std::wstring() : found->second, value);
}

std::string StandinStyle::Json() const {
    JsonObject properties;
    for (const auto& [name, value] : m_properties) properties.Add(name, value);
    return properties.Text();
}
