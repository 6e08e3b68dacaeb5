// The player's keyboard in the page and the page's failing scripts: what a test makes the
// page do besides navigating, and what the page hears of it.
#include "tests/standin/StandinBrowser.h"

#include <docobj.h>

using Microsoft::WRL::ComPtr;

namespace {

// The engine's command group for questions to its host; mshtmhst.h declares it, no import
// library defines it. The browser's side of the contract, written down here on its own.
constexpr GUID kDocHostCommandHandler = {
    0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};

const char* KeyMessageName(UINT message) {
    switch (message) {
        case WM_KEYDOWN:
            return "WM_KEYDOWN";
        case WM_KEYUP:
            return "WM_KEYUP";
        case WM_SYSKEYDOWN:
            return "WM_SYSKEYDOWN";
        case WM_SYSKEYUP:
            return "WM_SYSKEYUP";
        default:
            return "other";
    }
}

}  // namespace

void StandinBrowser::NoteKey(UINT message, WPARAM key) {
    m_journal->Event(
        "page key",
        JsonObject().Add("message", KeyMessageName(message)).Add("key", static_cast<unsigned long>(key)));
}

void StandinBrowser::FocusPage(HWND answerTo) {
    m_journal->Driver("focus");
    // As a click in the page: the keyboard goes to the page's window.
    if (m_view.Window()) ::SetFocus(m_view.Window());
    const bool focused = m_view.Window() && ::GetFocus() == m_view.Window();
    m_mailbox.Answer(answerTo, JsonObject()
                                   .Add("outcome", "focus")
                                   .Add("instance", m_instance)
                                   .Add("focused", focused)
                                   .AddWindow("window", m_view.Window())
                                   .Text());
}

void StandinBrowser::RaiseScriptError(HWND answerTo) {
    m_journal->Driver("script error");
    // The engine asks the command target on its host's client site before it shows its
    // "script error" box, with the failing page's document, and reads two answers: S_OK
    // means the host took care of it and no box shows; a true pvaOut lets scripts go on.
    ComPtr<IOleCommandTarget> target;
    if (m_clientSite) m_clientSite.As(&target);
    VARIANT in;
    ::VariantInit(&in);
    if (m_document) {
        V_VT(&in) = VT_UNKNOWN;
        V_UNKNOWN(&in) = static_cast<IHTMLDocument2*>(m_document.Get());  // still ours: not released
    }
    VARIANT out;
    ::VariantInit(&out);
    const HRESULT result = target ? target->Exec(&kDocHostCommandHandler, OLECMDID_SHOWSCRIPTERROR,
                                                 OLECMDEXECOPT_DODEFAULT, &in, &out)
                                  : OLECMDERR_E_UNKNOWNGROUP;
    const bool boxShown = result != S_OK;
    const bool scriptsGoOn = V_VT(&out) == VT_BOOL && V_BOOL(&out) != VARIANT_FALSE;
    JsonObject details;
    details.Add("commandTarget", target != nullptr)
        .AddResult("result", result)
        .Add("outType", static_cast<int>(V_VT(&out)))
        .Add("boxShown", boxShown)
        .Add("scriptsGoOn", scriptsGoOn);
    ::VariantClear(&out);
    m_journal->Event("IOleCommandTarget::Exec SHOWSCRIPTERROR", details);
    details.Add("outcome", "script error").Add("instance", m_instance);
    m_mailbox.Answer(answerTo, details.Text());
}
