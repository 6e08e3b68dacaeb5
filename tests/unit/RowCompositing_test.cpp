/*
 * Checks the routines that blend, fill, stretch and compare rows of 32-bit pixels. The two row
 * blends are held against a reference that works out one pixel at a time, over sources from a
 * shared table and a generated destination. The one-colour blends are then held against those row
 * blends, so a fault there is best looked for after the first two tests pass. The blends write
 * into the destination in place, which is why expected values are computed first or on a second
 * copy. Row lengths are chosen around blocks of four and sixteen pixels.
 */
#include "toolkit/core/render/RowCompositing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/ReferencePixelMath.h"

namespace {

using reference_pixels::Faded;
using reference_pixels::Over;

// A destination whose every pixel differs, so a skipped or misplaced pixel shows.
std::vector<uint32_t> Underneath(size_t count) {
    std::vector<uint32_t> pixels;
    for (size_t i = 0; i < count; ++i) {
        const auto n = static_cast<uint32_t>(i);
        // The remainder is taken before the addition, so alpha stays between 0x80 and 0xFF and no
        // destination pixel is empty. As 11 is odd, an alpha comes back only after 128 pixels.
        const uint32_t alpha = 0x80 + n * 11 % 0x80;
        // The remainder by alpha + 1 keeps each channel at or below alpha, as premultiplied pixels
        // require. Pixel 1 has alpha 0x80 + 11 = 0x8B and channels 17, 5 and 43, which makes
        // 0x8B11052B.
        const auto channel = [&](uint32_t salt) { return n * salt % (alpha + 1); };
        pixels.push_back(alpha << 24 | channel(17) << 16 | channel(5) << 8 | channel(43));
    }
    return pixels;
}

constexpr uint32_t kOpaque = 0xFF336699;
constexpr uint32_t kPartial = 0x80402010;
// The smallest alpha above zero, with red as high as it allows: almost empty, yet a shortcut for
// empty pixels must not swallow it.
constexpr uint32_t kFaint = 0x01010000;
constexpr uint32_t kBright = 0x40FF8000;  // not premultiplied: its channels pass its alpha

// Runs of source pixels laid end to end.
struct Run {
    uint32_t pixel;
    size_t length;
};

std::vector<uint32_t> Runs(const std::vector<Run>& runs) {
    std::vector<uint32_t> pixels;
    for (const Run& run : runs) pixels.insert(pixels.end(), run.length, run.pixel);
    return pixels;
}

// Every partial alpha with channels all over its range: over the varied destination, every
// rounding of the division meets cases on both sides.
std::vector<uint32_t> EveryPartialAlpha() {
    std::vector<uint32_t> pixels;
    for (uint32_t round = 0; round < 4; ++round) {
        // Leaves out 0 and 255, the empty and opaque alphas that other cases cover. Four rounds of
        // 254 alphas give 1016 pixels.
        for (uint32_t alpha = 1; alpha < 255; ++alpha) {
            // Stays at or below alpha, so these pixels are properly premultiplied; the round
            // shifts the channels, giving one alpha several colours.
            const auto channel = [&](uint32_t salt) { return (alpha * salt + round * 31) % (alpha + 1); };
            pixels.push_back(alpha << 24 | channel(7) << 16 | channel(13) << 8 | channel(29));
        }
    }
    return pixels;
}

// Where the runs break matters as much as the pixels. In the row of 9 opaque, 1 partial and 22
// opaque, the partial pixel makes the first block of sixteen mixed while the second is still all
// opaque.
struct BlendCase {
    const char* what;
    std::vector<uint32_t> pixels;
};

// Lengths and placements that meet every path of the row loops: sixteen at a time (all
// opaque, all empty, mixed), four at a time, and the last few one by one.
const BlendCase kBlendCases[] = {
    {"sixteen opaque, sixteen empty, then a tail", Runs({{kOpaque, 16}, {0, 16}, {kPartial, 3}})},
    {"an opaque run broken by one partial pixel", Runs({{kOpaque, 9}, {kPartial, 1}, {kOpaque, 22}})},
    {"an empty run broken by one faint pixel", Runs({{0, 20}, {kFaint, 1}, {0, 11}})},
    {"edges of a shape", Runs({{0, 5}, {kFaint, 1}, {kPartial, 2}, {kOpaque, 30}, {kPartial, 2}, {0, 7}})},
    {"every partial alpha", EveryPartialAlpha()},
    {"every partial alpha, three left over",
     [] {
         std::vector<uint32_t> pixels = EveryPartialAlpha();
         // 1016 pixels are 63 blocks of sixteen and two of four, with nothing over. Taking off 5
         // leaves 1011, which is 63 blocks of sixteen and three single pixels.
         pixels.resize(pixels.size() - 5);
         return pixels;
     }()},
    {"bright hand-made pixels saturate", Runs({{kBright, 18}, {kOpaque, 1}, {kBright, 5}})},
    {"shorter than one block", Runs({{kPartial, 1}, {kOpaque, 1}, {0, 1}})},
    {"a single pixel", Runs({{kPartial, 1}})},
    {"bright hand-made pixels among the last few", Runs({{kOpaque, 4}, {kBright, 2}, {kFaint, 1}})},
    {"partial and bright pixels among the last few", Runs({{0, 13}, {kPartial, 1}, {kBright, 1}, {0, 1}})},
};

TEST(RowCompositing, BlendRowOverFollowsTheRuleForEveryPixel) {
    for (const BlendCase& c : kBlendCases) {
        const std::vector<uint32_t>& src = c.pixels;
        std::vector<uint32_t> dst = Underneath(src.size());
        std::vector<uint32_t> expected;
        // Has to run before the blend, which overwrites the destination these values are computed
        // from.
        for (size_t i = 0; i < src.size(); ++i) expected.push_back(Over(src[i], dst[i]));
        BlendRowOver(dst.data(), src.data(), src.size());
        EXPECT_EQ(dst, expected) << c.what;
    }
}

TEST(RowCompositing, BlendRowOverFadedFollowsTheRuleForEveryPixel) {
    for (const BlendCase& c : kBlendCases) {
        const std::vector<uint32_t>& src = c.pixels;
        for (uint32_t fade : {0u, 1u, 128u, 254u}) {
            std::vector<uint32_t> dst = Underneath(src.size());
            std::vector<uint32_t> expected;
            // The source pixel is faded first and the result blended. Rounding happens in that
            // order, and the row routine has to match it to the last bit.
            for (size_t i = 0; i < src.size(); ++i) expected.push_back(Over(Faded(src[i], fade), dst[i]));
            BlendRowOverFaded(dst.data(), src.data(), src.size(), fade);
            EXPECT_EQ(dst, expected) << c.what << ", fade " << fade;
        }
    }
}

// A row of one colour goes through its own routines; they must give what the row ones give.
TEST(RowCompositing, ARowOfOneColourBlendsAsTheSameRowSpelledOut) {
    // Covers opaque, partial, nearly empty, not premultiplied and empty colours, and one with
    // alpha 254, a single step short of opaque.
    for (uint32_t colour : {kOpaque, kPartial, kFaint, kBright, 0u, 0xFE0000FEu}) {
        // Lengths just below, at and above the block sizes; 37 is two blocks of sixteen, one of
        // four and one pixel.
        for (size_t count : {1u, 3u, 4u, 15u, 16u, 17u, 37u}) {
            const std::vector<uint32_t> row(count, colour);
            std::vector<uint32_t> expected = Underneath(count);
            BlendRowOver(expected.data(), row.data(), count);
            std::vector<uint32_t> dst = Underneath(count);
            BlendColourOver(dst.data(), colour, count);
            EXPECT_EQ(dst, expected) << std::hex << colour << std::dec << " x " << count;

            for (uint32_t fade : {1u, 100u, 254u}) {
                std::vector<uint32_t> fadedExpected = Underneath(count);
                BlendRowOverFaded(fadedExpected.data(), row.data(), count, fade);
                std::vector<uint32_t> faded = Underneath(count);
                BlendColourOverFaded(faded.data(), colour, count, fade);
                EXPECT_EQ(faded, fadedExpected)
                    << std::hex << colour << std::dec << " x " << count << ", fade " << fade;
            }
        }
    }
}

TEST(RowCompositing, FillRowSetsExactlyTheRow) {
    for (size_t count : {0u, 1u, 3u, 4u, 15u, 16u, 17u, 37u}) {
        // One guard pixel on each side.
        std::vector<uint32_t> row = Underneath(count + 2);
        const std::vector<uint32_t> before = row;
        // Starts one pixel in, so a write before or after the row hits a guard. With a count of 0
        // the two guards are neighbours and both must survive.
        FillRow(row.data() + 1, kPartial, count);
        EXPECT_EQ(row.front(), before.front()) << count;
        EXPECT_EQ(row.back(), before.back()) << count;
        EXPECT_EQ(std::vector<uint32_t>(row.begin() + 1, row.end() - 1),
                  std::vector<uint32_t>(count, kPartial))
            << count;
    }
}

// A stretched row: each column its own pair of source pixels and weight, every weight met.
TEST(RowCompositing, LerpColumnsIsLerpPixelForEachColumn) {
    // Columns start at pixel 59 at the most and also read the one after it, so 61 pixels are just
    // enough.
    const std::vector<uint32_t> line = Underneath(61);
    for (size_t count : {0u, 1u, 2u, 3u, 17u, 256u}) {
        std::vector<AxisSample> columns;
        for (size_t x = 0; x < count; ++x) {
            const auto first = static_cast<int32_t>(x * 7 % 60);
            // As 37 is odd, 256 columns meet each weight from 0 to 255 exactly once. Column 9, for
            // example, reads pixels 3 and 4 (63 % 60) with weight 77 (333 % 256).
            columns.push_back(AxisSample{first, first + 1, static_cast<uint32_t>(x * 37 % 256)});
        }
        std::vector<uint32_t> out(count + 1, 0x12345678u);
        // The routine returns all its output pixels ANDed together, so the top byte is 0xFF only
        // if every one is opaque. All ones is the neutral start, and also the expected answer for
        // an empty row.
        uint32_t expectedAll = ~0u;
        std::vector<uint32_t> expected;
        for (const AxisSample& c : columns) {
            expected.push_back(LerpPixel(line[c.first], line[c.second], c.weight));
            expectedAll &= expected.back();
        }
        expected.push_back(0x12345678u);  // nothing written past the row
        EXPECT_EQ(LerpColumns(out.data(), line.data(), columns.data(), count), expectedAll) << count;
        EXPECT_EQ(out, expected) << count;
    }
}

TEST(RowCompositing, IsRowUniformTellsEveryDifferingPixel) {
    for (size_t count : {1u, 2u, 8u, 9u, 16u, 17u, 40u}) {
        const std::vector<uint32_t> same(count, kPartial);
        EXPECT_TRUE(IsRowUniform(same.data(), count)) << count;
        // A row of one pixel has nothing to differ from, so it is left out here. Position 0 makes
        // the first pixel the odd one, which a comparison against the first pixel must notice as
        // well.
        for (size_t at = 0; at < count && count > 1; ++at) {
            std::vector<uint32_t> row = same;
            row[at] ^= 0x01000000u;  // only the alpha differs
            EXPECT_FALSE(IsRowUniform(row.data(), count)) << "differs at " << at << " of " << count;
        }
    }
}

}  // namespace
