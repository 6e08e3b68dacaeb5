/*
 * Answers the few IHTMLElement methods a host uses on a page's body, with NotImplemented recording
 * and refusing unsupported ones.
 */
#pragma once

#include <windows.h>

#include <mshtml.h>
#include <wrl/client.h>

#include <map>
#include <string>

#include "tests/standin/CallJournal.h"
#include "tests/standin/ComObjectBase.h"
#include "tests/standin/StandinStyle.h"
#include "tests/standin/UnimplementedHtmlElement.h"

// The <body> of a stand-in document: keeps the attributes a host sets and its style.
class StandinBodyElement final : public ComObjectBase<UnimplementedHtmlElement> {
public:
    StandinBodyElement(SharedJournal journal, unsigned document);

    // {"attributes":{...},"style":{...}}
    std::string Json() const;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    STDMETHODIMP setAttribute(BSTR name, VARIANT value, LONG flags) override;
    STDMETHODIMP getAttribute(BSTR name, LONG flags, VARIANT* value) override;
    STDMETHODIMP get_style(IHTMLStyle** style) override;
    STDMETHODIMP get_tagName(BSTR* name) override;

private:
    HRESULT NotImplemented(const char* method) override;

    // Must stay declared before m_style, whose initialiser passes this member on after the
    // constructor's argument has been moved from.
    SharedJournal m_journal;
    unsigned m_document;
    std::map<std::wstring, std::wstring> m_attributes;
    // Made in the constructor and kept, so every get_style call refers to the same style.
    Microsoft::WRL::ComPtr<StandinStyle> m_style;
};
