/*
 * Compares DrawImagePiece, pixel by pixel, with a slow reference filter written in this file.
 * Sample turns a destination coordinate into two source indices and a weight, Lerp mixes two
 * pixels by that weight, and Expected uses both to paint a whole surface. The test draws every
 * picture at every placement with every look, each time on a fresh copy of the same background,
 * and gives Expected the overlap of destination and clip. Whole surfaces are compared, so a pixel
 * changed outside that overlap fails as well.
 */
#include "toolkit/core/render/ImagePieceDrawing.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/unit/ReferencePixelMath.h"

namespace {

// The filter written out the plain way, one destination pixel at a time: sample positions
// at pixel centres, pos = ((2k + 1) * S - D) / 2D in 16.16, cut to the run; columns first,
// then rows; each lerp (a * (256 - w) + b * w) / 256 per byte, truncated. Tiling repeats the
// run, equal lengths map one to one.
struct Tap {
    // Two indices into a row or column of the source and the share of the second in 256ths, from 0
    // to 255. Weight 0 means that first alone counts.
    int first;
    int second;
    uint32_t weight;
};

Tap Sample(int64_t k, int length, int64_t destLength, bool tiled) {
    if (length == destLength) return Tap{static_cast<int>(k), static_cast<int>(k), 0};
    if (tiled) return Tap{static_cast<int>(k % length), static_cast<int>(k % length), 0};
    // 32768 is half of 65536: it makes the result 16.16 and takes care of the 2 in the divisor 2D.
    const int64_t numerator = ((2 * k + 1) * length - destLength) * 32768;
    int64_t position = numerator / destLength;
    // Integer division rounds toward zero, so this turns it into a floor for negative numerators.
    if (numerator % destLength != 0 && numerator < 0) --position;
    // A position cut to the last pixel has no fraction, so its weight is 0 and index + 1 is never
    // used beyond the end of the run.
    const int64_t last = int64_t{length - 1} << 16;
    position = position < 0 ? 0 : (position > last ? last : position);
    const int index = static_cast<int>(position >> 16);
    const auto weight = static_cast<uint32_t>((position >> 8) & 0xFF);
    return Tap{index, weight ? index + 1 : index, weight};
}

// When a and b are equal the result is that same value at any weight, since a * 256 >> 8 is a.
// This is why filling a plain colour can match filtering it exactly. Otherwise the fraction is
// lost: 0 and 255 at weight 128 give 127.
uint32_t Lerp(uint32_t a, uint32_t b, uint32_t weight) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t value = (((a >> shift) & 0xFF) * (256 - weight) + ((b >> shift) & 0xFF) * weight) >> 8;
        out |= value << shift;
    }
    return out;
}

using reference_pixels::Faded;
using reference_pixels::Over;

struct Picture {
    int width;
    int height;
    std::vector<uint32_t> pixels;
    uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
};

// A surface whose every pixel differs, so a pixel left out or blended twice shows.
Picture Underneath(int width, int height) {
    Picture picture{width, height, {}};
    // The mask keeps each colour byte at 0xBF or less, below the alpha of 0xC0.
    for (int i = 0; i < width * height; ++i)
        picture.pixels.push_back(0xC0000000u | (static_cast<uint32_t>(i) * 0x00070B0Du & 0x00BFBFBFu));
    return picture;
}

// What drawing the picture into dest (from the surface's origin) must leave inside clip.
Picture Expected(const Picture& image, const RECT& dest, const RECT& clip, const PieceStyle& style,
                 Picture surface) {
    // The clip must already lie inside both dest and the surface, because nothing below checks an
    // index. The surface came in by value, so the caller's copy is untouched.
    const int destWidth = dest.right - dest.left;
    const int destHeight = dest.bottom - dest.top;
    for (int y = clip.top; y < clip.bottom; ++y) {
        // Positions count from the edge of dest, not of the clip, so clipping chooses which pixels
        // are painted but never changes their colours.
        const Tap row = Sample(y - dest.top, image.height, destHeight, style.yFit == AxisFit::Tile);
        for (int x = clip.left; x < clip.right; ++x) {
            const Tap column = Sample(x - dest.left, image.width, destWidth, style.xFit == AxisFit::Tile);
            const uint32_t upper =
                Lerp(image.At(column.first, row.first), image.At(column.second, row.first), column.weight);
            const uint32_t lower =
                Lerp(image.At(column.first, row.second), image.At(column.second, row.second), column.weight);
            const uint32_t filtered = Lerp(upper, lower, row.weight);
            // Fade is tested first: below 255 the pixel is laid over the old one even when blend
            // is false.
            uint32_t& pixel = surface.pixels[static_cast<size_t>(y * surface.width + x)];
            if (style.fade < 255)
                pixel = Over(Faded(filtered, style.fade), pixel);
            else if (style.blend)
                pixel = Over(filtered, pixel);
            else
                pixel = filtered;
        }
    }
    return surface;
}

constexpr uint32_t kPartial = 0x80402010;
constexpr uint32_t kOpaque = 0xFF336699;
constexpr uint32_t kOther = 0xFF336698;   // one step from kOpaque
constexpr uint32_t kBright = 0x40FF8000;  // hand-made: channels above alpha

Picture Filled(int width, int height, uint32_t colour) {
    return Picture{width, height, std::vector<uint32_t>(static_cast<size_t>(width * height), colour)};
}
Picture WithPixel(Picture picture, int x, int y, uint32_t colour) {
    picture.pixels[static_cast<size_t>(y * picture.width + x)] = colour;
    return picture;
}
Picture RowsOf(int width, const std::vector<uint32_t>& colours) {
    Picture picture{width, static_cast<int>(colours.size()), {}};
    for (uint32_t colour : colours)
        picture.pixels.insert(picture.pixels.end(), static_cast<size_t>(width), colour);
    return picture;
}
Picture ColumnsOf(int height, const std::vector<uint32_t>& colours) {
    Picture picture{static_cast<int>(colours.size()), height, {}};
    for (int y = 0; y < height; ++y)
        picture.pixels.insert(picture.pixels.end(), colours.begin(), colours.end());
    return picture;
}

struct PieceCase {
    const char* what;
    Picture image;
};

// Plain colour, as skins stretch it, and pictures that are plain colour but for one pixel,
// which must not be taken for plain.
const PieceCase kPieceCases[] = {
    {"one partly transparent colour", Filled(3, 2, kPartial)},
    {"one opaque colour", Filled(3, 2, kOpaque)},
    {"nothing at all", Filled(3, 2, 0)},
    {"one hand-made bright colour", Filled(2, 2, kBright)},
    {"a single pixel", Filled(1, 1, kPartial)},
    {"rows of one colour each", RowsOf(4, {kOpaque, kPartial, 0xFF000000, kBright})},
    {"columns of one colour each", ColumnsOf(3, {kOpaque, kPartial, 0, kOther})},
    {"one colour but the last pixel", WithPixel(Filled(5, 3, kOpaque), 4, 2, kOther)},
    {"one colour but the first pixel", WithPixel(Filled(5, 3, kOpaque), 0, 0, kPartial)},
    {"one colour but a pixel in the middle", WithPixel(Filled(20, 4, kPartial), 11, 1, kOpaque)},
};

// Both rectangles are in surface coordinates, with right and bottom exclusive.
struct Placement {
    const char* what;
    RECT dest;
    RECT clip;
    AxisFit xFit;
    AxisFit yFit;
};

// Every dest in the table below fits inside this size.
constexpr int kSurfaceWidth = 41;
constexpr int kSurfaceHeight = 23;
constexpr RECT kEverything{0, 0, kSurfaceWidth, kSurfaceHeight};

// The dest 2 high keeps rows one to one only for pictures of 2 rows, and the dest 3 wide does so
// for columns of pictures 3 wide; others are filtered both ways. Shrinking to one pixel samples
// the middle: a 5 x 3 picture gives column 2, row 1, both with weight 0.
const Placement kPlacements[] = {
    {"stretched up", RECT{2, 1, 39, 22}, kEverything, AxisFit::Stretch, AxisFit::Stretch},
    {"stretched up, painted in part", RECT{2, 1, 39, 22}, RECT{7, 4, 23, 13}, AxisFit::Stretch,
     AxisFit::Stretch},
    {"stretched across only", RECT{0, 3, 37, 5}, kEverything, AxisFit::Stretch, AxisFit::Stretch},
    {"stretched down only", RECT{4, 0, 7, 21}, kEverything, AxisFit::Stretch, AxisFit::Stretch},
    {"shrunk", RECT{1, 1, 2, 2}, kEverything, AxisFit::Stretch, AxisFit::Stretch},
    {"tiled both ways", RECT{0, 0, 40, 22}, RECT{3, 2, 40, 22}, AxisFit::Tile, AxisFit::Tile},
};

struct Look {
    const char* what;
    PieceStyle style;
};

// The fits are left out here because the test sets them from the placement.
const Look kLooks[] = {
    {"copied", PieceStyle{false, 255}},
    {"blended", PieceStyle{true, 255}},
    {"faded", PieceStyle{true, 100}},
    {"faded without alpha", PieceStyle{false, 1}},
};

// The fast paths for plain colour (filling instead of filtering) must give the filter's own
// pixels in every combination.
TEST(DrawImagePiece, GivesTheFiltersPixelsForPlainColourAndForAlmostPlainColour) {
    for (const PieceCase& c : kPieceCases) {
        const ImageBitmap bitmap(c.image.pixels, c.image.width, c.image.height);
        const RECT source{0, 0, c.image.width, c.image.height};
        for (const Placement& placement : kPlacements) {
            // Taken by value, since the fits are written into it and the table is const.
            for (Look look : kLooks) {
                look.style.xFit = placement.xFit;
                look.style.yFit = placement.yFit;
                Picture drawn = Underneath(kSurfaceWidth, kSurfaceHeight);
                // Points straight at the pixels of drawn, so the drawing shows up there without
                // copying back.
                Surface surface{drawn.pixels.data(), drawn.width, drawn.height, drawn.width};
                DrawImagePiece(surface, bitmap, source, placement.dest, placement.clip, look.style);
                // DrawImagePiece gets the uncut clip and has to limit itself to dest; only the
                // reference needs this overlap worked out.
                const RECT visible{std::max(placement.dest.left, placement.clip.left),
                                   std::max(placement.dest.top, placement.clip.top),
                                   std::min(placement.dest.right, placement.clip.right),
                                   std::min(placement.dest.bottom, placement.clip.bottom)};
                const Picture expected = Expected(c.image, placement.dest, visible, look.style,
                                                  Underneath(kSurfaceWidth, kSurfaceHeight));
                EXPECT_EQ(drawn.pixels, expected.pixels)
                    << c.what << ", " << placement.what << ", " << look.what;
            }
        }
    }
}

}  // namespace
