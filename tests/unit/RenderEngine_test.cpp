/*
 * Draws small images onto small surfaces with CRenderEngine and compares the pixels with values
 * worked out separately. Helpers build the images, fill a surface with a known background and copy
 * it out as a flat vector. The DrawImage tests pass the destination, paint rectangle, source part
 * and border widths directly. The DrawImageString tests name the image in a descriptor and go
 * through an ImageCache whose loader reads from a map and counts its calls. Pixels are 32-bit with
 * alpha in the top byte, and blended ones are premultiplied.
 */
#include "toolkit/core/render/RenderEngine.h"

#include <gtest/gtest.h>

#include <climits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "tests/unit/EncodedTestImage.h"
#include "toolkit/core/render/RowCompositing.h"

namespace {

// An unpainted pixel is recognised by this opaque grey, so a test that looks for it needs an image
// that does not produce the same value.
constexpr uint32_t kBackground = 0xFF5A5A5A;

// The pixels come row by row without gaps and must number width * height. nX and nY are set apart
// from the bitmap and have to agree with it, since tests use them as the source rectangle.
TImageInfo MakeImage(int width, int height, std::vector<uint32_t> pixels, bool alpha) {
    TImageInfo image;
    image.bitmap = ImageBitmap(std::move(pixels), width, height);
    image.nX = width;
    image.nY = height;
    image.alphaChannel = alpha;
    return image;
}

OwnedSurface MakeSurface(int width, int height, uint32_t fill = kBackground) {
    OwnedSurface surface(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) surface.View().Row(y)[x] = fill;
    return surface;
}

// Copies row by row through Row, so the result is width * height pixels with no padding, whatever
// the distance between the surface's rows.
std::vector<uint32_t> Pixels(const Surface& s) {
    std::vector<uint32_t> all;
    for (int y = 0; y < s.height; ++y) all.insert(all.end(), s.Row(y), s.Row(y) + s.width);
    return all;
}

uint32_t At(const Surface& s, int x, int y) {
    return s.Row(y)[x];
}

// An image made of uniform blocks: the widths of its columns of blocks, the heights of its
// rows of blocks, and one colour per block, row by row.
TImageInfo BlockImage(const std::vector<int>& widths, const std::vector<int>& heights,
                      const std::vector<uint32_t>& colours, bool alpha = false) {
    int width = 0;
    int height = 0;
    for (int w : widths) width += w;
    for (int h : heights) height += h;
    // Widths {2, 2, 2} and heights {2, 1, 2} make a 6 x 5 image of 30 pixels.
    std::vector<uint32_t> pixels(static_cast<size_t>(width * height));
    int top = 0;
    for (size_t row = 0; row < heights.size(); ++row) {
        int left = 0;
        for (size_t column = 0; column < widths.size(); ++column) {
            // The colour's index is row * columns + column: the middle block of a 3 x 3 grid takes
            // entry 1 * 3 + 1 = 4. There must be a colour for every block, or this reads past the
            // end of the list.
            for (int y = top; y < top + heights[row]; ++y)
                for (int x = left; x < left + widths[column]; ++x)
                    pixels[static_cast<size_t>(y * width + x)] = colours[row * widths.size() + column];
            left += widths[column];
        }
        top += heights[row];
    }
    return MakeImage(width, height, std::move(pixels), alpha);
}

// Right and bottom are exclusive, as in the destination rectangles: {1, 1, 3, 3} covers four
// pixels.
struct Block {
    RECT rect;
    uint32_t colour;
};

// The surface expected when the blocks are painted in order over the background.
std::vector<uint32_t> Expected(int width, int height, const std::vector<Block>& blocks) {
    // Nothing is clipped here, so each block must lie inside the surface. A later block overwrites
    // an earlier one, which is how rows with overlapping borders state which piece wins.
    OwnedSurface surface = MakeSurface(width, height);
    for (const Block& block : blocks)
        for (int y = block.rect.top; y < block.rect.bottom; ++y)
            for (int x = block.rect.left; x < block.rect.right; ++x) surface.View().Row(y)[x] = block.colour;
    return Pixels(surface.View());
}

// Nine distinct opaque colours for the nine pieces.
constexpr uint32_t kTL = 0xFF110000, kT = 0xFF220000, kTR = 0xFF330000;
constexpr uint32_t kL = 0xFF004400, kM = 0xFF005500, kR = 0xFF006600;
constexpr uint32_t kBL = 0xFF000077, kB = 0xFF000088, kBR = 0xFF000099;

struct NineGridCase {
    const char* what;
    // A function rather than an image, so the table holds no pixels and each test builds its own
    // copy.
    TImageInfo (*image)();
    RECT dest;
    // Four border widths in the order left, top, right, bottom, not a rectangle.
    RECT corners;
    // When true the middle piece is not drawn and the background shows there.
    bool hole;
    std::vector<Block> expected;
};

// The outer blocks are 2 pixels wide and high to match borders of 2. That leaves a middle of 2 x 1
// source pixels, which must stretch in both directions.
TImageInfo NinePieces() {
    return BlockImage({2, 2, 2}, {2, 1, 2}, {kTL, kT, kTR, kL, kM, kR, kBL, kB, kBR});
}
TImageInfo ThreeRows() {
    return BlockImage({6}, {2, 1, 2}, {kT, kM, kB});
}
// The left block is 2 wide to match a left border of 2; the other 4 columns are the middle, with
// no right border.
TImageInfo TwoColumns() {
    return BlockImage({2, 4}, {5}, {kL, kM});
}
TImageInfo OneColour() {
    return BlockImage({3}, {3}, {kM});
}

// Each piece of these images is one colour, so any bleeding across a grid line, any gap
// and any misplaced piece shows as a wrong pixel, whatever the filter does inside a piece.
const NineGridCase kNineGridCases[] = {
    {"all nine pieces, stretched",
     NinePieces,
     {1, 1, 11, 10},
     {2, 2, 2, 2},
     false,
     {{{1, 1, 3, 3}, kTL},
      {{3, 1, 9, 3}, kT},
      {{9, 1, 11, 3}, kTR},
      {{1, 3, 3, 8}, kL},
      {{3, 3, 9, 8}, kM},
      {{9, 3, 11, 8}, kR},
      {{1, 8, 3, 10}, kBL},
      {{3, 8, 9, 10}, kB},
      {{9, 8, 11, 10}, kBR}}},
    {"odd sizes that step by fractions",
     NinePieces,
     {0, 0, 15, 14},
     {2, 2, 2, 2},
     false,
     {{{0, 0, 2, 2}, kTL},
      {{2, 0, 13, 2}, kT},
      {{13, 0, 15, 2}, kTR},
      {{0, 2, 2, 12}, kL},
      {{2, 2, 13, 12}, kM},
      {{13, 2, 15, 12}, kR},
      {{0, 12, 2, 14}, kBL},
      {{2, 12, 13, 14}, kB},
      {{13, 12, 15, 14}, kBR}}},
    {"a rectangle exactly the corners' size: bands and middle have no size",
     NinePieces,
     {1, 1, 5, 5},
     {2, 2, 2, 2},
     false,
     {{{1, 1, 3, 3}, kTL}, {{3, 1, 5, 3}, kTR}, {{1, 3, 3, 5}, kBL}, {{3, 3, 5, 5}, kBR}}},
    {"hole leaves the middle out",
     NinePieces,
     {1, 1, 11, 10},
     {2, 2, 2, 2},
     true,
     {{{1, 1, 3, 3}, kTL},
      {{3, 1, 9, 3}, kT},
      {{9, 1, 11, 3}, kTR},
      {{1, 3, 3, 8}, kL},
      {{9, 3, 11, 8}, kR},
      {{1, 8, 3, 10}, kBL},
      {{3, 8, 9, 10}, kB},
      {{9, 8, 11, 10}, kBR}}},
    {"top and bottom borders only",
     ThreeRows,
     {1, 1, 11, 10},
     {0, 2, 0, 2},
     false,
     {{{1, 1, 11, 3}, kT}, {{1, 3, 11, 8}, kM}, {{1, 8, 11, 10}, kB}}},
    {"a left border only",
     TwoColumns,
     {1, 1, 11, 10},
     {2, 0, 0, 0},
     false,
     {{{1, 1, 3, 10}, kL}, {{3, 1, 11, 10}, kM}}},
    {"no borders: the whole part is stretched",
     OneColour,
     {2, 3, 11, 7},
     {0, 0, 0, 0},
     false,
     {{{2, 3, 11, 7}, kM}}},
    {"negative borders count as none",
     OneColour,
     {2, 3, 11, 7},
     {-2, -2, -2, -2},
     false,
     {{{2, 3, 11, 7}, kM}}},
    {"borders wider than the rectangle overlap inside it, later pieces on top",
     NinePieces,
     {1, 1, 4, 4},
     {2, 2, 2, 2},
     false,
     {{{1, 1, 3, 3}, kTL}, {{2, 1, 4, 3}, kTR}, {{1, 2, 3, 4}, kBL}, {{2, 2, 4, 4}, kBR}}},
};

// It has to stay in the same namespace as the struct, because gtest finds it through the
// argument's type.
void PrintTo(const NineGridCase& c, std::ostream* os) {
    *os << c.what;
}

class NineGridTest : public testing::TestWithParam<NineGridCase> {};

// Takes the first row as an example: destination {1, 1, 11, 10} with borders of 2 has column edges
// 1, 3, 9, 11 and row edges 1, 3, 8, 10, so the middle is stretched from 2 x 1 to 6 x 5. In the
// last row the destination is 3 wide, so the left pieces cover columns 1 and 2, the right ones 2
// and 3, and column 2 goes to the right ones.
TEST_P(NineGridTest, PiecesLandPixelExact) {
    const NineGridCase& c = GetParam();
    const TImageInfo image = c.image();
    // The pieces are opaque, so blending has to give the same pixels as copying and one expected
    // picture serves both paths.
    for (bool alpha : {false, true}) {
        // One pixel wider and higher than the largest destination, 15 x 14, so paint that spills
        // over the right or bottom edge lands on background and is noticed.
        OwnedSurface surface = MakeSurface(16, 15);
        const RECT whole{0, 0, 16, 15};
        CRenderEngine::DrawImage(surface.View(), image, c.dest, whole, RECT{0, 0, image.nX, image.nY},
                                 c.corners, alpha, 255, c.hole);
        EXPECT_EQ(Pixels(surface.View()), Expected(16, 15, c.expected))
            << c.what << (alpha ? ", blended" : ", copied");
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, NineGridTest, testing::ValuesIn(kNineGridCases));

// An image whose every pixel differs.
TImageInfo DistinctPixels(int width, int height, bool alpha = false) {
    // Width and height may be at most 7: 6 * 40 = 240 fits in a channel, while 7 * 40 = 280 would
    // run into the next one.
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(0xFF000000u | static_cast<uint32_t>(x * 40) << 16 |
                             static_cast<uint32_t>(y * 40) << 8 | static_cast<uint32_t>((x + y) * 17));
    return MakeImage(width, height, std::move(pixels), alpha);
}

// The borders are uneven, left 2, top 3, right 3 and bottom 1, so mixing up opposite sides moves
// pixels. Only the corners are compared, because they keep their size while the pieces between
// them are stretched.
TEST(DrawImage, CornersKeepTheirOwnPixels) {
    const TImageInfo image = DistinctPixels(7, 6);
    OwnedSurface surface = MakeSurface(30, 20);
    const RECT dest{3, 2, 27, 19};
    CRenderEngine::DrawImage(surface.View(), image, dest, RECT{0, 0, 30, 20}, RECT{0, 0, 7, 6},
                             RECT{2, 3, 3, 1}, false);
    const auto pixel = [&](int x, int y) { return image.bitmap.Bits()[y * 7 + x]; };
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 2; ++x) EXPECT_EQ(At(surface.View(), 3 + x, 2 + y), pixel(x, y)) << "top left";
        // The right border starts at 27 - 3 = 24 on the surface and at 7 - 3 = 4 in the image.
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(At(surface.View(), 24 + x, 2 + y), pixel(4 + x, y)) << "top right";
    }
    // The bottom border is one row: 19 - 1 = 18 on the surface and 6 - 1 = 5 in the image.
    for (int x = 0; x < 2; ++x) EXPECT_EQ(At(surface.View(), 3 + x, 18), pixel(x, 5)) << "bottom left";
    for (int x = 0; x < 3; ++x) EXPECT_EQ(At(surface.View(), 24 + x, 18), pixel(4 + x, 5)) << "bottom right";
}

// With S equal to D the sampling position (d + 0.5) * S / D - 0.5 is exactly d. The filter's
// weight is then 0 and each source pixel must come through unchanged.
TEST(DrawImage, EqualSizesCopyPixelForPixel) {
    const TImageInfo image = DistinctPixels(5, 4);
    OwnedSurface surface = MakeSurface(9, 8);
    CRenderEngine::DrawImage(surface.View(), image, RECT{2, 3, 7, 7}, RECT{0, 0, 9, 8}, RECT{0, 0, 5, 4},
                             RECT{0, 0, 0, 0}, false);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 9; ++x) {
            // The destination's right and bottom edges are excluded, so column 7 and row 7 must
            // still show the background.
            const bool inside = x >= 2 && x < 7 && y >= 3 && y < 7;
            EXPECT_EQ(At(surface.View(), x, y),
                      inside ? image.bitmap.Bits()[(y - 3) * 5 + (x - 2)] : kBackground)
                << x << "," << y;
        }
    }
}

struct StretchCase {
    const char* what;
    std::vector<uint8_t> source;  // one grey level per source pixel
    int length;
    std::vector<uint8_t> expected;
};

// All three colour channels carry the same level, so one number describes a pixel and a channel
// that is filtered differently shows up.
uint32_t Grey(uint8_t level) {
    return 0xFF000000u | level << 16 | level << 8 | level;
}

TEST(DrawImage, StretchesWithBilinearFilteringAtPixelCentres) {
    // pos = (d + 0.5) * S / D - 0.5, cut to the ends; the weight is its fraction in 256ths
    // and channels are (a * (256 - w) + b * w) / 256, truncated.
    const StretchCase cases[] = {
        {"2 to 8", {0, 255}, 8, {0, 0, 31, 95, 159, 223, 255, 255}},
        {"4 to 2 averages pairs", {0, 100, 200, 255}, 2, {50, 227}},
        {"3 to 5", {0, 128, 255}, 5, {0, 51, 128, 203, 255}},
        {"a single pixel fills everything", {77}, 6, {77, 77, 77, 77, 77, 77}},
    };
    // In the 2 to 8 case, d = 3 gives 3.5 * 2 / 8 - 0.5 = 0.375, a weight of 96, and 255 * 96 /
    // 256 = 95 after truncation. For d = 0 the position is -0.25, which is cut to the first pixel,
    // hence the flat ends. In the 4 to 2 case, d = 1 lands on 2.5, halfway between 200 and 255,
    // and gives 227.
    for (const StretchCase& c : cases) {
        const int s = static_cast<int>(c.source.size());
        std::vector<uint32_t> row;
        for (uint8_t level : c.source) row.push_back(Grey(level));
        std::vector<uint32_t> expected;
        for (uint8_t level : c.expected) expected.push_back(Grey(level));

        // The same levels are tried as one row and then as one column, so both directions have to
        // follow one rule.
        const TImageInfo across = MakeImage(s, 1, row, false);
        OwnedSurface wide = MakeSurface(c.length, 1);
        CRenderEngine::DrawImage(wide.View(), across, RECT{0, 0, c.length, 1}, RECT{0, 0, c.length, 1},
                                 RECT{0, 0, s, 1}, RECT{0, 0, 0, 0}, false);
        EXPECT_EQ(Pixels(wide.View()), expected) << c.what << ", horizontally";

        // Nine identical columns: rows are filtered four pixels at a time and then one by one.
        constexpr int kColumns = 9;
        std::vector<uint32_t> columns;
        // Each source pixel becomes a whole row of nine: two groups of four and one left over.
        for (uint32_t pixel : row) columns.insert(columns.end(), kColumns, pixel);
        const TImageInfo down = MakeImage(kColumns, s, columns, false);
        OwnedSurface tall = MakeSurface(kColumns, c.length);
        // Blending is on here, unlike in the horizontal draw. The pixels are opaque, so the
        // expected levels do not change.
        CRenderEngine::DrawImage(tall.View(), down, RECT{0, 0, kColumns, c.length},
                                 RECT{0, 0, kColumns, c.length}, RECT{0, 0, kColumns, s}, RECT{0, 0, 0, 0},
                                 true);
        std::vector<uint32_t> expectedRows;
        for (uint32_t pixel : expected) expectedRows.insert(expectedRows.end(), kColumns, pixel);
        EXPECT_EQ(Pixels(tall.View()), expectedRows) << c.what << ", vertically";
    }
}

// source over, premultiplied: s + d * (255 - sa) / 255 per channel, rounded.
uint32_t Over(uint32_t s, uint32_t d) {
    // The share of the destination that shows through: an alpha of 0x80 keeps 127 of 255.
    const uint32_t keep = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t dc = (d >> shift) & 0xFF;
        // (x * 2 + 255) / 510 is x / 255 rounded half up in whole numbers: 32 * 127 = 4064 gives
        // 8383 / 510 = 16. The sum is not limited to 255, so callers must pass a source whose
        // channels do not exceed its alpha, or it would carry into the next channel.
        const uint32_t value = ((s >> shift) & 0xFF) + (dc * keep * 2 + 255) / 510;
        out |= value << shift;
    }
    return out;
}

// The same four pixels, partly transparent, empty, opaque and again partly transparent, go through
// both paths.
TEST(DrawImage, AlphaImagesBlendAndOthersCopy) {
    const std::vector<uint32_t> pixels = {0x80400000, 0x00000000, 0xFF102030, 0x40102030};
    for (bool alpha : {true, false}) {
        const TImageInfo image = MakeImage(4, 1, pixels, alpha);
        OwnedSurface surface = MakeSurface(4, 1, 0xFF204060);
        CRenderEngine::DrawImage(surface.View(), image, RECT{0, 0, 4, 1}, RECT{0, 0, 4, 1}, RECT{0, 0, 4, 1},
                                 RECT{0, 0, 0, 0}, alpha);
        if (alpha) {
            // Red is 0x40 + 32 * 127 / 255 = 64 + 16 = 0x50, green 64 * 127 / 255 = 0x20 and blue
            // 96 * 127 / 255 = 0x30, each rounded. Alpha is 128 + 127 = 255, so an opaque surface
            // stays opaque.
            EXPECT_EQ(At(surface.View(), 0, 0), 0xFF502030u);
            EXPECT_EQ(At(surface.View(), 1, 0), 0xFF204060u) << "a transparent pixel leaves what is there";
            EXPECT_EQ(At(surface.View(), 2, 0), 0xFF102030u);
            EXPECT_EQ(At(surface.View(), 3, 0), Over(0x40102030, 0xFF204060));
        } else {
            // A copy takes the alpha byte as well, so even the empty pixel replaces what was
            // there.
            EXPECT_EQ(Pixels(surface.View()), pixels);
        }
    }
}

TEST(DrawImage, BlendsEveryPixelOfLongRows) {
    // Rows long enough for the four-at-a-time path, with opaque, empty and partial blocks and
    // a tail, each checked against the rule.
    std::vector<uint32_t> pixels;
    const uint32_t kinds[] = {0xFF0A0B0C, 0x00000000, 0x7F3F2F1F, 0x01010000, 0xFE800000};
    for (int i = 0; i < 23; ++i) pixels.push_back(kinds[(i / 4 + i) % 5]);
    const TImageInfo image = MakeImage(23, 1, pixels, true);
    // The surface is itself partly transparent, so the destination's alpha has to be blended by
    // the same rule as its colours; over an opaque surface the result would be 255 in any case.
    OwnedSurface surface = MakeSurface(23, 1, 0xC0603010);
    CRenderEngine::DrawImage(surface.View(), image, RECT{0, 0, 23, 1}, RECT{0, 0, 23, 1}, RECT{0, 0, 23, 1},
                             RECT{0, 0, 0, 0}, true);
    for (int x = 0; x < 23; ++x) EXPECT_EQ(At(surface.View(), x, 0), Over(pixels[x], 0xC0603010)) << x;
}

// Fade scales every source channel, alpha included, before the blend: blue and alpha become 128,
// and 127 of 255 of the black surface is kept, so alpha returns to 128 + 127 = 255. The image has
// no alpha channel and blending is off, yet a fade below 255 must still blend.
TEST(DrawImage, FadeBlendsAtAConstantOpacity) {
    const TImageInfo image = MakeImage(1, 1, {0xFF0000FF}, false);
    OwnedSurface surface = MakeSurface(1, 1, 0xFF000000);
    CRenderEngine::DrawImage(surface.View(), image, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1},
                             RECT{0, 0, 0, 0}, false, 128);
    EXPECT_EQ(At(surface.View(), 0, 0), 0xFF000080u);
    // A fade of 0 leaves nothing of the source, so the surface must keep its pixels.
    OwnedSurface untouched = MakeSurface(1, 1, 0xFF000000);
    CRenderEngine::DrawImage(untouched.View(), image, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1}, RECT{0, 0, 1, 1},
                             RECT{0, 0, 0, 0}, false, 0);
    EXPECT_EQ(At(untouched.View(), 0, 0), 0xFF000000u);
}

TEST(DrawImage, TilingRepeatsInsteadOfStretching) {
    const uint32_t a = 0xFF111111;
    const uint32_t b = 0xFF999999;
    const TImageInfo across = MakeImage(2, 1, {a, b}, false);
    OwnedSurface wide = MakeSurface(5, 1);
    // After the fade come three flags: hole, tiling across and tiling down. Five pixels take two
    // whole copies of the two-pixel image and the first half of a third.
    CRenderEngine::DrawImage(wide.View(), across, RECT{0, 0, 5, 1}, RECT{0, 0, 5, 1}, RECT{0, 0, 2, 1},
                             RECT{0, 0, 0, 0}, false, 255, false, true, false);
    EXPECT_EQ(Pixels(wide.View()), (std::vector<uint32_t>{a, b, a, b, a}));
    // Clipping the start away keeps the phase of the whole rectangle.
    OwnedSurface clipped = MakeSurface(5, 1);
    // Painting starts at x = 1, but the pattern still counts from the destination's left edge: 1 %
    // 2 = 1 selects b.
    CRenderEngine::DrawImage(clipped.View(), across, RECT{0, 0, 5, 1}, RECT{1, 0, 5, 1}, RECT{0, 0, 2, 1},
                             RECT{0, 0, 0, 0}, false, 255, false, true, false);
    EXPECT_EQ(Pixels(clipped.View()), (std::vector<uint32_t>{kBackground, b, a, b, a}));

    const TImageInfo down = MakeImage(1, 2, {a, b}, false);
    OwnedSurface tall = MakeSurface(1, 3);
    // Only the last flag is set now, so the pattern repeats down the column and is cut after three
    // rows.
    CRenderEngine::DrawImage(tall.View(), down, RECT{0, 0, 1, 3}, RECT{0, 0, 1, 3}, RECT{0, 0, 1, 2},
                             RECT{0, 0, 0, 0}, false, 255, false, false, true);
    EXPECT_EQ(Pixels(tall.View()), (std::vector<uint32_t>{a, b, a}));
}

// A smooth picture, so that any shift of the sampling between two draws changes pixels.
TImageInfo Gradient(int width, int height, bool alpha) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha varies between 128 and 255 from pixel to pixel, so the blended picture is
            // partly transparent in most places and still clearly visible.
            const uint32_t a = alpha ? 128 + static_cast<uint32_t>((x * 7 + y * 3) % 128) : 255;
            // Each colour is multiplied by a / 255, which keeps it at or below its alpha as
            // premultiplied pixels require.
            const uint32_t r = static_cast<uint32_t>(x * 255 / width) * a / 255;
            const uint32_t g = static_cast<uint32_t>(y * 255 / height) * a / 255;
            const uint32_t b = static_cast<uint32_t>((x * y) % 256) * a / 255;
            pixels.push_back(a << 24 | r << 16 | g << 8 | b);
        }
    }
    return MakeImage(width, height, std::move(pixels), alpha);
}

// Sampling has to be worked out from the destination, not from the paint rectangle, or the picture
// would shift at the seams. The blended pass also proves that neighbouring parts do not overlap,
// since a pixel painted twice would be blended twice.
TEST(DrawImage, PaintingInPartsGivesThePixelsOfOneWholePaint) {
    for (bool alpha : {false, true}) {
        const TImageInfo image = Gradient(23, 19, alpha);
        // Starts left of the surface and ends beyond its right and bottom edges, so even the whole
        // paint is clipped. The middle piece is 23 - 5 - 6 = 12 source pixels stretched to 97 - 11
        // = 86.
        const RECT dest{-7, 3, 90, 70};
        const RECT corners{5, 4, 6, 3};
        OwnedSurface whole = MakeSurface(80, 64);
        CRenderEngine::DrawImage(whole.View(), image, dest, RECT{0, 0, 80, 64}, RECT{0, 0, 23, 19}, corners,
                                 alpha);
        OwnedSurface parts = MakeSurface(80, 64);
        // Steps of 11 and 13 do not divide 80 and 64, so the last parts reach past the surface, to
        // column 88 and row 65, and must be cut there.
        for (int top = 0; top < 64; top += 13)
            for (int left = 0; left < 80; left += 11)
                CRenderEngine::DrawImage(parts.View(), image, dest, RECT{left, top, left + 11, top + 13},
                                         RECT{0, 0, 23, 19}, corners, alpha);
        EXPECT_EQ(Pixels(parts.View()), Pixels(whole.View())) << (alpha ? "blended" : "copied");
    }
}

TEST(DrawImage, TouchesNothingOutsideThePaintRectangleOrTheSurface) {
    const TImageInfo image = Gradient(9, 9, false);
    OwnedSurface surface = MakeSurface(12, 10);
    const RECT paint{3, 4, 7, 8};
    CRenderEngine::DrawImage(surface.View(), image, RECT{-5, -5, 40, 40}, paint, RECT{0, 0, 9, 9},
                             RECT{2, 2, 2, 2}, false);
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 12; ++x) {
            const bool inside = x >= 3 && x < 7 && y >= 4 && y < 8;
            // Works in both directions: outside the paint rectangle the background must be intact,
            // and inside it every pixel must have changed.
            EXPECT_EQ(At(surface.View(), x, y) == kBackground, !inside) << x << "," << y;
        }
    }
}

TEST(DrawImage, HugeRectanglesStepWithoutOverflow) {
    const TImageInfo image = MakeImage(2, 1, {Grey(0), Grey(255)}, false);
    // Two source pixels over two thousand million: the surface sees the exact middle.
    OwnedSurface middle = MakeSurface(3, 1);
    CRenderEngine::DrawImage(middle.View(), image, RECT{-1'000'000'000, 0, 1'000'000'000, 1},
                             RECT{0, 0, 3, 1}, RECT{0, 0, 2, 1}, RECT{0, 0, 0, 0}, false);
    // The surface's first pixel is 1,000,000,000 steps into the destination, so its position is
    // about 1.0 - 0.5 = 0.5. The weight is 128, and 255 * 128 / 256 truncates to 127. Two pixels
    // further on the position has moved by only 0.000000002.
    EXPECT_EQ(At(middle.View(), 0, 0), Grey(127));
    EXPECT_EQ(At(middle.View(), 2, 0), Grey(127));
    // The whole 32-bit range, with borders and tiling: nothing may wrap or read outside. With
    // one-pixel borders the middle covers the surface; with the largest ones no piece reaches it.
    const RECT everything{INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX};
    // The destination is 4,294,967,295 pixels wide and high, more than a signed 32-bit number can
    // hold, so sizes and offsets need a wider type.
    for (bool tiled : {false, true}) {
        for (const RECT& corners : {RECT{1, 1, 1, 1}, RECT{INT32_MAX, INT32_MAX, INT32_MAX, INT32_MAX},
                                    RECT{INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN}}) {
            OwnedSurface extreme = MakeSurface(4, 4);
            CRenderEngine::DrawImage(extreme.View(), Gradient(5, 5, true), everything, everything,
                                     RECT{0, 0, 5, 5}, corners, true, 200, false, tiled, tiled);
            // Negative borders count as none, so with INT32_MIN the whole image is the middle and
            // covers the surface, as it does inside one-pixel borders.
            const bool middleShows = corners.left == 1 || corners.left == INT32_MIN;
            EXPECT_EQ(At(extreme.View(), 1, 1) != kBackground, middleShows)
                << corners.left << (tiled ? " tiled" : "");
        }
    }
}

// Images by name for descriptor draws; counts the loads.
struct NamedImages {
    std::map<std::u16string, std::vector<uint8_t>> files;
    // Counts calls of the loader, failed ones included, which lets a test tell a cached image from
    // one that was loaded again.
    int loads = 0;
    // The loader keeps a pointer to this object, so an instance has to stay where it was built for
    // as long as its cache is used. An unknown name makes it return false and leaves the bytes
    // untouched.
    ImageCache cache{[this](std::u16string_view name, EntryBytes& bytes) {
        ++loads;
        const auto found = files.find(std::u16string(name));
        if (found == files.end()) return false;
        bytes = CopyToEntryBytes(found->second);
        return true;
    }};
};

// A 3 x 1 strip: red, green, blue, each opaque.
std::vector<uint8_t> Strip() {
    // The pixels are encoded as an image file, so the tests also go through decoding. Three
    // different colours show which part of the source was drawn.
    RgbaPixels pixels(3, 1);
    pixels.Set(0, 0, 0xFFFF0000);
    pixels.Set(1, 0, 0xFF00FF00);
    pixels.Set(2, 0, 0xFF0000FF);
    return EncodeTestImage(pixels);
}

// The control covers columns 1 to 3 of a five-pixel surface, leaving one background pixel on each
// side to show any spill.
TEST(DrawImageString, DrawsTheDescriptorsImageIntoTheControl) {
    NamedImages images;
    images.files[u"strip.png"] = Strip();
    struct Case {
        const char* what;
        std::u16string descriptor;
        std::vector<uint32_t> expected;
    };
    // A dest is relative to the control: '2,0,9,1' runs from 1 + 2 = 3 to 10, is cut at the
    // control's edge of 4 and leaves one pixel. The source '1,0,2,1' is the green pixel alone,
    // stretched over all three columns.
    const Case cases[] = {
        {"a bare name", u"strip.png", {kBackground, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, kBackground}},
        {"a source",
         u"file='strip.png' source='1,0,2,1'",
         {kBackground, 0xFF00FF00, 0xFF00FF00, 0xFF00FF00, kBackground}},
        {"a source glued to the file's closing quote draws the whole image",
         u"file='strip.png'source='1,0,2,1'",
         {kBackground, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, kBackground}},
        {"a source beyond the image is cut to it",
         u"file='strip.png' source='2,0,50,50'",
         {kBackground, 0xFF0000FF, 0xFF0000FF, 0xFF0000FF, kBackground}},
        {"a negative source is cut to the image",
         u"file='strip.png' source='-4,-4,1,1'",
         {kBackground, 0xFFFF0000, 0xFFFF0000, 0xFFFF0000, kBackground}},
        {"dest places it inside the control",
         u"file='strip.png' source='0,0,1,1' dest='1,0,2,1'",
         {kBackground, kBackground, 0xFFFF0000, kBackground, kBackground}},
        {"dest is kept inside the control",
         u"file='strip.png' source='0,0,1,1' dest='2,0,9,1'",
         {kBackground, kBackground, kBackground, 0xFFFF0000, kBackground}},
        {"a second file is drawn over the first",
         u"file='strip.png' file='strip.png' source='0,0,1,1' dest='0,0,1,1'",
         {kBackground, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, kBackground}},
        {"a source outside the image draws nothing",
         u"file='strip.png' source='5,0,9,1'",
         {kBackground, kBackground, kBackground, kBackground, kBackground}},
    };
    for (const Case& c : cases) {
        OwnedSurface surface = MakeSurface(5, 1);
        // The result tells whether the images were found, not whether anything was painted: the
        // source outside the image draws nothing and still returns true.
        EXPECT_TRUE(CRenderEngine::DrawImageString(surface.View(), images.cache, RECT{1, 0, 4, 1},
                                                   RECT{0, 0, 5, 1}, c.descriptor))
            << c.what;
        EXPECT_EQ(Pixels(surface.View()), c.expected) << c.what;
    }
    // All the descriptors share one cache, so the file is loaded for the first one only, whatever
    // source or dest the others ask for.
    EXPECT_EQ(images.loads, 1);
}

TEST(DrawImageString, AMissingImageDrawsNothingAndIsTriedAgain) {
    NamedImages images;
    images.files[u"strip.png"] = Strip();
    OwnedSurface surface = MakeSurface(5, 1);
    for (int paint = 1; paint <= 2; ++paint) {
        EXPECT_FALSE(CRenderEngine::DrawImageString(surface.View(), images.cache, RECT{0, 0, 5, 1},
                                                    RECT{0, 0, 5, 1}, u"file='gone.png'"));
        // The count rises with each paint, so a failed load is not remembered and an image that
        // appears later can still be drawn.
        EXPECT_EQ(images.loads, paint);
    }
    EXPECT_EQ(Pixels(surface.View()), std::vector<uint32_t>(5, kBackground));
    // One missing image does not keep the other of the descriptor from being drawn.
    EXPECT_FALSE(CRenderEngine::DrawImageString(surface.View(), images.cache, RECT{0, 0, 3, 1},
                                                RECT{0, 0, 5, 1}, u"file='gone.png' file='strip.png'"));
    // The three-pixel strip fills the three-pixel control one to one, so red in the first column
    // shows that the second file was drawn although the call returned false.
    EXPECT_EQ(At(surface.View(), 0, 0), 0xFFFF0000u);
    EXPECT_FALSE(CRenderEngine::DrawImageString(surface.View(), images.cache, RECT{0, 0, 5, 1},
                                                RECT{0, 0, 5, 1}, u""));
}

// The control ends at column 3 and the paint area begins there. As right edges are exclusive, they
// touch without sharing a pixel.
TEST(DrawImageString, AControlOutsideThePaintAreaDrawsNothing) {
    NamedImages images;
    images.files[u"strip.png"] = Strip();
    OwnedSurface surface = MakeSurface(8, 2);
    EXPECT_TRUE(CRenderEngine::DrawImageString(surface.View(), images.cache, RECT{0, 0, 3, 1},
                                               RECT{3, 0, 8, 2}, u"strip.png"));
    EXPECT_EQ(Pixels(surface.View()), std::vector<uint32_t>(16, kBackground));
    EXPECT_EQ(images.cache.Count(), 1u) << "the image is loaded all the same";
}

TEST(DrawImageString, TheMaskAppliesAtTheFirstLoad) {
    NamedImages images;
    RgbaPixels pixels(2, 1);
    // Both pixels are magenta and differ only in alpha, 255 against 254, so the mask has to
    // compare all four channels to tell them apart.
    pixels.Set(0, 0, 0xFFFF00FF);
    pixels.Set(1, 0, 0xFEFF00FF);
    images.files[u"magenta.png"] = EncodeTestImage(pixels);
    OwnedSurface surface = MakeSurface(2, 1, 0xFF000000);
    EXPECT_TRUE(CRenderEngine::DrawImageString(surface.View(), images.cache, RECT{0, 0, 2, 1},
                                               RECT{0, 0, 2, 1}, u"file='magenta.png' mask='#FFFF00FF'"));
    EXPECT_EQ(At(surface.View(), 0, 0), 0xFF000000u) << "opaque magenta vanished";
    // The image file holds straight alpha and the loaded pixel is premultiplied: 255 * 254 / 255 =
    // 254, so 0xFEFF00FF becomes 0xFEFE00FE. Over opaque black that gives 0xFFFE00FE.
    EXPECT_EQ(At(surface.View(), 1, 0), Over(0xFEFE00FE, 0xFF000000)) << "alpha 254 stayed";
}

}  // namespace
