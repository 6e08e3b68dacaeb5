/*
 * Checks when a hosted control asks to be created, how much of a class id it keeps, and what a
 * browser control remembers of its configuration. The creation test slips a counting control into
 * a layout through a builder callback, attaches the built tree to a paint manager and runs several
 * layouts, comparing the count before and after them. The other two tests need no manager: they
 * build a layout from text and cast the returned control to the type they expect.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/LayoutLoading.h"
#include "toolkit/core/controls/ActiveXUI.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// Stands in for the Win32 host: counts the creations the control asks for.
class CountingActiveXUI : public CActiveXUI {
public:
    explicit CountingActiveXUI(bool succeeds) : m_succeeds(succeeds) {}
    int creations = 0;
    // Overwritten at each attempt, so after a retry it holds the id of the last one.
    std::u16string clsidAtCreation;

protected:
    // Copies the class id at the moment of the call, which shows that the id was already set when
    // creation was requested. Reading it after the test would not prove that order.
    bool CreateHostedControl() override {
        ++creations;
        clsidAtCreation = GetClsid().Str();
        return m_succeeds;
    }

private:
    bool m_succeeds;
};

class HostCallback : public IDialogBuilderCallback {
public:
    explicit HostCallback(bool succeeds) : m_succeeds(succeeds) {}
    // Ownership goes to the caller, while made keeps a plain pointer that is good only as long as
    // the built tree lives. A layout with two Host elements would leave made at the second one.
    std::unique_ptr<CControlUI> CreateControl(const char16_t* elementName) override {
        if (std::u16string_view(elementName) != u"Host") return nullptr;
        auto host = std::make_unique<CountingActiveXUI>(m_succeeds);
        made = host.get();
        return host;
    }
    CountingActiveXUI* made = nullptr;

private:
    bool m_succeeds;
};

// Attributes act in the order they are written, which is why two cases differ only in that order.
// With delaycreate="false" first, reading clsid creates at once and the count after the build is
// 1; the other way round it is 0 until the first layout.
TEST(ActiveXUI, CreationComesAtTheFirstLayoutUnlessDelayIsOffWhenTheClassIsRead) {
    const struct {
        const char* what;
        std::u16string attributes;
        bool succeeds;
        int afterBuild;
        int afterLayouts;
        std::u16string clsid;
    } cases[] = {
        {"delayed by default", u"", true, 0, 1, kWebBrowserClsid},
        {"delayed explicitly", u"delaycreate=\"true\" clsid=\"{A}\"", true, 0, 1, u"{A}"},
        {"not delayed: created as the class is read", u"delaycreate=\"false\" clsid=\"{A}\"", true, 1, 1,
         u"{A}"},
        {"the class read before the delay is turned off waits for the layout",
         u"clsid=\"{A}\" delaycreate=\"false\"", true, 0, 1, u"{A}"},
        {"a failed early creation is tried once more at the first layout",
         u"delaycreate=\"false\" clsid=\"{A}\"", false, 1, 2, u"{A}"},
        {"a failed creation at the first layout is not repeated at later ones", u"", false, 0, 1,
         kWebBrowserClsid},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostCallback callback(c.succeeds);
        CPaintManagerCore manager(NoImages());
        ASSERT_TRUE(manager.AttachDialog(BuildLayoutText(
            u"<Window><Container><Host " + c.attributes + u"/></Container></Window>", &manager, &callback)));
        ASSERT_NE(callback.made, nullptr);
        EXPECT_EQ(callback.made->creations, c.afterBuild);
        // Three layouts follow, each with a new width, so a count that ends at 1 also shows that
        // later layouts ask for nothing. A failing early creation goes from 1 to 2 here: one
        // retry, then no more.
        for (int width : {300, 400, 500}) {
            manager.SetClientSize(SIZE{width, 200});
            manager.LayoutIfNeeded();
        }
        EXPECT_EQ(callback.made->creations, c.afterLayouts);
        EXPECT_EQ(callback.made->clsidAtCreation, c.clsid);
        EXPECT_EQ(callback.made->IsCreated(), c.succeeds);
    }
}

TEST(ActiveXUI, ReadsAtMost99CharactersOfTheClassId) {
    const std::u16string longId(120, u'x');
    std::unique_ptr<CControlUI> built =
        BuildLayoutText(u"<Window><ActiveX clsid=\"" + longId + u"\"/></Window>");
    auto* host = dynamic_cast<CActiveXUI*>(built.get());
    ASSERT_NE(host, nullptr);
    // The constant is checked through the text and the number 99 through the length, so a changed
    // constant fails the test as well.
    EXPECT_EQ(host->GetClsid().Str(), longId.substr(0, kMaxClsidLength));
    EXPECT_EQ(host->GetClsid().GetLength(), 99);
}

TEST(WebBrowserUI, KeepsWhatWindowCodeConfigures) {
    std::unique_ptr<CControlUI> built =
        BuildLayoutText(u"<Window><WebBrowser name=\"WebBrowser\" autonavi=\"true\"/></Window>");
    auto* browser = dynamic_cast<CWebBrowserUI*>(built.get());
    ASSERT_NE(browser, nullptr);
    // The markup gives no clsid, so the class id here comes from the control itself.
    EXPECT_EQ(browser->GetClsid(), kWebBrowserClsid);
    EXPECT_TRUE(browser->IsAutoNavigation());
    EXPECT_TRUE(browser->IsDelayCreate());
    EXPECT_TRUE(browser->GetHomePage().IsEmpty());
    browser->SetHomePage(u"http://game.example/play?id=1");
    EXPECT_EQ(browser->GetHomePage(), u"http://game.example/play?id=1");

    // The handler type belongs to the Win32 side; only its address matters here.
    int first = 0;
    int second = 0;
    auto* handlerA = reinterpret_cast<CWebBrowserEventHandler*>(&first);
    auto* handlerB = reinterpret_cast<CWebBrowserEventHandler*>(&second);
    EXPECT_EQ(browser->GetWebBrowserEventHandler(), nullptr);
    browser->SetWebBrowserEventHandler(handlerA);
    EXPECT_EQ(browser->GetWebBrowserEventHandler(), handlerA);
    browser->SetWebBrowserEventHandler(nullptr);
    EXPECT_EQ(browser->GetWebBrowserEventHandler(), handlerA) << "null changes nothing";
    // Null was ignored, but a handler that is not null still replaces the one already held.
    browser->SetWebBrowserEventHandler(handlerB);
    EXPECT_EQ(browser->GetWebBrowserEventHandler(), handlerB);
}

}  // namespace
