#pragma once

#include <windows.h>

#include <mshtmhst.h>
#include <mshtml.h>
#include <wrl/client.h>

#include <string>

#include "tests/standin/CallJournal.h"
#include "tests/standin/ComObjectBase.h"
#include "tests/standin/StandinBodyElement.h"
#include "tests/standin/UnimplementedHtmlDocument2.h"

// One loaded page: its address, its title and its body, and the UI handler a host gave it.
// Each completed navigation of the top-level page makes a new one, as a real browser does,
// so a host that wants to stay the UI handler must say so again for every page.
class StandinDocument final : public ComObjectBase<UnimplementedHtmlDocument2, ICustomDoc> {
public:
    StandinDocument(SharedJournal journal, std::wstring url, std::wstring title);

    unsigned Number() const { return m_number; }
    const std::wstring& Url() const { return m_url; }
    const std::wstring& Title() const { return m_title; }
    // The page changed its own title (a script did); hosts are not asked.
    void ChangeTitle(std::wstring title) { m_title = std::move(title); }
    // The handler the host set with ICustomDoc::SetUIHandler, or null.
    IDocHostUIHandler* UiHandler() const { return m_uiHandler.Get(); }
    // Everything the host wrote into the page with IHTMLDocument2::write since it loaded.
    const std::wstring& Written() const { return m_written; }

    // {"number":..,"url":..,"title":..,"uiHandler":..,"written":..,"body":{..}}
    std::string Json() const;

    STDMETHODIMP QueryInterface(REFIID iid, void** object) override;

    // IHTMLDocument2
    STDMETHODIMP get_title(BSTR* title) override;
    STDMETHODIMP put_title(BSTR title) override;
    STDMETHODIMP get_URL(BSTR* url) override;
    STDMETHODIMP get_body(IHTMLElement** body) override;
    STDMETHODIMP get_readyState(BSTR* state) override;
    // What is written becomes the page; a <title> in it becomes the document's title.
    STDMETHODIMP write(SAFEARRAY* text) override;
    STDMETHODIMP close() override;

    // ICustomDoc
    STDMETHODIMP SetUIHandler(IDocHostUIHandler* handler) override;

private:
    HRESULT NotImplemented(const char* method) override;

    SharedJournal m_journal;
    unsigned m_number;
    std::wstring m_url;
    std::wstring m_title;
    std::wstring m_written;
    Microsoft::WRL::ComPtr<StandinBodyElement> m_body;
    Microsoft::WRL::ComPtr<IDocHostUIHandler> m_uiHandler;
};
