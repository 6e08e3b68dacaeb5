// What the stand-in's page does to windows: it opens one (window.open, target="_blank"),
// closes its own (window.close()), places and sizes it (window.open's features, moveTo,
// resizeTo); and the player following a link that the host wrote into the page.
#include "tests/standin/StandinBrowser.h"

#include <exdispid.h>
#include <shobjidl.h>

#include <cwchar>

#include "tests/standin/BrowserEvents.h"
#include "tests/standin/HtmlLink.h"

using Microsoft::WRL::ComPtr;

namespace {

JsonObject DeliveryDetails(const EventSinks::Delivery& delivery) {
    JsonObject details;
    details.Add("sinks", static_cast<unsigned long>(delivery.sinks)).AddResult("result", delivery.result);
    return details;
}

// The stand-in behind a window a host handed back, if it is one.
StandinBrowser* StandinBehind(IDispatch* window, ComPtr<IWebBrowser2>& holder) {
    if (!window || FAILED(window->QueryInterface(kStandinBrowserIdentity,
                                                 reinterpret_cast<void**>(holder.GetAddressOf()))))
        return nullptr;
    return static_cast<StandinBrowser*>(holder.Get());
}

struct WindowEvent {
    const wchar_t* name;
    DISPID id;
    const char* event;
};
constexpr WindowEvent kWindowEvents[] = {
    {L"left", DISPID_WINDOWSETLEFT, "WindowSetLeft"},
    {L"top", DISPID_WINDOWSETTOP, "WindowSetTop"},
    {L"width", DISPID_WINDOWSETWIDTH, "WindowSetWidth"},
    {L"height", DISPID_WINDOWSETHEIGHT, "WindowSetHeight"},
};

}  // namespace

void StandinBrowser::OpenWindow(const std::wstring& url, const std::wstring& how, HWND answerTo) {
    m_journal->Driver("open window", JsonObject().Add("url", url).Add("how", how));
    const ComPtr<IWebBrowser2> keepAlive(this);
    // The system's browser asks with NewWindow3 where it has it; one that has both asks
    // NewWindow2 first, and both events see the same slot for the new window.
    const bool asksOld = how == L"NewWindow2" || how == L"both";
    const bool asksNew = how == L"NewWindow3" || how == L"both";
    if (!asksOld && !asksNew) {
        m_mailbox.Answer(answerTo, JsonObject().Add("outcome", "unknown way to open a window").Text());
        return;
    }
    // The engine's ppDisp: whatever a host puts in it comes with a reference for us.
    ComPtr<IDispatch> newWindow;
    VARIANT_BOOL cancel = VARIANT_FALSE;
    if (asksOld) {
        const unsigned entry = m_journal->Event("NewWindow2");
        const BrowserEvents::Answer answer = BrowserEvents::NewWindow2(m_sinks, newWindow.GetAddressOf());
        m_journal->AddTo(entry, DeliveryDetails(answer.delivery)
                                    .Add("cancel", static_cast<int>(answer.cancel))
                                    .Add("newWindow", newWindow != nullptr));
        cancel = answer.cancel;
    }
    if (asksNew && cancel == VARIANT_FALSE) {
        const unsigned entry = m_journal->Event("NewWindow3", JsonObject().Add("url", url));
        const BrowserEvents::Answer answer = BrowserEvents::NewWindow3(
            m_sinks, newWindow.GetAddressOf(), NWMF_USERINITED | NWMF_FIRST, m_location, url);
        m_journal->AddTo(entry, DeliveryDetails(answer.delivery)
                                    .Add("cancel", static_cast<int>(answer.cancel))
                                    .Add("newWindow", newWindow != nullptr));
        cancel = answer.cancel;
    }

    JsonObject outcome;
    outcome.Add("instance", m_instance);
    if (cancel != VARIANT_FALSE) {
        // Cancelled: no window at all, whatever a host may have put in the slot.
        outcome.Add("outcome", "cancelled");
    } else if (!newWindow) {
        // Left to the browser: it would open a window of the system's own browser.
        outcome.Add("outcome", "system window");
    } else {
        ComPtr<IWebBrowser2> holder;
        StandinBrowser* opened = StandinBehind(newWindow.Get(), holder);
        if (!opened) {
            outcome.Add("outcome", "opened elsewhere");
        } else {
            // The page in the new window is this page's child: window.opener, the session.
            opened->m_opener = m_instance;
            opened->m_journal->Event("opened", JsonObject().Add("opener", m_instance).Add("url", url));
            outcome.Add("outcome", "opened").Add("newInstance", opened->m_instance);
            opened->StartNavigation(url, nullptr, L"", nullptr);
        }
    }
    m_mailbox.Answer(answerTo, outcome.Text());
}

void StandinBrowser::CloseWindow(HWND answerTo) {
    m_journal->Driver("close window");
    const ComPtr<IWebBrowser2> keepAlive(this);
    const unsigned entry = m_journal->Event("WindowClosing");
    const BrowserEvents::Answer answer = BrowserEvents::WindowClosing(m_sinks, false);
    m_journal->AddTo(entry, DeliveryDetails(answer.delivery).Add("cancel", static_cast<int>(answer.cancel)));
    m_mailbox.Answer(answerTo, JsonObject()
                                   .Add("outcome", "window closing")
                                   .Add("instance", m_instance)
                                   .Add("cancel", static_cast<int>(answer.cancel))
                                   .Text());
}

void StandinBrowser::SetWindowRect(const std::vector<std::wstring>& arguments, HWND answerTo) {
    m_journal->Driver("set window rect",
                      JsonObject().Add("arguments", static_cast<unsigned long>(arguments.size())));
    const ComPtr<IWebBrowser2> keepAlive(this);
    JsonObject outcome;
    outcome.Add("outcome", "window set").Add("instance", m_instance);
    for (size_t i = 0; i + 1 < arguments.size(); i += 2) {
        const WindowEvent* which = nullptr;
        for (const WindowEvent& event : kWindowEvents) {
            if (arguments[i] == event.name) which = &event;
        }
        wchar_t* end = nullptr;
        const long value = std::wcstol(arguments[i + 1].c_str(), &end, 10);
        if (!which || !end || *end != L'\0' || arguments[i + 1].empty()) {
            m_mailbox.Answer(answerTo, JsonObject().Add("outcome", "not a window rect").Text());
            return;
        }
        const unsigned entry = m_journal->Event(which->event, JsonObject().Add("value", value));
        m_journal->AddTo(entry, DeliveryDetails(BrowserEvents::WindowSet(m_sinks, which->id, value)));
        outcome.Add(JsonObject::Utf8(which->name), value);
    }
    m_mailbox.Answer(answerTo, outcome.Text());
}

void StandinBrowser::FollowLink(const std::wstring& id, HWND answerTo) {
    m_journal->Driver("follow link", JsonObject().Add("id", id));
    const std::optional<std::wstring> target =
        m_document ? LinkTarget(m_document->Written(), id) : std::nullopt;
    if (!target) {
        m_mailbox.Answer(
            answerTo,
            JsonObject().Add("outcome", "no such link").Add("instance", m_instance).Add("id", id).Text());
        return;
    }
    // As a click on it: the page navigates, and the answer comes when that has ended.
    StartNavigation(*target, nullptr, L"", answerTo);
}
