#include "toolkit/core/text/TrueTypeFace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/text/TrueTypeTextRenderer.h"

namespace {

// Glyphs reaching both above and below the baseline, so a window may start on it.
struct GlyphCase {
    const char* what;
    bool cjk;
    char32_t character;
    float em;
};

const GlyphCase kGlyphs[] = {
    {"g at 12", false, U'g', 12.0f}, {"g at 40", false, U'g', 40.0f}, {"j at 15", false, U'j', 15.0f},
    {"p at 15", false, U'p', 15.0f}, {"y at 21", false, U'y', 21.0f}, {"you at 15", true, U'\u6E38', 15.0f},
};

// Where a window cuts the glyph box; the box's own edges elsewhere.
enum class Cut { TopAtTheBaseline, Top, Left, Right, Bottom };

struct CutCase {
    const char* what;
    Cut cut;
};

const CutCase kCuts[] = {
    {"the top, on the baseline", Cut::TopAtTheBaseline},
    {"the top", Cut::Top},
    {"the left", Cut::Left},
    {"the right", Cut::Right},
    {"the bottom", Cut::Bottom},
};

RECT Window(const RECT& box, Cut cut) {
    RECT window = box;
    switch (cut) {
        case Cut::TopAtTheBaseline:
            window.top = 0;
            break;
        case Cut::Top:
            window.top = box.top + (box.bottom - box.top) / 3;
            break;
        case Cut::Left:
            window.left = box.left + (box.right - box.left) / 3;
            break;
        case Cut::Right:
            window.right = box.right - (box.right - box.left) / 3;
            break;
        case Cut::Bottom:
            window.bottom = box.bottom - (box.bottom - box.top) / 3;
            break;
    }
    return window;
}

// Rasterising only what shows of a glyph gives what shows of the whole glyph. stb_truetype
// sums a cut outline in another order, so a level may differ by one now and then; a wrongly
// clipped outline differs by far more.
TEST(TrueTypeFace, RasterisingPartOfAGlyphGivesThatPartOfTheWholeGlyph) {
    const TrueTypeFontFiles files = TrueTypeFontFiles::Debian();
    const std::unique_ptr<TrueTypeFace> latin = TrueTypeFace::Load(files.regular);
    const std::unique_ptr<TrueTypeFace> cjk = TrueTypeFace::Load(files.cjk);
    ASSERT_TRUE(latin && cjk) << "fonts-dejavu-core and fonts-wqy-microhei are needed";
    for (const GlyphCase& g : kGlyphs) {
        const TrueTypeFace& face = g.cjk ? *cjk : *latin;
        const float scale = face.ScaleForEm(g.em);
        const int glyph = face.GlyphIndex(g.character);
        ASSERT_NE(glyph, 0) << g.what;
        const RECT box = face.GlyphBox(glyph, scale);
        ASSERT_LT(box.top, 0) << g.what << " reaches above the baseline";
        ASSERT_GT(box.bottom, 0) << g.what << " reaches below the baseline";
        const int width = box.right - box.left;
        std::vector<uint8_t> whole(static_cast<size_t>(width * (box.bottom - box.top)));
        face.Rasterize(glyph, scale, box, whole.data());

        for (const CutCase& c : kCuts) {
            const RECT window = Window(box, c.cut);
            const int partWidth = window.right - window.left;
            std::vector<uint8_t> part(static_cast<size_t>(partWidth * (window.bottom - window.top)));
            face.Rasterize(glyph, scale, window, part.data());
            int worst = 0;
            for (int y = window.top; y < window.bottom; ++y)
                for (int x = window.left; x < window.right; ++x) {
                    const int shown =
                        part[static_cast<size_t>((y - window.top) * partWidth + (x - window.left))];
                    const int inWhole = whole[static_cast<size_t>((y - box.top) * width + (x - box.left))];
                    worst = std::max(worst, std::abs(shown - inWhole));
                }
            EXPECT_LE(worst, 1) << g.what << ", cut at " << c.what;
        }
    }
}

}  // namespace
