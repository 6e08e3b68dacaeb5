/*
 * Builds labels and buttons from one-line layouts and checks the text style that the align
 * attribute leaves, what DoPaint hands to the paint context, and the tooltip text prepared for
 * display. The painting tests share one order of steps: build, SetPos, DoPaint into a
 * RecordingPaintContext, then read the recorded calls. Where a CPaintManagerCore is passed to the
 * builder, it carries the text colour used when the layout gives none.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/LayoutLoading.h"
#include "tests/unit/RecordingPaintContext.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/LabelUI.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

constexpr uint32_t kLeft = kTextLeft;
constexpr uint32_t kCenter = kTextCenter;
constexpr uint32_t kRight = kTextRight;
constexpr uint32_t kVCenter = kTextVCenter;
constexpr uint32_t kBottom = kTextBottom;
constexpr uint32_t kSingle = kTextSingleLine;

// Each keyword edits the style the control starts with, in a fixed order whatever the order in the
// value. "left vcenter" on a label shows it: left alone ends as kLeft, but the "center" found
// inside "vcenter" is applied after it and centres the text again.
TEST(LabelUI, AlignKeywordsWorkInTheirFixedOrder) {
    const struct {
        const char* what;
        std::u16string element;
        std::u16string align;
        uint32_t expected;
    } cases[] = {
        {"a label starts vertically centred", u"Label", u"", kVCenter},
        {"a button starts centred on one line", u"Button", u"", kCenter | kVCenter | kSingle},
        {"left", u"Label", u"left", kLeft},
        {"center", u"Label", u"center", kCenter | kVCenter},
        {"right", u"Label", u"right", kRight},
        {"top", u"Label", u"top", kSingle},
        {"vcenter also matches center", u"Label", u"vcenter", kCenter | kVCenter | kSingle},
        {"bottom", u"Label", u"bottom", kBottom | kSingle},
        {"left vcenter ends centred: center is found inside vcenter", u"Label", u"left vcenter",
         kCenter | kVCenter | kSingle},
        {"right bottom", u"Label", u"right bottom", kRight | kBottom | kSingle},
        {"the order in the value does not matter", u"Label", u"bottom right", kRight | kBottom | kSingle},
        {"keywords are lower case", u"Label", u"LEFT", kVCenter},
        {"center changes nothing on a button", u"Button", u"center", kCenter | kVCenter | kSingle},
        {"left clears a button's centring", u"Button", u"left", kLeft},
        {"right top on a button", u"Button", u"right top", kRight | kSingle},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty align leaves the attribute out altogether, so those rows check the style a
        // control has before any keyword touches it.
        const std::u16string attribute = c.align.empty() ? u"" : u" align=\"" + c.align + u"\"";
        std::unique_ptr<CControlUI> built =
            BuildLayoutText(u"<Window><" + c.element + attribute + u"/></Window>");
        // The builder hands back the child of Window, and a Button has to pass this cast as well
        // as a Label.
        auto* label = dynamic_cast<CLabelUI*>(built.get());
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(label->GetTextStyle(), c.expected);
    }
}

// Only the full value 0 selects the default: 0x00FFFBF0 has a zero alpha byte and is still drawn
// as given. A disabled label does not fall back to its textcolor but to the default for disabled
// text.
TEST(LabelUI, TextColoursFallBackToTheWindowDefaults) {
    const struct {
        const char* what;
        std::u16string attributes;
        bool enabled;
        uint32_t expected;
    } cases[] = {
        {"no colour", u"", true, kDefaultTextColour},
        {"its own colour, alpha byte and all", u"textcolor=\"#00FFFBF0\"", true, 0x00FFFBF0},
        {"colour 0 means the default", u"textcolor=\"#00000000\"", true, kDefaultTextColour},
        {"disabled without a colour", u"textcolor=\"#FF112233\"", false, kDefaultDisabledTextColour},
        {"disabled with its own colour", u"disabledtextcolor=\"#FF445566\"", false, 0xFF445566},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the control so that it is destroyed after it, since the control is built
        // with a pointer to this manager.
        CPaintManagerCore manager(NoImages());
        std::unique_ptr<CControlUI> built =
            BuildLayoutText(u"<Window><Label text=\"hi\" " + c.attributes + u"/></Window>", &manager);
        ASSERT_NE(built, nullptr);
        built->SetEnabled(c.enabled);
        built->SetPos(RECT{0, 0, 50, 20});
        RecordingPaintContext painted;
        built->DoPaint(painted, RECT{0, 0, 50, 20});
        // The checks below index calls[0], so the test has to stop here if nothing was drawn.
        ASSERT_EQ(painted.calls.size(), 1u);
        EXPECT_EQ(painted.calls[0].colour, c.expected);
        EXPECT_EQ(painted.calls[0].style, kVCenter | kSingle) << "the single-line flag is added for drawing";
        // -1 is what a label without a font attribute passes on.
        EXPECT_EQ(painted.calls[0].font, -1);
        EXPECT_EQ(painted.calls[0].content, u"hi");
    }
}

TEST(LabelUI, AWindowCanChangeItsDefaultColours) {
    CPaintManagerCore manager(NoImages());
    // The label below has no textcolor, so this value has to travel from the manager to the
    // recorded call.
    manager.SetDefaultFontColor(0xFF0000FF);
    std::unique_ptr<CControlUI> built =
        BuildLayoutText(u"<Window><Label text=\"x\" font=\"2\"/></Window>", &manager);
    built->SetPos(RECT{0, 0, 50, 20});
    RecordingPaintContext painted;
    built->DoPaint(painted, RECT{0, 0, 50, 20});
    ASSERT_EQ(painted.calls.size(), 1u);
    EXPECT_EQ(painted.calls[0].colour, 0xFF0000FFu);
    EXPECT_EQ(painted.calls[0].font, 2);
}

TEST(LabelUI, EmptyTextDrawsNothing) {
    std::unique_ptr<CControlUI> built = BuildLayoutText(u"<Window><Label text=\"\"/></Window>");
    built->SetPos(RECT{0, 0, 50, 20});
    RecordingPaintContext painted;
    built->DoPaint(painted, RECT{0, 0, 50, 20});
    EXPECT_TRUE(painted.calls.empty());
}

TEST(LabelUI, TooltipMarksBecomeLineBreaks) {
    std::unique_ptr<CControlUI> built =
        BuildLayoutText(u"<Window><Button tooltip=\"a&lt;n&gt;b&lt;n&gt;c&lt;n\"/></Window>");
    ASSERT_NE(built, nullptr);
    EXPECT_EQ(built->GetToolTip(), u"a<n>b<n>c<n");
    // The two complete marks turn into CR LF; the last "<n" lacks its ">" and stays as text.
    EXPECT_EQ(built->GetToolTipDisplayText(), u"a\r\nb\r\nc<n");
}

}  // namespace
