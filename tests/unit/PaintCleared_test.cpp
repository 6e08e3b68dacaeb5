// A window's paint from a cleared area: whatever the first draw is, and whether or not the
// clearing could be left out for it, the pixels are those of clearing the area and then
// painting over it, and nothing outside the area changes.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/EncodedTestImage.h"
#include "tests/unit/LayoutLoading.h"
#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/text/TextRenderer.h"
#include "toolkit/core/window/PaintManagerCore.h"

namespace {

// face.png and opaque.png are encoded at this size, so a root filling the window shows them at
// their own size, while small.png has to be stretched.
constexpr SIZE kClient{48, 40};
constexpr uint32_t kTransparent = 0;
constexpr uint32_t kOpaqueBlack = 0xFF000000;

// A picture with every kind of pixel: opaque, partly transparent and empty, in bands.
RgbaPixels Face(int width, int height, bool withAlpha) {
    RgbaPixels pixels(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The bands run diagonally, each row shifted by 2. Bands 0 to 2 are opaque, band 3
            // gets alpha 120 and band 4 alpha 160, bands 5 and 6 are empty. On row 0 the pixels x
            // = 0, 3 and 5 thus have alpha 255, 120 and 0.
            const int band = (x + 2 * y) % 7;
            const uint8_t alpha = !withAlpha ? 255
                                  : band < 3 ? 255
                                  : band < 5 ? static_cast<uint8_t>(40 * band)
                                             : 0;
            // The factors keep each colour within a byte at the largest size used: 47 * 5 is 235
            // and 39 * 6 is 234.
            pixels.Set(x, y, static_cast<uint8_t>(x * 5), static_cast<uint8_t>(y * 6),
                       static_cast<uint8_t>(x ^ y), alpha);
        }
    }
    return pixels;
}

ImageByteSource SkinImages() {
    // A name outside the three, such as missing.png, gives false and leaves bytes untouched. That
    // is how the cases with a missing face come about.
    return [](std::u16string_view name, EntryBytes& bytes) {
        if (name == u"face.png") {
            bytes = CopyToEntryBytes(EncodeTestImage(Face(kClient.cx, kClient.cy, true)));
        } else if (name == u"opaque.png") {
            bytes = CopyToEntryBytes(EncodeTestImage(Face(kClient.cx, kClient.cy, false)));
        } else if (name == u"small.png") {
            bytes = CopyToEntryBytes(EncodeTestImage(Face(13, 11, true)));
        } else {
            return false;
        }
        return true;
    };
}

// Text as a filled rectangle of its colour, so that the order of text and clearing shows.
class FillingTextRenderer : public ITextRenderer {
public:
    void AddFont(const FontSpec&) override {}
    int GetFontCount() const override { return 0; }
    int GetLineHeight(int) override { return 10; }
    void DrawText(Surface& target, const RECT& rect, std::u16string_view, uint32_t colour, uint32_t,
                  int) override {
        // The rectangle can begin left of or above the target, because the manager may hand over a
        // view of the visible part alone. Without the clip the fill would write outside the rows.
        const RECT visible = ClipRect(rect, RECT{0, 0, target.width, target.height});
        for (int y = visible.top; y < visible.bottom; ++y)
            std::fill(target.Row(y) + visible.left, target.Row(y) + visible.right, colour | 0xFF000000u);
    }
};

// A null layout stands for the layout of the first case, so that a case can vary the area alone.
// The area is in window coordinates and may reach past the window.
struct PaintCase {
    const char* what;
    const char16_t* layout;
    RECT area;
};

// The button's image over the face, the way the login window draws its own.
const PaintCase kPaintCases[] = {
    {"a face covering the window, a button over it",
     u"<Window><VerticalLayout bkimage=\"file='face.png'\"><Button float=\"true\" pos=\"5,6,22,20\" "
     u"normalimage=\"file='small.png'\"/></VerticalLayout></Window>",
     RECT{0, 0, 48, 40}},
    {"the same, only the button's rectangle", nullptr, RECT{5, 6, 22, 20}},
    {"the same, an area reaching past the window", nullptr, RECT{30, 20, 90, 90}},
    {"an opaque face", u"<Window><VerticalLayout bkimage=\"file='opaque.png'\"/></Window>",
     RECT{0, 0, 48, 40}},
    {"a face stretched from a smaller picture",
     u"<Window><VerticalLayout bkimage=\"file='small.png'\"/></Window>", RECT{0, 0, 48, 40}},
    {"a face drawn faded", u"<Window><VerticalLayout bkimage=\"file='face.png' fade='128'\"/></Window>",
     RECT{0, 0, 48, 40}},
    {"a face as a nine-grid",
     u"<Window><VerticalLayout bkimage=\"file='face.png' corner='4,4,4,4'\"/></Window>", RECT{0, 0, 48, 40}},
    {"a nine-grid without its middle",
     u"<Window><VerticalLayout bkimage=\"file='face.png' corner='4,4,4,4' hole='true'\"/></Window>",
     RECT{0, 0, 48, 40}},
    {"a face over part of the window only",
     u"<Window><VerticalLayout bkimage=\"file='face.png' dest='3,3,40,30'\"/></Window>", RECT{0, 0, 48, 40}},
    {"a face that is missing", u"<Window><VerticalLayout bkimage=\"file='missing.png'\"/></Window>",
     RECT{0, 0, 48, 40}},
    {"text first, then a face over it",
     u"<Window><VerticalLayout text=\"x\" bkimage=\"file='missing.png'\"><Label text=\"hi\" float=\"true\" "
     u"pos=\"2,2,20,12\"/><Control float=\"true\" pos=\"0,0,48,40\" bkimage=\"file='face.png'\"/>"
     u"</VerticalLayout></Window>",
     RECT{0, 0, 48, 40}},
    {"nothing drawn at all", u"<Window><VerticalLayout/></Window>", RECT{0, 0, 48, 40}},
};

// GoogleTest finds this by argument type and uses it to name the case in a failure, instead of
// dumping the bytes of the struct.
void PrintTo(const PaintCase& c, std::ostream* os) {
    *os << c.what;
}

// Every pixel different, so that any left unwritten shows.
void FillWithLeftovers(Surface& surface) {
    // The factor 977 is larger than any width used here, so rows cannot share a value: row 0 ends
    // at 47 and row 1 starts at 977. The largest sum, 38150, stays clear of the top byte, whose
    // 0x80 differs from the alpha of both clearing colours.
    for (int y = 0; y < surface.height; ++y)
        for (int x = 0; x < surface.width; ++x)
            surface.Row(y)[x] = 0x80000000u | static_cast<uint32_t>(y * 977 + x);
}

// Reads the rows as one block, which holds for a whole surface but not for a view cut out of a
// wider one.
std::vector<uint32_t> PixelsOf(const Surface& surface) {
    return std::vector<uint32_t>(surface.pixels,
                                 surface.pixels + size_t(surface.width) * size_t(surface.height));
}

class PaintClearedTest : public testing::TestWithParam<PaintCase> {};

// Each case runs with four combinations of window transparency and background, and each
// combination is painted twice, once by PaintCleared and once by clearing first.
TEST_P(PaintClearedTest, GivesTheClearedAreaPaintedOver) {
    const PaintCase& c = GetParam();
    const char16_t* layout = c.layout ? c.layout : kPaintCases[0].layout;
    for (const bool transparent : {true, false}) {
        for (const uint32_t background : {kTransparent, kOpaqueBlack}) {
            SCOPED_TRACE(testing::Message() << (transparent ? "transparent window" : "opaque window")
                                            << ", background " << std::hex << background);
            // Both runs get their own manager, renderer and surface, so that nothing loaded or
            // painted by one can help the other; the flag is the sole difference.
            const auto paint = [&](bool cleared) {
                CPaintManagerCore manager(SkinImages());
                manager.SetBackgroundTransparent(transparent);
                manager.SetTextRenderer(std::make_unique<FillingTextRenderer>());
                // An ASSERT would not compile here, since it returns without a value and this
                // lambda returns pixels.
                EXPECT_TRUE(manager.AttachDialog(BuildLayoutText(layout, &manager)));
                manager.SetClientSize(kClient);
                OwnedSurface surface(kClient.cx, kClient.cy);
                FillWithLeftovers(surface.View());
                if (cleared) {
                    manager.PaintCleared(surface.View(), c.area, background);
                } else {
                    // What a window did before: clear the area by hand, then paint over it.
                    const RECT area = ClipRect(c.area, RECT{0, 0, kClient.cx, kClient.cy});
                    // The area {30, 20, 90, 90} has become {30, 20, 48, 40} by now; unclipped, the
                    // fill would run past the ends of the rows.
                    for (int y = area.top; y < area.bottom; ++y)
                        std::fill(surface.View().Row(y) + area.left, surface.View().Row(y) + area.right,
                                  background);
                    manager.Paint(surface.View(), c.area);
                }
                // The whole surface is returned, not just the area, so a write outside it shows as
                // a changed leftover.
                return PixelsOf(surface.View());
            };
            EXPECT_EQ(paint(true), paint(false));
        }
    }
}

// A new row in kPaintCases is enough to add a test. The first row has to keep its place, as the
// rows with a null layout borrow from it.
INSTANTIATE_TEST_SUITE_P(Cases, PaintClearedTest, testing::ValuesIn(kPaintCases));

// No dialog is attached, so there is no root to paint, yet the clearing still has to happen.
TEST(PaintCleared, ClearsAWindowWithoutControls) {
    CPaintManagerCore manager(NoImages());
    OwnedSurface surface(10, 8);
    FillWithLeftovers(surface.View());
    // The area reaches to 30 on a surface 10 wide, so columns 2 to 9 of rows 1 to 4 are cleared.
    manager.PaintCleared(surface.View(), RECT{2, 1, 30, 5}, kOpaqueBlack);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            const bool inside = x >= 2 && y >= 1 && y < 5;
            // Checks both directions at once: a leftover has alpha 0x80 and so cannot pass for
            // opaque black.
            EXPECT_EQ(surface.View().Row(y)[x] == kOpaqueBlack, inside) << x << ", " << y;
        }
    }
}

}  // namespace
