#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

// Little-endian fields of the Windows file formats the kit takes apart and puts together (PE
// headers, resource directories, icon directories), read from a bounded view: a field that
// does not lie wholly inside the view reads as nothing.
namespace little_endian {

inline std::optional<std::uint16_t> Read16(std::span<const std::byte> bytes, std::uint64_t at) {
    if (at > bytes.size() || bytes.size() - at < 2) return std::nullopt;
    const auto i = static_cast<std::size_t>(at);
    return static_cast<std::uint16_t>(std::to_integer<std::uint16_t>(bytes[i]) |
                                      std::to_integer<std::uint16_t>(bytes[i + 1]) << 8);
}

inline std::optional<std::uint32_t> Read32(std::span<const std::byte> bytes, std::uint64_t at) {
    const std::optional<std::uint16_t> low = Read16(bytes, at);
    const std::optional<std::uint16_t> high = Read16(bytes, at + 2);
    if (!low || !high) return std::nullopt;
    return static_cast<std::uint32_t>(*low) | static_cast<std::uint32_t>(*high) << 16;
}

inline void Append16(std::string& out, std::uint16_t value) {
    out += static_cast<char>(value & 0xFF);
    out += static_cast<char>(value >> 8);
}

inline void Append32(std::string& out, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((value >> shift) & 0xFF);
}

// Overwrites a field of bytes the caller has made large enough.
inline void Put16(std::string& out, std::size_t at, std::uint16_t value) {
    out.at(at + 1) = static_cast<char>(value >> 8);
    out[at] = static_cast<char>(value & 0xFF);
}

inline void Put32(std::string& out, std::size_t at, std::uint32_t value) {
    out.at(at + 3) = static_cast<char>(value >> 24);
    for (int i = 0; i < 3; ++i) out[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

inline std::span<const std::byte> AsBytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

}  // namespace little_endian
