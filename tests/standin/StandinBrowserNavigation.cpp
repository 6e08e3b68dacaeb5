// How the stand-in navigates and loads pages, tells its host about them, and what a test can
// make its page do through the driver.
#include "tests/standin/StandinBrowser.h"

#include <downloadmgr.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <servprov.h>
#include <urlmon.h>

#include "tests/standin/BrowserEvents.h"
#include "tests/standin/HtmlTitle.h"
#include "tests/standin/PageFetcher.h"

using Microsoft::WRL::ComPtr;

namespace {

// Posted work of the browser to itself.
constexpr WPARAM kLoadPageWork = 1;

// The first HTTP status that a browser reports as a failed navigation.
constexpr DWORD kFirstErrorStatus = 400;

// Returns the object by value, so that callers can chain on more fields, such as the host's cancel
// answer, before adding it to a journal entry.
JsonObject DeliveryDetails(const EventSinks::Delivery& delivery) {
    JsonObject details;
    details.Add("sinks", static_cast<unsigned long>(delivery.sinks)).AddResult("result", delivery.result);
    return details;
}

}  // namespace

// --- navigation ----------------------------------------------------------------------------

HRESULT StandinBrowser::StartNavigation(const std::wstring& url, ComPtr<StandinFrame> frame,
                                        const std::wstring& targetFrameName, HWND answerTo) {
    // A host may let go of us from inside any event.
    const ComPtr<IWebBrowser2> keepAlive(this);
    // Kept in a local until the host has agreed. An earlier navigation stays in m_pending
    // meanwhile and goes on loading if this one is cancelled.
    Navigation navigation;
    // Refreshes draw on the same counter, so an id tells one navigation from another when posted
    // work arrives late.
    navigation.id = ++m_lastNavigation;
    navigation.url = url;
    navigation.frame = std::move(frame);
    navigation.targetFrameName = targetFrameName;
    navigation.answerTo = answerTo;

    // The entry is written before the event is fired and completed afterwards through AddTo.
    // Whatever the host does inside the event is thus journaled after the event that caused it.
    const unsigned entry = m_journal->Event("BeforeNavigate2", JsonObject()
                                                                   .Add("navigation", navigation.id)
                                                                   .Add("url", url)
                                                                   .Add("frame", FrameName(navigation))
                                                                   .Add("targetFrameName", targetFrameName));
    const BrowserEvents::Answer answer =
        BrowserEvents::BeforeNavigate2(m_sinks, DispatchOf(navigation), url, 0, targetFrameName);
    m_journal->AddTo(entry, DeliveryDetails(answer.delivery).Add("cancel", static_cast<int>(answer.cancel)));
    // VARIANT_TRUE is -1, but a host may answer with 1. Comparing with VARIANT_FALSE accepts any
    // non-zero value as a cancel.
    if (answer.cancel != VARIANT_FALSE) {
        // The status text belongs to the top page, so a navigation inside a frame leaves it alone.
        if (!navigation.frame) ShowStatus(L"cancelled by the host: " + url);
        Finish(navigation,
               JsonObject().Add("outcome", "cancelled").Add("cancel", static_cast<int>(answer.cancel)));
        return S_OK;
    }
    // Runs after the event because the host may start another navigation from inside it. If 8
    // starts while 7 is being announced, 8 is pending first. When 7 goes ahead, 8 ends here as
    // superseded; when 7 is cancelled, the return above leaves 8 to load.
    EndPending("superseded");
    m_pending = std::move(navigation);
    if (!m_pending->frame) ShowStatus(L"loading " + url);
    // The load is posted, so the caller gets its answer before any page event is fired. Only the
    // id travels with the message, which lets LoadPending recognise a navigation that is gone by
    // then.
    m_mailbox.PostWork(kLoadPageWork, static_cast<LPARAM>(m_pending->id));
    return S_OK;
}

// Loads m_location again without BeforeNavigate2, so the host has no chance to cancel. The level
// changes only the status text.
void StandinBrowser::StartRefresh(long level, HWND answerTo) {
    // A page that never loaded has nothing to refresh.
    if (m_location.empty()) return;
    EndPending("superseded");
    Navigation navigation;
    navigation.id = ++m_lastNavigation;
    navigation.url = m_location;
    // Makes LoadPending stop after updating the title, without a new document and without
    // completion events.
    navigation.refresh = true;
    navigation.answerTo = answerTo;
    m_pending = std::move(navigation);
    ShowStatus(L"refreshing (level " + std::to_wstring(level) + L")");
    m_mailbox.PostWork(kLoadPageWork, static_cast<LPARAM>(m_pending->id));
}

void StandinBrowser::RunPostedWork(WPARAM what, LPARAM detail) {
    // The id was widened to an LPARAM for posting and is narrowed back here. Other kinds of work
    // are ignored.
    if (what == kLoadPageWork) LoadPending(static_cast<unsigned>(detail));
}

void StandinBrowser::LoadPending(unsigned navigationId) {
    // Superseded, stopped or closed since it was posted.
    if (!m_pending || m_pending->id != navigationId) return;
    const ComPtr<IWebBrowser2> keepAlive(this);
    const Navigation navigation = std::move(*m_pending);
    // Moving out of an optional leaves it engaged, so it has to be reset too. From here on, a
    // navigation started by an event handler becomes the new pending one, and EndPending cannot
    // end this one a second time.
    m_pending.reset();

    std::wstring title;
    // Other addresses are not fetched: they cannot fail here and go on with an empty title.
    if (IsNetworkAddress(navigation.url)) {
        const PageResponse response = FetchPage(navigation.url);
        m_journal->Event("HTTP GET", JsonObject()
                                         .Add("navigation", navigation.id)
                                         .Add("url", navigation.url)
                                         .AddResult("connection", response.connection)
                                         .Add("status", response.status));
        // Either kind of failure is enough. A 404 over a working connection fails, while a status
        // of 399 or less goes on to the title.
        if (FAILED(response.connection) || response.status >= kFirstErrorStatus) {
            // As the system's browser: the status for an HTTP error, the INET_E_ code else.
            const long statusCode = FAILED(response.connection) ? static_cast<long>(response.connection)
                                                                : static_cast<long>(response.status);
            const unsigned entry = m_journal->Event("NavigateError", JsonObject()
                                                                         .Add("navigation", navigation.id)
                                                                         .Add("url", navigation.url)
                                                                         .Add("statusCode", statusCode));
            const BrowserEvents::Answer answer = BrowserEvents::NavigateError(
                m_sinks, DispatchOf(navigation), navigation.url, navigation.targetFrameName, statusCode);
            // The host's cancel answer is only recorded; the navigation ends as an error whatever
            // it says.
            m_journal->AddTo(entry,
                             DeliveryDetails(answer.delivery).Add("cancel", static_cast<int>(answer.cancel)));
            if (!navigation.frame) ShowStatus(L"could not load " + navigation.url);
            // m_document and m_location are untouched on this path, so a later refresh asks for
            // the last page that completed, not for the address that failed.
            Finish(navigation, JsonObject().Add("outcome", "error").Add("statusCode", statusCode));
            return;
        }
        title = HtmlTitle(response.body);
    }

    if (navigation.refresh) {
        // The document object stays the same, so its number and any UI handler the host set on it
        // outlive a refresh.
        if (m_document) m_document->ChangeTitle(title);
        ShowStatus(L"refreshed");
        Finish(navigation, JsonObject().Add("outcome", "refreshed").Add("title", title));
        return;
    }
    CompletePage(navigation, title);
}

// The document, the location and the host's answers are all in place before the events are fired,
// so a handler that looks at the browser finds the new page. A frame skips that part and only
// fires the events.
void StandinBrowser::CompletePage(const Navigation& navigation, const std::wstring& title) {
    // A plain pointer, neither retained nor released here. The caller's own reference to the
    // browser and the navigation have to last until both events have returned.
    IDispatch* page = DispatchOf(navigation);
    if (!navigation.frame) {
        // A new page is a new document, with no UI handler until the host sets one again.
        m_document = MakeComObject<StandinDocument>(m_journal, navigation.url, title);
        m_location = navigation.url;
        AskHostInformation();
        AskDownloadControl();
        ShowStatus(L"loaded");
    }
    // Both events carry the same fields, and each call builds a fresh object for its own journal
    // entry.
    const auto pageDetails = [&] {
        return JsonObject()
            .Add("navigation", navigation.id)
            .Add("url", navigation.url)
            .Add("frame", FrameName(navigation));
    };
    const unsigned completedEntry = m_journal->Event("NavigateComplete2", pageDetails());
    m_journal->AddTo(completedEntry,
                     DeliveryDetails(BrowserEvents::NavigateComplete2(m_sinks, page, navigation.url)));
    // Hosts expect DocumentComplete after NavigateComplete2, so the two blocks must keep this
    // order.
    const unsigned documentEntry = m_journal->Event("DocumentComplete", pageDetails());
    m_journal->AddTo(documentEntry,
                     DeliveryDetails(BrowserEvents::DocumentComplete(m_sinks, page, navigation.url)));
    JsonObject outcome;
    outcome.Add("outcome", "complete").Add("url", navigation.url).Add("title", title);
    // A frame can complete before any top page has, and then there is no document to number. With
    // one, a frame's answer carries the number of the top document.
    if (m_document) outcome.Add("document", m_document->Number());
    Finish(navigation, std::move(outcome));
}

// Ends a navigation that has not begun to load. The host gets no event for it: only the journal
// and a waiting driver learn the outcome. The message already posted is left in the queue for
// LoadPending to ignore.
void StandinBrowser::EndPending(std::string_view outcome) {
    if (!m_pending) return;
    const Navigation navigation = std::move(*m_pending);
    m_pending.reset();
    m_journal->Event("navigation ended",
                     JsonObject().Add("navigation", navigation.id).Add("outcome", outcome));
    Finish(navigation, JsonObject().Add("outcome", outcome));
}

void StandinBrowser::Finish(const Navigation& navigation, JsonObject outcome) {
    // Only navigations with a window to answer to get a reply. Cancelled, failed, refreshed,
    // completed, superseded and closed ones all pass through here, so a path that ends a
    // navigation without this call would leave its driver waiting.
    if (!navigation.answerTo) return;
    outcome.Add("instance", m_instance).Add("navigation", navigation.id);
    m_mailbox.Answer(navigation.answerTo, outcome.Text());
}

ComPtr<StandinFrame> StandinBrowser::FrameNamed(const std::wstring& name) {
    // Indexing adds an empty entry for a new name, which the next line fills. Later navigations of
    // the same name get the same object, so a host can recognise the frame by its identity.
    ComPtr<StandinFrame>& frame = m_frames[name];
    if (!frame) frame = MakeComObject<StandinFrame>(name);
    return frame;
}

// --- what the page asks its host -----------------------------------------------------------

// The system's browser asks these of its site for every new document.
void StandinBrowser::AskHostInformation() {
    // Cleared first, so that flags given for the previous page do not linger when the site has no
    // handler or its call fails.
    m_hostInfoFlags.reset();
    ComPtr<IDocHostUIHandler> handler;
    if (!m_clientSite || FAILED(m_clientSite.As(&handler))) {
        m_journal->Event("IDocHostUIHandler::GetHostInfo", JsonObject().Add("handler", false));
        return;
    }
    // The handler may allocate the two strings, and the caller has to free them. Zeroing makes the
    // frees below harmless when it sets neither, since CoTaskMemFree accepts null.
    DOCHOSTUIINFO info = {};
    info.cbSize = sizeof info;
    const HRESULT result = handler->GetHostInfo(&info);
    m_journal->Event("IDocHostUIHandler::GetHostInfo", JsonObject()
                                                           .Add("handler", true)
                                                           .AddResult("result", result)
                                                           .Add("flags", info.dwFlags)
                                                           .Add("doubleClick", info.dwDoubleClick));
    if (SUCCEEDED(result)) m_hostInfoFlags = info.dwFlags;
    ::CoTaskMemFree(info.pchHostCss);
    ::CoTaskMemFree(info.pchHostNS);
}

void StandinBrowser::AskDownloadControl() {
    m_downloadControl.reset();
    ComPtr<IDispatch> ambient;
    if (!m_clientSite || FAILED(m_clientSite.As(&ambient))) {
        m_journal->Event("ambient DLCONTROL", JsonObject().Add("dispatch", false));
        return;
    }
    // Reading a property takes no arguments, but Invoke still needs an empty parameter block.
    DISPPARAMS none = {};
    VARIANT value;
    ::VariantInit(&value);
    const HRESULT result = ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, LOCALE_USER_DEFAULT,
                                           DISPATCH_PROPERTYGET, &none, &value, nullptr, nullptr);
    JsonObject details;
    details.Add("dispatch", true).AddResult("result", result).Add("type", static_cast<int>(V_VT(&value)));
    // Only a VT_I4 (type 3) is taken as the answer. With any other type the journal shows that
    // type without a value, and m_downloadControl stays empty.
    if (SUCCEEDED(result) && V_VT(&value) == VT_I4) {
        details.Add("value", static_cast<long>(V_I4(&value)));
        m_downloadControl = V_I4(&value);
    }
    m_journal->Event("ambient DLCONTROL", std::move(details));
    ::VariantClear(&value);
}

// A handler set on the document wins over the one the site implements. A new page brings a new
// document without a handler, so the site answers again until the host sets one. The caller must
// pass a valid string, as it is written on every path.
ComPtr<IDocHostUIHandler> StandinBrowser::CurrentUiHandler(std::string* whose) {
    ComPtr<IDocHostUIHandler> handler;
    if (m_document && m_document->UiHandler()) {
        *whose = "document";
        handler = m_document->UiHandler();
    } else if (m_clientSite && SUCCEEDED(m_clientSite.As(&handler))) {
        *whose = "site";
    } else {
        *whose = "none";
    }
    return handler;
}

// --- the driver ----------------------------------------------------------------------------

void StandinBrowser::RunDriverCommand(const DriverCommand& command) {
    const ComPtr<IWebBrowser2> keepAlive(this);
    auto argument = [&command](size_t index) {
        return index < command.arguments.size() ? command.arguments[index] : std::wstring();
    };
    switch (command.command) {
        case MailboxProtocol::kDescribe:
            m_mailbox.Answer(command.answerTo, Describe());
            return;
        case MailboxProtocol::kNavigate:
            m_journal->Driver("navigate", JsonObject().Add("url", argument(0)));
            StartNavigation(argument(0), nullptr, L"", command.answerTo);
            return;
        case MailboxProtocol::kNavigateFrame:
            m_journal->Driver("navigate frame",
                              JsonObject().Add("url", argument(0)).Add("frame", argument(1)));
            StartNavigation(argument(0), FrameNamed(argument(1)), argument(1), command.answerTo);
            return;
        case MailboxProtocol::kSetTitle:
            ChangeTitle(argument(0), command.answerTo);
            return;
        case MailboxProtocol::kContextMenu:
            ShowContextMenu(command.answerTo);
            return;
        case MailboxProtocol::kDownload:
            StartDownload(argument(0), command.answerTo);
            return;
        case MailboxProtocol::kFocusPage:
            FocusPage(command.answerTo);
            return;
        case MailboxProtocol::kScriptError:
            RaiseScriptError(command.answerTo);
            return;
        case MailboxProtocol::kOpenWindow:
            OpenWindow(argument(0), argument(1), command.answerTo);
            return;
        case MailboxProtocol::kCloseWindow:
            CloseWindow(command.answerTo);
            return;
        case MailboxProtocol::kSetWindowRect:
            SetWindowRect(command.arguments, command.answerTo);
            return;
        case MailboxProtocol::kFollowLink:
            FollowLink(argument(0), command.answerTo);
            return;
        case MailboxProtocol::kCommandsEnd:
            break;
    }
    m_mailbox.Answer(command.answerTo, JsonObject().Add("outcome", "unknown command").Text());
}

void StandinBrowser::ChangeTitle(const std::wstring& title, HWND answerTo) {
    m_journal->Driver("title", JsonObject().Add("title", title));
    // A page whose load failed still gets a document to carry the title.
    if (!m_document) m_document = MakeComObject<StandinDocument>(m_journal, m_location, L"");
    // The document is changed before the events are fired, so a handler that reads the title from
    // it gets the new one.
    m_document->ChangeTitle(title);
    ShowStatus(L"title changed by the page");
    const unsigned changedEntry = m_journal->Event("TitleChange", JsonObject().Add("title", title));
    m_journal->AddTo(changedEntry, DeliveryDetails(BrowserEvents::TitleChange(m_sinks, title)));
    // Hosts that read the title when a navigation completes see it that way.
    const unsigned completedEntry =
        m_journal->Event("NavigateComplete2", JsonObject().Add("url", m_location).Add("frame", L""));
    // This completion belongs to no navigation, so its entry has no id. It comes from the top
    // page, and DocumentComplete does not follow.
    m_journal->AddTo(completedEntry,
                     DeliveryDetails(BrowserEvents::NavigateComplete2(m_sinks, PageDispatch(), m_location)));
    m_mailbox.Answer(answerTo, JsonObject()
                                   .Add("outcome", "title")
                                   .Add("instance", m_instance)
                                   .Add("title", title)
                                   .Add("document", m_document ? m_document->Number() : 0u)
                                   .Text());
}

void StandinBrowser::ShowContextMenu(HWND answerTo) {
    m_journal->Driver("context menu");
    std::string whose;
    const ComPtr<IDocHostUIHandler> handler = CurrentUiHandler(&whose);
    // The middle of the page in the coordinates of the host's window. For left 10, top 20, right
    // 410 and bottom 320 this gives 210 and 170.
    POINT where = {m_rect.left + (m_rect.right - m_rect.left) / 2,
                   m_rect.top + (m_rect.bottom - m_rect.top) / 2};
    // Within our own window the page starts at zero, so the offset is dropped before converting to
    // the screen coordinates a handler expects. The same rectangle gives 200 and 150 as the point
    // to convert.
    if (m_view.Window()) {
        where = {(m_rect.right - m_rect.left) / 2, (m_rect.bottom - m_rect.top) / 2};
        ::ClientToScreen(m_view.Window(), &where);
    }
    // Without a handler the result is S_FALSE, the same as from a host that declines, so both
    // count as showing the browser's own menu.
    const HRESULT result =
        handler ? handler->ShowContextMenu(CONTEXT_MENU_DEFAULT, &where, nullptr, nullptr) : S_FALSE;
    // S_OK means the host took care of it; anything else and the browser shows its own menu
    // (we only say that we would: a real menu would wait for a click nobody makes).
    const bool shown = result != S_OK;
    m_journal->Event("IDocHostUIHandler::ShowContextMenu",
                     JsonObject().Add("handler", whose).AddResult("result", result).Add("menuShown", shown));
    m_mailbox.Answer(answerTo, JsonObject()
                                   .Add("outcome", "context menu")
                                   .Add("instance", m_instance)
                                   .Add("handler", whose)
                                   .AddResult("result", result)
                                   .Add("menuShown", shown)
                                   .Text());
}

void StandinBrowser::StartDownload(const std::wstring& url, HWND answerTo) {
    m_journal->Driver("download", JsonObject().Add("url", url));
    // The browser asks its site for a download manager; one that answers S_OK has handled
    // the download, otherwise the browser would start its own.
    ComPtr<IServiceProvider> services;
    ComPtr<IDownloadManager> manager;
    // A site without IServiceProvider, or one that offers no such service, leaves the manager
    // null. The later test of the manager covers both cases.
    if (m_clientSite && SUCCEEDED(m_clientSite.As(&services)))
        services->QueryService(__uuidof(IDownloadManager), IID_PPV_ARGS(&manager));
    // Stands when there is no manager, so that case is reported as a download the browser would
    // start itself.
    HRESULT result = S_FALSE;
    if (manager) {
        ComPtr<IMoniker> moniker;
        ComPtr<IBindCtx> bindContext;
        result = ::CreateURLMonikerEx(nullptr, url.c_str(), &moniker, URL_MK_UNIFORM);
        // Each step runs only if the one before it succeeded, so the first failure is the result
        // that gets reported.
        if (SUCCEEDED(result)) result = ::CreateBindCtx(0, &bindContext);
        if (SUCCEEDED(result)) {
            BINDINFO bindInfo = {};
            bindInfo.cbSize = sizeof bindInfo;
            bindInfo.dwBindVerb = BINDVERB_GET;
            // The moniker and the bind context are lent for the call and released when this block
            // ends; a manager that needs them longer must add its own references.
            result = manager->Download(moniker.Get(), bindContext.Get(), BINDVERB_GET, 0, &bindInfo, nullptr,
                                       url.c_str(), CP_UTF8);
        }
    }
    // Only reports what a browser would do next: nothing is fetched here. An error from the
    // manager counts the same as having none.
    const bool started = result != S_OK;
    m_journal->Event("IDownloadManager::Download", JsonObject()
                                                       .Add("manager", manager != nullptr)
                                                       .AddResult("result", result)
                                                       .Add("downloadStarted", started));
    m_mailbox.Answer(answerTo, JsonObject()
                                   .Add("outcome", "download")
                                   .Add("instance", m_instance)
                                   .Add("manager", manager != nullptr)
                                   .AddResult("result", result)
                                   .Add("downloadStarted", started)
                                   .Text());
}
