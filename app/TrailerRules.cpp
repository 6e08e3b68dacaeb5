#include "app/TrailerRules.h"

#include <algorithm>

#include "toolkit/core/text/Utf8.h"

std::string TrailerTextFrom(std::span<const std::byte> bytesAtOffset) {
    const std::span<const std::byte> window =
        bytesAtOffset.first(std::min(bytesAtOffset.size(), kTrailerWindowSize));
    const auto end = std::find(window.begin(), window.end(), std::byte{0});
    return std::string(reinterpret_cast<const char*>(window.data()),
                       static_cast<size_t>(end - window.begin()));
}

std::vector<std::string> SplitString(std::string_view text, std::string_view separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) return pieces;

    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string_view::npos; at = text.find(separator, start)) {
        if (at != start) pieces.emplace_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    if (start < text.size()) pieces.emplace_back(text.substr(start));
    return pieces;
}

std::optional<std::string> ChooseTrailerPiece(std::string_view text, int piece) {
    if (piece < 0 || text.find(kTrailerSeparator) == std::string_view::npos) return std::nullopt;
    std::vector<std::string> pieces = SplitString(text, std::string_view(&kTrailerSeparator, 1));
    if (static_cast<size_t>(piece) >= pieces.size()) return std::nullopt;
    return std::move(pieces[static_cast<size_t>(piece)]);
}

std::optional<std::u16string> DecodeTrailerPieceAsUtf8(std::string_view piece) {
    // The decoder replaces every ill-formed sequence with U+FFFD, whose own encoding differs
    // from the bytes it replaced: the piece is well-formed exactly when it survives the
    // round trip unchanged.
    std::u16string text = Utf8ToUtf16(piece);
    if (Utf16ToUtf8(text) != piece) return std::nullopt;
    return text;
}

TrailerAddressProblem FindTrailerAddressProblem(std::string_view address) {
    if (address.empty()) return TrailerAddressProblem::Empty;
    if (address.find(kTrailerSeparator) != std::string_view::npos)
        return TrailerAddressProblem::HoldsSeparator;
    if (address.find('\0') != std::string_view::npos) return TrailerAddressProblem::HoldsZeroByte;
    return TrailerAddressProblem::None;
}

std::string ComposeTrailerText(std::string_view login, std::string_view service) {
    std::string text;
    text.reserve(login.size() + 1 + service.size());
    text.append(login);
    text += kTrailerSeparator;
    text.append(service);
    return text;
}
