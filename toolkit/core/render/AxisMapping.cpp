/*
 * Builds, for one axis, a table telling which source pixels each visible destination pixel reads.
 * MapAxis rejects empty input and picks one of three mappers. Each finds the source position of
 * the first visible pixel from its offset into the piece, then steps from there, so a clipped draw
 * gets the same entries as that part of a full one.
 */
#include "toolkit/core/render/AxisMapping.h"

namespace {

constexpr int kFractionBits = 16;
constexpr int64_t kOne = int64_t{1} << kFractionBits;
constexpr int kWeightShift = kFractionBits - 8;
constexpr int64_t kWeightMask = 0xFF;

// Floor division for a positive divisor.
int64_t FloorDiv(int64_t value, int64_t divisor) {
    // Division truncates towards zero, so a negative remainder means one too many: -2 / 4 gives 0,
    // but the floor is -1.
    const int64_t quotient = value / divisor;
    return (value % divisor < 0) ? quotient - 1 : quotient;
}

void MapOneToOne(const AxisRun& run, int64_t visibleBegin, int64_t count, AxisSample* out) {
    const int64_t start = run.sourceBegin + (visibleBegin - run.destBegin);
    for (int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<int32_t>(start + i);
        out[i] = AxisSample{index, index, 0};
    }
}

void MapTiled(const AxisRun& run, int64_t visibleBegin, int64_t count, AxisSample* out) {
    // A visibleBegin before destBegin would make the phase negative. With S = 3, offset 7 starts
    // at phase 1.
    int64_t phase = (visibleBegin - run.destBegin) % run.sourceLength;
    for (int64_t i = 0; i < count; ++i) {
        const auto index = static_cast<int32_t>(run.sourceBegin + phase);
        out[i] = AxisSample{index, index, 0};
        if (++phase == run.sourceLength) phase = 0;
    }
}

void MapStretched(const AxisRun& run, int64_t visibleBegin, int64_t count, AxisSample* out) {
    const int64_t sourceLength = run.sourceLength;
    const int64_t destLength = run.destLength;
    // pos(k) in 16.16 is floor(((2k + 1) * S - D) * 2^15 / D). The product does not fit 64
    // bits for large pieces, so it is carried as a whole part and a remainder over D.
    const int64_t k = visibleBegin - run.destBegin;
    const int64_t numerator = (2 * k + 1) * sourceLength - destLength;
    // With S = 2, D = 4 and k = 0, numerator -2 gives quotient -1 and remainder 2, so position
    // starts at -16384 and steps by 32768. The weights come out as 0, 64, 192, 0.
    const int64_t quotient = FloorDiv(numerator, destLength);
    const int64_t remainder = numerator - quotient * destLength;  // 0 <= remainder < D
    int64_t position = quotient * (kOne / 2) + remainder * (kOne / 2) / destLength;
    int64_t error = remainder * (kOne / 2) % destLength;
    // Each step adds S / D source pixels: S * 2^16 / D in 16.16.
    const int64_t stepWhole = sourceLength * kOne / destLength;
    const int64_t stepError = sourceLength * kOne % destLength;
    const int64_t last = (sourceLength - 1) * kOne;

    for (int64_t i = 0; i < count; ++i) {
        const int64_t clamped = position < 0 ? 0 : (position > last ? last : position);
        const auto index = static_cast<int32_t>(run.sourceBegin + (clamped >> kFractionBits));
        const auto weight = static_cast<uint32_t>((clamped >> kWeightShift) & kWeightMask);
        // Below last, index is at most S - 2; at last, weight is 0. So second stays inside the
        // run.
        out[i] = AxisSample{index, weight ? index + 1 : index, weight};
        position += stepWhole;
        error += stepError;
        // Both terms are below D, so one carry is enough; without it the truncated steps would
        // drift.
        if (error >= destLength) {
            error -= destLength;
            ++position;
        }
    }
}

}  // namespace

void MapAxis(const AxisRun& run, AxisFit fit, int64_t visibleBegin, int64_t visibleEnd, AxisSample* out) {
    const int64_t count = visibleEnd - visibleBegin;
    if (count <= 0 || run.destLength <= 0 || run.sourceLength <= 0) return;
    if (run.destLength == run.sourceLength) {
        MapOneToOne(run, visibleBegin, count, out);
    } else if (fit == AxisFit::Tile) {
        MapTiled(run, visibleBegin, count, out);
    } else {
        MapStretched(run, visibleBegin, count, out);
    }
}
