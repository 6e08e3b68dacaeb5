/*
 * Loads the game, login and login web layouts from fixtures and checks the settings, the controls
 * and the rectangles that come out. A test calls Load to build the tree and attach it to the
 * manager, then LayOut to set a client size and place the controls, and reads positions through
 * Named or by place in the tree. Changes made to a control later show in its position only after
 * another LayoutIfNeeded. Fixed line heights stand in for real text measuring, so the numbers do
 * not depend on installed fonts.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/FixedLineTextRenderer.h"
#include "tests/unit/LayoutLoading.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/controls/LabelUI.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// A manager that remembers the window size the layout asked for.
class SizeRecordingManager : public CPaintManagerCore {
public:
    SizeRecordingManager() : CPaintManagerCore(NoImages()) {}
    std::vector<SIZE> requestedSizes;

protected:
    // Keeps one entry per call, so a test can tell a size requested once from one never requested.
    void OnInitSizeChanged(SIZE size) override { requestedSizes.push_back(size); }
};

class SkinLayoutTest : public ::testing::Test {
protected:
    // The renderer is set before the tree is built, so it is in place for whatever measures text.
    // AttachDialog takes over the tree, and the manager owns it from then on. A failed ASSERT
    // leaves just this function, and the test body goes on.
    void Load(const std::string& fixture) {
        manager.SetTextRenderer(std::make_unique<FixedLineTextRenderer>());
        std::unique_ptr<CControlUI> root = BuildLayoutFixture(fixture, &manager);
        ASSERT_NE(root, nullptr);
        ASSERT_TRUE(manager.AttachDialog(std::move(root)));
    }
    void LayOut(int width, int height) {
        manager.SetClientSize(SIZE{width, height});
        manager.LayoutIfNeeded();
    }
    CControlUI& Named(const char16_t* name) {
        // ASSERT cannot be used in a function that returns a value, so a missing name is recorded
        // as a failure and the root stands in to keep the reference valid. That needs a root, so
        // Load must have succeeded before.
        CControlUI* control = manager.FindControl(name);
        EXPECT_NE(control, nullptr) << Printable(name);
        return control ? *control : *manager.GetRoot();
    }
    // The game layout's unnamed parts, by their place in the tree.
    CContainerUI& Background() { return *manager.GetRoot()->AsContainer()->GetItemAt(0)->AsContainer(); }
    CContainerUI& TitleBar() { return *Background().GetItemAt(0)->AsContainer(); }

    SizeRecordingManager manager;
};

struct GeometryCase {
    const char16_t* name;
    Box expected;
};

TEST_F(SkinLayoutTest, GameWindowGeometryAtItsMaximizedSize) {
    Load("playGameWindow.xml");
    LayOut(1286, 768);
    // The spacer is what the fixed parts leave: 1286 - 330 - 135 = 821. The five visible buttons
    // of 27 pixels make the 135, starting at x = 1151.
    const std::vector<GeometryCase> cases = {
        {u"logo", {10, 9, 26, 25}},         {u"titelLabel", {30, 0, 330, 32}},
        {u"kefubtn", {1151, 0, 1178, 27}},  {u"refreshbtn", {1178, 0, 1205, 27}},
        {u"minbtn", {1205, 0, 1232, 27}},   {u"restorebtn", {1232, 0, 1259, 27}},
        {u"closebtn", {1259, 0, 1286, 27}}, {u"WebBrowser", {2, 32, 1284, 766}},
    };
    for (const GeometryCase& c : cases) {
        EXPECT_EQ(BoxOf(Named(c.name).GetPos()), c.expected) << Printable(c.name);
    }
    EXPECT_EQ(BoxOf(manager.GetRoot()->GetPos()), Box(0, 0, 1286, 768));
    EXPECT_EQ(BoxOf(Background().GetPos()), Box(0, 0, 1286, 768));
    EXPECT_EQ(BoxOf(TitleBar().GetPos()), Box(0, 0, 1286, 32));
    EXPECT_EQ(BoxOf(TitleBar().GetItemAt(0)->GetPos()), Box(0, 0, 330, 32));
    EXPECT_EQ(BoxOf(TitleBar().GetItemAt(1)->GetPos()), Box(330, 0, 1151, 32)) << "the spacer is 821 wide";
    EXPECT_EQ(BoxOf(TitleBar().GetItemAt(2)->GetPos()), Box(1151, 0, 1286, 32));
    EXPECT_FALSE(Named(u"maxbtn").IsVisible());
}

TEST_F(SkinLayoutTest, GameWindowBelow465PixelsRunsTheButtonsPastTheEdge) {
    Load("playGameWindow.xml");
    LayOut(400, 300);
    // The fixed parts need 330 + 135 = 465 pixels, 65 more than there are. The spacer stops at 0
    // instead of going negative, so the button group starts at 330 and ends 65 pixels outside the
    // window.
    EXPECT_EQ(BoxOf(TitleBar().GetItemAt(1)->GetPos()), Box(330, 0, 330, 32)) << "the spacer is 0 wide";
    EXPECT_EQ(BoxOf(TitleBar().GetItemAt(2)->GetPos()), Box(330, 0, 465, 32));
    EXPECT_EQ(BoxOf(Named(u"kefubtn").GetPos()), Box(330, 0, 357, 27));
    EXPECT_EQ(BoxOf(Named(u"closebtn").GetPos()), Box(438, 0, 465, 27));
    EXPECT_EQ(BoxOf(Named(u"WebBrowser").GetPos()), Box(2, 32, 398, 298));
}

TEST_F(SkinLayoutTest, GameWindowSwapsRestoreForMaximizeInTheFourthSlot) {
    Load("playGameWindow.xml");
    LayOut(1286, 768);
    // The two buttons have the same width, so hiding one and showing the other leaves the group at
    // 135 pixels and the close button does not move.
    Named(u"restorebtn").SetVisible(false);
    Named(u"maxbtn").SetVisible(true);
    EXPECT_TRUE(manager.IsUpdateNeeded());
    manager.LayoutIfNeeded();
    EXPECT_EQ(BoxOf(Named(u"maxbtn").GetPos()), Box(1232, 0, 1259, 27));
    EXPECT_EQ(BoxOf(Named(u"closebtn").GetPos()), Box(1259, 0, 1286, 27));
}

TEST_F(SkinLayoutTest, GameWindowSettingsAndControlsAsRead) {
    Load("playGameWindow.xml");
    // There is no LayOut call here: the values checked below come from reading the layout, before
    // any control is placed.
    ASSERT_EQ(manager.requestedSizes.size(), 1u);
    EXPECT_EQ(manager.requestedSizes[0].cx, 637);
    EXPECT_EQ(manager.requestedSizes[0].cy, 523);
    EXPECT_EQ(BoxOf(manager.GetSizeBox()), Box(4, 4, 6, 6));
    EXPECT_EQ(BoxOf(manager.GetCaptionRect()), Box(0, 0, 0, 98));
    EXPECT_EQ(manager.GetRoundCorner().cx, 5);
    EXPECT_EQ(manager.GetRoundCorner().cy, 5);
    EXPECT_FALSE(manager.IsBackgroundTransparent());
    ASSERT_EQ(manager.GetFontCount(), 1);
    EXPECT_EQ(manager.GetFontSpec(0)->face, u"新宋体");
    EXPECT_EQ(manager.GetFontSpec(0)->size, 15);
    EXPECT_TRUE(manager.GetFontSpec(0)->bold);
    EXPECT_FALSE(manager.GetFontSpec(0)->italic);

    EXPECT_EQ(Background().GetBkImage(), u"file='PlayGameBg.png' corner='10,32,10,10' mask='0xffff00ff'");
    // The cast checks which class was built for the element; a name alone would also match a plain
    // control.
    auto* title = dynamic_cast<CLabelUI*>(&Named(u"titelLabel"));
    ASSERT_NE(title, nullptr);
    EXPECT_TRUE(title->GetText().IsEmpty());
    EXPECT_EQ(title->GetTextColor(), 0x00FFFBF0u);
    EXPECT_EQ(title->GetTextStyle(), static_cast<uint32_t>(kTextVCenter));

    auto* kefu = dynamic_cast<CButtonUI*>(&Named(u"kefubtn"));
    ASSERT_NE(kefu, nullptr);
    EXPECT_EQ(kefu->GetToolTip(), u"客服");
    // The three states are neighbouring 27-pixel slices of one image strip, at x = 0, 27 and 54.
    EXPECT_EQ(kefu->GetNormalImage(), u"file='kefubtn.png' source='0,0,27,27'");
    EXPECT_EQ(kefu->GetHotImage(), u"file='kefubtn.png' source='27,0,54,27'");
    EXPECT_EQ(kefu->GetPushedImage(), u"file='kefubtn.png' source='54,0,81,27'");
    EXPECT_EQ(kefu->GetTextStyle(), static_cast<uint32_t>(kTextCenter | kTextVCenter | kTextSingleLine));

    auto* browser = dynamic_cast<CWebBrowserUI*>(&Named(u"WebBrowser"));
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetClsid(), kWebBrowserClsid);
    EXPECT_TRUE(browser->IsAutoNavigation());
    EXPECT_TRUE(browser->IsDelayCreate());
}

TEST_F(SkinLayoutTest, LoginButtonsAsReadThenPlacedFromTheSettings) {
    Load("login.xml");
    LayOut(1080, 623);
    EXPECT_TRUE(manager.IsBackgroundTransparent());
    EXPECT_TRUE(manager.requestedSizes.empty());
    EXPECT_EQ(BoxOf(manager.GetCaptionRect()), Box(0, 0, 0, 0));
    EXPECT_EQ(BoxOf(Named(u"ContainerUI1").GetPos()), Box(0, 0, 1080, 623));
    EXPECT_EQ(BoxOf(Named(u"VerticalLayoutUI1").GetPos()), Box(0, 0, 1080, 623));
    EXPECT_EQ(Named(u"VerticalLayoutUI1").GetBkImage(), u"file='loginBg.png'  mask='0xffff00ff'");
    // Where the layout alone puts the two buttons, before the settings move them.
    EXPECT_EQ(BoxOf(Named(u"minbtn").GetPos()), Box(0, 0, 8, 8));
    EXPECT_EQ(BoxOf(Named(u"closebtn").GetPos()), Box(0, 0, 0, 0));

    // What the login window does with its settings rectangles (955,139,987,170 and
    // 986,139,1017,170): the maximum sizes of the layout do not hold the buttons back.
    const struct {
        const char16_t* name;
        RECT settings;
    } placements[] = {{u"minbtn", {955, 139, 987, 170}}, {u"closebtn", {986, 139, 1017, 170}}};
    for (const auto& placement : placements) {
        CControlUI& button = Named(placement.name);
        // Floating takes the button out of its parent's stacking, so that the fixed position and
        // size below decide its rectangle. For minbtn that is 987 - 955 = 32 wide and 170 - 139 =
        // 31 high.
        button.SetFloat(true);
        button.SetFixedXY(placement.settings.left, placement.settings.top);
        button.SetFixedWidth(placement.settings.right - placement.settings.left);
        button.SetFixedHeight(placement.settings.bottom - placement.settings.top);
    }
    // The client size is unchanged, so this places the buttons just because the setters above
    // asked for a new layout.
    manager.LayoutIfNeeded();
    EXPECT_EQ(BoxOf(Named(u"minbtn").GetPos()), Box(955, 139, 987, 170));
    EXPECT_EQ(BoxOf(Named(u"closebtn").GetPos()), Box(986, 139, 1017, 170));
}

TEST_F(SkinLayoutTest, LoginWebFrameBrowserFillsTheClientArea) {
    Load("loginWebWnd.xml");
    LayOut(700, 400);
    EXPECT_EQ(BoxOf(manager.GetCaptionRect()), Box(0, 0, 0, 98));
    EXPECT_EQ(BoxOf(Named(u"WebBrowser").GetPos()), Box(0, 0, 700, 400));
}

}  // namespace
