#pragma once

#include <cstdint>

// A colour channel of a premultiplied pixel as straight alpha stores it: times 255 / alpha,
// rounded, at most 255. Only for a pixel whose alpha is above 0.
inline std::uint8_t Unpremultiplied(std::uint32_t channel, std::uint32_t alpha) {
    constexpr std::uint32_t kOpaque = 255;
    const std::uint32_t straight = (channel * kOpaque + alpha / 2) / alpha;
    return static_cast<std::uint8_t>(straight > kOpaque ? kOpaque : straight);
}
