#pragma once

#include <string>

#include "toolkit/core/controls/Geometry.h"

// The largest client width or height the kit lays out or draws. No screen the launcher runs
// on comes near it, and a drawing of that size still fits in memory (4 bytes a pixel).
inline constexpr int kLargestClientSide = 8192;

// Reads a client size written WIDTHxHEIGHT ("1286x768"): decimal digits on both sides, each
// from `smallest` to kLargestClientSide. Anything else is a KitFailure (exit 2) naming the
// option and what was wrong.
SIZE ParseClientSize(const std::string& text, int smallest, const char* option = "--size");
