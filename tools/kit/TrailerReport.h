#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// What `trailer show` prints: one JSON object on one line,
//   {"offset": N, "text": "...", "pieces": ["...", ...], "login": "..." | null, "service": "..." | null}
// The trailer is bytes, not necessarily UTF-8, so text and pieces are written byte by byte:
// printable ASCII as itself, every other byte as \u00XX of its value. login and service are
// the UTF-16 text the launcher would get, every unit outside printable ASCII as \uXXXX.
struct TrailerReport {
    // An address as the launcher decodes it. When the piece is not well-formed UTF-8 the
    // launcher takes it in the player's ANSI code page, which the kit cannot know; the report
    // then shows its bytes as text does.
    struct Address {
        std::string bytes;
        std::optional<std::u16string> decoded;  // nothing: not UTF-8, so in the ANSI code page
    };

    uint32_t offset = 0;
    std::string text;
    std::vector<std::string> pieces;
    std::optional<Address> login;
    std::optional<Address> service;
};

TrailerReport MakeTrailerReport(uint32_t offset, std::string text);
std::string TrailerReportJson(const TrailerReport& report);
