// The text renderer's own GDI objects: its fonts, its coverage bitmaps (one kept selected
// into its DC, replaced when a larger text needs more room) and the DC itself all go with it,
// or every window that closes would leave them behind.
#include "toolkit/win32/text/GdiTextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tests/win32/GuiResourceCensus.h"
#include "toolkit/core/render/Surface.h"

namespace {

constexpr uint32_t kWhite = 0xFFFFFFu;

// What a window's text does: fonts of the layout, a line measured, a short text drawn, then
// one that needs a larger coverage bitmap.
void DrawSomeText(GdiTextRenderer& renderer, Surface& surface) {
    renderer.AddFont(FontSpec{u"Tahoma", 12, false, false});
    renderer.AddFont(FontSpec{u"Tahoma", 18, true, true});
    EXPECT_GT(renderer.GetLineHeight(1), 0);
    renderer.DrawText(surface, RECT{0, 0, 40, 16}, u"Play", kWhite, 0, 0);
    renderer.DrawText(surface, RECT{0, 20, 200, 60}, u"Enter the realm", kWhite, 0, 1);
}

TEST(GdiTextRenderer, LeavesNoGdiObjectBehind) {
    OwnedSurface surface(200, 60);
    {
        // The first text of a process loads what GDI keeps for good.
        GdiTextRenderer warmUp;
        DrawSomeText(warmUp, surface.View());
    }
    const uint32_t* pixels = surface.View().pixels;
    ASSERT_TRUE(std::any_of(pixels, pixels + 200 * 60, [](uint32_t pixel) { return pixel != 0; }))
        << "no text was drawn";

    const GuiResourceCensus before = GuiResourceCensus::Take();
    {
        GdiTextRenderer renderer;
        DrawSomeText(renderer, surface.View());
        const GuiResourceCensus held = GuiResourceCensus::Take();
        EXPECT_GT(held.GdiObjects(), before.GdiObjects()) << "the census sees the renderer's objects";
    }
    const GuiResourceCensus after = GuiResourceCensus::Take();
    EXPECT_TRUE(after.SameHandlesAs(before))
        << "before: " << before.Describe() << "\nafter: " << after.Describe();
}

}  // namespace
