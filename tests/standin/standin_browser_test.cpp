// The stand-in browser as a host sees it: created through the WebBrowser class id (the test
// run registers it), activated in place in a window of ours, navigated, its events received
// through our own sink, its documents read, and driven from outside by standin_driver.exe.
//
// The pages come from the demo site, which the test run serves on 127.0.0.1 and names in
// MC_STANDIN_SITE (see standin_test.py).

#include <gtest/gtest.h>

#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <mshtml.h>
#include <ocidl.h>
#include <servprov.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "tests/standin/BstrText.h"
#include "tests/standin/DriverProcess.h"
#include "tests/standin/MailboxProtocol.h"
#include "tests/standin/MessagePump.h"
#include "tests/standin/TestObject.h"
#include "tests/standin/TestSink.h"
#include "tests/standin/TestSite.h"
#include "toolkit/win32/handles/UniqueHandle.h"

using Microsoft::WRL::ComPtr;

namespace {

constexpr DWORD kWaitMs = 20000;
// The edges are in client coordinates of the host window, so the view is 400 wide and 300 high.
// The offset of 10 and 20 is not zero, which lets a test tell a view placed at the given spot from
// one placed at the window's corner.
constexpr RECT kBrowserRect = {10, 20, 410, 320};

// --- helpers -------------------------------------------------------------------------------

std::wstring Widen(const std::string& text) {
    // Copies one char to one wchar_t without decoding, which is exact for ASCII text such as a
    // loopback address.
    return std::wstring(text.begin(), text.end());
}

// The demo site that the test run serves, e.g. http://127.0.0.1:40123 (no slash at the end).
std::wstring SiteUrl(const std::wstring& path) {
    const char* site = std::getenv("MC_STANDIN_SITE");
    return site ? Widen(site) + path : L"";
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would end only the helper and the test body would run on. An unset variable and an empty one
// both skip the test, because SiteUrl of an empty path is empty in both cases.
#define REQUIRE_SITE() \
    if (SiteUrl(L"").empty()) GTEST_SKIP() << "MC_STANDIN_SITE is not set; run through standin_test.py"

bool Contains(const std::wstring& text, const std::wstring& part) {
    return text.find(part) != std::wstring::npos;
}

// "PID:N" of the newest stand-in browser of this process.
std::wstring ThisProcessInstance() {
    // Zero stays in place when this process has no matching window, giving a name such as
    // "1234:0". Otherwise the largest number found wins, which takes a higher number to mean a
    // later browser.
    unsigned newest = 0;
    HWND window = nullptr;
    // Passing HWND_MESSAGE as the parent searches message-only windows, which ordinary top-level
    // enumeration leaves out. The previous result goes back in as the starting point, so the
    // search continues behind it and ends when null comes back.
    while ((window = ::FindWindowExW(HWND_MESSAGE, window, MailboxProtocol::kWindowClass, nullptr)) !=
           nullptr) {
        wchar_t name[128] = {};
        ::GetWindowTextW(window, name, 128);
        DWORD processId = 0;
        unsigned instance = 0;
        if (MailboxProtocol::ParseWindowName(name, &processId, &instance) &&
            processId == ::GetCurrentProcessId())
            newest = std::max(newest, instance);
    }
    return std::to_wstring(::GetCurrentProcessId()) + L":" + std::to_wstring(newest);
}

std::wstring TitleOf(IWebBrowser2* browser) {
    ComPtr<IDispatch> dispatch;
    if (FAILED(browser->get_Document(&dispatch)) || !dispatch) return L"(no document)";
    ComPtr<IHTMLDocument2> document;
    if (FAILED(dispatch.As(&document))) return L"(no IHTMLDocument2)";
    UniqueBstr title;
    document->get_title(title.Receive());
    return BstrText(title.Get());
}

HRESULT Navigate(IWebBrowser2* browser, const std::wstring& url) {
    const UniqueBstr text = MakeBstr(url);
    VARIANT address;
    ::VariantInit(&address);
    V_VT(&address) = VT_BSTR;
    V_BSTR(&address) = text.Get();  // still owned by text
    VARIANT none;
    ::VariantInit(&none);
    return browser->Navigate2(&address, &none, &none, &none, &none);
}

LRESULT CALLBACK PlainWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return ::DefWindowProcW(window, message, wParam, lParam);
}

HWND MakeHostWindow() {
    // The static initialiser runs once per process, although each test asks for a new window.
    // Registering the same class name a second time would fail, so the first result is kept for
    // later calls.
    static const bool registered = [] {
        WNDCLASSW windowClass = {};
        windowClass.lpfnWndProc = PlainWindowProcedure;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"StandinTestHost";
        return ::RegisterClassW(&windowClass) != 0;
    }();
    if (!registered) return nullptr;
    // The style has no WS_VISIBLE and nothing here shows the window, so it stays hidden. Its 640
    // by 480 size leaves room for the rectangles the tests use, the furthest of which ends at 410,
    // 320.
    return ::CreateWindowExW(0, L"StandinTestHost", L"stand-in test host",
                             WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480, nullptr, nullptr,
                             ::GetModuleHandleW(nullptr), nullptr);
}

// --- the fixture ---------------------------------------------------------------------------

class StandinBrowserTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Exactly S_OK is required. OleInitialize answers S_FALSE when the thread is already
        // initialised, so this also catches an earlier test that did not balance its call.
        ASSERT_EQ(::OleInitialize(nullptr), S_OK);
        m_window.Reset(MakeHostWindow());
        ASSERT_TRUE(m_window);
        ASSERT_EQ(
            ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&m_object)),
            S_OK);
        // Creating the object proves little by itself, since the system's browser answers to the
        // same class id. The loaded module is what shows which implementation was created.
        ASSERT_NE(::GetModuleHandleW(L"standin_browser.dll"), nullptr)
            << "the WebBrowser class is not the stand-in: register it first (standin_driver.exe register)";
        m_site = Make<TestSite>(m_window.Get());
        // The site is set before the activation verb, because in-place activation is negotiated
        // with the client site: it is asked for permission and told when the view becomes active.
        ASSERT_EQ(m_object->SetClientSite(m_site.Get()), S_OK);
        RECT rect = kBrowserRect;
        ASSERT_EQ(m_object->DoVerb(OLEIVERB_INPLACEACTIVATE, nullptr, m_site.Get(), 0, m_window.Get(), &rect),
                  S_OK);
        ASSERT_EQ(m_object.As(&m_browser), S_OK);
        m_sink = Make<TestSink>();
        // The sink is connected last, once the browser is active, so a test starts with a record
        // that holds only what happens from here on.
        Advise(m_sink.Get(), &m_cookie);
    }

    void TearDown() override {
        // TearDown also runs when SetUp stopped at a failed assertion, and after a test that
        // released these pointers itself, hence the null checks. The result of Unadvise is ignored
        // because a sink may already have disconnected, leaving the cookie at zero.
        if (m_connection) m_connection->Unadvise(m_cookie);
        m_connection.Reset();
        if (m_object) {
            ComPtr<IOleInPlaceObject> inPlace;
            if (SUCCEEDED(m_object.As(&inPlace))) inPlace->InPlaceDeactivate();
            m_object->Close(OLECLOSE_NOSAVE);
        }
        // The remaining browser pointers must go before OleUninitialize, since a release after it
        // could call into a library that COM has already unloaded.
        m_browser.Reset();
        m_object.Reset();
        m_window.Reset();
        ::OleUninitialize();
    }

    // Can be called again for a further sink: m_connection is then fetched anew, and cookies from
    // earlier calls are still handed to it. The ASSERT macros need a void function and leave only
    // this one, so a failure here does not by itself stop the calling test.
    void Advise(IDispatch* sink, DWORD* cookie) {
        ComPtr<IConnectionPointContainer> container;
        ASSERT_EQ(m_object.As(&container), S_OK);
        ASSERT_EQ(container->FindConnectionPoint(DIID_DWebBrowserEvents2, &m_connection), S_OK);
        ASSERT_EQ(m_connection->Advise(sink, cookie), S_OK);
    }

    // Navigates and waits until the page has loaded (or failed).
    void Load(const std::wstring& url) {
        // Both endings are counted, because a failed load brings NavigateError and no
        // DocumentComplete. The total from earlier loads is the baseline: after one finished page
        // it is 1, and the wait ends at 2. A navigation the sink cancels raises neither event, so
        // loading such a URL this way would run into the timeout.
        const size_t before = m_sink->Count(DISPID_DOCUMENTCOMPLETE) + m_sink->Count(DISPID_NAVIGATEERROR);
        ASSERT_EQ(Navigate(m_browser.Get(), url), S_OK);
        ASSERT_TRUE(PumpMessagesUntil(
            [&] {
                return m_sink->Count(DISPID_DOCUMENTCOMPLETE) + m_sink->Count(DISPID_NAVIGATEERROR) > before;
            },
            kWaitMs))
            << "no DocumentComplete or NavigateError for " << ::testing::PrintToString(url);
    }

    // IWebBrowser2 derives from IDispatch, so the cast yields a pointer without QueryInterface and
    // without adding a reference. The tests compare it with the dispatch that events carry, to
    // tell the page itself from a frame.
    IDispatch* BrowserDispatch() const { return static_cast<IDispatch*>(m_browser.Get()); }

    // Uses EXPECT rather than ASSERT, so one bad event does not hide problems in the ones after
    // it.
    void ExpectGoodLayouts() const {
        for (const SeenEvent& event : m_sink->events)
            EXPECT_EQ(event.layoutProblem, "") << "event " << event.id;
    }

    UniqueWindow m_window;
    ComPtr<IOleObject> m_object;
    ComPtr<IWebBrowser2> m_browser;
    ComPtr<TestSite> m_site;
    ComPtr<TestSink> m_sink;
    ComPtr<IConnectionPoint> m_connection;
    DWORD m_cookie = 0;
};

// --- in the host's own process -------------------------------------------------------------

TEST_F(StandinBrowserTest, ActivatesInPlaceInTheSitesWindowAtTheGivenRectangle) {
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(m_object.As(&inPlace), S_OK);
    HWND view = nullptr;
    ASSERT_EQ(inPlace->GetWindow(&view), S_OK);
    EXPECT_EQ(::GetParent(view), m_window.Get());
    EXPECT_EQ(m_site->canActivateAsked, 1);
    EXPECT_EQ(m_site->activated, 1);

    // GetWindowRect answers in screen coordinates. Mapping both corners from the screen to the
    // host window makes them comparable with the rectangles given to the browser, wherever the
    // host window happens to be.
    auto placeOf = [&] {
        RECT rect;
        ::GetWindowRect(view, &rect);
        ::MapWindowPoints(nullptr, m_window.Get(), reinterpret_cast<POINT*>(&rect), 2);
        return std::vector<LONG>{rect.left, rect.top, rect.right, rect.bottom};
    };
    EXPECT_EQ(placeOf(), (std::vector<LONG>{10, 20, 410, 320}));
    const RECT moved = {30, 40, 230, 140};
    // The same rectangle serves as position and as clip, so nothing is cut off and the window must
    // match it exactly.
    ASSERT_EQ(inPlace->SetObjectRects(&moved, &moved), S_OK);
    EXPECT_EQ(placeOf(), (std::vector<LONG>{30, 40, 230, 140}));

    ComPtr<IOleInPlaceActiveObject> active;
    ASSERT_EQ(m_object.As(&active), S_OK);
    MSG key = {view, WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    // S_FALSE tells the host that the key was not consumed and that it should go on handling the
    // message itself.
    EXPECT_EQ(active->TranslateAccelerator(&key), S_FALSE) << "the page takes no keys for itself";

    ASSERT_EQ(inPlace->InPlaceDeactivate(), S_OK);
    EXPECT_FALSE(::IsWindow(view));
    EXPECT_EQ(m_site->deactivated, 1);
}

TEST_F(StandinBrowserTest, BeforeNavigate2ComesInsideNavigate2WithTheBrowsersArgumentLayout) {
    ASSERT_EQ(Navigate(m_browser.Get(), L"about:blank"), S_OK);
    // No messages are pumped between the call and this check, so an event in the record can only
    // have been delivered while Navigate2 was running.
    ASSERT_EQ(m_sink->events.size(), 1u) << "BeforeNavigate2, and nothing else yet, inside the call";
    const SeenEvent& before = m_sink->events[0];
    EXPECT_EQ(before.id, DISPID_BEFORENAVIGATE2);
    EXPECT_EQ(before.layoutProblem, "");
    EXPECT_EQ(before.url, L"about:blank");
    EXPECT_EQ(before.page, BrowserDispatch());
    EXPECT_EQ(before.targetFrameName, L"");

    ASSERT_TRUE(PumpMessagesUntil([&] { return m_sink->Count(DISPID_DOCUMENTCOMPLETE) == 1; }, kWaitMs));
    ASSERT_EQ(m_sink->events.size(), 3u);
    EXPECT_EQ(m_sink->events[1].id, DISPID_NAVIGATECOMPLETE2);
    EXPECT_EQ(m_sink->events[2].id, DISPID_DOCUMENTCOMPLETE);
    for (const SeenEvent* event : {&m_sink->events[1], &m_sink->events[2]}) {
        EXPECT_EQ(event->url, L"about:blank");
        EXPECT_EQ(event->page, BrowserDispatch());
    }
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, ACancelledNavigationLoadsNothingAndTheNextOneLoads) {
    m_sink->cancelWhenUrlHas = L"client=1";
    ASSERT_EQ(Navigate(m_browser.Get(), L"about:blank?client=1"), S_OK);
    Load(L"about:blank?next");
    std::vector<DISPID> ids;
    for (const SeenEvent& event : m_sink->events) ids.push_back(event.id);
    EXPECT_EQ(ids, (std::vector<DISPID>{DISPID_BEFORENAVIGATE2, DISPID_BEFORENAVIGATE2,
                                        DISPID_NAVIGATECOMPLETE2, DISPID_DOCUMENTCOMPLETE}));
    EXPECT_EQ(m_sink->Last(DISPID_NAVIGATECOMPLETE2)->url, L"about:blank?next");
    UniqueBstr location;
    ASSERT_EQ(m_browser->get_LocationURL(location.Receive()), S_OK);
    EXPECT_EQ(BstrText(location.Get()), L"about:blank?next");
}

TEST_F(StandinBrowserTest, ANewerNavigationSupersedesOneStillLoading) {
    // What the launcher's host does at start: the blank page, then at once the home page.
    ASSERT_EQ(Navigate(m_browser.Get(), L"about:blank"), S_OK);
    // Nothing has pumped messages since the first Navigate2, so that load is still pending when
    // the second begins. Both announce themselves with BeforeNavigate2, but only the newer one may
    // complete.
    Load(L"about:blank#home");
    EXPECT_EQ(m_sink->Count(DISPID_BEFORENAVIGATE2), 2u);
    EXPECT_EQ(m_sink->Count(DISPID_NAVIGATECOMPLETE2), 1u);
    EXPECT_EQ(m_sink->Last(DISPID_NAVIGATECOMPLETE2)->url, L"about:blank#home");
}

TEST_F(StandinBrowserTest, ALoadedPageHasTheTitleItsServerGave) {
    REQUIRE_SITE();
    EXPECT_EQ(TitleOf(m_browser.Get()), L"(no document)") << "nothing loaded yet";
    Load(SiteUrl(L"/Client/play?server=1&client=1"));
    // Load also returns when the page failed, so the absence of an error is checked before the
    // title is compared.
    ASSERT_EQ(m_sink->Count(DISPID_NAVIGATEERROR), 0u);
    EXPECT_EQ(TitleOf(m_browser.Get()), L"Valdrenne \u2014 Realm of Embers");
    Load(SiteUrl(L"/Client/login"));
    EXPECT_EQ(TitleOf(m_browser.Get()), L"Valdrenne \u2014 \u767B\u5F55");
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, AFailedLoadReportsNavigateErrorAndNoCompletion) {
    REQUIRE_SITE();
    Load(SiteUrl(L"/no-such-page"));
    ASSERT_EQ(m_sink->Count(DISPID_NAVIGATEERROR), 1u);
    EXPECT_EQ(m_sink->Last(DISPID_NAVIGATEERROR)->statusCode, 404);
    EXPECT_EQ(m_sink->Last(DISPID_NAVIGATEERROR)->url, SiteUrl(L"/no-such-page"));
    // Port 1 on the loopback: nothing listens there.
    Load(L"http://127.0.0.1:1/");
    ASSERT_EQ(m_sink->Count(DISPID_NAVIGATEERROR), 2u);
    // Failure HRESULTs have the top bit set and are negative as signed numbers, while HTTP
    // statuses such as the 404 above are positive. The sign is enough to tell the two kinds apart.
    EXPECT_LT(m_sink->Last(DISPID_NAVIGATEERROR)->statusCode, 0) << "an INET_E_ failure, not an HTTP status";
    EXPECT_EQ(m_sink->Count(DISPID_NAVIGATECOMPLETE2), 0u);
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, EachPageIsANewDocumentThatKeepsWhatItsHostSet) {
    Load(L"about:blank#first");
    ComPtr<IDispatch> firstDispatch;
    ASSERT_EQ(m_browser->get_Document(&firstDispatch), S_OK);
    ComPtr<IHTMLDocument2> first;
    ASSERT_EQ(firstDispatch.As(&first), S_OK);
    ComPtr<ICustomDoc> custom;
    ASSERT_EQ(first.As(&custom), S_OK);
    EXPECT_EQ(custom->SetUIHandler(static_cast<IDocHostUIHandler*>(m_site.Get())), S_OK);

    ComPtr<IHTMLElement> body;
    ASSERT_EQ(first->get_body(&body), S_OK);
    const UniqueBstr scroll(u"scroll"), no(u"no");
    VARIANT value;
    ::VariantInit(&value);
    V_VT(&value) = VT_BSTR;
    V_BSTR(&value) = no.Get();
    ASSERT_EQ(body->setAttribute(scroll.Get(), value, 0), S_OK);
    VARIANT readBack;
    ::VariantInit(&readBack);
    ASSERT_EQ(body->getAttribute(scroll.Get(), 0, &readBack), S_OK);
    ASSERT_EQ(V_VT(&readBack), VT_BSTR);
    EXPECT_EQ(BstrText(V_BSTR(&readBack)), L"no");
    ::VariantClear(&readBack);

    ComPtr<IHTMLStyle> style;
    ASSERT_EQ(body->get_style(&style), S_OK);
    const UniqueBstr hidden(u"hidden");
    ASSERT_EQ(style->put_overflow(hidden.Get()), S_OK);
    UniqueBstr overflow;
    ASSERT_EQ(style->get_overflow(overflow.Receive()), S_OK);
    EXPECT_EQ(BstrText(overflow.Get()), L"hidden");
    // A property the stand-in does not keep says so rather than pretending.
    EXPECT_EQ(style->put_color(VARIANT{}), E_NOTIMPL);

    // The host was asked about itself for this page, as the system's browser asks.
    EXPECT_EQ(m_site->hostInfoAsked, 1);
    EXPECT_EQ(m_site->downloadControlAsked, 1);

    Load(L"about:blank#second");
    ComPtr<IDispatch> secondDispatch;
    ASSERT_EQ(m_browser->get_Document(&secondDispatch), S_OK);
    EXPECT_NE(secondDispatch.Get(), firstDispatch.Get()) << "a new page is a new document";
    EXPECT_EQ(m_site->hostInfoAsked, 2);
    EXPECT_EQ(m_site->downloadControlAsked, 2);
    // The first document still holds what it was given; letting it go lets go of the handler.
    const ULONG siteReferences = m_site->References();
    custom.Reset();
    body.Reset();
    style.Reset();
    first.Reset();
    firstDispatch.Reset();
    EXPECT_EQ(m_site->References(), siteReferences - 1);
}

TEST_F(StandinBrowserTest, ASinkMayUnadviseItselfInsideAnEvent) {
    auto second = Make<TestSink>();
    DWORD secondCookie = 0;
    Advise(second.Get(), &secondCookie);
    // The sink disconnects while its first event is being delivered, so it records one event of
    // the two navigations, while the other sink must still receive both. Zeroing the cookie keeps
    // TearDown from handing in the old one.
    m_sink->onEvent = [this](const SeenEvent&) {
        m_connection->Unadvise(m_cookie);
        m_cookie = 0;
    };
    ASSERT_EQ(Navigate(m_browser.Get(), L"about:blank#a"), S_OK);
    ASSERT_EQ(Navigate(m_browser.Get(), L"about:blank#b"), S_OK);
    EXPECT_EQ(m_sink->events.size(), 1u);
    EXPECT_EQ(second->Count(DISPID_BEFORENAVIGATE2), 2u);
    EXPECT_EQ(m_connection->Unadvise(12345), CONNECT_E_NOCONNECTION);
    EXPECT_EQ(m_connection->Unadvise(secondCookie), S_OK);
    EXPECT_EQ(second->References(), 1u) << "an unadvised sink is let go";
}

TEST_F(StandinBrowserTest, LetsGoOfEverythingOnceTheHostIsDone) {
    Load(L"about:blank");
    ComPtr<IDispatch> document;
    ASSERT_EQ(m_browser->get_Document(&document), S_OK);
    ComPtr<ICustomDoc> custom;
    ASSERT_EQ(document.As(&custom), S_OK);
    custom->SetUIHandler(static_cast<IDocHostUIHandler*>(m_site.Get()));
    custom.Reset();
    document.Reset();

    // These steps repeat TearDown by hand, because the reference counts have to be read after the
    // browser is gone but before the fixture ends. TearDown then finds the pointers null and skips
    // them.
    ASSERT_EQ(m_connection->Unadvise(m_cookie), S_OK);
    m_connection.Reset();
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_EQ(m_object.As(&inPlace), S_OK);
    inPlace->InPlaceDeactivate();
    inPlace.Reset();
    m_object->Close(OLECLOSE_NOSAVE);
    m_browser.Reset();
    m_object.Reset();

    // The one remaining reference to each object is the fixture's own ComPtr. A higher count means
    // the browser, or a document it made, kept hold of its host.
    EXPECT_EQ(m_site->References(), 1u);
    EXPECT_EQ(m_sink->References(), 1u);
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    const auto canUnload = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void (*)()>(
        ::GetProcAddress(::GetModuleHandleW(L"standin_browser.dll"), "DllCanUnloadNow")));
    ASSERT_NE(canUnload, nullptr);
    // DllCanUnloadNow answers S_OK only when the library has no objects or locks outstanding, so
    // this also covers objects the test has no pointer to.
    EXPECT_EQ(canUnload(), S_OK) << "a stand-in object is still alive";
}

// --- driven from another process -----------------------------------------------------------

TEST_F(StandinBrowserTest, TheDriverNavigatesThePageAndTheHostMayCancel) {
    REQUIRE_SITE();
    m_sink->cancelWhenUrlHas = L"client=1";
    const std::wstring game = SiteUrl(L"/Client/play?server=1&client=1");
    const DriverRun cancelled = RunDriver({L"navigate", ThisProcessInstance(), game});
    // The driver exits with 0 whenever the browser answered, even if the host cancelled the
    // navigation. The outcome has to be read from the JSON.
    EXPECT_EQ(cancelled.exitCode, 0u) << cancelled.output;
    EXPECT_TRUE(Contains(cancelled.output, L"\"outcome\":\"cancelled\"")) << cancelled.output;
    ASSERT_EQ(m_sink->Count(DISPID_BEFORENAVIGATE2), 1u);
    EXPECT_EQ(m_sink->Last(DISPID_BEFORENAVIGATE2)->url, game);
    EXPECT_EQ(m_sink->Last(DISPID_BEFORENAVIGATE2)->page, BrowserDispatch());

    // The cancel filter is still set, but the site's root does not contain "client=1", so this
    // navigation goes through.
    const DriverRun loaded = RunDriver({L"navigate", ThisProcessInstance(), SiteUrl(L"/")});
    EXPECT_EQ(loaded.exitCode, 0u) << loaded.output;
    EXPECT_TRUE(Contains(loaded.output, L"\"outcome\":\"complete\"")) << loaded.output;
    EXPECT_TRUE(
        Contains(loaded.output, L"\"title\":\"Valdrenne \u2014 \u5BA2\u670D\u4E2D\u5FC3 Player Support\""))
        << loaded.output;
    EXPECT_EQ(m_sink->Count(DISPID_NAVIGATECOMPLETE2), 1u);
    EXPECT_EQ(m_sink->Count(DISPID_DOCUMENTCOMPLETE), 1u);
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, TheDriverChangesTheTitleAndTheHostHearsOfIt) {
    Load(L"about:blank#titled");
    const DriverRun run = RunDriver({L"title", ThisProcessInstance(), L"Crimson Keep \u2014 \u7EA2\u5821"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    ASSERT_EQ(m_sink->Count(DISPID_TITLECHANGE), 1u);
    EXPECT_EQ(m_sink->Last(DISPID_TITLECHANGE)->title, L"Crimson Keep \u2014 \u7EA2\u5821");
    // The first of the two came from loading the page and the second from the title change. The
    // last recorded event being NavigateComplete2 shows that it follows TitleChange, so a host
    // re-reading the title then gets the new one.
    ASSERT_EQ(m_sink->Count(DISPID_NAVIGATECOMPLETE2), 2u) << "hosts re-read the title at NavigateComplete2";
    EXPECT_EQ(m_sink->events.back().id, DISPID_NAVIGATECOMPLETE2);
    EXPECT_EQ(m_sink->events.back().url, L"about:blank#titled");
    EXPECT_EQ(TitleOf(m_browser.Get()), L"Crimson Keep \u2014 \u7EA2\u5821");
}

TEST_F(StandinBrowserTest, AFrameNavigatesWithADispatchOfItsOwnAndLeavesThePageAlone) {
    REQUIRE_SITE();
    Load(SiteUrl(L"/Client/play?server=1"));
    const std::wstring frameUrl = SiteUrl(L"/Client/login");
    const DriverRun run = RunDriver({L"frame", ThisProcessInstance(), frameUrl, L"gameframe"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(Contains(run.output, L"\"outcome\":\"complete\"")) << run.output;
    const SeenEvent* before = m_sink->Last(DISPID_BEFORENAVIGATE2);
    ASSERT_NE(before, nullptr);
    EXPECT_EQ(before->url, frameUrl);
    EXPECT_EQ(before->targetFrameName, L"gameframe");
    // A host recognises a frame by its dispatch differing from the browser's own. The later events
    // must carry this same dispatch, or the host could not match them to the navigation it saw
    // begin.
    EXPECT_NE(before->page, BrowserDispatch());
    EXPECT_EQ(m_sink->Last(DISPID_NAVIGATECOMPLETE2)->page, before->page);
    EXPECT_EQ(m_sink->Last(DISPID_DOCUMENTCOMPLETE)->page, before->page);
    EXPECT_EQ(TitleOf(m_browser.Get()), L"Valdrenne \u2014 Realm of Embers") << "the page's own title stays";
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, TheDriverListsTheInstanceWithEverythingItWasAsked) {
    // As the launcher's game window does: the title is read while NavigateComplete2 is handled.
    m_sink->onEvent = [this](const SeenEvent& event) {
        if (event.id == DISPID_NAVIGATECOMPLETE2) TitleOf(m_browser.Get());
    };
    Load(L"about:blank#listed");
    VARIANT level;
    ::VariantInit(&level);
    V_VT(&level) = VT_I4;
    // REFRESH_COMPLETELY is 3, and so is the type code VT_I4, which explains the two threes
    // expected in the journal below.
    V_I4(&level) = REFRESH_COMPLETELY;
    ASSERT_EQ(m_browser->Refresh2(&level), S_OK);
    EXPECT_EQ(m_browser->GoBack(), E_NOTIMPL);

    const DriverRun run = RunDriver({L"list", std::to_wstring(::GetCurrentProcessId())});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    const std::wstring instance = ThisProcessInstance();
    const std::wstring number = instance.substr(instance.find(L':') + 1);
    // For a name such as "1234:2" the number is "2". The comma is part of the search text so that
    // instance 2 is not found inside 21.
    EXPECT_TRUE(Contains(run.output, L"\"instance\":" + number + L",")) << run.output;
    EXPECT_TRUE(Contains(run.output, L"\"url\":\"about:blank#listed\"")) << run.output;
    EXPECT_TRUE(Contains(run.output, L"{\"call\":\"IWebBrowser2::Navigate2\",")) << run.output;
    EXPECT_TRUE(Contains(run.output, L"\"call\":\"IWebBrowser2::Refresh2\",")) << run.output;
    EXPECT_TRUE(Contains(run.output, L"\"levelType\":3,\"level\":3}")) << run.output;
    EXPECT_TRUE(Contains(run.output, L"{\"call\":\"IWebBrowser2::GoBack\","))
        << "unimplemented calls are recorded too";
    EXPECT_TRUE(Contains(run.output, L"\"hostInfoFlags\":12,\"downloadControl\":48")) << run.output;
    // The journal is one timeline: what the host did inside an event comes after the event,
    // and the event carries the host's answer.
    const size_t completed = run.output.find(L"{\"event\":\"NavigateComplete2\",");
    const size_t titleRead = run.output.find(L"{\"call\":\"IHTMLDocument2::get_title\",");
    // A text that was not found gives npos, the largest size_t. Without these checks a missing
    // title read would count as coming after the event and pass the order test.
    ASSERT_NE(completed, std::wstring::npos) << run.output;
    ASSERT_NE(titleRead, std::wstring::npos) << run.output;
    EXPECT_LT(completed, titleRead) << run.output;
    // The search is limited to the stretch from the event up to the title read, so the sink count
    // and result of some later event cannot satisfy it.
    EXPECT_TRUE(Contains(run.output.substr(completed, titleRead - completed),
                         L"\"sinks\":1,\"result\":\"0x00000000\""))
        << run.output;
}

TEST_F(StandinBrowserTest, RightClicksAndDownloadsAskTheHost) {
    Load(L"about:blank#asked");
    const DriverRun menu = RunDriver({L"contextmenu", ThisProcessInstance()});
    EXPECT_EQ(menu.exitCode, 0u) << menu.output;
    // The site's own counter shows that the host really was asked, while the JSON shows what the
    // browser made of the answer. Either check alone would miss half of the exchange.
    EXPECT_EQ(m_site->contextMenus, 1);
    EXPECT_TRUE(Contains(menu.output, L"\"menuShown\":false")) << menu.output;

    const DriverRun download =
        RunDriver({L"download", ThisProcessInstance(), L"http://127.0.0.1:1/patch.zip"});
    EXPECT_EQ(download.exitCode, 0u) << download.output;
    EXPECT_EQ(m_site->downloadManager->downloads, 1);
    EXPECT_TRUE(Contains(download.output, L"\"downloadStarted\":false")) << download.output;
}

TEST_F(StandinBrowserTest, AFailingScriptAsksTheHostsCommandTargetWhetherToShowItsBox) {
    Load(L"about:blank#script");
    const GUID docHostCommands = {
        0xf38bc242, 0xb950, 0x11d1, {0x89, 0x18, 0x00, 0xc0, 0x4f, 0xc2, 0xc8, 0x36}};
    const struct {
        const char* what;
        bool offered;
        HRESULT answer;
        VARIANT_BOOL goOn;
        const wchar_t* expected;
    } cases[] = {
        {"no command target", false, S_OK, VARIANT_TRUE,
         L"\"commandTarget\":false,\"result\":\"0x80040104\",\"outType\":0,\"boxShown\":true,\"scriptsGoOn\":"
         L"false"},
        {"handled, scripts go on", true, S_OK, VARIANT_TRUE,
         L"\"commandTarget\":true,\"result\":\"0x00000000\",\"outType\":11,\"boxShown\":false,"
         L"\"scriptsGoOn\":true"},
        {"handled, scripts stop", true, S_OK, VARIANT_FALSE, L"\"boxShown\":false,\"scriptsGoOn\":false"},
        {"left to the browser", true, OLECMDERR_E_NOTSUPPORTED, VARIANT_TRUE, L"\"boxShown\":true"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        m_site->commandTarget = c.offered ? Make<TestCommandTarget>() : nullptr;
        if (m_site->commandTarget) {
            m_site->commandTarget->answer = c.answer;
            m_site->commandTarget->goOn = c.goOn;
        }
        const DriverRun run = RunDriver({L"scripterror", ThisProcessInstance()});
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_TRUE(Contains(run.output, c.expected)) << run.output;
        if (!c.offered) continue;
        EXPECT_EQ(m_site->commandTarget->asked, 1);
        EXPECT_TRUE(m_site->commandTarget->group == docHostCommands);
        EXPECT_EQ(m_site->commandTarget->command, static_cast<DWORD>(OLECMDID_SHOWSCRIPTERROR));
        EXPECT_EQ(m_site->commandTarget->inType, VT_UNKNOWN) << "the failing page's document";
    }
}

TEST_F(StandinBrowserTest, TheDriverGivesThePageTheKeyboardAndThePageNotesItsKeys) {
    Load(L"about:blank#keys");
    const DriverRun run = RunDriver({L"focus", ThisProcessInstance()});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(Contains(run.output, L"\"focused\":true")) << run.output;
    const HWND page = ::GetFocus();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(::GetParent(page), m_window.Get());
    ::SendMessageW(page, WM_KEYDOWN, VK_ESCAPE, 1);
    ::SendMessageW(page, WM_KEYUP, VK_ESCAPE, 0xC0000001);
    const DriverRun list = RunDriver({L"list", std::to_wstring(::GetCurrentProcessId())});
    EXPECT_TRUE(Contains(list.output, L"{\"event\":\"page key\",\"seq\":"));
    EXPECT_TRUE(Contains(list.output, L"\"message\":\"WM_KEYDOWN\",\"key\":27}")) << list.output;
    EXPECT_TRUE(Contains(list.output, L"\"message\":\"WM_KEYUP\",\"key\":27}")) << list.output;
}

// A second stand-in, as a host makes one for a page's new window, and the instance number
// the driver knows it by.
struct SecondBrowser {
    ComPtr<IWebBrowser2> browser;
    std::wstring instance;
};

SecondBrowser MakeSecondBrowser() {
    SecondBrowser second;
    ::CoCreateInstance(CLSID_WebBrowser, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&second.browser));
    second.instance = ThisProcessInstance();
    return second;
}

std::wstring LocationOf(IWebBrowser2* browser) {
    UniqueBstr location;
    browser->get_LocationURL(location.Receive());
    return BstrText(location.Get());
}

TEST_F(StandinBrowserTest, APageOpensAWindowInTheBrowserItsHostHandsBack) {
    Load(L"about:blank#opener");
    const std::wstring opener = ThisProcessInstance();
    const SecondBrowser second = MakeSecondBrowser();
    ASSERT_TRUE(second.browser);
    m_sink->newWindow = [&] {
        IDispatch* window = nullptr;
        second.browser->QueryInterface(IID_PPV_ARGS(&window));
        return window;
    };
    const DriverRun run = RunDriver({L"open", opener, L"about:blank#popup"});
    EXPECT_EQ(run.exitCode, 0u) << run.output;
    EXPECT_TRUE(Contains(run.output, L"\"outcome\":\"opened\"")) << run.output;
    EXPECT_TRUE(
        Contains(run.output, L"\"newInstance\":" + second.instance.substr(second.instance.find(L':') + 1)))
        << run.output;
    ASSERT_EQ(m_sink->Count(DISPID_NEWWINDOW3), 1u);
    EXPECT_EQ(m_sink->Count(DISPID_NEWWINDOW2), 0u) << "NewWindow3 alone, unless asked for both";
    EXPECT_EQ(m_sink->Last(DISPID_NEWWINDOW3)->url, L"about:blank#popup");
    EXPECT_EQ(m_sink->Last(DISPID_NEWWINDOW3)->slotHeld, nullptr);

    // The new window loads the page itself, and knows who opened it.
    ASSERT_TRUE(
        PumpMessagesUntil([&] { return LocationOf(second.browser.Get()) == L"about:blank#popup"; }, kWaitMs));
    const DriverRun list = RunDriver({L"list", std::to_wstring(::GetCurrentProcessId())});
    const std::wstring openerNumber = opener.substr(opener.find(L':') + 1);
    EXPECT_TRUE(Contains(list.output, L"\"url\":\"about:blank#popup\"")) << list.output;
    EXPECT_TRUE(Contains(list.output, L"\"opener\":" + openerNumber + L",")) << list.output;
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, ABrowserWithBothEventsAsksNewWindow2FirstInTheSameSlot) {
    const std::wstring opener = ThisProcessInstance();
    const SecondBrowser second = MakeSecondBrowser();
    ASSERT_TRUE(second.browser);
    m_sink->newWindow = [&] {
        IDispatch* window = nullptr;
        second.browser->QueryInterface(IID_PPV_ARGS(&window));
        return window;
    };
    const DriverRun run = RunDriver({L"open", opener, L"about:blank#both", L"both"});
    EXPECT_TRUE(Contains(run.output, L"\"outcome\":\"opened\"")) << run.output;
    ASSERT_EQ(m_sink->events.size(), 2u);
    EXPECT_EQ(m_sink->events[0].id, DISPID_NEWWINDOW2);
    EXPECT_EQ(m_sink->events[1].id, DISPID_NEWWINDOW3);
    EXPECT_EQ(m_sink->events[0].slotHeld, nullptr);
    EXPECT_NE(m_sink->events[1].slotHeld, nullptr) << "what NewWindow2 was given";
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, AWindowTheHostCancelsOrLeavesAloneOpensNothingOfOurs) {
    const struct {
        const wchar_t* how;
        bool cancel;
        const wchar_t* outcome;
    } kCases[] = {
        {L"NewWindow3", true, L"cancelled"},
        {L"NewWindow2", true, L"cancelled"},
        {L"NewWindow3", false, L"system window"},
        {L"both", false, L"system window"},
    };
    for (const auto& c : kCases) {
        m_sink->cancelNewWindows = c.cancel;
        const DriverRun run = RunDriver({L"open", ThisProcessInstance(), L"http://127.0.0.1:1/", c.how});
        EXPECT_EQ(run.exitCode, 0u) << run.output;
        EXPECT_TRUE(Contains(run.output, std::wstring(L"\"outcome\":\"") + c.outcome + L"\""))
            << c.how << ": " << run.output;
    }
    EXPECT_EQ(m_sink->Count(DISPID_NEWWINDOW2), 2u);
    EXPECT_EQ(m_sink->Count(DISPID_NEWWINDOW3), 3u) << "a cancelled NewWindow2 asks no NewWindow3";
    const DriverRun sideways = RunDriver({L"open", ThisProcessInstance(), L"about:blank", L"sideways"});
    EXPECT_TRUE(Contains(sideways.output, L"unknown way to open a window")) << sideways.output;
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, ThePageClosesAndPlacesItsWindowThroughTheHost) {
    m_sink->cancelWindowClosing = true;
    const DriverRun closing = RunDriver({L"closewindow", ThisProcessInstance()});
    EXPECT_EQ(closing.exitCode, 0u) << closing.output;
    EXPECT_TRUE(Contains(closing.output, L"\"cancel\":-1")) << closing.output;
    ASSERT_EQ(m_sink->Count(DISPID_WINDOWCLOSING), 1u);
    EXPECT_FALSE(m_sink->Last(DISPID_WINDOWCLOSING)->childWindow);

    const DriverRun placed = RunDriver({L"windowrect", ThisProcessInstance(), L"left", L"-20", L"top", L"30",
                                        L"width", L"640", L"height", L"480"});
    EXPECT_EQ(placed.exitCode, 0u) << placed.output;
    std::vector<std::pair<DISPID, long>> seen;
    for (const SeenEvent& event : m_sink->events) {
        if (event.id != DISPID_WINDOWCLOSING) seen.emplace_back(event.id, event.number);
    }
    EXPECT_EQ(seen, (std::vector<std::pair<DISPID, long>>{{DISPID_WINDOWSETLEFT, -20},
                                                          {DISPID_WINDOWSETTOP, 30},
                                                          {DISPID_WINDOWSETWIDTH, 640},
                                                          {DISPID_WINDOWSETHEIGHT, 480}}));
    EXPECT_EQ(RunDriver({L"windowrect", ThisProcessInstance(), L"width"}).exitCode, 2u);
    const DriverRun wrong = RunDriver({L"windowrect", ThisProcessInstance(), L"depth", L"3"});
    EXPECT_TRUE(Contains(wrong.output, L"not a window rect")) << wrong.output;
    ExpectGoodLayouts();
}

TEST_F(StandinBrowserTest, WhatTheHostWritesBecomesThePageAndItsLinksCanBeFollowed) {
    Load(L"about:blank");
    ComPtr<IDispatch> dispatch;
    ASSERT_EQ(m_browser->get_Document(&dispatch), S_OK);
    ComPtr<IHTMLDocument2> document;
    ASSERT_EQ(dispatch.As(&document), S_OK);
    SAFEARRAY* lines = ::SafeArrayCreateVector(VT_VARIANT, 0, 2);
    ASSERT_NE(lines, nullptr);
    VARIANT* items = nullptr;
    ASSERT_EQ(::SafeArrayAccessData(lines, reinterpret_cast<void**>(&items)), S_OK);
    V_VT(&items[0]) = VT_BSTR;
    V_BSTR(&items[0]) = ::SysAllocString(L"<html><head><title>Written &amp; read</title></head>");
    V_VT(&items[1]) = VT_BSTR;
    V_BSTR(&items[1]) =
        ::SysAllocString(L"<body><A HREF='about:blank?a=1&amp;b=2' id=\"again\">x</A></body></html>");
    ::SafeArrayUnaccessData(lines);
    EXPECT_EQ(document->write(lines), S_OK);
    ::SafeArrayDestroy(lines);
    EXPECT_EQ(document->close(), S_OK);
    EXPECT_EQ(TitleOf(m_browser.Get()), L"Written & read");

    const DriverRun none = RunDriver({L"link", ThisProcessInstance(), L"elsewhere"});
    EXPECT_TRUE(Contains(none.output, L"\"outcome\":\"no such link\"")) << none.output;
    const DriverRun followed = RunDriver({L"link", ThisProcessInstance(), L"again"});
    EXPECT_TRUE(Contains(followed.output, L"\"outcome\":\"complete\"")) << followed.output;
    EXPECT_EQ(m_sink->Last(DISPID_BEFORENAVIGATE2)->url, L"about:blank?a=1&b=2");
    EXPECT_EQ(LocationOf(m_browser.Get()), L"about:blank?a=1&b=2");
}

TEST_F(StandinBrowserTest, TheDriverSaysWhenItCannotDoWhatItWasAsked) {
    // The name is well formed but matches no live browser, so the driver gets as far as looking it
    // up and exits with 1. The cases below fail on their argument count and exit with 2.
    const DriverRun nobody = RunDriver({L"navigate", L"4000000:1", L"about:blank"});
    EXPECT_EQ(nobody.exitCode, 1u) << nobody.output;
    EXPECT_TRUE(Contains(nobody.output, L"\"error\":")) << nobody.output;
    EXPECT_EQ(RunDriver({L"navigate", ThisProcessInstance()}).exitCode, 2u) << "a URL is needed";
    EXPECT_EQ(RunDriver({}).exitCode, 2u);
    EXPECT_EQ(m_sink->events.size(), 0u);
}

}  // namespace
