#pragma once

#include <cstdint>

// The blending rules written out channel by channel, slowly and plainly, for the tests to
// hold the renderer's fast paths against.
namespace reference_pixels {

// x / 255 rounded half up, for a product of two bytes.
inline uint32_t Divide255(uint32_t x) {
    return (x * 2 + 255) / 510;
}

// Source over for one pixel, channel by channel: s + d * (255 - sa) / 255, rounded, at most
// 255 (a hand-made pixel brighter than its alpha must not spill into its neighbour).
inline uint32_t Over(uint32_t s, uint32_t d) {
    const uint32_t keep = 255 - (s >> 24);
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const uint32_t sum = ((s >> shift) & 0xFF) + Divide255(((d >> shift) & 0xFF) * keep);
        out |= (sum > 255 ? 255 : sum) << shift;
    }
    return out;
}

// Every channel scaled by fade / 255, rounded.
inline uint32_t Faded(uint32_t s, uint32_t fade) {
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) out |= Divide255(((s >> shift) & 0xFF) * fade) << shift;
    return out;
}

}  // namespace reference_pixels
