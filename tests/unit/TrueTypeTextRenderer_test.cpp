#include "toolkit/core/text/TrueTypeTextRenderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "toolkit/core/text/TrueTypeFace.h"

namespace {

constexpr uint32_t kPaper = 0xFF000000;  // opaque black

OwnedSurface MakeSurface(int width, int height, uint32_t fill) {
    OwnedSurface surface(width, height);
    for (int y = 0; y < height; ++y) std::fill(surface.View().Row(y), surface.View().Row(y) + width, fill);
    return surface;
}

std::vector<uint32_t> Pixels(const Surface& s) {
    std::vector<uint32_t> all;
    for (int y = 0; y < s.height; ++y) all.insert(all.end(), s.Row(y), s.Row(y) + s.width);
    return all;
}

// The pixels that differ from fill; empty when nothing was drawn.
RECT InkBox(const Surface& s, uint32_t fill) {
    RECT box{s.width, s.height, 0, 0};
    for (int y = 0; y < s.height; ++y)
        for (int x = 0; x < s.width; ++x)
            if (s.Row(y)[x] != fill) {
                box.left = std::min(box.left, x);
                box.top = std::min(box.top, y);
                box.right = std::max(box.right, x + 1);
                box.bottom = std::max(box.bottom, y + 1);
            }
    return box;
}

bool HasInk(const RECT& box) {
    return box.right > box.left;
}

class TrueTypeTextRendererTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(m_text.HasFonts()) << "fonts-dejavu-core and fonts-wqy-microhei are needed";
    }

    std::vector<uint32_t> Draw(int width, int height, const RECT& rect, std::u16string_view text,
                               uint32_t colour, uint32_t style, int font = -1, uint32_t fill = kPaper) {
        OwnedSurface surface = MakeSurface(width, height, fill);
        m_text.DrawText(surface.View(), rect, text, colour, style, font);
        return Pixels(surface.View());
    }

    TrueTypeTextRenderer m_text;
};

// GDI's text metric height is the Windows ascent plus descent, each rounded at the size.
// DejaVu Sans has 2048 units to the em, ascent 1901 and descent 483: at 12 pixels that is
// 11 + 3, at 15 pixels 14 + 4.
TEST_F(TrueTypeTextRendererTest, LineHeightsFollowTheFontMetrics) {
    struct Case {
        FontSpec font;
        int expected;
    };
    const Case cases[] = {
        {FontSpec{u"", 12, false, false}, 14},
        {FontSpec{u"\u65B0\u5B8B\u4F53", 15, true, false}, 18},  // the skins' NSimSun 15 bold
        {FontSpec{u"Tahoma", -20, false, false}, 20},            // a negative size is the cell
        {FontSpec{u"Tahoma", 0, false, true}, 14},               // 0 is the default size
    };
    EXPECT_EQ(m_text.GetLineHeight(-1), 14) << "the default GUI font";
    for (const Case& c : cases) m_text.AddFont(c.font);
    EXPECT_EQ(m_text.GetFontCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(m_text.GetLineHeight(i), cases[i].expected) << i;
    EXPECT_EQ(m_text.GetLineHeight(99), 14) << "an unknown index is the default font";
}

// A layout may declare any size; one too large to draw draws at the largest that can be, and
// measuring or drawing a long line with it stays inside an int (the sanitizer build checks).
TEST_F(TrueTypeTextRendererTest, SizesBeyondAnyScreenDrawAtTheLargest) {
    const auto addFont = [&](int size) {
        m_text.AddFont(FontSpec{u"", size, false, false});
        return m_text.GetFontCount() - 1;
    };
    const int largestEm = m_text.GetLineHeight(addFont(4096));
    const int largestCell = m_text.GetLineHeight(addFont(-4096));
    const std::u16string line(2000, u'W');
    const RECT rect{0, 0, 64, 32};
    for (const int size : {INT32_MAX, 1 << 20, INT32_MIN, -INT32_MAX}) {
        SCOPED_TRACE(size);
        const int font = addFont(size);
        EXPECT_EQ(m_text.GetLineHeight(font), size > 0 ? largestEm : largestCell);
        EXPECT_GT(m_text.MeasureText(line, font, -1), 0);
        for (const uint32_t style :
             {kTextSingleLine | kTextRight | kTextBottom, kTextCenter | kTextEndEllipsis}) {
            Draw(64, 32, rect, line, 0xFFFFFFFF, style, font);
        }
    }
}

TEST_F(TrueTypeTextRendererTest, TheColoursAlphaByteHasNoEffect) {
    m_text.AddFont(FontSpec{u"", 40, false, false});
    const RECT rect{0, 0, 120, 50};
    const uint32_t style = kTextSingleLine | kTextVCenter;
    const std::vector<uint32_t> clear = Draw(120, 50, rect, u"Ill", 0x00FFFBF0, style, 0, 0);
    EXPECT_EQ(clear, Draw(120, 50, rect, u"Ill", 0xFFFFFBF0, style, 0, 0));
    EXPECT_EQ(clear, Draw(120, 50, rect, u"Ill", 0x7FFFFBF0, style, 0, 0));
    // Inside the stems the colour lands whole and opaque on a transparent surface.
    EXPECT_NE(std::find(clear.begin(), clear.end(), 0xFFFFFBF0u), clear.end());
    for (uint32_t pixel : clear) {
        const uint32_t alpha = pixel >> 24;
        EXPECT_LE((pixel >> 16) & 0xFF, alpha) << "premultiplied";
    }
}

TEST_F(TrueTypeTextRendererTest, PlacesTheLineByItsFlags) {
    const RECT rect{10, 5, 110, 35};  // 100 wide, 30 high; the line is 14 high
    const std::u16string_view text = u"Hello";
    const int width = m_text.MeasureText(text, 0, -1);
    ASSERT_GT(width, 10);
    ASSERT_LT(width, 100);
    struct Case {
        const char* what;
        uint32_t style;
        int dx;
        int dy;
    };
    const Case cases[] = {
        {"left top", kTextLeft | kTextTop | kTextSingleLine, 0, 0},
        {"center", kTextCenter | kTextSingleLine, (100 - width) / 2, 0},
        {"right", kTextRight | kTextSingleLine, 100 - width, 0},
        {"vcenter", kTextVCenter | kTextSingleLine, 0, (30 - 14) / 2},
        {"bottom", kTextBottom | kTextSingleLine, 0, 30 - 14},
        {"right bottom", kTextRight | kTextBottom | kTextSingleLine, 100 - width, 30 - 14},
        {"vcenter without single line stays on top, as in DrawText", kTextVCenter, 0, 0},
        {"bottom without single line stays on top", kTextBottom | kTextCenter, (100 - width) / 2, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> drawn = Draw(130, 45, rect, text, 0xFFFFFFFF, c.style);
        const RECT shifted{rect.left + c.dx, rect.top + c.dy, rect.left + c.dx + 100, rect.top + c.dy + 30};
        EXPECT_EQ(drawn, Draw(130, 45, shifted, text, 0xFFFFFFFF, kTextSingleLine)) << c.what;
    }
    OwnedSurface surface = MakeSurface(130, 45, kPaper);
    m_text.DrawText(surface.View(), rect, text, 0xFFFFFFFF, kTextSingleLine, -1);
    const RECT ink = InkBox(surface.View(), kPaper);
    EXPECT_GE(ink.left, rect.left);
    EXPECT_LE(ink.left, rect.left + 2) << "left-aligned text starts at the rectangle";
    EXPECT_LE(ink.right, rect.left + width + 1);
}

TEST_F(TrueTypeTextRendererTest, DrawsOnlyInsideTheRectangleAndTheSurface) {
    OwnedSurface surface = MakeSurface(60, 20, kPaper);
    const RECT rect{20, 6, 34, 12};
    m_text.DrawText(surface.View(), rect, u"Mmmmmmmmmmmmmmm", 0xFFFFFFFF, kTextSingleLine | kTextVCenter, -1);
    const RECT ink = InkBox(surface.View(), kPaper);
    ASSERT_TRUE(HasInk(ink));
    EXPECT_GE(ink.left, rect.left);
    EXPECT_GE(ink.top, rect.top);
    EXPECT_LE(ink.right, rect.right);
    EXPECT_LE(ink.bottom, rect.bottom);

    // Rectangles hanging over every edge of the surface, and one far outside it.
    for (const RECT& over :
         {RECT{-30, -7, 20, 9}, RECT{50, 15, 400, 90}, RECT{-5000000, -5000000, 5000000, 5000000},
          RECT{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX}}) {
        OwnedSurface edge = MakeSurface(60, 20, kPaper);
        m_text.DrawText(edge.View(), over, u"W\u6E38W", 0xFFFFFFFF,
                        kTextSingleLine | kTextVCenter | kTextCenter, -1);
    }
    const RECT outside{100, 100, 200, 200};
    EXPECT_EQ(Draw(60, 20, outside, u"Hello", 0xFFFFFFFF, kTextSingleLine),
              Pixels(MakeSurface(60, 20, kPaper).View()));
    EXPECT_EQ(Draw(60, 20, RECT{0, 0, 60, 20}, u"", 0xFFFFFFFF, kTextSingleLine),
              Pixels(MakeSurface(60, 20, kPaper).View()));
}

TEST_F(TrueTypeTextRendererTest, LeavesTheBackgroundAndBlendsOverIt) {
    OwnedSurface surface = MakeSurface(80, 20, 0xFF204060);
    m_text.DrawText(surface.View(), RECT{0, 0, 80, 20}, u"Game", 0xFFFFFFFF, kTextSingleLine | kTextVCenter,
                    -1);
    int untouched = 0;
    int blended = 0;
    for (uint32_t pixel : Pixels(surface.View())) {
        EXPECT_EQ(pixel >> 24, 0xFFu) << "source over an opaque surface stays opaque";
        if (pixel == 0xFF204060)
            ++untouched;
        else if ((pixel & 0xFF) > 0x60)
            ++blended;
    }
    EXPECT_GT(untouched, 80 * 20 / 2) << "no background is filled";
    EXPECT_GT(blended, 0);
}

TEST_F(TrueTypeTextRendererTest, ChineseTextFallsBackToTheCjkFace) {
    const RECT rect{0, 0, 40, 20};
    const std::vector<uint32_t> you = Draw(40, 20, rect, u"\u6E38", 0xFFFFFFFF, kTextSingleLine);
    const std::vector<uint32_t> xi = Draw(40, 20, rect, u"\u620F", 0xFFFFFFFF, kTextSingleLine);
    const std::vector<uint32_t> missing = Draw(40, 20, rect, u"\U000F0000", 0xFFFFFFFF, kTextSingleLine);
    EXPECT_NE(you, Pixels(MakeSurface(40, 20, kPaper).View()));
    EXPECT_NE(you, xi) << "two characters that would both be missing-glyph boxes otherwise";
    EXPECT_NE(you, missing);
    EXPECT_GE(m_text.MeasureText(u"\u6E38\u620F", 0, -1), 2 * 10) << "full-width characters";
}

TEST_F(TrueTypeTextRendererTest, PrefixCharactersAsDrawTextHasThem) {
    const RECT rect{2, 2, 98, 22};
    const uint32_t line = kTextSingleLine | kTextVCenter;
    EXPECT_EQ(Draw(100, 24, rect, u"A&&B", 0xFFFFFFFF, line),
              Draw(100, 24, rect, u"A&B", 0xFFFFFFFF, line | kTextNoPrefix));
    EXPECT_NE(Draw(100, 24, rect, u"A&B", 0xFFFFFFFF, line),
              Draw(100, 24, rect, u"A&B", 0xFFFFFFFF, line | kTextNoPrefix));

    // "&B" underlines the B: the same letters plus one more row of ink below the baseline.
    OwnedSurface plain = MakeSurface(100, 24, kPaper);
    m_text.DrawText(plain.View(), rect, u"AB", 0xFFFFFFFF, line | kTextNoPrefix, -1);
    OwnedSurface marked = MakeSurface(100, 24, kPaper);
    m_text.DrawText(marked.View(), rect, u"A&B", 0xFFFFFFFF, line, -1);
    int differing = 0;
    int row = -1;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 100; ++x)
            if (plain.View().Row(y)[x] != marked.View().Row(y)[x]) {
                ++differing;
                row = row < 0 ? y : row;
                EXPECT_EQ(y, row) << "one underline row";
                EXPECT_GE(x, 2 + m_text.MeasureText(u"A", 0, -1)) << "under the B only";
            }
    EXPECT_GT(differing, 3);
}

TEST_F(TrueTypeTextRendererTest, EndEllipsisShortensALongLine) {
    const std::u16string text = u"The quick brown fox jumps";
    const RECT rect{0, 0, 70, 16};
    const int dots = m_text.MeasureText(u"...", 0, -1);
    size_t keep = 0;
    while (keep < text.size() &&
           m_text.MeasureText(std::u16string_view(text).substr(0, keep + 1), 0, -1) + dots <= 70)
        ++keep;
    const std::u16string shortened = text.substr(0, keep) + u"...";
    EXPECT_EQ(Draw(80, 16, rect, text, 0xFFFFFFFF, kTextSingleLine | kTextEndEllipsis),
              Draw(80, 16, rect, shortened, 0xFFFFFFFF, kTextSingleLine));
    // A line that fits is left alone.
    EXPECT_EQ(Draw(80, 16, rect, u"fox", 0xFFFFFFFF, kTextSingleLine | kTextEndEllipsis),
              Draw(80, 16, rect, u"fox", 0xFFFFFFFF, kTextSingleLine));
}

// The renderer keeps glyphs from draw to draw: whatever it drew before, a draw must give the
// pixels a renderer that never drew gives, for every font and for glyphs the rectangle cuts.
TEST_F(TrueTypeTextRendererTest, DrawsAsAFreshRendererWhateverItDrewBefore) {
    const FontSpec fonts[] = {{u"", 15, true, false}, {u"", 16, true, false}, {u"", 40, false, false}};
    for (const FontSpec& font : fonts) m_text.AddFont(font);
    struct Case {
        const char* what;
        RECT rect;
        uint32_t style;
        int font;
    };
    // The large font's line is 47 pixels high and "Realm" about 120 wide.
    constexpr uint32_t kLine = kTextSingleLine | kTextVCenter;
    const Case cases[] = {
        {"whole", RECT{0, 0, 200, 50}, kLine, 0},
        {"whole, one size up", RECT{0, 0, 200, 50}, kLine, 1},
        {"whole, large", RECT{0, 0, 200, 50}, kLine, 2},
        {"cut at the top and the bottom", RECT{0, 18, 200, 32}, kLine, 2},
        {"cut on the right", RECT{0, 0, 61, 50}, kLine, 2},
        {"cut on the left", RECT{0, 0, 61, 50}, kLine | kTextRight, 2},
        {"whole again after the cuts", RECT{0, 0, 200, 50}, kLine, 2},
        {"the default font", RECT{0, 0, 200, 50}, kLine, -1},
    };
    const std::u16string_view text = u"Realm gjW\u6E38";
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            TrueTypeTextRenderer fresh;
            for (const FontSpec& font : fonts) fresh.AddFont(font);
            OwnedSurface expected = MakeSurface(200, 50, kPaper);
            fresh.DrawText(expected.View(), c.rect, text, 0xFFFFFBF0, c.style, c.font);
            EXPECT_EQ(Draw(200, 50, c.rect, text, 0xFFFFFBF0, c.style, c.font), Pixels(expected.View()))
                << c.what << ", round " << round;
        }
    }
}

// Rasterising just the part of a glyph that shows may give a level here and there other
// than cutting that part out of the whole glyph (stb_truetype sums a cut outline in another
// order). What the renderer drew before must not change what it draws: a cut glyph shows the
// face's own rasterisation of the part that shows, even once the whole glyph has been kept.
TEST_F(TrueTypeTextRendererTest, AGlyphTheRectangleCutsShowsTheRasterisationOfWhatShows) {
    constexpr int kEm = 15;
    const std::unique_ptr<TrueTypeFace> face = TrueTypeFace::Load(TrueTypeFontFiles::Debian().regular);
    ASSERT_TRUE(face);
    m_text.AddFont(FontSpec{u"", kEm, false, false});
    const float scale = face->ScaleForEm(static_cast<float>(kEm));
    const int glyph = face->GlyphIndex(U'W');
    const RECT box = face->GlyphBox(glyph, scale);
    const int width = box.right - box.left;
    const int height = box.bottom - box.top;
    std::vector<uint8_t> whole(static_cast<size_t>(width * height));
    face->Rasterize(glyph, scale, box, whole.data());

    // The line ends on the rectangle's right edge, so a rectangle narrower than the line cuts
    // the glyph's left off and leaves its origin where it was: (right - advance, ascent).
    constexpr int kRight = 30;
    constexpr int kHeight = 20;
    const int advance = static_cast<int>(std::lround(face->AdvanceUnits(glyph) * scale));
    const int originX = kRight - advance;
    const int baseline = static_cast<int>(std::lround(face->AscentUnits() * scale));
    ASSERT_GE(originX + box.left, 0);
    ASSERT_LE(originX + box.right, kRight);
    ASSERT_GE(baseline + box.top, 0);
    ASSERT_LE(baseline + box.bottom, kHeight);
    const uint32_t style = kTextSingleLine | kTextRight;

    // A cut where the two ways differ.
    RECT window{};
    std::vector<uint8_t> part;
    bool differs = false;
    for (int left = box.left + 1; left < box.right && !differs; ++left) {
        window = RECT{left, box.top, box.right, box.bottom};
        const int partWidth = box.right - left;
        part.assign(static_cast<size_t>(partWidth * height), 0);
        face->Rasterize(glyph, scale, window, part.data());
        for (int y = 0; y < height && !differs; ++y)
            differs = !std::equal(part.begin() + y * partWidth, part.begin() + (y + 1) * partWidth,
                                  whole.begin() + y * width + (left - box.left));
    }
    ASSERT_TRUE(differs) << "no cut of the glyph tells the two ways apart";

    // Drawn whole first, so that the renderer has the whole glyph at hand.
    Draw(kRight, kHeight, RECT{0, 0, kRight, kHeight}, u"W", 0xFFFFFFFF, style, 0);
    // White over opaque black shows the coverage itself as grey.
    OwnedSurface expected = MakeSurface(kRight, kHeight, kPaper);
    const int partWidth = window.right - window.left;
    for (int y = window.top; y < window.bottom; ++y)
        for (int x = window.left; x < window.right; ++x)
            expected.View().Row(baseline + y)[originX + x] =
                kPaper |
                uint32_t{part[static_cast<size_t>((y - window.top) * partWidth + (x - window.left))]} *
                    0x010101u;
    const RECT cut{originX + window.left, 0, kRight, kHeight};
    EXPECT_EQ(Draw(kRight, kHeight, cut, u"W", 0xFFFFFFFF, style, 0), Pixels(expected.View()));
}

TEST(TrueTypeTextRenderer, WithoutFontFilesDrawsNothing) {
    TrueTypeTextRenderer text(TrueTypeFontFiles{"/nonexistent/a.ttf", "", "", "", "/nonexistent/b.ttc"});
    EXPECT_FALSE(text.HasFonts());
    OwnedSurface surface = MakeSurface(20, 10, kPaper);
    text.DrawText(surface.View(), RECT{0, 0, 20, 10}, u"Hi", 0xFFFFFFFF, kTextSingleLine, -1);
    EXPECT_EQ(Pixels(surface.View()), std::vector<uint32_t>(200, kPaper));
}

}  // namespace

// A program that carries its fonts inside itself hands the renderer their bytes by name: the
// same faces draw the same pixels, and a name the reader does not know, or bytes that are no
// font, draw nothing.
TEST(TrueTypeTextRenderer, FontsFromAReaderDrawAsTheSameFilesDo) {
    const TrueTypeFontFiles disk = TrueTypeFontFiles::Debian();
    const auto fromDisk = [&](const std::string& name, std::vector<uint8_t>& bytes) {
        if (name == "junk") {
            bytes.assign(64, 0x5A);
            return true;
        }
        if (name != "latin" && name != "cjk") return false;
        std::FILE* file = std::fopen((name == "latin" ? disk.regular : disk.cjk).c_str(), "rb");
        if (!file) return false;
        bytes.clear();
        for (int ch; (ch = std::fgetc(file)) != EOF;) bytes.push_back(static_cast<uint8_t>(ch));
        std::fclose(file);
        return true;
    };
    const std::u16string text = u"Kit 工具";
    TrueTypeTextRenderer files(
        TrueTypeFontFiles{disk.regular, disk.regular, disk.regular, disk.regular, disk.cjk});
    TrueTypeTextRenderer read(TrueTypeFontFiles{"latin", "latin", "latin", "latin", "cjk"}, fromDisk);
    ASSERT_TRUE(files.HasFonts());
    ASSERT_TRUE(read.HasFonts());
    OwnedSurface expected = MakeSurface(80, 20, kPaper);
    OwnedSurface got = MakeSurface(80, 20, kPaper);
    files.DrawText(expected.View(), RECT{0, 0, 80, 20}, text, 0xFFFFFFFF, kTextSingleLine, -1);
    read.DrawText(got.View(), RECT{0, 0, 80, 20}, text, 0xFFFFFFFF, kTextSingleLine, -1);
    EXPECT_TRUE(HasInk(InkBox(got.View(), kPaper)));
    EXPECT_EQ(Pixels(got.View()), Pixels(expected.View()));

    for (const char* name : {"unknown", "junk"}) {
        SCOPED_TRACE(name);
        TrueTypeTextRenderer none(TrueTypeFontFiles{name, "", "", "", ""}, fromDisk);
        EXPECT_FALSE(none.HasFonts());
    }
}
