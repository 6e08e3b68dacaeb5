/*
 * Resamples a bitmap by splitting the overlap between old and new pixels into two one-dimensional
 * overlaps. These are worked out once per axis, and the pixel loop then multiplies a row weight by
 * a column weight to get the area a source pixel contributes. The four 8-bit channels are summed
 * alike, so their order within the pixel does not matter.
 */
#include "tools/kit/BitmapScaling.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace {

// How much of each source pixel along one axis a destination pixel covers.
struct Coverage {
    int source;
    double weight;
};

// Scaling 3 pixels to 2 gives a step of 1.5: pixel 0 takes source 0 with weight 1 and source 1
// with 0.5, pixel 1 takes source 1 with 0.5 and source 2 with 1.
std::vector<std::vector<Coverage>> AxisCoverage(int sourceLength, int destinationLength) {
    std::vector<std::vector<Coverage>> coverage(static_cast<std::size_t>(destinationLength));
    const double step = static_cast<double>(sourceLength) / destinationLength;
    for (int d = 0; d < destinationLength; ++d) {
        const double begin = d * step;
        const double end = (d + 1) * step;
        const int first = static_cast<int>(std::floor(begin));
        // The cap keeps an end that rounding pushed past the last source pixel from indexing
        // outside the bitmap.
        const int last = std::min(sourceLength - 1, static_cast<int>(std::ceil(end)) - 1);
        for (int s = first; s <= last; ++s) {
            const double weight = std::min<double>(end, s + 1) - std::max<double>(begin, s);
            if (weight > 0) coverage[static_cast<std::size_t>(d)].push_back({s, weight});
        }
    }
    return coverage;
}

}  // namespace

ImageBitmap ScaleByArea(const ImageBitmap& source, int width, int height) {
    // A size of zero or less gives an empty bitmap, not an exception.
    if (source.IsEmpty() || width <= 0 || height <= 0) return ImageBitmap();
    const auto columns = AxisCoverage(source.Width(), width);
    const auto rows = AxisCoverage(source.Height(), height);
    std::vector<uint32_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            double sums[4] = {0, 0, 0, 0};
            double area = 0;
            for (const Coverage& row : rows[static_cast<std::size_t>(y)]) {
                const uint32_t* line = source.Bits() + static_cast<std::size_t>(row.source) * source.Width();
                for (const Coverage& column : columns[static_cast<std::size_t>(x)]) {
                    const double weight = row.weight * column.weight;
                    const uint32_t pixel = line[column.source];
                    for (int channel = 0; channel < 4; ++channel)
                        sums[channel] += weight * ((pixel >> (8 * channel)) & 0xFF);
                    area += weight;
                }
            }
            uint32_t averaged = 0;
            for (int channel = 0; channel < 4; ++channel) {
                // Dividing by the summed area makes the weights add up to 1, whatever the scale.
                const auto value = static_cast<uint32_t>(std::lround(sums[channel] / area));
                averaged |= std::min<uint32_t>(value, 255) << (8 * channel);
            }
            pixels[static_cast<std::size_t>(y) * width + x] = averaged;
        }
    }
    return ImageBitmap(std::move(pixels), width, height);
}
