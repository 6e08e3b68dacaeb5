// The browser host with the system's real WebBrowser control. Under Wine the control creates,
// activates in place and navigates (BeforeNavigate2 fires inside Navigate2 and the request
// reaches our loopback server) but has no HTML engine: no page renders, and neither
// NavigateComplete2 nor DocumentComplete ever fires. The events a page would send are
// therefore delivered here to an event sink of the host's own kind, the way the browser
// delivers them on Windows.

#include "tests/standin/MessagePump.h"
#include "tests/win32/LoopbackHttpServer.h"

#include <gtest/gtest.h>

#include <downloadmgr.h>
#include <exdisp.h>
#include <exdispid.h>
#include <mshtmdid.h>
#include <mshtmhst.h>
#include <ocidl.h>
#include <olectl.h>
#include <shobjidl.h>
#include <wrl/client.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/win32/activex/ComObject.h"
#include "toolkit/win32/browser/DocHostCommandTarget.h"
#include "toolkit/win32/browser/WebBrowserEventHandler.h"
#include "toolkit/win32/browser/WebBrowserEventSink.h"
#include "toolkit/win32/browser/WebBrowserHost.h"
#include "toolkit/win32/browser/WebBrowserHostOwner.h"
#include "toolkit/win32/handles/UniqueBstr.h"
#include "toolkit/win32/text/WideText.h"
#include "toolkit/win32/window/PaintManager.h"

using Microsoft::WRL::ComPtr;

namespace {

// Drives CWebBrowserHost with the real control and watches it from both sides. TestOwner answers
// the host's questions from plain fields, RecordingHandler notes the events that get through, and
// a loopback server shared by the suite shows which requests left. Waiting means pumping messages,
// since the control works on this thread. Events the control does not send are packed by Fire and
// the small VARIANT helpers into Invoke calls on a sink. The teardown cases compare windows, COM
// objects and handles with counts taken beforehand, after pending work has drained.
constexpr DWORD kEventTimeoutMs = 15000;
// In the parent's client coordinates: 400 wide and 300 high.
constexpr RECT kBrowserRect = {10, 20, 410, 320};

// The browser's network work comes back to this thread as messages.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = kEventTimeoutMs) {
    return PumpMessagesUntil(done, timeoutMs);
}

// Gives empty text for anything but a filled BSTR, so an event with an odd argument is still
// recorded and shows up as a mismatch.
std::u16string TextOf(const VARIANT* value) {
    if (!value || V_VT(value) != VT_BSTR || !V_BSTR(value)) return {};
    // The length comes from the BSTR's own prefix, so zero units inside the text are kept. The
    // copy outlives the event, whose strings belong to the caller.
    return std::u16string(AsUtf16(V_BSTR(value)), ::SysStringLen(V_BSTR(value)));
}

std::u16string TextOf(BSTR value) {
    // A null BSTR is a valid way to write an empty string.
    return value ? std::u16string(AsUtf16(value), ::SysStringLen(value)) : u"";
}

// Reads a COM object's reference count without changing it.
ULONG ReferenceCount(IUnknown* object) {
    // Release returns the count that is left. The caller must hold a reference of its own, or this
    // Release could be the last.
    object->AddRef();
    return object->Release();
}

BOOL CALLBACK CountWindow(HWND, LPARAM total) {
    // The LPARAM carries the address of the caller's counter, and TRUE keeps the enumeration
    // going.
    ++*reinterpret_cast<int*>(total);
    return TRUE;
}

// EnumThreadWindows gives top-level windows only, so the children are counted from here.
// EnumChildWindows already goes down through grandchildren, so CountWindow need not descend and no
// window is counted twice.
BOOL CALLBACK CountWindowAndChildren(HWND window, LPARAM total) {
    CountWindow(window, total);
    ::EnumChildWindows(window, CountWindow, total);
    return TRUE;
}

// Every window of this thread, children included.
int CountThreadWindows() {
    int count = 0;
    ::EnumThreadWindows(::GetCurrentThreadId(), CountWindowAndChildren, reinterpret_cast<LPARAM>(&count));
    return count;
}

DWORD UserObjects() {
    // Counts for the whole process, other threads included, unlike CountThreadWindows.
    return ::GetGuiResources(::GetCurrentProcess(), GR_USEROBJECTS);
}
DWORD GdiObjects() {
    return ::GetGuiResources(::GetCurrentProcess(), GR_GDIOBJECTS);
}

// Notes what reaches it and cancels navigations whose address contains cancelWhenContains.
struct RecordingHandler final : CWebBrowserEventHandler {
    // Empty means that nothing is cancelled.
    std::u16string cancelWhenContains;
    // Runs inside the event, while the browser is still in its call; the teardown case destroys
    // the host from here.
    std::function<void()> duringBeforeNavigate;
    std::vector<std::u16string> beforeNavigate;
    std::vector<std::u16string> navigateComplete;
    std::u16string completedControlName;
    std::vector<std::u16string> navigateError;
    // Keeps its former value when the status does not arrive as a VT_I4.
    LONG navigateErrorStatus = 0;
    std::vector<std::u16string> newWindow;
    DWORD newWindowFlags = 0;
    std::u16string newWindowContext;
    // Starts at a value that the case's expected command differs from, so an event that never came
    // cannot pass for one.
    long stateCommand = -1;
    VARIANT_BOOL stateEnabled = VARIANT_FALSE;
    int progressChanges = 0;
    int contextMenus = 0;
    int downloads = 0;
    // The page's own window: each event as "name value".
    std::vector<std::u16string> windowEvents;
    std::vector<std::u16string> documentComplete;

    HRESULT BeforeNavigate2(IDispatch*, VARIANT*& url, VARIANT*&, VARIANT*&, VARIANT*&, VARIANT*&,
                            VARIANT_BOOL*& cancel) override {
        beforeNavigate.push_back(TextOf(url));
        // The test for an empty keyword is needed: find with an empty string succeeds at position
        // 0 and would cancel every navigation.
        if (!cancelWhenContains.empty() && TextOf(url).find(cancelWhenContains) != std::u16string::npos)
            *cancel = VARIANT_TRUE;
        // Last on purpose in this order: the hook may destroy the host, and the browser's
        // arguments are not touched after it.
        if (duringBeforeNavigate) duringBeforeNavigate();
        return S_OK;
    }
    HRESULT NavigateError(IDispatch*, VARIANT*& url, VARIANT*&, VARIANT*& statusCode,
                          VARIANT_BOOL*&) override {
        navigateError.push_back(TextOf(url));
        if (statusCode && V_VT(statusCode) == VT_I4) navigateErrorStatus = V_I4(statusCode);
        return S_OK;
    }
    HRESULT NavigateComplete2(IDispatch*, VARIANT*& url, const CDuiString& controlName) override {
        // Text is copied here because url is only lent for the length of the event.
        navigateComplete.push_back(TextOf(url));
        completedControlName = controlName.Str();
        return S_OK;
    }
    HRESULT ProgressChange(LONG, LONG) override {
        // Counted so that a case can show this event is not passed on by the sink.
        ++progressChanges;
        return S_OK;
    }
    HRESULT NewWindow3(IDispatch**, VARIANT_BOOL*& cancel, DWORD flags, BSTR context, BSTR url) override {
        newWindow.push_back(TextOf(url));
        // Flags and context are kept beside the address, so that a sink that mixed up the order of
        // the arguments would be noticed.
        newWindowFlags = flags;
        newWindowContext = TextOf(context);
        *cancel = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT CommandStateChange(long command, VARIANT_BOOL enable) override {
        stateCommand = command;
        stateEnabled = enable;
        return S_OK;
    }
    HRESULT ShowContextMenu(DWORD, POINT*, IUnknown*, IDispatch*) override {
        ++contextMenus;
        // S_OK tells the browser that the host has dealt with the menu, so it shows none of its
        // own.
        return S_OK;
    }
    HRESULT Download(IMoniker*, IBindCtx*, DWORD, LONG, BINDINFO*, LPCOLESTR, LPCOLESTR, UINT) override {
        ++downloads;
        // S_OK takes the download over, and as nothing is done with it, it ends here.
        return S_OK;
    }
    HRESULT NewWindow2(IDispatch** dispatch, VARIANT_BOOL*& cancel) override {
        // The slot for the new window's dispatch is recorded as present or not; cancelling means
        // that it need not be filled.
        windowEvents.push_back(dispatch ? u"NewWindow2" : u"NewWindow2 without a slot");
        *cancel = VARIANT_TRUE;
        return S_OK;
    }
    HRESULT DocumentComplete(IDispatch*, VARIANT*& url) override {
        documentComplete.push_back(TextOf(url));
        return S_OK;
    }
    HRESULT TitleChange(BSTR title) override {
        windowEvents.push_back(u"TitleChange " + TextOf(title));
        return S_OK;
    }
    HRESULT WindowClosing(VARIANT_BOOL isChildWindow, VARIANT_BOOL*& cancel) override {
        windowEvents.push_back(isChildWindow ? u"WindowClosing child" : u"WindowClosing");
        *cancel = VARIANT_TRUE;
        return S_OK;
    }
    // These four go through Note, so one list shows both the values and the order of the calls.
    HRESULT WindowSetLeft(long left) override { return Note(u"WindowSetLeft", left); }
    HRESULT WindowSetTop(long top) override { return Note(u"WindowSetTop", top); }
    HRESULT WindowSetWidth(long width) override { return Note(u"WindowSetWidth", width); }
    HRESULT WindowSetHeight(long height) override { return Note(u"WindowSetHeight", height); }

private:
    HRESULT Note(const std::u16string& name, long value) {
        // The digits and the minus sign are ASCII, so each char can be widened by itself: -20 for
        // WindowSetLeft is noted as "WindowSetLeft -20".
        const std::string number = std::to_string(value);
        windowEvents.push_back(name + u" " + std::u16string(number.begin(), number.end()));
        return S_OK;
    }
};

// Answers from its fields at the moment of asking, so a case can change them after the host
// exists. The home page and the name go out as views into these strings, which therefore have to
// outlive any use of the view.
struct TestOwner final : WebBrowserHostOwner {
    // Null stands for an owner without a handler.
    CWebBrowserEventHandler* handler = nullptr;
    std::u16string homePage;
    bool autoNavigate = true;
    std::u16string name = u"WebBrowser";
    CPaintManagerUI* manager = nullptr;

    CWebBrowserEventHandler* EventHandler() override { return handler; }
    std::u16string_view HomePage() override { return homePage; }
    bool AutoNavigate() override { return autoNavigate; }
    std::u16string_view ControlName() override { return name; }
    CPaintManagerUI* Manager() override { return manager; }
};

// Each case gets a fresh parent window, handler and owner, while OLE, the window class and the
// server last for the whole suite. Because the server is shared, every case asks for paths of its
// own, or a request from an earlier one could be mistaken for its own.
class WebBrowserHostTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // OLE and not only COM: in-place activation needs it, on a single-threaded apartment. It
        // is paired with OleUninitialize at the end of the suite.
        ASSERT_TRUE(SUCCEEDED(::OleInitialize(nullptr)));
        WNDCLASSEXW windowClass = {};
        windowClass.cbSize = sizeof(windowClass);
        windowClass.lpfnWndProc = ::DefWindowProcW;
        windowClass.hInstance = ::GetModuleHandleW(nullptr);
        windowClass.lpszClassName = L"WebBrowserHostTestWindow";
        ::RegisterClassExW(&windowClass);
        s_server = std::make_unique<LoopbackHttpServer>();
        ASSERT_TRUE(s_server->IsListening());
    }
    static void TearDownTestSuite() {
        // The server is stopped while OLE is still up.
        s_server.reset();
        ::OleUninitialize();
    }

    void SetUp() override {
        m_parent = CreateParent();
        ASSERT_NE(m_parent, nullptr);
        // A raw pointer to a member of the fixture. It stays valid for the whole case, since a
        // host declared in a test body is gone before the fixture is.
        m_owner.handler = &m_handler;
    }
    void TearDown() override {
        // Lets go of requests that are still held, also when the case stopped early at a failed
        // assertion.
        s_server->ReleaseHeld();
        // A case may have destroyed the parent already, so the window is checked first.
        if (::IsWindow(m_parent)) ::DestroyWindow(m_parent);
    }

    // Never shown: the browser needs a window tree, not a screen, and under Wine without a
    // window manager every shown top-level window takes seconds to go away.
    static HWND CreateParent() {
        return ::CreateWindowExW(0, L"WebBrowserHostTestWindow", L"browser host test",
                                 WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0, 640, 480, nullptr, nullptr,
                                 ::GetModuleHandleW(nullptr), nullptr);
    }

    static LoopbackHttpServer& Server() { return *s_server; }
    bool WaitForRequest(const std::string& path) {
        // True once the server has seen the path, false when the time limit runs out; the messages
        // are pumped in between.
        return PumpUntil([&] { return Server().Saw(path); });
    }

    static inline std::unique_ptr<LoopbackHttpServer> s_server;
    HWND m_parent = nullptr;
    RecordingHandler m_handler;
    TestOwner m_owner;
};

// Reaches the host's site the way the control does, through the IOleObject it was set on. The
// result is null if the control lacks the interface or has no site, so callers check it. ComPtr
// releases the reference that GetClientSite hands over.
ComPtr<IOleClientSite> ClientSiteOf(IWebBrowser2* browser) {
    ComPtr<IOleObject> object;
    ComPtr<IOleClientSite> site;
    if (SUCCEEDED(browser->QueryInterface(IID_PPV_ARGS(&object)))) object->GetClientSite(&site);
    return site;
}

// An event call as the browser makes it; arguments are given in their declared order.
HRESULT Fire(IDispatch* sink, DISPID id, std::vector<VARIANT> arguments, REFIID iid = IID_NULL) {
    // Invoke expects the arguments last to first. Of the seven of BeforeNavigate2, the browser
    // object given first lands at index 6 and the cancel flag at index 0.
    std::vector<VARIANT> reversed(arguments.rbegin(), arguments.rend());
    // The arguments are all positional, so there are no named ones to list.
    DISPPARAMS params = {reversed.data(), nullptr, static_cast<UINT>(reversed.size()), 0};
    // The VARIANTs are not cleared afterwards: what they point to stays with the caller, and must
    // live until the call returns.
    return sink->Invoke(id, iid, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
}

// Wraps a VARIANT by reference, the form in which the browser sends addresses and headers. The
// value wrapped must outlive the call.
VARIANT ByRef(VARIANT* value) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&argument) = value;
    return argument;
}
// The receiver writes its answer straight into the caller's variable, which is how a cancel gets
// back to the browser.
VARIANT ByRef(VARIANT_BOOL* value) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_BYREF | VT_BOOL;
    V_BOOLREF(&argument) = value;
    return argument;
}
VARIANT ByRef(IDispatch** value) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_BYREF | VT_DISPATCH;
    V_DISPATCHREF(&argument) = value;
    return argument;
}
// No reference is added, and none may be released: a VariantClear on the result would take one
// away from the caller.
VARIANT OfDispatch(IDispatch* value) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_DISPATCH;
    V_DISPATCH(&argument) = value;
    return argument;
}
VARIANT OfLong(LONG value) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_I4;
    V_I4(&argument) = value;
    return argument;
}
VARIANT OfBool(VARIANT_BOOL value) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_BOOL;
    V_BOOL(&argument) = value;
    return argument;
}
// Not owned: the BSTR stays with the caller.
VARIANT OfBstr(BSTR value) {
    VARIANT argument;
    ::VariantInit(&argument);
    V_VT(&argument) = VT_BSTR;
    V_BSTR(&argument) = value;
    return argument;
}

}  // namespace

TEST_F(WebBrowserHostTest, CreatesTheControlInPlaceInsideItsHostWindow) {
    CWebBrowserHost host(m_owner);
    EXPECT_FALSE(host.IsCreated());
    EXPECT_EQ(host.GetWebBrowser2(), nullptr);
    // Before Create there is no control, so both calls are refused instead of being kept for
    // later.
    EXPECT_EQ(host.Navigate2(Server().Url("/too-early")), E_UNEXPECTED);
    EXPECT_EQ(host.Refresh2(REFRESH_COMPLETELY), E_UNEXPECTED);

    ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
    ASSERT_TRUE(host.IsCreated());
    EXPECT_EQ(host.Create(m_parent, kBrowserRect), S_FALSE) << "a second Create changes nothing";

    const HWND hostWindow = host.GetHostWindow();
    ASSERT_TRUE(::IsWindow(hostWindow));
    EXPECT_EQ(::GetParent(hostWindow), m_parent);
    // GetWindowRect answers in screen coordinates. MapWindowPoints reads the RECT as two points
    // and brings both corners into the parent's client area, where kBrowserRect is given.
    RECT placed = {};
    ::GetWindowRect(hostWindow, &placed);
    ::MapWindowPoints(nullptr, m_parent, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, kBrowserRect.left);
    EXPECT_EQ(placed.top, kBrowserRect.top);
    EXPECT_EQ(placed.right, kBrowserRect.right);
    EXPECT_EQ(placed.bottom, kBrowserRect.bottom);

    // In place: the control's own window lives inside the host window.
    const ComPtr<IWebBrowser2> browser = host.GetWebBrowser2();
    ASSERT_NE(browser, nullptr);
    ComPtr<IOleInPlaceObject> inPlace;
    ASSERT_TRUE(SUCCEEDED(browser.As(&inPlace)));
    HWND controlWindow = nullptr;
    ASSERT_TRUE(SUCCEEDED(inPlace->GetWindow(&controlWindow)));
    // IsChild accepts any depth, so the control may put windows of its own in between.
    EXPECT_TRUE(::IsChild(hostWindow, controlWindow));
    ComPtr<IOleClientSite> site = ClientSiteOf(browser.Get());
    ASSERT_NE(site, nullptr);
    ComPtr<IOleInPlaceSite> inPlaceSite;
    ASSERT_TRUE(SUCCEEDED(site.As(&inPlaceSite)));
    HWND siteWindow = nullptr;
    EXPECT_EQ(inPlaceSite->GetWindow(&siteWindow), S_OK);
    // The site must name the host window here, since this is where the control learns which window
    // to live in.
    EXPECT_EQ(siteWindow, hostWindow);

    // Both the place and the size change: the new rectangle is 200 by 100, so the control's client
    // area must end at 200 and 100.
    const RECT moved = {50, 60, 250, 160};
    host.SetPos(moved);
    ::GetWindowRect(hostWindow, &placed);
    ::MapWindowPoints(nullptr, m_parent, reinterpret_cast<POINT*>(&placed), 2);
    EXPECT_EQ(placed.left, moved.left);
    EXPECT_EQ(placed.bottom, moved.bottom);
    RECT controlRect = {};
    ::GetClientRect(controlWindow, &controlRect);
    EXPECT_EQ(controlRect.right, moved.right - moved.left) << "the control follows the host's size";
    EXPECT_EQ(controlRect.bottom, moved.bottom - moved.top);

    // Reads the style bit itself. IsWindowVisible also looks at the parents, and as the test's
    // parent is never shown it would give false either way.
    const auto shown = [&] { return (::GetWindowLongW(hostWindow, GWL_STYLE) & WS_VISIBLE) != 0; };
    EXPECT_TRUE(shown());
    host.SetVisible(false);
    EXPECT_FALSE(shown());
    host.SetVisible(true);
    EXPECT_TRUE(shown());

    // browser, inPlace and site still hold references here, so the window has to go at Destroy and
    // cannot wait for the last release.
    host.Destroy();
    EXPECT_FALSE(host.IsCreated());
    EXPECT_FALSE(::IsWindow(hostWindow));
    EXPECT_EQ(host.GetWebBrowser2(), nullptr);
}

TEST_F(WebBrowserHostTest, AFailedCreationLeavesNothingBehind) {
    // Not a registered class: made up for this test.
    constexpr CLSID kNoSuchClass = {
        0x6d1c2f7e, 0x0b3a, 0x4c55, {0x9e, 0x21, 0x5a, 0x7b, 0x13, 0x42, 0x8c, 0x01}};
    const int windowsBefore = CountThreadWindows();
    // Compared as a difference and not with zero, so objects that exist already do not matter.
    const long objectsBefore = ComObjectsAlive();
    CWebBrowserHost host(m_owner);
    // Fails because no such class is registered, and that error must come back as it is.
    EXPECT_EQ(host.Create(m_parent, kBrowserRect, true, kNoSuchClass), REGDB_E_CLASSNOTREG);
    // The same host object is used again after the first failure, and now has no parent to live
    // in.
    EXPECT_EQ(host.Create(nullptr, kBrowserRect), E_INVALIDARG);
    EXPECT_FALSE(host.IsCreated());
    EXPECT_EQ(host.GetHostWindow(), nullptr);
    EXPECT_EQ(CountThreadWindows(), windowsBefore);
    EXPECT_EQ(ComObjectsAlive(), objectsBefore);
    // Shows that a failed attempt leaves no half-made state that a later one would trip over.
    EXPECT_EQ(host.Create(m_parent, kBrowserRect), S_OK) << "and the host can still be created";
}

TEST_F(WebBrowserHostTest, OpensTheHomePageOnlyWhenAskedTo) {
    struct Case {
        bool autoNavigate;
        const char* homePath;
        bool requested;
    };
    const Case cases[] = {
        {true, "/home-auto", true},
        {false, "/home-manual", false},
        {true, nullptr, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.homePath ? c.homePath : "(no home page)");
        m_owner.autoNavigate = c.autoNavigate;
        // An empty string stands for no home page, the third case, where navigating automatically
        // has nothing to go to.
        m_owner.homePage = c.homePath ? Server().Url(c.homePath) : u"";
        CWebBrowserHost host(m_owner);
        ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
        if (c.requested) {
            EXPECT_TRUE(WaitForRequest(c.homePath));
        } else {
            // A later navigation is requested after anything Create would have started.
            const std::string probe = std::string("/probe-after") + (c.homePath ? c.homePath : "-nothing");
            // That a request does not come cannot be waited for, so a second one marks the point.
            // Once "/probe-after/home-manual" has been seen, "/home-manual" should have been seen
            // too, had it been sent.
            ASSERT_EQ(host.Navigate2(Server().Url(probe)), S_OK);
            ASSERT_TRUE(WaitForRequest(probe));
            if (c.homePath) {
                EXPECT_FALSE(Server().Saw(c.homePath));
            }
        }
    }
}

TEST_F(WebBrowserHostTest, BeforeNavigate2ReachesTheHandlerAndCancellingKeepsTheRequestBack) {
    // The same steps with and without the keyword: only the handler's answer differs, so the
    // allowed case shows that the steps would catch a request that a cancel let through.
    struct Case {
        const char* path;
        bool cancelled;
    };
    const Case cases[] = {
        {"/login?go=keyword", true},
        {"/login?go=elsewhere", false},
    };
    // The marker addresses do not contain the keyword, so they are let through in both cases.
    m_handler.cancelWhenContains = u"keyword";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CWebBrowserHost host(m_owner);
        ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
        // Drops anything noted so far, so that index 0 is the navigation to the target.
        m_handler.beforeNavigate.clear();
        const std::u16string target = Server().Url(c.path);
        ASSERT_EQ(host.Navigate2(target), S_OK);
        // Waits instead of checking at once, as the event may come from the message loop and not
        // from inside Navigate2.
        ASSERT_TRUE(PumpUntil([&] { return !m_handler.beforeNavigate.empty(); }));
        EXPECT_EQ(m_handler.beforeNavigate[0], target) << "the handler gets the address";

        const std::string marker = std::string("/marker-") + (c.cancelled ? "cancelled" : "allowed");
        ASSERT_EQ(host.Navigate2(Server().Url(marker)), S_OK);
        if (c.cancelled) {
            ASSERT_TRUE(WaitForRequest(marker));
            EXPECT_FALSE(Server().Saw(c.path)) << "its request would have left before the marker's";
        } else {
            // Both requests are waited for together, since their order does not matter when
            // neither is cancelled.
            EXPECT_TRUE(PumpUntil([&] { return Server().Saw(marker) && Server().Saw(c.path); }));
        }
    }
}

TEST_F(WebBrowserHostTest, WithoutAHandlerNavigationsGoOnAndALaterHandlerIsUsed) {
    // Set before the host is made, so creation and the first navigation run with no handler at
    // all.
    m_owner.handler = nullptr;
    CWebBrowserHost host(m_owner);
    ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
    ASSERT_EQ(host.Navigate2(Server().Url("/unwatched")), S_OK);
    EXPECT_TRUE(WaitForRequest("/unwatched"));

    // The handler is asked for at each event, so one set after creation takes effect. Once a
    // page has arrived the browser announces navigations from its message loop.
    m_owner.handler = &m_handler;
    const std::u16string watched = Server().Url("/watched");
    ASSERT_EQ(host.Navigate2(watched), S_OK);
    ASSERT_TRUE(PumpUntil([&] { return !m_handler.beforeNavigate.empty(); }));
    // The first entry is the second navigation: nothing was noted for "/unwatched", which went out
    // while there was no handler.
    EXPECT_EQ(m_handler.beforeNavigate[0], watched);
    EXPECT_TRUE(WaitForRequest("/watched"));
}

TEST_F(WebBrowserHostTest, Refresh2AndGetWebBrowser2ReachTheControl) {
    m_owner.homePage = Server().Url("/refreshed");
    CWebBrowserHost host(m_owner);
    ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
    // Ensures that the navigation has started before the browser is asked where it is.
    ASSERT_TRUE(WaitForRequest("/refreshed"));

    const ComPtr<IWebBrowser2> browser = host.GetWebBrowser2();
    ASSERT_NE(browser, nullptr);
    UniqueBstr location;
    // The browser allocates the text, and the UniqueBstr frees it.
    ASSERT_EQ(browser->get_LocationURL(location.Receive()), S_OK);
    EXPECT_EQ(location.View(), Server().Url("/refreshed")) << "the browser that went to the home page";

    // Under Wine there is no document to reload, and the browser says so: the host passes on
    // the browser's own answer to a 32-bit refresh level.
    VARIANT level = OfLong(REFRESH_COMPLETELY);
    const HRESULT direct = browser->Refresh2(&level);
    // Compared with the control's own answer to the same level and not with a fixed code, so the
    // check holds whether or not there is a document to reload.
    EXPECT_EQ(host.Refresh2(REFRESH_COMPLETELY), direct);
}

TEST_F(WebBrowserHostTest, TheSiteAnswersAmbientPropertiesHostQuestionsAndDownloads) {
    CWebBrowserHost host(m_owner);
    ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
    ComPtr<IOleClientSite> site = ClientSiteOf(host.GetWebBrowser2().Get());
    ASSERT_NE(site, nullptr);

    // Ambient properties.
    ComPtr<IDispatch> ambient;
    ASSERT_TRUE(SUCCEEDED(site.As(&ambient)));
    DISPPARAMS none = {};
    VARIANT value;
    ::VariantInit(&value);
    ASSERT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr),
              S_OK);
    EXPECT_EQ(V_VT(&value), VT_I4);
    // 0x30 is DLCTL_DLIMAGES, 0x10, together with DLCTL_VIDEOS, 0x20.
    EXPECT_EQ(V_I4(&value), 0x30) << "images and videos are loaded";
    // Properties the site has no opinion on are refused, which leaves the browser to its own
    // default.
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_USERMODE, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    // The interface argument of Invoke is reserved and must be IID_NULL.
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_IUnknown, 0, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr),
              E_INVALIDARG);

    // The document's host questions.
    ComPtr<IDocHostUIHandler> ui;
    ASSERT_TRUE(SUCCEEDED(site.As(&ui)));
    // Filled with values that differ from the answer, to tell apart what the site adds and what it
    // replaces: DIALOG stays and two flags join it, while the double-click setting is overwritten.
    DOCHOSTUIINFO info = {sizeof(info), DOCHOSTUIFLAG_DIALOG, DOCHOSTUIDBLCLK_SHOWCODE, nullptr, nullptr};
    EXPECT_EQ(ui->GetHostInfo(&info), S_OK);
    EXPECT_EQ(info.dwFlags, DWORD(DOCHOSTUIFLAG_DIALOG | DOCHOSTUIFLAG_NO3DBORDER | DOCHOSTUIFLAG_SCROLL_NO));
    EXPECT_EQ(info.dwDoubleClick, DWORD(DOCHOSTUIDBLCLK_DEFAULT));

    POINT where = {1, 2};
    EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &where, nullptr, nullptr), S_OK);
    EXPECT_EQ(m_handler.contextMenus, 1);

    // Out parameters that a default handler leaves alone come back empty, not as they went in.
    const auto garbage = reinterpret_cast<void*>(0x1234);
    // Starts as an invalid address that is only compared and never followed. A caller that got it
    // back would treat it as a real string and try to free it.
    LPWSTR translated = static_cast<LPWSTR>(garbage);
    wchar_t address[] = L"http://example.invalid/";
    EXPECT_EQ(ui->TranslateUrl(0, address, &translated), S_OK);
    EXPECT_EQ(translated, nullptr);
    LPOLESTR keyPath = static_cast<LPOLESTR>(garbage);
    EXPECT_EQ(ui->GetOptionKeyPath(&keyPath, 0), S_OK);
    EXPECT_EQ(keyPath, nullptr);
    IDispatch* external = static_cast<IDispatch*>(garbage);
    EXPECT_EQ(ui->GetExternal(&external), E_NOTIMPL) << "page scripts get no external object";
    EXPECT_EQ(external, nullptr);
    IDropTarget* dropTarget = static_cast<IDropTarget*>(garbage);
    EXPECT_EQ(ui->GetDropTarget(nullptr, &dropTarget), E_NOTIMPL);
    EXPECT_EQ(dropTarget, nullptr);
    IDataObject* dataObject = static_cast<IDataObject*>(garbage);
    EXPECT_EQ(ui->FilterDataObject(nullptr, &dataObject), S_OK);
    EXPECT_EQ(dataObject, nullptr);
    // S_FALSE says the host shows no menus or toolbars of its own, so the browser goes on with its
    // own.
    EXPECT_EQ(ui->ShowUI(0, nullptr, nullptr, nullptr, nullptr), S_FALSE);
    EXPECT_EQ(ui->TranslateAccelerator(nullptr, nullptr, 0), S_FALSE);
    // With no place for the answer, the call has to fail before it writes the null.
    EXPECT_EQ(ui->GetExternal(nullptr), E_POINTER);

    // Downloads go to the handler, which swallows them.
    ComPtr<IServiceProvider> services;
    ASSERT_TRUE(SUCCEEDED(site.As(&services)));
    ComPtr<IDownloadManager> downloads;
    // The browser looks for a download manager by asking the site's service provider, so this is
    // the way a real download would reach the handler.
    ASSERT_EQ(services->QueryService(__uuidof(IDownloadManager), IID_PPV_ARGS(&downloads)), S_OK);
    EXPECT_EQ(downloads->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, CP_UTF8), S_OK);
    EXPECT_EQ(m_handler.downloads, 1);
    ComPtr<IUnknown> unknownService;
    // A service the site does not have is refused, so asking for one cannot bring back an
    // unrelated object.
    EXPECT_TRUE(FAILED(services->QueryService(IID_IWebBrowser2, IID_PPV_ARGS(&unknownService))));

    // Without a handler the defaults answer: still no menu, no script object, no download.
    m_owner.handler = nullptr;
    EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &where, nullptr, nullptr), S_OK);
    EXPECT_EQ(ui->GetExternal(&external), E_NOTIMPL);
    EXPECT_EQ(downloads->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, CP_UTF8), S_OK);
    // Both counts still stand at 1, so the last two answers came from the defaults and not from
    // the old handler.
    EXPECT_EQ(m_handler.contextMenus, 1);
    EXPECT_EQ(m_handler.downloads, 1);

    // Held past the host's end, the site objects answer with defaults instead of reaching
    // a host that is gone.
    m_owner.handler = &m_handler;
    // The handler is set again first. If the site still reached the owner through the host, the
    // counts below would go to 2.
    host.Destroy();
    EXPECT_EQ(ui->ShowContextMenu(CONTEXT_MENU_DEFAULT, &where, nullptr, nullptr), S_OK);
    EXPECT_EQ(downloads->Download(nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr, CP_UTF8), S_OK);
    EXPECT_EQ(m_handler.contextMenus, 1);
    EXPECT_EQ(m_handler.downloads, 1);
    // The property answered earlier is refused now.
    EXPECT_EQ(ambient->Invoke(DISPID_AMBIENT_DLCONTROL, IID_NULL, 0, DISPATCH_PROPERTYGET, &none, &value,
                              nullptr, nullptr),
              DISP_E_MEMBERNOTFOUND);
    HWND siteWindow = reinterpret_cast<HWND>(garbage);
    ComPtr<IOleInPlaceSite> inPlaceSite;
    ASSERT_TRUE(SUCCEEDED(site.As(&inPlaceSite)));
    EXPECT_TRUE(FAILED(inPlaceSite->GetWindow(&siteWindow)));
    // A failed call must clear the window as well, as its caller may look at it without checking
    // the result.
    EXPECT_EQ(siteWindow, nullptr);
}

TEST_F(WebBrowserHostTest, TheSitesCommandTargetAnswersOnlyTheScriptErrorQuestion) {
    CWebBrowserHost host(m_owner);
    ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
    ComPtr<IOleClientSite> site = ClientSiteOf(host.GetWebBrowser2().Get());
    ASSERT_NE(site, nullptr);
    ComPtr<IOleCommandTarget> target;
    ASSERT_EQ(site.As(&target), S_OK) << "the engine looks for it on the client site";

    // The question the engine asks before its "script error" box, with the failing page's
    // document: S_OK (no box) and a true answer (scripts go on), whatever the out parameter
    // held before.
    for (VARIANT before : {VARIANT{}, OfBool(VARIANT_FALSE), OfLong(7)}) {
        // An empty variant, a false and a number: the answer has to replace the type as well as
        // the value, because a true written into a VT_I4 would not be read as a boolean.
        SCOPED_TRACE(testing::Message() << "out parameter of type " << V_VT(&before));
        VARIANT out = before;
        VARIANT in = OfLong(0);
        EXPECT_EQ(
            target->Exec(&kDocHostCommandGroup, OLECMDID_SHOWSCRIPTERROR, OLECMDEXECOPT_DODEFAULT, &in, &out),
            S_OK);
        EXPECT_EQ(V_VT(&out), VT_BOOL);
        EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE);
    }
    EXPECT_EQ(target->Exec(&kDocHostCommandGroup, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, nullptr), S_OK)
        << "no place for the answer: still no box";

    // Everything else keeps the browser's own handling (a page's alert is a message the engine
    // shows itself), and the out parameter is left alone.
    const GUID otherGroup = {0x12345678, 0x1234, 0x1234, {1, 2, 3, 4, 5, 6, 7, 8}};
    const struct {
        const char* what;
        const GUID* group;
        DWORD command;
        HRESULT expected;
    } others[] = {
        {"the message box of alert and confirm", &kDocHostCommandGroup, OLECMDID_SHOWMESSAGE,
         OLECMDERR_E_NOTSUPPORTED},
        {"find", &kDocHostCommandGroup, OLECMDID_SHOWFIND, OLECMDERR_E_NOTSUPPORTED},
        {"print", &kDocHostCommandGroup, OLECMDID_SHOWPRINT, OLECMDERR_E_NOTSUPPORTED},
        {"a standard command", nullptr, OLECMDID_SETDOWNLOADSTATE, OLECMDERR_E_NOTSUPPORTED},
        {"the script error's number in the standard group", nullptr, OLECMDID_SHOWSCRIPTERROR,
         OLECMDERR_E_NOTSUPPORTED},
        {"another group", &otherGroup, OLECMDID_SHOWSCRIPTERROR, OLECMDERR_E_UNKNOWNGROUP},
    };
    for (const auto& other : others) {
        SCOPED_TRACE(other.what);
        // A type and value the target would not write by itself, so any change to it would be
        // seen.
        VARIANT out = OfLong(42);
        EXPECT_EQ(target->Exec(other.group, other.command, 0, nullptr, &out), other.expected);
        EXPECT_EQ(V_VT(&out), VT_I4);
        EXPECT_EQ(V_I4(&out), 42);
    }

    // Asked what it supports: only the script error, and only in the host's group.
    OLECMD asked[] = {{OLECMDID_SHOWSCRIPTERROR, 0xFF}, {OLECMDID_SHOWMESSAGE, 0xFF}};
    // Both flag fields go in as 0xFF, so the zero for the message box shows that it was written
    // and not just left.
    EXPECT_EQ(target->QueryStatus(&kDocHostCommandGroup, 2, asked, nullptr), S_OK);
    EXPECT_EQ(asked[0].cmdf, DWORD(OLECMDF_SUPPORTED | OLECMDF_ENABLED));
    EXPECT_EQ(asked[1].cmdf, 0u);
    OLECMD standard[] = {{OLECMDID_SHOWSCRIPTERROR, 0xFF}};
    // A null group means the standard commands. The group is known, so the call succeeds, and the
    // script error is marked as not supported in it.
    EXPECT_EQ(target->QueryStatus(nullptr, 1, standard, nullptr), S_OK);
    EXPECT_EQ(standard[0].cmdf, 0u);
    // Unlike an unsupported command, an unknown group fails the whole call.
    EXPECT_EQ(target->QueryStatus(&otherGroup, 1, standard, nullptr), OLECMDERR_E_UNKNOWNGROUP);
    EXPECT_EQ(target->QueryStatus(&kDocHostCommandGroup, 1, nullptr, nullptr), E_POINTER);

    // The control is not made silent: the page's own dialogs still show.
    VARIANT_BOOL silent = VARIANT_TRUE;
    // The variable starts as true, so the false has to come from the control.
    ASSERT_EQ(host.GetWebBrowser2()->get_Silent(&silent), S_OK);
    EXPECT_EQ(silent, VARIANT_FALSE);

    // Held past the host's end it still answers the same; the site hands out no new one.
    host.Destroy();
    VARIANT out = {};
    EXPECT_EQ(target->Exec(&kDocHostCommandGroup, OLECMDID_SHOWSCRIPTERROR, 0, nullptr, &out), S_OK);
    EXPECT_EQ(V_BOOL(&out), VARIANT_TRUE);
    ComPtr<IOleCommandTarget> late;
    // The old command target lives on through the reference held in target, but the site no longer
    // gives one out.
    EXPECT_EQ(site.As(&late), E_NOINTERFACE);
}

TEST_F(WebBrowserHostTest, EventsReachTheHandlerByDispatchId) {
    m_owner.name = u"GameBrowser";
    CWebBrowserHost host(m_owner);
    ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
    // A sink like the one the host connects, as Wine's enumerator of connections hands out
    // sinks without the reference it owes its caller.
    const ComPtr<CWebBrowserEventSink> sink = MakeComObject<CWebBrowserEventSink>(&host);
    // Null throughout: RecordingHandler does not look at the browser object that comes with an
    // event.
    IDispatch* page = nullptr;
    const UniqueBstr url(u"http://127.0.0.1/game");
    // Borrows the text of url, which frees it at the end of the case. Clearing this VARIANT too
    // would free it twice.
    VARIANT urlValue = OfBstr(url.Get());
    VARIANT empty;
    ::VariantInit(&empty);

    // NavigateComplete2, which the browser cannot send under Wine, carries the control's name.
    EXPECT_EQ(Fire(sink.Get(), DISPID_NAVIGATECOMPLETE2, {OfDispatch(page), ByRef(&urlValue)}), S_OK);
    ASSERT_EQ(m_handler.navigateComplete.size(), 1u);
    EXPECT_EQ(m_handler.navigateComplete[0], u"http://127.0.0.1/game");
    EXPECT_EQ(m_handler.completedControlName, u"GameBrowser");

    VARIANT_BOOL cancel = VARIANT_FALSE;
    // Stays set to the end of the case. The last call of all therefore also has a handler that
    // writes a cancel, though its flag came as a plain number.
    m_handler.cancelWhenContains = u"game";
    EXPECT_EQ(Fire(sink.Get(), DISPID_BEFORENAVIGATE2,
                   {OfDispatch(page), ByRef(&urlValue), ByRef(&empty), ByRef(&empty), ByRef(&empty),
                    ByRef(&empty), ByRef(&cancel)}),
              S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE) << "the handler's answer reaches the browser";

    VARIANT status = OfLong(404);
    // Set back before each event with a cancel flag, so that a true left from the one before
    // cannot pass for a new answer.
    cancel = VARIANT_FALSE;
    EXPECT_EQ(Fire(sink.Get(), DISPID_NAVIGATEERROR,
                   {OfDispatch(page), ByRef(&urlValue), ByRef(&empty), ByRef(&status), ByRef(&cancel)}),
              S_OK);
    ASSERT_EQ(m_handler.navigateError.size(), 1u);
    // The number arrives inside a VARIANT by reference, and reaches the handler as a VT_I4.
    EXPECT_EQ(m_handler.navigateErrorStatus, 404);

    const UniqueBstr context(u"http://127.0.0.1/lobby");
    IDispatch* newWindow = nullptr;
    cancel = VARIANT_FALSE;
    EXPECT_EQ(Fire(sink.Get(), DISPID_NEWWINDOW3,
                   {ByRef(&newWindow), ByRef(&cancel), OfLong(NWMF_USERINITED), OfBstr(context.Get()),
                    OfBstr(url.Get())}),
              S_OK);
    // Address and context differ, so swapping the two strings would be caught here and on the next
    // line.
    ASSERT_EQ(m_handler.newWindow.size(), 1u);
    EXPECT_EQ(m_handler.newWindow[0], u"http://127.0.0.1/game");
    EXPECT_EQ(m_handler.newWindowContext, u"http://127.0.0.1/lobby");
    EXPECT_EQ(m_handler.newWindowFlags, DWORD(NWMF_USERINITED));
    EXPECT_EQ(cancel, VARIANT_TRUE);

    EXPECT_EQ(Fire(sink.Get(), DISPID_COMMANDSTATECHANGE, {OfLong(CSC_NAVIGATEBACK), OfBool(VARIANT_TRUE)}),
              S_OK);
    EXPECT_EQ(m_handler.stateCommand, CSC_NAVIGATEBACK);
    EXPECT_EQ(m_handler.stateEnabled, VARIANT_TRUE);

    // Accepted and ignored; DocumentComplete finds no document under Wine to restyle, and
    // goes on to the handler.
    EXPECT_EQ(Fire(sink.Get(), DISPID_STATUSTEXTCHANGE, {OfBstr(url.Get())}), S_OK);
    EXPECT_EQ(Fire(sink.Get(), DISPID_DOCUMENTCOMPLETE, {OfDispatch(page), ByRef(&urlValue)}), S_OK);
    EXPECT_EQ(m_handler.documentComplete, std::vector<std::u16string>{u"http://127.0.0.1/game"});

    // The page's own window. Numbers come as whatever integer type the browser likes.
    IDispatch* olderNewWindow = nullptr;
    cancel = VARIANT_FALSE;
    EXPECT_EQ(Fire(sink.Get(), DISPID_NEWWINDOW2, {ByRef(&olderNewWindow), ByRef(&cancel)}), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    const UniqueBstr title(u"Pay");
    EXPECT_EQ(Fire(sink.Get(), DISPID_TITLECHANGE, {OfBstr(title.Get())}), S_OK);
    cancel = VARIANT_FALSE;
    EXPECT_EQ(Fire(sink.Get(), DISPID_WINDOWCLOSING, {OfBool(VARIANT_FALSE), ByRef(&cancel)}), S_OK);
    EXPECT_EQ(cancel, VARIANT_TRUE);
    VARIANT unsignedWidth;
    ::VariantInit(&unsignedWidth);
    // Unsigned here, while the other three numbers are signed: the sink must convert and not
    // insist on VT_I4.
    V_VT(&unsignedWidth) = VT_UI4;
    V_UI4(&unsignedWidth) = 640;
    // Windows can lie to the left of the screen's origin, so the sign has to survive.
    EXPECT_EQ(Fire(sink.Get(), DISPID_WINDOWSETLEFT, {OfLong(-20)}), S_OK);
    EXPECT_EQ(Fire(sink.Get(), DISPID_WINDOWSETTOP, {OfLong(30)}), S_OK);
    EXPECT_EQ(Fire(sink.Get(), DISPID_WINDOWSETWIDTH, {unsignedWidth}), S_OK);
    EXPECT_EQ(Fire(sink.Get(), DISPID_WINDOWSETHEIGHT, {OfLong(480)}), S_OK);
    EXPECT_EQ(m_handler.windowEvents,
              (std::vector<std::u16string>{u"NewWindow2", u"TitleChange Pay", u"WindowClosing",
                                           u"WindowSetLeft -20", u"WindowSetTop 30", u"WindowSetWidth 640",
                                           u"WindowSetHeight 480"}));
    // The same events got wrong are refused before they reach the handler.
    EXPECT_EQ(Fire(sink.Get(), DISPID_NEWWINDOW2, {ByRef(&olderNewWindow)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Fire(sink.Get(), DISPID_WINDOWCLOSING, {OfBool(VARIANT_FALSE)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Fire(sink.Get(), DISPID_WINDOWSETWIDTH, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Fire(sink.Get(), DISPID_TITLECHANGE, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Fire(sink.Get(), DISPID_DOCUMENTCOMPLETE, {OfDispatch(page)}), DISP_E_BADPARAMCOUNT);
    // Still the seven from before: none of the refused calls left a trace.
    EXPECT_EQ(m_handler.windowEvents.size(), 7u);
    EXPECT_EQ(m_handler.documentComplete.size(), 1u);

    // Refused: events we do not pass on, calls for an interface, calls that get an event wrong.
    EXPECT_EQ(Fire(sink.Get(), DISPID_PROGRESSCHANGE, {OfLong(1), OfLong(2)}), DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(m_handler.progressChanges, 0);
    // The arguments are right and only the interface is wrong, so the refusal must come from that
    // check.
    EXPECT_EQ(Fire(sink.Get(), DISPID_NAVIGATECOMPLETE2, {OfDispatch(page), ByRef(&urlValue)}, IID_IDispatch),
              E_INVALIDARG);
    // Two arguments where seven are due. Reading on regardless would run past the end of the
    // array.
    EXPECT_EQ(Fire(sink.Get(), DISPID_BEFORENAVIGATE2, {OfDispatch(page), ByRef(&urlValue)}),
              DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Fire(sink.Get(), DISPID_BEFORENAVIGATE2, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(m_handler.navigateComplete.size(), 1u);
    // A cancel flag that does not come by reference cannot be written through.
    EXPECT_EQ(Fire(sink.Get(), DISPID_BEFORENAVIGATE2,
                   {OfDispatch(page), ByRef(&urlValue), ByRef(&empty), ByRef(&empty), ByRef(&empty),
                    ByRef(&empty), OfLong(0)}),
              S_OK);
}

TEST_F(WebBrowserHostTest, RegistersForKeysWithThePaintManagerWhileItLives) {
    CPaintManagerUI manager;
    manager.Init(m_parent);
    m_owner.manager = &manager;
    {
        CWebBrowserHost host(m_owner);
        ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
        // Registered: taking it out succeeds once.
        EXPECT_TRUE(manager.RemoveTranslateAccelerator(&host));
        // Put back, so that Destroy below has a registration to remove.
        EXPECT_TRUE(manager.AddTranslateAccelerator(&host));

        // Keys meant for other windows, and anything that is not a key, stay with their windows.
        MSG key = {m_parent, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
        EXPECT_EQ(host.TranslateAccelerator(&key), S_FALSE);
        // The right window this time, but not a key message, so each half of the condition is
        // tried by itself.
        MSG paint = {host.GetHostWindow(), WM_PAINT, 0, 0, 0, {}};
        EXPECT_EQ(host.TranslateAccelerator(&paint), S_FALSE);
        EXPECT_EQ(host.TranslateAccelerator(nullptr), S_FALSE);
        host.Destroy();
        EXPECT_FALSE(manager.RemoveTranslateAccelerator(&host)) << "teardown unregisters";
        MSG late = {m_parent, WM_KEYDOWN, VK_RETURN, 0, 0, {}};
        // The manager may still call a host that has been destroyed, so with no control left it
        // must answer that the key is not its own.
        EXPECT_EQ(host.TranslateAccelerator(&late), S_FALSE);
    }
    // Without a paint manager there is nobody to register with, and the browser still works.
    m_owner.manager = nullptr;
    CWebBrowserHost host(m_owner);
    EXPECT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
}

// Tears the host down at three awkward moments and checks each time that its window, its COM
// objects and the browser are gone. Counts are taken after a warm-up, and compared only once all
// nine rounds are over.
TEST_F(WebBrowserHostTest, TeardownDuringANavigationLeavesNothingBehind) {
    struct Case {
        const char* name;
        bool parentGoesFirst;
        bool handlerDestroysHost;
    };
    const Case cases[] = {
        {"host destroyed while the request is held", false, false},
        {"parent window destroyed first", true, false},
        {"handler destroys the host inside BeforeNavigate2", false, true},
    };
    // One round first: OLE and the network layer create their per-thread windows once.
    {
        m_owner.homePage = Server().Url("/hold-warm-up");
        CWebBrowserHost host(m_owner);
        ASSERT_EQ(host.Create(m_parent, kBrowserRect), S_OK);
        ASSERT_TRUE(WaitForRequest("/hold-warm-up"));
    }
    Server().ReleaseHeld();
    // The counts below are meaningful only when the warm-up's objects are gone. Zero is also what
    // each round must come back to.
    ASSERT_TRUE(PumpUntil([] { return ComObjectsAlive() == 0; }));
    const int windowsBefore = CountThreadWindows();
    const DWORD userObjectsBefore = UserObjects();
    const DWORD gdiObjectsBefore = GdiObjects();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int round = 0; round < 3; ++round) {
            // A held request keeps the navigation under way; the handler's case needs none, as
            // the host goes before the request is even made.
            const std::string path = (c.handlerDestroysHost ? "/served-" : "/hold-") +
                                     std::to_string(&c - cases) + "-" + std::to_string(round);
            // A window for each round, and not m_parent, because the second case destroys it under
            // the host.
            HWND parent = CreateParent();
            // Held by pointer, so that the host can be destroyed at a chosen moment, even from
            // inside its own call.
            auto host = std::make_unique<CWebBrowserHost>(m_owner);
            // Without a home page Create starts no navigation, so in the handler's case the first
            // event is the one from Navigate2 below.
            m_owner.homePage = c.handlerDestroysHost ? u"" : Server().Url(path);
            ASSERT_EQ(host->Create(parent, kBrowserRect), S_OK);
            // Our own reference outlives the host, and lets the count be read after it is gone.
            ComPtr<IWebBrowser2> browser = host->GetWebBrowser2();
            ASSERT_NE(browser, nullptr);
            const HWND hostWindow = host->GetHostWindow();

            if (c.handlerDestroysHost) {
                // Destroys the host while its Navigate2 is still on the stack, so that function
                // must not touch its members once the browser's call returns.
                m_handler.duringBeforeNavigate = [&] { host.reset(); };
                EXPECT_EQ(host->Navigate2(Server().Url(path)), S_OK);
                // Cleared at once, as the lambda refers to this round's host and must not run in a
                // later round.
                m_handler.duringBeforeNavigate = nullptr;
                EXPECT_EQ(host, nullptr);
            } else {
                ASSERT_TRUE(WaitForRequest(path)) << "the navigation is under way";
                // Windows takes the host's child window down with the parent, so the host's
                // destructor finds its window already gone.
                if (c.parentGoesFirst) ::DestroyWindow(parent);
                host.reset();
            }
            EXPECT_FALSE(::IsWindow(hostWindow));
            ::DestroyWindow(parent);

            // Answers the held request, so that the browser's network work can finish and drop its
            // references.
            Server().ReleaseHeld();
            // Ours is the last reference to the browser once it has finished with the request,
            // and every object the host handed to it has come back.
            EXPECT_TRUE(PumpUntil([&] {
                return ComObjectsAlive() == 0 && ReferenceCount(browser.Get()) == 1;
            })) << "objects alive: "
                << ComObjectsAlive() << ", browser references: " << ReferenceCount(browser.Get());
            // Reset returns the references that remain: 0 means the browser itself has ended, and
            // not just let go of the host.
            EXPECT_EQ(browser.Reset(), 0u);
        }
    }
    EXPECT_EQ(CountThreadWindows(), windowsBefore);
    // An upper limit and not an exact match, since the process may also have fewer by now. A leak
    // of one in every round would add nine.
    EXPECT_LE(UserObjects(), userObjectsBefore);
    EXPECT_LE(GdiObjects(), gdiObjectsBefore);
}
