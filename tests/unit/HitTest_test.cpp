/*
 * Checks which window part CPaintManagerCore::HitTest reports for a point: a resize border, the
 * draggable caption band or the client area. A test attaches a control tree, sets the client size
 * and lays it out, then compares points on both sides of each boundary. The answers show an order
 * of precedence: borders come first unless the window is maximized, then the caption band, which
 * gives way to button-like controls and needs some control under the point. Layouts come from a
 * fixture file, from inline markup or from a single bare control.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/LayoutLoading.h"
#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/window/HitTest.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// A control that calls itself whatever a test needs.
class ClassNamedUI : public CControlUI {
public:
    // Keeps the pointer without copying the text, so the name must outlive the control; the tests
    // pass string literals.
    explicit ClassNamedUI(const char16_t* className) : m_className(className) {}
    const char16_t* GetClass() const override { return m_className; }

private:
    const char16_t* m_className;
};

struct PointCase {
    POINT point;
    HitTestCode expected;
};

// The checks are non-fatal, so one run reports every wrong point in the list. The client size is
// handed to HitTest separately from SetClientSize, so callers must give the same size to both.
void ExpectHits(CPaintManagerCore& manager, SIZE client, bool maximized,
                const std::vector<PointCase>& cases) {
    for (const PointCase& c : cases) {
        EXPECT_EQ(manager.HitTest(c.point, client, maximized), c.expected)
            << "(" << c.point.x << ", " << c.point.y << ")" << (maximized ? " maximized" : "");
    }
}

class GameWindowHitTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The order matters: the tree must be attached and the size known before layout, and
        // controls have positions to be hit only after layout.
        ASSERT_TRUE(manager.AttachDialog(BuildLayoutFixture("playGameWindow.xml", &manager)));
        manager.SetClientSize(kClient);
        manager.LayoutIfNeeded();
    }
    static constexpr SIZE kClient{637, 523};
    CPaintManagerCore manager{NoImages()};
};

// With a client area of 637 by 523, the right band is x > 637 - 6 = 631 and the bottom band is y >
// 523 - 6 = 517, while the left and top bands are x < 4 and y < 4. Where two bands overlap the
// corner code wins, so (632, 3) is TopRight but (631, 3) is plain Top. Points such as (200, 3)
// also lie in the caption band, which shows that borders are decided first.
TEST_F(GameWindowHitTest, SizeBoxBordersUseStrictComparisons) {
    // Size box 4,4,6,6: the left and top bands are 4 pixels wide, the right and bottom ones 5.
    ExpectHits(manager, kClient, false,
               {
                   {{3, 200}, HitTestCode::Left},
                   {{4, 200}, HitTestCode::Client},
                   {{631, 200}, HitTestCode::Client},
                   {{632, 200}, HitTestCode::Right},
                   {{636, 200}, HitTestCode::Right},
                   {{200, 3}, HitTestCode::Top},
                   {{200, 517}, HitTestCode::Client},
                   {{200, 518}, HitTestCode::Bottom},
                   {{3, 3}, HitTestCode::TopLeft},
                   {{632, 3}, HitTestCode::TopRight},
                   {{631, 3}, HitTestCode::Top},
                   {{3, 518}, HitTestCode::BottomLeft},
                   {{632, 518}, HitTestCode::BottomRight},
                   {{3, 517}, HitTestCode::Left},
               });
}

// The control under the point decides inside the band: labels, the logo, the spacer and even the
// browser let the window be dragged, while buttons keep their clicks. The points stay out of the
// resize bands, which would otherwise answer first.
TEST_F(GameWindowHitTest, CaptionBandDragsExceptOverButtons) {
    ExpectHits(manager, kClient, false,
               {
                   {{100, 10}, HitTestCode::Caption},  // over the title label
                   {{15, 15}, HitTestCode::Caption},   // over the logo
                   {{501, 10}, HitTestCode::Caption},  // over the spacer, which ends at W - 135 = 502
                   {{502, 10}, HitTestCode::Client},   // over kefubtn
                   {{620, 10}, HitTestCode::Client},   // over closebtn
                   {{200, 50}, HitTestCode::Caption},  // over the browser, still inside the band
                   {{200, 97}, HitTestCode::Caption},
                   {{200, 98}, HitTestCode::Client},   // the band ends above row 98
                   {{620, 29}, HitTestCode::Caption},  // below the button, in the title bar
               });
}

// The same window would answer Left, Right and Bottom for the first three points, Top for (100, 2)
// and (620, 2), and TopLeft for (2, 2). Once maximized, those points fall through to the caption
// and client rules.
TEST_F(GameWindowHitTest, MaximizedWindowHasNoResizeBorders) {
    ExpectHits(manager, kClient, true,
               {
                   {{3, 200}, HitTestCode::Client},
                   {{636, 200}, HitTestCode::Client},
                   {{200, 520}, HitTestCode::Client},
                   {{100, 2}, HitTestCode::Caption},
                   {{2, 2}, HitTestCode::Caption},
                   {{620, 2}, HitTestCode::Client},
               });
}

TEST(HitTest, CaptionBandBoundsAreInsetsFromTheSides) {
    CPaintManagerCore manager(NoImages());
    ASSERT_TRUE(manager.AttachDialog(std::make_unique<CControlUI>()));
    manager.SetClientSize(SIZE{637, 523});
    manager.LayoutIfNeeded();
    // Left and right are distances from their own sides, so the band covers x from 10 up to but
    // not including 637 - 20 = 617. Top and bottom are both rows counted from the top edge: 5 is
    // the first row inside and 98 the first one outside.
    manager.SetCaptionRect(RECT{10, 5, 20, 98});
    ExpectHits(manager, SIZE{637, 523}, false,
               {
                   {{9, 50}, HitTestCode::Client},
                   {{10, 50}, HitTestCode::Caption},
                   {{616, 50}, HitTestCode::Caption},
                   {{617, 50}, HitTestCode::Client},
                   {{50, 4}, HitTestCode::Client},
                   {{50, 5}, HitTestCode::Caption},
                   {{50, 97}, HitTestCode::Caption},
                   {{50, 98}, HitTestCode::Client},
               });
}

TEST(HitTest, CaptionBandReachesBelowTheWindowLikeTheLoginWindows) {
    // The login window's band reaches down to its width: all of a wide window drags.
    CPaintManagerCore manager(NoImages());
    ASSERT_TRUE(manager.AttachDialog(std::make_unique<CControlUI>()));
    manager.SetClientSize(SIZE{200, 300});
    manager.LayoutIfNeeded();
    // A right inset of 0 keeps the band at full width and a bottom of 200 ends it above row 200,
    // so (199, 199) is its last pixel.
    manager.SetCaptionRect(RECT{0, 0, 0, 200});
    ExpectHits(manager, SIZE{200, 300}, false,
               {{{0, 0}, HitTestCode::Caption},
                {{199, 199}, HitTestCode::Caption},
                {{100, 200}, HitTestCode::Client}});
}

// The class name is compared whole, ignoring case: a longer name such as ButtonUIx or a shorter
// one such as Button does not count. CheckBoxUI is not in the set either, so a point over it drags
// the window.
TEST(HitTest, ButtonClassesTakeTheirClicksInAnyLetterCase) {
    const struct {
        const char16_t* className;
        HitTestCode expected;
    } cases[] = {
        {u"ButtonUI", HitTestCode::Client},   {u"OptionUI", HitTestCode::Client},
        {u"TextUI", HitTestCode::Client},     {u"buttonui", HitTestCode::Client},
        {u"OPTIONUI", HitTestCode::Client},   {u"tExTuI", HitTestCode::Client},
        {u"LabelUI", HitTestCode::Caption},   {u"CheckBoxUI", HitTestCode::Caption},
        {u"ButtonUIx", HitTestCode::Caption}, {u"Button", HitTestCode::Caption},
    };
    for (const auto& c : cases) {
        // A new manager for each name keeps one case's tree and caption out of the next.
        CPaintManagerCore manager(NoImages());
        // The named control is the whole tree, so it is the one found under the point.
        ASSERT_TRUE(manager.AttachDialog(std::make_unique<ClassNamedUI>(c.className)));
        manager.SetClientSize(SIZE{100, 100});
        manager.LayoutIfNeeded();
        manager.SetCaptionRect(RECT{0, 0, 0, 50});
        EXPECT_EQ(manager.HitTest(POINT{10, 10}, SIZE{100, 100}, false), c.expected)
            << Printable(c.className);
    }
}

TEST(HitTest, LayoutElementsThatAreButtonsForTheCaption) {
    const struct {
        std::u16string element;
        HitTestCode expected;
    } cases[] = {
        {u"Button", HitTestCode::Client},    {u"Option", HitTestCode::Client},
        {u"Text", HitTestCode::Client},      {u"Label", HitTestCode::Caption},
        {u"CheckBox", HitTestCode::Caption}, {u"Container", HitTestCode::Caption},
    };
    for (const auto& c : cases) {
        CPaintManagerCore manager(NoImages());
        // No SetCaptionRect call is made here; the band comes from the caption attribute in the
        // markup, which is why the builder is also given the manager.
        ASSERT_TRUE(manager.AttachDialog(
            BuildLayoutText(u"<Window caption=\"0,0,0,50\"><Container><" + c.element +
                                u" float=\"true\" pos=\"0,0,20,20\"/></Container></Window>",
                            &manager)));
        manager.SetClientSize(SIZE{100, 100});
        manager.LayoutIfNeeded();
        EXPECT_EQ(manager.HitTest(POINT{10, 10}, SIZE{100, 100}, false), c.expected) << Printable(c.element);
        // (30, 10) lies outside the 20 by 20 element, so the container is hit and drags. This
        // shows that a Client answer above comes from the element itself.
        EXPECT_EQ(manager.HitTest(POINT{30, 10}, SIZE{100, 100}, false), HitTestCode::Caption);
    }
}

// The point (10, 10) lies inside the caption band of rows 0 to 49, so in the first check only the
// lack of a control keeps it from being Caption. That check also shows that HitTest can be called
// before any tree is attached.
TEST(HitTest, NoControlUnderThePointIsClientArea) {
    CPaintManagerCore manager(NoImages());
    manager.SetCaptionRect(RECT{0, 0, 0, 50});
    EXPECT_EQ(manager.HitTest(POINT{10, 10}, SIZE{100, 100}, false), HitTestCode::Client) << "no tree";

    ASSERT_TRUE(
        manager.AttachDialog(BuildLayoutText(u"<Window><Container visible=\"false\"/></Window>", &manager)));
    manager.SetClientSize(SIZE{100, 100});
    manager.LayoutIfNeeded();
    EXPECT_EQ(manager.HitTest(POINT{10, 10}, SIZE{100, 100}, false), HitTestCode::Client) << "hidden root";
}

// These numbers are the HT* results Windows expects from WM_NCHITTEST, so a code can be returned
// from a window procedure by a plain cast. Renumbering the enum would break dragging and resizing.
TEST(HitTest, CodesAreTheWindowsValues) {
    EXPECT_EQ(static_cast<int>(HitTestCode::Client), 1);
    EXPECT_EQ(static_cast<int>(HitTestCode::Caption), 2);
    EXPECT_EQ(static_cast<int>(HitTestCode::Left), 10);
    EXPECT_EQ(static_cast<int>(HitTestCode::Right), 11);
    EXPECT_EQ(static_cast<int>(HitTestCode::Top), 12);
    EXPECT_EQ(static_cast<int>(HitTestCode::TopLeft), 13);
    EXPECT_EQ(static_cast<int>(HitTestCode::TopRight), 14);
    EXPECT_EQ(static_cast<int>(HitTestCode::Bottom), 15);
    EXPECT_EQ(static_cast<int>(HitTestCode::BottomLeft), 16);
    EXPECT_EQ(static_cast<int>(HitTestCode::BottomRight), 17);
}

}  // namespace
