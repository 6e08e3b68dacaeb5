/*
 * Drives a paint manager without a real window: a layout text is built into a control tree,
 * attached, given a client size and laid out, after which the tests send mouse input, change
 * controls or paint. Results are read back through the manager's lookups and through doubles that
 * record invalidated rectangles, capture changes, notifications and drawing calls. Control
 * positions are valid only once a layout has run, which is why most tests start from a helper that
 * does attach, size and layout in that order. Tests that hand a renderer or control over keep a
 * raw pointer to it, usable while its new owner lives.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/unit/FixedLineTextRenderer.h"
#include "tests/unit/LayoutLoading.h"
#include "tests/unit/RecordingPaintContext.h"
#include "toolkit/core/controls/ButtonUI.h"
#include "toolkit/core/controls/ContainerUI.h"
#include "toolkit/core/window/NotifyPump.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// Remembers what the Win32 side would be asked to do.
class HookRecordingManager : public CPaintManagerCore {
public:
    // Holds no images, so the recorded calls come from the tree and the input alone.
    HookRecordingManager() : CPaintManagerCore(NoImages()) {}
    std::vector<Box> invalidated;
    std::vector<bool> captures;

protected:
    // Kept as a Box, which the tests can compare with ==.
    void OnInvalidate(const RECT& rect) override { invalidated.push_back(BoxOf(rect)); }
    void OnMouseCaptureChanged(bool captured) override { captures.push_back(captured); }
};

// The order matters: layout needs both a tree and a size. A failed ASSERT leaves only this helper,
// and the calling test goes on.
void AttachAndLayOut(CPaintManagerCore& manager, const std::u16string& layout, SIZE client) {
    ASSERT_TRUE(manager.AttachDialog(BuildLayoutText(layout, &manager)));
    manager.SetClientSize(client);
    manager.LayoutIfNeeded();
}

TEST(PaintManagerCore, FindControlComparesNamesExactlyAndSeesHiddenControls) {
    CPaintManagerCore manager(NoImages());
    // The first twin sits one level deeper than the second, so the expected answer shows that
    // document order decides, not depth.
    AttachAndLayOut(
        manager,
        u"<Window><VerticalLayout name=\"root\"><Container><Label name=\"twin\" text=\"first\"/>"
        u"</Container><Label name=\"twin\" text=\"second\"/><Button name=\"hidden\" visible=\"false\"/>"
        u"</VerticalLayout></Window>",
        SIZE{100, 100});
    ASSERT_NE(manager.FindControl(u"twin"), nullptr);
    EXPECT_EQ(manager.FindControl(u"twin")->GetText(), u"first")
        << "the first in document order keeps a name";
    EXPECT_NE(manager.FindControl(u"hidden"), nullptr);
    EXPECT_EQ(manager.FindControl(u"Hidden"), nullptr);
    EXPECT_EQ(manager.FindControl(u"hidden "), nullptr);
    // The inner container has no name, yet an empty name must not find it.
    EXPECT_EQ(manager.FindControl(u""), nullptr);
    EXPECT_EQ(manager.FindControl(u"root"), manager.GetRoot());
}

TEST(PaintManagerCore, ControlsAddedLaterJoinTheNameTable) {
    CPaintManagerCore manager(NoImages());
    AttachAndLayOut(manager, u"<Window><VerticalLayout/></Window>", SIZE{100, 100});
    // The label is made without a manager; adding it to an attached container is what gives it
    // manager and parent, and enters its name in the table.
    auto label = std::make_unique<CLabelUI>();
    label->SetName(u"late");
    CLabelUI* added = label.get();
    // Ownership passes to the container here, so the raw pointer had to be taken before the move.
    ASSERT_TRUE(manager.GetRoot()->AsContainer()->Add(std::move(label)));
    EXPECT_EQ(manager.FindControl(u"late"), added);
    EXPECT_EQ(added->GetManager(), &manager);
    EXPECT_EQ(added->GetParent(), manager.GetRoot());
    // A new child has no position yet, so adding it must leave a layout pending.
    EXPECT_TRUE(manager.IsUpdateNeeded());
    EXPECT_FALSE(manager.GetRoot()->AsContainer()->Add(nullptr));
}

TEST(PaintManagerCore, FindControlAtPrefersChildrenAndLaterSiblings) {
    CPaintManagerCore manager(NoImages());
    // The rectangles overlap on purpose. At (15, 15) underChild, under, over and hiddenChild all
    // cover the point: over wins as the later sibling, and its own child is passed by because it
    // is hidden. At (75, 75) outsideParent covers the point, but under ends at 60, so the search
    // falls back to the root.
    AttachAndLayOut(
        manager,
        u"<Window><Container name=\"root\">"
        u"<Container name=\"under\" float=\"true\" pos=\"0,0,60,60\">"
        u"<Control name=\"underChild\" float=\"true\" pos=\"0,0,20,20\"/>"
        u"<Control name=\"outsideParent\" float=\"true\" pos=\"50,50,90,90\"/></Container>"
        u"<Container name=\"over\" float=\"true\" pos=\"10,10,40,40\">"
        u"<Control name=\"hiddenChild\" float=\"true\" pos=\"0,0,30,30\" visible=\"false\"/></Container>"
        u"</Container></Window>",
        SIZE{100, 100});
    const struct {
        POINT point;
        const char16_t* expected;  // null: nothing
    } cases[] = {
        {{5, 5}, u"underChild"},  // a child before its parent
        {{15, 15}, u"over"},      // a later sibling before an earlier one and its children
        {{45, 45}, u"under"},    {{55, 55}, u"outsideParent"},
        {{75, 75}, u"root"},   // a child only counts inside its parent
        {{100, 50}, nullptr},  // right edges are exclusive
        {{-1, 5}, nullptr},
    };
    for (const auto& c : cases) {
        const CControlUI* found = manager.FindControlAt(c.point);
        if (!c.expected) {
            EXPECT_EQ(found, nullptr) << c.point.x << "," << c.point.y;
        } else {
            // Must stop the test on null, since the next line reads through the pointer.
            ASSERT_NE(found, nullptr) << c.point.x << "," << c.point.y;
            EXPECT_EQ(found->GetName(), c.expected) << c.point.x << "," << c.point.y;
        }
    }
}

TEST(PaintManagerCore, LaysOutWhenTheTreeOrTheClientSizeChanges) {
    HookRecordingManager manager;
    EXPECT_FALSE(manager.IsUpdateNeeded());
    // Attaching alone marks the layout as pending; no size has been set at this point.
    ASSERT_TRUE(manager.AttachDialog(BuildLayoutText(u"<Window><VerticalLayout/></Window>", &manager)));
    EXPECT_TRUE(manager.IsUpdateNeeded());
    manager.SetClientSize(SIZE{120, 80});
    manager.LayoutIfNeeded();
    EXPECT_FALSE(manager.IsUpdateNeeded());
    EXPECT_EQ(BoxOf(manager.GetRoot()->GetPos()), Box(0, 0, 120, 80));

    manager.SetClientSize(SIZE{120, 80});
    EXPECT_FALSE(manager.IsUpdateNeeded()) << "the same size changes nothing";
    manager.SetClientSize(SIZE{200, 90});
    EXPECT_TRUE(manager.IsUpdateNeeded());
    EXPECT_EQ(BoxOf(manager.GetRoot()->GetPos()), Box(0, 0, 120, 80)) << "nothing moves before the paint";

    OwnedSurface surface(200, 90);
    // Paint runs the pending layout before drawing, so no separate LayoutIfNeeded call is needed
    // here.
    manager.Paint(surface.View(), RECT{0, 0, 200, 90});
    EXPECT_FALSE(manager.IsUpdateNeeded());
    EXPECT_EQ(BoxOf(manager.GetRoot()->GetPos()), Box(0, 0, 200, 90));
    EXPECT_FALSE(manager.invalidated.empty());
    // A null tree is refused rather than taken as a request to detach.
    EXPECT_FALSE(manager.AttachDialog(nullptr));
}

TEST(PaintManagerCore, ChangesRepaintTheControl) {
    HookRecordingManager manager;
    AttachAndLayOut(
        manager,
        u"<Window><Container><Label name=\"l\" float=\"true\" pos=\"5,6,25,16\"/></Container></Window>",
        SIZE{100, 100});
    // Drops what attaching and layout recorded, so that only the text change is counted.
    manager.invalidated.clear();
    manager.FindControl(u"l")->SetText(u"new");
    // One repaint of the label's own rectangle, not of the whole window.
    EXPECT_EQ(manager.invalidated, (std::vector<Box>{{5, 6, 25, 16}}));
    manager.FindControl(u"l")->SetText(u"new");
    EXPECT_EQ(manager.invalidated.size(), 1u) << "the same text needs no repaint";
}

TEST(PaintManagerCore, ThePressingControlHoldsTheCapture) {
    HookRecordingManager manager;
    AttachAndLayOut(manager,
                    u"<Window><Container><Button float=\"true\" pos=\"0,0,10,10\"/></Container></Window>",
                    SIZE{100, 100});
    EXPECT_TRUE(manager.HandleButtonDown(POINT{5, 5}));
    EXPECT_NE(manager.GetCapturedControl(), nullptr);
    // The release at (50, 50) lies outside the button, which ends at 10. It still counts as
    // handled because the button took the capture on the press.
    EXPECT_TRUE(manager.HandleButtonUp(POINT{50, 50}));
    EXPECT_FALSE(manager.HandleButtonUp(POINT{50, 50})) << "nothing holds the capture any more";
    EXPECT_FALSE(manager.HandleButtonDown(POINT{500, 5})) << "no control there";
    // Exactly one pair: neither the second release nor the press outside the window reports a
    // change of capture.
    EXPECT_EQ(manager.captures, (std::vector<bool>{true, false}));
}

// A window's notifier that does whatever a test asks on "click".
class ScriptedNotifier : public INotifyUI {
public:
    // May stay empty, in which case the notifier just counts its calls.
    std::function<void(TNotifyUI&)> onNotify;
    int calls = 0;
    void Notify(TNotifyUI& msg) override {
        ++calls;
        if (onNotify) onNotify(msg);
    }
};

TEST(PaintManagerCore, NotifiersRegisterOnceAndMayUnregisterOthersWhileNotified) {
    CPaintManagerCore manager(NoImages());
    ScriptedNotifier first;
    ScriptedNotifier second;
    EXPECT_TRUE(manager.AddNotifier(&first));
    // A duplicate is refused, so one RemoveNotifier is enough to be rid of a notifier.
    EXPECT_FALSE(manager.AddNotifier(&first));
    EXPECT_FALSE(manager.AddNotifier(nullptr));
    EXPECT_TRUE(manager.AddNotifier(&second));
    // Changes the list of notifiers while the manager is going through it. The first is called
    // before the second, as registered, so the second is gone when its turn would come.
    first.onNotify = [&](TNotifyUI&) { manager.RemoveNotifier(&second); };
    manager.SendNotify(nullptr, kNotifyClick);
    EXPECT_EQ(first.calls, 1);
    EXPECT_EQ(second.calls, 0) << "a notifier removed before its turn is not called";
    // The callback has already removed it, so there is nothing left to remove.
    EXPECT_FALSE(manager.RemoveNotifier(&second));
}

TEST(PaintManagerCore, AClickMayReplaceTheTreeThatSentIt) {
    // The button is still handling its release when the window swaps trees: the old tree
    // must outlive that (the sanitizer build turns a mistake here into a failure).
    CPaintManagerCore manager(NoImages());
    AttachAndLayOut(
        manager,
        u"<Window><Container><Button name=\"b\" float=\"true\" pos=\"0,0,10,10\"/></Container></Window>",
        SIZE{100, 100});
    ScriptedNotifier notifier;
    // Runs inside HandleButtonUp, with the clicked button still on the call stack.
    notifier.onNotify = [&](TNotifyUI&) {
        manager.AttachDialog(BuildLayoutText(u"<Window><Label name=\"replacement\"/></Window>", &manager));
    };
    manager.AddNotifier(&notifier);
    // The move and the press come first so that the manager has taken note of the button by the
    // time its tree is replaced.
    manager.HandleMouseMove(POINT{5, 5});
    manager.HandleButtonDown(POINT{5, 5});
    manager.HandleButtonUp(POINT{5, 5});
    EXPECT_EQ(notifier.calls, 1);
    EXPECT_EQ(manager.FindControl(u"b"), nullptr);
    EXPECT_NE(manager.FindControl(u"replacement"), nullptr);
    // Focus and hover must not go on pointing into the replaced tree.
    EXPECT_EQ(manager.GetFocus(), nullptr);
    EXPECT_EQ(manager.GetHoverControl(), nullptr);
    // The new tree has no positions until it is laid out, and the hit test of the next move
    // depends on them. The label is the root, fills the window and so becomes the hover control.
    manager.LayoutIfNeeded();
    manager.HandleMouseMove(POINT{6, 6});
    EXPECT_EQ(manager.GetHoverControl(), manager.GetRoot());
}

TEST(PaintManagerCore, FontsDeclaredBeforeTheRendererReachIt) {
    CPaintManagerCore manager(NoImages());
    EXPECT_EQ(manager.GetLineHeight(-1), 0) << "no renderer, no text";
    // Fonts are numbered in the order they are added, from 0, whether or not there is a renderer
    // yet.
    EXPECT_EQ(manager.AddFont(FontSpec{u"A", 20, false, false}), 0);
    EXPECT_EQ(manager.AddFont(FontSpec{u"B", 30, true, false}), 1);
    auto renderer = std::make_unique<FixedLineTextRenderer>();
    // The manager owns the renderer after the next line; this pointer stays usable for as long as
    // the manager keeps it.
    FixedLineTextRenderer* seen = renderer.get();
    // Hands the two fonts declared so far to the renderer, in order; the third reaches it
    // directly. The numbers must agree on both sides, since line heights are asked for by font
    // number.
    manager.SetTextRenderer(std::move(renderer));
    EXPECT_EQ(manager.AddFont(FontSpec{u"C", 40, false, true}), 2);
    ASSERT_EQ(seen->fonts.size(), 3u);
    EXPECT_EQ(seen->fonts[0].face, u"A");
    EXPECT_EQ(seen->fonts[2].face, u"C");
    EXPECT_EQ(manager.GetLineHeight(1), 30);
    // Three fonts make 0 to 2 the valid numbers; one past the end and a negative one give null.
    EXPECT_EQ(manager.GetFontSpec(3), nullptr);
    EXPECT_EQ(manager.GetFontSpec(-1), nullptr);
}

TEST(PaintManagerCore, PaintsParentsFirstChildrenInOrderClippedToTheirParents) {
    CPaintManagerCore manager(NoImages());
    AttachAndLayOut(
        manager,
        u"<Window><Container bkimage=\"root\">"
        u"<Container bkimage=\"panel\" float=\"true\" pos=\"0,0,50,50\">"
        u"<Button bkimage=\"bk\" normalimage=\"face\" text=\"t\" float=\"true\" pos=\"40,0,80,20\"/>"
        u"<Control bkimage=\"hidden\" visible=\"false\"/></Container>"
        u"<Control bkimage=\"far\" float=\"true\" pos=\"90,90,100,100\"/>"
        u"<Control bkimage=\"last\" float=\"true\" pos=\"0,0,5,5\"/>"
        u"</Container></Window>",
        SIZE{100, 100});
    RecordingPaintContext painted;
    // The paint area ends at 60, so the control at 90 is left out, as is the hidden one. The
    // button shows the order within one control: background, state image, text.
    manager.GetRoot()->DoPaint(painted, RECT{0, 0, 60, 60});
    EXPECT_EQ(painted.Contents(),
              (std::vector<std::u16string>{u"root", u"panel", u"bk", u"face", u"t", u"last"}));
    // Guards the indexing below, which reaches up to calls[4].
    ASSERT_GE(painted.calls.size(), 5u);
    EXPECT_EQ(BoxOf(painted.calls[2].rect), Box(40, 0, 80, 20)) << "drawn over its own rectangle";
    EXPECT_EQ(BoxOf(painted.calls[2].clip), Box(40, 0, 50, 20)) << "cut to its parent";
    EXPECT_EQ(BoxOf(painted.calls[4].clip), Box(40, 0, 50, 20));
}

TEST(PaintManagerCore, TextIsDrawnIntoTheVisiblePartOfTheSurface) {
    CPaintManagerCore manager(NoImages());
    auto renderer = std::make_unique<FixedLineTextRenderer>();
    FixedLineTextRenderer* text = renderer.get();
    manager.SetTextRenderer(std::move(renderer));
    AttachAndLayOut(
        manager,
        u"<Window><Container><Label text=\"hi\" float=\"true\" pos=\"10,10,90,30\"/></Container></Window>",
        SIZE{100, 50});
    OwnedSurface surface(100, 50);
    // The label covers 10 to 90 across and 10 to 30 down. With the area starting at 20, the
    // visible part is 20 to 90 by 10 to 30, so the view is 70 x 20 and the label's left edge lies
    // at 10 - 20 = -10 within it.
    manager.Paint(surface.View(), RECT{20, 0, 100, 50});
    ASSERT_EQ(text->drawn.size(), 1u);
    const FixedLineTextRenderer::DrawnText& drawn = text->drawn[0];
    EXPECT_EQ(drawn.origin, surface.View().Row(10) + 20) << "a view of the visible part only";
    EXPECT_EQ(drawn.width, 70);
    EXPECT_EQ(drawn.height, 20);
    EXPECT_EQ(BoxOf(drawn.rect), Box(-10, 0, 70, 20)) << "the label's rectangle in the view's coordinates";
    EXPECT_EQ(drawn.text, u"hi");

    text->drawn.clear();
    // The label ends at 90, left of this area.
    manager.Paint(surface.View(), RECT{95, 0, 100, 50});
    EXPECT_TRUE(text->drawn.empty()) << "a label outside the paint area is not drawn";
}

// A 1 x 1 opaque 24-bit BMP, the smallest image the decoder reads.
std::vector<uint8_t> OpaquePixelBmp() {
    // 14 bytes of file header, 40 of info header and 4 of pixel data make 58. Fields not set below
    // stay zero.
    std::vector<uint8_t> bmp(58, 0);
    // Copies bytes because fields such as the one at 2 are not aligned for a 32-bit write. BMP
    // fields are little-endian, so this counts on a little-endian machine.
    const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmp[at], &v, 4); };
    bmp[0] = 'B';
    bmp[1] = 'M';
    put32(2, 58);
    // Where the pixels begin: 14 + 40.
    put32(10, 54);
    put32(14, 40);
    put32(18, 1);
    put32(22, 1);
    bmp[26] = 1;
    bmp[28] = 24;
    // A row is padded to a multiple of 4 bytes, so the 3 bytes of the pixel take up 4.
    put32(34, 4);
    // BMP stores blue, green, red, which makes the colour 0x102030.
    bmp[54] = 0x30;
    bmp[55] = 0x20;
    bmp[56] = 0x10;
    return bmp;
}

TEST(PaintManagerCore, ATransparentBackgroundBlendsEveryImage) {
    const ImageByteSource source = [](std::u16string_view name, EntryBytes& bytes) {
        if (name != u"pixel.bmp") return false;
        bytes = CopyToEntryBytes(OpaquePixelBmp());
        return true;
    };
    for (bool transparent : {false, true}) {
        // A new manager for each setting, so that the image is loaded afresh under it.
        CPaintManagerCore manager(source);
        manager.SetBackgroundTransparent(transparent);
        const TImageInfo* image = manager.GetImageEx(u"pixel.bmp");
        ASSERT_NE(image, nullptr);
        // The picture is opaque in both passes, so the flag can come only from the window's
        // setting.
        EXPECT_EQ(image->alphaChannel, transparent);
        // The plain lookup finds the entry loaded just before, at the same address.
        EXPECT_EQ(manager.GetImage(u"pixel.bmp"), image);
        EXPECT_EQ(manager.GetImageEx(u"missing.png"), nullptr);
    }
}

TEST(PaintManagerCore, AddedImagesAreFoundByTheirName) {
    CPaintManagerCore manager(NoImages());
    // The manager has no image source, so a later lookup can be answered only from what is added
    // here.
    const TImageInfo* logo =
        manager.AddImage(u"Logo.png", ImageBitmap(std::vector<uint32_t>(4, 0xFF000000u), 2, 2), 2, 2, false);
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(manager.GetImageEx(u"Logo.png"), logo);
    // A name already in use gives null, even for a picture of another size.
    EXPECT_EQ(manager.AddImage(u"Logo.png", ImageBitmap(std::vector<uint32_t>(1, 0u), 1, 1), 1, 1, false),
              nullptr);
}

}  // namespace
