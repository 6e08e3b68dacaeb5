#include "tools/kit/ClientSizeArgument.h"

#include <charconv>
#include <limits>
#include <string_view>

#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"

namespace {

// from_chars would accept a leading minus, so the first character must be a digit.
bool ReadSide(std::string_view digits, int& side) {
    if (digits.empty() || digits.front() < '0' || digits.front() > '9') return false;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), side);
    // Checked before the error, since from_chars moves past the digits even on overflow:
    // 99999999999 ends cleanly and then becomes the largest int, which the range check refuses.
    if (end != digits.data() + digits.size()) return false;
    // Too many digits is a size out of range, not a malformed one.
    if (error == std::errc::result_out_of_range) side = std::numeric_limits<int>::max();
    return true;
}

}  // namespace

SIZE ParseClientSize(const std::string& text, int smallest, const char* option) {
    const std::string what = std::string(option) + " '" + PrintableText(text) + "'";
    const std::size_t cross = text.find('x');
    // Read as int: SIZE's sides are LONG on Windows.
    int width = 0;
    int height = 0;
    if (cross == std::string::npos || !ReadSide(std::string_view(text).substr(0, cross), width) ||
        !ReadSide(std::string_view(text).substr(cross + 1), height)) {
        throw KitFailure{kExitBadInput, what + ": expected WIDTHxHEIGHT in pixels, such as 1286x768"};
    }
    const SIZE size{width, height};
    for (const int side : {width, height}) {
        if (side < smallest || side > kLargestClientSide) {
            throw KitFailure{kExitBadInput, what + ": each side must be from " + std::to_string(smallest) +
                                                " to " + std::to_string(kLargestClientSide) + " pixels"};
        }
    }
    return size;
}
