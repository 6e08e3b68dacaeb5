/*
 * Compares the mapping of destination pixels to source pixels along one axis with a slow, exact
 * calculation. Map runs the function for a range of destination positions, and Reference works out
 * a single stretched position in 128-bit arithmetic, where the large runs used here cannot
 * overflow. Runs of equal length and tiled runs are checked against whole-pixel results written
 * out by hand.
 */
#include "toolkit/core/render/AxisMapping.h"

#include <gtest/gtest.h>

#include <climits>
#include <vector>

namespace {

// Element 0 belongs to begin, not to the start of the run. The end must not lie before begin,
// since the difference becomes an unsigned size.
std::vector<AxisSample> Map(const AxisRun& run, AxisFit fit, int64_t begin, int64_t end) {
    std::vector<AxisSample> samples(static_cast<size_t>(end - begin));
    MapAxis(run, fit, begin, end, samples.data());
    return samples;
}

// The stretch rule computed directly in 128 bits: pos = (d + 0.5) * S / D - 0.5 in 16.16,
// floored, cut to the run.
AxisSample Reference(const AxisRun& run, int64_t d) {
    // Doubling removes the halves: the position is ((2k + 1) * S - D) / 2D, and times 65536 that
    // leaves the factor 32768. For 2 source pixels over 8, k = 3 gives 6 * 32768 / 8 = 24576,
    // which is index 0 with weight 96.
    const __int128 k = d - run.destBegin;
    const __int128 numerator = ((2 * k + 1) * run.sourceLength - run.destLength) * 32768;
    __int128 position = numerator / run.destLength;
    // Integer division rounds toward zero, so a negative quotient with a remainder needs one step
    // down to be floored.
    if (numerator % run.destLength != 0 && numerator < 0) --position;
    const __int128 last = static_cast<__int128>(run.sourceLength - 1) * 65536;
    if (position < 0) position = 0;
    if (position > last) position = last;
    const auto index = static_cast<int32_t>(run.sourceBegin + static_cast<int64_t>(position >> 16));
    const auto weight = static_cast<uint32_t>((position >> 8) & 0xFF);
    // With weight 0 the second pixel is the first one again. At the last source pixel this keeps
    // second from pointing past the run.
    return AxisSample{index, weight ? index + 1 : index, weight};
}

TEST(MapAxis, StretchingMatchesTheRuleAtAnyOffset) {
    const AxisRun runs[] = {
        {0, 8, 0, 2},
        {5, 7, 3, 10},                             // shrinking
        {-3, 1000, 10, 59},                        // the skin's middle, tall
        {INT32_MIN, int64_t{UINT32_MAX}, 0, 106},  // a rectangle spanning the 32-bit range
        {-1'000'000'000, 2'000'000'000, 7, 3},
        {0, 3'000'000'000, 0, 1 << 29},  // a very long source run
    };
    for (const AxisRun& run : runs) {
        // The first pixels, some in the middle and the last ones, as a clipped paint sees them.
        const int64_t middle = run.destBegin + run.destLength / 2;
        const int64_t end = run.destBegin + run.destLength;
        // The shortest run has 7 pixels, so neither middle - 3 nor end - 5 falls before its start.
        for (int64_t begin : {run.destBegin, middle - 3, end - 5}) {
            const int64_t stop = std::min(begin + 5, end);
            const std::vector<AxisSample> samples = Map(run, AxisFit::Stretch, begin, stop);
            for (int64_t d = begin; d < stop; ++d) {
                const AxisSample expected = Reference(run, d);
                const AxisSample& got = samples[static_cast<size_t>(d - begin)];
                EXPECT_EQ(got.first, expected.first)
                    << run.destLength << "/" << run.sourceLength << " at " << d;
                EXPECT_EQ(got.second, expected.second)
                    << run.destLength << "/" << run.sourceLength << " at " << d;
                EXPECT_EQ(got.weight, expected.weight)
                    << run.destLength << "/" << run.sourceLength << " at " << d;
                EXPECT_GE(got.first, run.sourceBegin);
                EXPECT_LT(got.second, run.sourceBegin + run.sourceLength) << "never outside the run";
            }
        }
    }
}

TEST(MapAxis, EqualLengthsAndTilesTakeWholePixels) {
    const AxisRun same{10, 4, 2, 4};
    // Destination 10 maps to source 2, so a range that begins at 11 starts with source pixel 3.
    const std::vector<AxisSample> oneToOne = Map(same, AxisFit::Stretch, 11, 14);
    for (size_t i = 0; i < oneToOne.size(); ++i) {
        EXPECT_EQ(oneToOne[i].first, static_cast<int32_t>(3 + i));
        EXPECT_EQ(oneToOne[i].weight, 0u);
    }
    const AxisRun tiled{-7, 20, 5, 3};
    // Position -2 lies 5 pixels into the run; 5 modulo 3 is 2, which gives source pixel 5 + 2 = 7.
    const std::vector<AxisSample> tiles = Map(tiled, AxisFit::Tile, -2, 4);
    const int32_t expected[] = {7, 5, 6, 7, 5, 6};  // the phase counts from the run's start
    for (size_t i = 0; i < tiles.size(); ++i) {
        EXPECT_EQ(tiles[i].first, expected[i]) << i;
        EXPECT_EQ(tiles[i].second, expected[i]) << i;
        EXPECT_EQ(tiles[i].weight, 0u);
    }
}

}  // namespace
