#pragma once

#include <cstdint>

// How destination pixels along one axis take their colour from a run of source pixels: the
// column table (or row table) of a stretched draw.
//
// Each destination pixel gets the source pixel first and, with weight/256, its neighbour
// second. Stretching samples at pixel centres, so that pos = (d + 0.5) * S / D - 0.5, cut to
// the run's ends: the run's outermost pixels keep their colour at the edges, and no pixel
// outside the run is ever read (the pieces of a nine-grid do not bleed into one another).
// Equal lengths map one to one; tiling repeats the run without filtering.

struct AxisSample {
    int32_t first;
    int32_t second;
    uint32_t weight;  // 0..255, the share of second
};

enum class AxisFit { Stretch, Tile };

struct AxisRun {
    int64_t destBegin;     // the piece's destination start
    int64_t destLength;    // > 0
    int32_t sourceBegin;   // the piece's source start
    int32_t sourceLength;  // > 0
};

// Fills out[0 .. visibleEnd - visibleBegin) for the destination pixels [visibleBegin,
// visibleEnd), which must lie inside the run's destination. Pure integer stepping with one
// set of divisions per call, so the visible part of a huge piece costs no more than a small
// one, and no intermediate value overflows for any 32-bit rectangle.
void MapAxis(const AxisRun& run, AxisFit fit, int64_t visibleBegin, int64_t visibleEnd, AxisSample* out);
