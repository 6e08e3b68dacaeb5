#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "toolkit/core/image/ImageCache.h"

// Real pictures for the fuzzers that draw: the 13 x 11 test pattern, plain and interlaced,
// read once from the project's fixtures.
const std::vector<uint8_t>& PatternPng();
const std::vector<uint8_t>& InterlacedPatternPng();

// An image source in which every name is the test pattern, except names that begin with
// kMissingImageMark, which are missing: draws meet both cases without a skin package.
inline constexpr char16_t kMissingImageMark = u'!';
ImageByteSource PatternImageSource();
// The same for images with a resource type, which get the interlaced pattern.
ImageResourceSource PatternResourceSource();
