#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/core/render/AxisMapping.h"

// The per-row pixel operations of image drawing, on premultiplied 0xAARRGGBB words. Each is
// one pass over a row with no division: x / 255 is computed as ((x + 128) + ((x + 128) >> 8))
// >> 8, which equals x / 255 rounded half up for every product of two bytes.

// dst = src + dst * (255 - src alpha) / 255 per channel, rounded, at most 255 (source over).
// Opaque source pixels are stored, fully transparent ones leave dst as it is.
void BlendRowOver(uint32_t* dst, const uint32_t* src, size_t count);

// The same with every source channel first scaled by fade / 255, rounded (fade < 255).
void BlendRowOverFaded(uint32_t* dst, const uint32_t* src, size_t count, uint32_t fade);

// BlendRowOver and BlendRowOverFaded for a source row whose every pixel is colour.
void BlendColourOver(uint32_t* dst, uint32_t colour, size_t count);
void BlendColourOverFaded(uint32_t* dst, uint32_t colour, size_t count, uint32_t fade);

// Sets every pixel of the row to colour.
void FillRow(uint32_t* dst, uint32_t colour, size_t count);

// out = (a * (256 - weight) + b * weight) / 256 per byte, truncated; weight 0..255. Lerping
// two premultiplied pixels keeps every channel within its alpha.
void LerpRows(uint32_t* out, const uint32_t* a, const uint32_t* b, uint32_t weight, size_t count);

// out[x] = LerpPixel(line[first], line[second], weight) of each column's sample: a source
// row resampled to a stretched width. Returns the AND of every pixel written.
uint32_t LerpColumns(uint32_t* out, const uint32_t* line, const AxisSample* columns, size_t count);

// True when every pixel of the row has alpha 255.
bool IsRowOpaque(const uint32_t* row, size_t count);

// True when every pixel of the row equals its first (count above 0).
bool IsRowUniform(const uint32_t* row, size_t count);

// One pixel of LerpRows: blue with red and green with alpha each in a pair of 16-bit lanes,
// where a * (256 - weight) + b * weight cannot carry into the neighbour.
constexpr uint32_t LerpPixel(uint32_t a, uint32_t b, uint32_t weight) {
    constexpr uint32_t kEven = 0x00FF00FFu;
    constexpr uint32_t kOdd = 0xFF00FF00u;
    const uint32_t keep = 256 - weight;
    const uint32_t even = (((a & kEven) * keep + (b & kEven) * weight) >> 8) & kEven;
    const uint32_t odd = (((a >> 8) & kEven) * keep + ((b >> 8) & kEven) * weight) & kOdd;
    return even | odd;
}

// The rounded x / 255 of the operations above, for 0 <= x <= 65535.
constexpr uint32_t DivideBy255Rounded(uint32_t x) {
    const uint32_t t = x + 128;
    return (t + (t >> 8)) >> 8;
}
