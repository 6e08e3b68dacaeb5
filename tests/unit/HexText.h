#pragma once

#include <optional>
#include <string>

// Bytes as upper-case hexadecimal, so that a failed comparison of encoded names shows each
// byte; "(nothing)" when there are none to show.
inline std::string Hex(const std::optional<std::string>& bytes) {
    if (!bytes) return "(nothing)";
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string hex;
    for (unsigned char byte : *bytes) {
        hex += kDigits[byte >> 4];
        hex += kDigits[byte & 0x0F];
    }
    return hex;
}
