#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// The URL trailer's format: the short text behind the executable's last section that holds
// the login address and the customer-service address, how the launcher reads it and picks
// an address out of it, and how a release step writes it. The launcher and microclient-kit
// share these rules so that what the kit reports is what the launcher will do.

// The launcher never looks at more than this many bytes at the trailer offset.
inline constexpr size_t kTrailerWindowSize = 256;
// The longest text a release step writes: it and its zero byte fill the window.
inline constexpr size_t kMaxTrailerTextSize = kTrailerWindowSize - 1;

inline constexpr char kTrailerSeparator = '|';
inline constexpr int kLoginAddressPiece = 0;
inline constexpr int kServiceAddressPiece = 1;

// The text in the bytes found at the trailer offset: up to the first zero byte, or the first
// kTrailerWindowSize bytes when none of those is zero.
std::string TrailerTextFrom(std::span<const std::byte> bytesAtOffset);

// The non-empty pieces of `text` between occurrences of `separator`, in order: leading,
// trailing and doubled separators give no empty pieces. An empty separator gives none at all.
std::vector<std::string> SplitString(std::string_view text, std::string_view separator);

// The address that GetTrailerUrl(piece) answers with, still as bytes: nothing when the text
// holds no separator at all (a lone address is not taken for the login address), when it
// has fewer than piece + 1 non-empty pieces, or for a negative piece.
std::optional<std::string> ChooseTrailerPiece(std::string_view text, int piece);

// A piece that is well-formed UTF-8 is taken as UTF-8 (that is what the kit writes from an
// operator's command line); any other is taken in the player's ANSI code page, which only
// Windows knows. Returns the UTF-16 text in the first case and nothing in the second.
std::optional<std::u16string> DecodeTrailerPieceAsUtf8(std::string_view piece);

// What makes an address unfit for the trailer: the launcher would cut it at a separator or a
// zero byte, and an empty one would be dropped, moving the next address into its place.
enum class TrailerAddressProblem { None, Empty, HoldsSeparator, HoldsZeroByte };
TrailerAddressProblem FindTrailerAddressProblem(std::string_view address);

// The text a release step writes, without its zero byte: login, separator, service.
std::string ComposeTrailerText(std::string_view login, std::string_view service);
