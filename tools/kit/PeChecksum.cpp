#include "tools/kit/PeChecksum.h"

namespace {

constexpr std::size_t kChecksumSize = 4;

std::uint32_t Fold(std::uint32_t sum) {
    return (sum & 0xFFFF) + (sum >> 16);
}

}  // namespace

std::uint32_t PeChecksum(std::span<const std::byte> file, std::size_t checksumOffset) {
    // The field's own bytes count as zero.
    auto byteAt = [&](std::size_t at) -> std::uint32_t {
        if (at >= file.size() || (at >= checksumOffset && at - checksumOffset < kChecksumSize)) return 0;
        return std::to_integer<std::uint32_t>(file[at]);
    };
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < file.size(); at += 2) sum = Fold(sum + (byteAt(at) | byteAt(at + 1) << 8));
    return Fold(sum) + static_cast<std::uint32_t>(file.size());
}
