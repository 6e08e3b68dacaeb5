/*
 * Checks how vertical and horizontal stacks and plain containers place their children, from small
 * layouts written inline. RunCases builds a layout, gives it a rectangle and compares the
 * children's rectangles in order with the expected ones. In a stack, fixed sizes and label heights
 * are taken off first, the flexible children share what is left, and minimum and maximum then
 * bound the result. Hidden children are skipped, and floating ones are placed from their own
 * position and size. One test goes through an attached manager instead, to see that changes made
 * by code lead to a new layout.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "tests/unit/FixedLineTextRenderer.h"
#include "tests/unit/LayoutLoading.h"
#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// Every case lays its layout out at (10, 20) so that each child's offset from the layout's
// own edge shows; a hidden child is never placed and keeps (0, 0, 0, 0).
constexpr int kLeft = 10;
constexpr int kTop = 20;

struct StackCase {
    const char* what;
    std::u16string layout;  // one layout element with its children
    int width;
    int height;
    std::vector<Box> expected;  // one rectangle per child, in order
};

// SCOPED_TRACE adds the case's label to a failure. The ASSERTs return from this function, so a
// layout that cannot be built also ends the cases after it.
void RunCases(const std::vector<StackCase>& cases) {
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared before the root, so it is destroyed after it: the controls are built with a
        // pointer to this manager. The root is never attached here and stays owned by the local
        // pointer.
        CPaintManagerCore manager(NoImages());
        manager.SetTextRenderer(std::make_unique<FixedLineTextRenderer>());
        std::unique_ptr<CControlUI> root = BuildLayoutText(u"<Window>" + c.layout + u"</Window>", &manager);
        ASSERT_NE(root, nullptr);
        ASSERT_NE(root->AsContainer(), nullptr);
        // Placing the root lays out its children at once, with no client size and no
        // LayoutIfNeeded. The right and bottom edges are kLeft and kTop plus the size, so a 100 by
        // 100 layout spans (10, 20) to (110, 120).
        root->SetPos(RECT{kLeft, kTop, kLeft + c.width, kTop + c.height});
        const CContainerUI& layout = *root->AsContainer();
        // Guards the index below: an expected list shorter than the children would be read past
        // its end.
        ASSERT_EQ(layout.GetCount(), static_cast<int>(c.expected.size()));
        for (int i = 0; i < layout.GetCount(); ++i) {
            EXPECT_EQ(BoxOf(layout.GetItemAt(i)->GetPos()), c.expected[static_cast<size_t>(i)])
                << "child " << i;
        }
    }
}

// The share is a truncated division, and the last flexible child gets what is left so that no
// pixel is lost: 100 / 3 gives 33, 33 and 34, and 7 / 3 gives 2, 2 and 3. With a fixed 31 at the
// end, 69 are free, so the two others get 34 and 35. When the fixed heights exceed the layout, as
// 70 + 50 do in 100, the free height counts as 0.
TEST(StackLayout, VerticalSharesTheFreeHeight) {
    RunCases({
        {"the last flexible child takes the remainder of the truncated share",
         u"<VerticalLayout><Control/><Control/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 53}, {10, 53, 110, 86}, {10, 86, 110, 120}}},
        {"small remainders",
         u"<VerticalLayout><Control/><Control/><Control/></VerticalLayout>",
         100,
         7,
         {{10, 20, 110, 22}, {10, 22, 110, 24}, {10, 24, 110, 27}}},
        {"fixed children keep their height, flexible ones share the rest",
         u"<VerticalLayout><Control height=\"30\"/><Control/><Control "
         u"height=\"20\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 50}, {10, 50, 110, 75}, {10, 75, 110, 95}, {10, 95, 110, 120}}},
        {"fixed children after the last flexible one keep their room",
         u"<VerticalLayout><Control/><Control/><Control height=\"31\"/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 54}, {10, 54, 110, 89}, {10, 89, 110, 120}}},
        {"an overfull layout gives flexible children nothing and lets the fixed ones run past its end",
         u"<VerticalLayout><Control height=\"70\"/><Control/><Control height=\"50\"/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 90}, {10, 90, 110, 90}, {10, 90, 110, 140}}},
        {"a single flexible child fills the layout",
         u"<VerticalLayout><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 120}}},
    });
}

// Bounds are applied to a child's share, and the last flexible child absorbs the difference: a
// share of 50 held at 20 leaves it 80, and one raised to 60 leaves it 40. The last child has
// nobody to pass its own minimum on to, so 10 free pixels raised to 30 run past the bottom edge,
// to 140 instead of 120. The maximum is applied after the minimum, so 50 against 30 gives 30.
// Across the stack the same bounds hold for widths, and a minimum of 120 sticks out of a 100-pixel
// layout.
TEST(StackLayout, VerticalBoundsHeightsByMinimumAndMaximum) {
    RunCases({
        {"a flexible child held by its maximum leaves the rest to the last",
         u"<VerticalLayout><Control maxheight=\"20\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 40}, {10, 40, 110, 120}}},
        {"a flexible child raised by its minimum pushes the last one down",
         u"<VerticalLayout><Control minheight=\"60\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 80}, {10, 80, 110, 120}}},
        {"the last flexible child raised by its minimum",
         u"<VerticalLayout><Control height=\"90\"/><Control minheight=\"30\"/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 110}, {10, 110, 110, 140}}},
        {"a fixed height is bounded before the free room is shared",
         u"<VerticalLayout><Control height=\"50\" maxheight=\"20\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 40}, {10, 40, 110, 120}}},
        {"a fixed height below the minimum is raised",
         u"<VerticalLayout><Control height=\"10\" minheight=\"40\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 60}, {10, 60, 110, 120}}},
        {"a minimum above the maximum yields the maximum",
         u"<VerticalLayout><Control minheight=\"50\" maxheight=\"30\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 50}, {10, 50, 110, 120}}},
        {"widths: fixed, whole, bounded by maximum and minimum",
         u"<VerticalLayout><Control width=\"50\"/><Control/><Control maxwidth=\"40\"/><Control "
         u"minwidth=\"120\"/>"
         u"<Control width=\"50\" minwidth=\"60\"/></VerticalLayout>",
         100,
         100,
         {{10, 20, 60, 40}, {10, 40, 110, 60}, {10, 60, 50, 80}, {10, 80, 130, 100}, {10, 100, 70, 120}}},
    });
}

// Text height counts along the stacking direction alone. In a vertical stack a label or button
// without a height takes line + 4 and is not flexible, so the plain control gets the rest. In a
// horizontal stack the label has no width of its own and is flexible: 100 - 30 = 70 pixels, from
// 10 to 80.
TEST(StackLayout, LabelsWantTheirLineHeightOnlyAlongAVerticalStack) {
    const int line = FixedLineTextRenderer::kDefaultLineHeight;
    RunCases({
        {"a label without a fixed height wants line height + 4",
         u"<VerticalLayout><Label/><Button/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 20 + line + 4},
          {10, 20 + line + 4, 110, 20 + 2 * (line + 4)},
          {10, 20 + 2 * (line + 4), 110, 120}}},
        {"a label's own height wins",
         u"<VerticalLayout><Label height=\"9\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 29}, {10, 29, 110, 120}}},
        {"across a horizontal stack a label takes the whole height and shares the width",
         u"<HorizontalLayout><Label/><Control width=\"30\"/></HorizontalLayout>",
         100,
         32,
         {{10, 20, 80, 52}, {80, 20, 110, 52}}},
    });
}

// Follows the vertical rules with the axes swapped. At 1286 pixels the middle child gets 1286 -
// 330 - 135 = 821 and spans 340 to 1161; at 400 it gets 0 and the last child ends at 475, past the
// edge at 410. Heights are bounded one by one, so a minimum of 50 reaches below a 32-pixel layout.
TEST(StackLayout, HorizontalStacksLeftToRightFromTheTopEdge) {
    RunCases({
        {"the last flexible child takes the remainder",
         u"<HorizontalLayout><Control/><Control/><Control/></HorizontalLayout>",
         100,
         40,
         {{10, 20, 43, 60}, {43, 20, 76, 60}, {76, 20, 110, 60}}},
        {"the title bar at 1286 pixels",
         u"<HorizontalLayout><Control width=\"330\"/><Control/><Control width=\"135\"/></HorizontalLayout>",
         1286,
         32,
         {{10, 20, 340, 52}, {340, 20, 1161, 52}, {1161, 20, 1296, 52}}},
        {"below 465 pixels the flexible child gets 0 and the rest runs past the edge",
         u"<HorizontalLayout><Control width=\"330\"/><Control/><Control width=\"135\"/></HorizontalLayout>",
         400,
         32,
         {{10, 20, 340, 52}, {340, 20, 340, 52}, {340, 20, 475, 52}}},
        {"heights: fixed from the top edge without centring, whole, bounded",
         u"<HorizontalLayout><Control width=\"10\" height=\"27\"/><Control width=\"10\"/>"
         u"<Control width=\"10\" maxheight=\"5\"/><Control width=\"10\" "
         u"minheight=\"50\"/></HorizontalLayout>",
         100,
         32,
         {{10, 20, 20, 47}, {20, 20, 30, 52}, {30, 20, 40, 25}, {40, 20, 50, 70}}},
        {"a flexible child held by its maximum width",
         u"<HorizontalLayout><Control maxwidth=\"25\"/><Control/></HorizontalLayout>",
         100,
         10,
         {{10, 20, 35, 30}, {35, 20, 110, 30}}},
    });
}

// A hidden child keeps its index, so it still needs an entry in the expected list, but it counts
// neither as fixed nor as flexible. Five visible buttons of 27 fill the 135 pixels exactly, and
// the one after the hidden child starts at 91, where the third ended.
TEST(StackLayout, HiddenChildrenTakeNoRoom) {
    RunCases({
        {"five visible 27-pixel buttons fill 135 pixels beside a hidden sixth",
         u"<HorizontalLayout><Button width=\"27\"/><Button width=\"27\"/><Button width=\"27\"/>"
         u"<Button width=\"27\" visible=\"false\"/><Button width=\"27\"/><Button "
         u"width=\"27\"/></HorizontalLayout>",
         135,
         32,
         {{10, 20, 37, 52},
          {37, 20, 64, 52},
          {64, 20, 91, 52},
          {0, 0, 0, 0},
          {91, 20, 118, 52},
          {118, 20, 145, 52}}},
        {"a hidden fixed child leaves its height to the flexible one",
         u"<VerticalLayout><Control height=\"30\" visible=\"false\"/><Control/></VerticalLayout>",
         100,
         100,
         {{0, 0, 0, 0}, {10, 20, 110, 120}}},
        {"a hidden child of a container is not placed",
         u"<Container><Control visible=\"false\"/><Control/></Container>",
         100,
         100,
         {{0, 0, 0, 0}, {10, 20, 110, 120}}},
    });
}

// Positions count from the layout's own corner: 5,5,25,15 becomes (15, 25) with a size of 20 by
// 10. Negative values count from the far edges: -30 and -10 give 110 - 30 = 80 and 110 - 10 = 100.
// The size is the difference of the edges and is not bounded, so 32 by 31 stays as it is under a
// maximum of 28 by 26. A plain container gives its other children its full rectangle, even one
// with a maximum width.
TEST(StackLayout, FloatingChildrenArePlacedByTheirFixedPositionAndSize) {
    RunCases({
        {"a floating child takes no room from its siblings",
         u"<VerticalLayout><Control float=\"true\" pos=\"5,5,25,15\"/><Control/></VerticalLayout>",
         100,
         100,
         {{15, 25, 35, 35}, {10, 20, 110, 120}}},
        {"negative x and y count from the right and bottom edges",
         u"<VerticalLayout><Control float=\"true\" pos=\"-30,-20,-10,-5\"/></VerticalLayout>",
         100,
         100,
         {{80, 100, 100, 115}}},
        {"minimum and maximum do not bound a floating child",
         u"<HorizontalLayout><Control float=\"true\" pos=\"0,0,32,31\" maxwidth=\"28\" maxheight=\"26\"/>"
         u"<Control float=\"true\" pos=\"1,1,2,2\" minwidth=\"50\" minheight=\"50\"/></HorizontalLayout>",
         100,
         100,
         {{10, 20, 42, 51}, {11, 21, 12, 22}}},
        {"a container places floating children the same way and gives the others its whole rectangle",
         u"<Container><Control float=\"true\" pos=\"-8,2,-2,12\"/><Control "
         u"maxwidth=\"20\"/><Control/></Container>",
         100,
         100,
         {{102, 22, 108, 32}, {10, 20, 110, 120}, {10, 20, 110, 120}}},
    });
}

TEST(StackLayout, FloatingChildMovedByCodeIsPlacedAtTheNextLayout) {
    CPaintManagerCore manager(NoImages());
    ASSERT_TRUE(manager.AttachDialog(
        BuildLayoutText(u"<Window><VerticalLayout><Button name=\"b\" maxwidth=\"28\" maxheight=\"26\"/>"
                        u"</VerticalLayout></Window>",
                        &manager)));
    manager.SetClientSize(SIZE{200, 200});
    manager.LayoutIfNeeded();
    CControlUI* button = manager.FindControl(u"b");
    ASSERT_NE(button, nullptr);
    // The starting point for the check below: without a finished first layout, the update flag
    // would prove nothing about the setters.
    EXPECT_FALSE(manager.IsUpdateNeeded());

    button->SetFloat(true);
    // A negative x set by code fixes the right edge, not the left one: 200 - 40 = 160, and the
    // width of 32 puts the left edge at 128. The positive y counts from the top, giving 5 to 36.
    button->SetFixedXY(-40, 5);
    button->SetFixedWidth(32);
    button->SetFixedHeight(31);
    EXPECT_TRUE(manager.IsUpdateNeeded());
    manager.LayoutIfNeeded();
    EXPECT_EQ(BoxOf(button->GetPos()), Box(128, 5, 160, 36));
}

// Sums stop at the limits of int, where plain signed addition would be undefined. The first child
// starts at 20 and its bottom stops at 2147483647; the next two start there and get no height. The
// floating child's right edge is 110 - 2147483648, which still fits, while taking off its width
// would not, so the left edge stops at the smallest int. That value is written as -2147483647 - 1
// because 2147483648 is not an int literal.
TEST(StackLayout, HugeSizesFromALayoutSaturateInsteadOfOverflowing) {
    RunCases({
        {"fixed sizes beyond what a coordinate holds",
         u"<VerticalLayout><Control height=\"2147483647\" maxheight=\"2147483647\"/>"
         u"<Control height=\"2147483647\" maxheight=\"2147483647\"/><Control/></VerticalLayout>",
         100,
         100,
         {{10, 20, 110, 2147483647}, {10, 2147483647, 110, 2147483647}, {10, 2147483647, 110, 2147483647}}},
        {"a floating child far off to the left",
         u"<Container><Control float=\"true\" pos=\"-2147483648,0,-2147483648,10\" width=\"2147483647\"/>"
         u"</Container>",
         100,
         100,
         {{-2147483647 - 1, 20, 110 - 2147483647 - 1, 30}}},
    });
}

}  // namespace
