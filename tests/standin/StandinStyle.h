#pragma once

#include <windows.h>

#include <mshtml.h>

#include <map>
#include <string>

#include "tests/standin/CallJournal.h"
#include "tests/standin/ComObjectBase.h"
#include "tests/standin/UnimplementedHtmlStyle.h"

// The style of the page body: keeps the properties a host sets, so a test can see that the
// page lost its scroll bars and border.
class StandinStyle final : public ComObjectBase<UnimplementedHtmlStyle> {
public:
    StandinStyle(SharedJournal journal, unsigned document)
        : m_journal(std::move(journal)), m_document(document) {}

    // Every property set so far, as a JSON object {"overflow":"hidden",...}.
    std::string Json() const;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    STDMETHODIMP put_overflow(BSTR value) override { return Put("overflow", value); }
    STDMETHODIMP get_overflow(BSTR* value) override { return Get("overflow", value); }
    STDMETHODIMP put_border(BSTR value) override { return Put("border", value); }
    STDMETHODIMP get_border(BSTR* value) override { return Get("border", value); }
    STDMETHODIMP put_borderStyle(BSTR value) override { return Put("borderStyle", value); }
    STDMETHODIMP get_borderStyle(BSTR* value) override { return Get("borderStyle", value); }

private:
    HRESULT NotImplemented(const char* method) override;
    HRESULT Put(const char* property, BSTR value);
    HRESULT Get(const char* property, BSTR* value);

    SharedJournal m_journal;
    unsigned m_document;
    std::map<std::string, std::wstring> m_properties;
};
