#include "tools/kit/TrailerReport.h"

#include <cstdio>
#include <type_traits>

#include "app/TrailerRules.h"

namespace {

constexpr char32_t kFirstPrintable = 0x20;
constexpr char32_t kLastPrintable = 0x7E;

// One JSON string from code values that are bytes or UTF-16 units alike: printable ASCII
// stays itself (with the two characters JSON reserves escaped), everything else is \uXXXX.
template <typename Unit>
void AppendJsonString(std::string& json, std::basic_string_view<Unit> units) {
    json += '"';
    for (const Unit unit : units) {
        const auto value = static_cast<char32_t>(static_cast<std::make_unsigned_t<Unit>>(unit));
        if (value == U'"' || value == U'\\') {
            json += '\\';
            json += static_cast<char>(value);
        } else if (value >= kFirstPrintable && value <= kLastPrintable) {
            json += static_cast<char>(value);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(value));
            json += escape;
        }
    }
    json += '"';
}

void AppendAddress(std::string& json, const std::optional<TrailerReport::Address>& address) {
    if (!address) {
        json += "null";
    } else if (address->decoded) {
        AppendJsonString(json, std::u16string_view(*address->decoded));
    } else {
        AppendJsonString(json, std::string_view(address->bytes));
    }
}

std::optional<TrailerReport::Address> AddressOf(std::string_view text, int piece) {
    std::optional<std::string> bytes = ChooseTrailerPiece(text, piece);
    if (!bytes) return std::nullopt;
    std::optional<std::u16string> decoded = DecodeTrailerPieceAsUtf8(*bytes);
    return TrailerReport::Address{std::move(*bytes), std::move(decoded)};
}

}  // namespace

TrailerReport MakeTrailerReport(uint32_t offset, std::string text) {
    TrailerReport report;
    report.offset = offset;
    report.pieces = SplitString(text, std::string_view(&kTrailerSeparator, 1));
    report.login = AddressOf(text, kLoginAddressPiece);
    report.service = AddressOf(text, kServiceAddressPiece);
    report.text = std::move(text);
    return report;
}

std::string TrailerReportJson(const TrailerReport& report) {
    std::string json = "{\"offset\": " + std::to_string(report.offset) + ", \"text\": ";
    AppendJsonString(json, std::string_view(report.text));
    json += ", \"pieces\": [";
    for (size_t i = 0; i < report.pieces.size(); ++i) {
        if (i != 0) json += ", ";
        AppendJsonString(json, std::string_view(report.pieces[i]));
    }
    json += "], \"login\": ";
    AppendAddress(json, report.login);
    json += ", \"service\": ";
    AppendAddress(json, report.service);
    json += '}';
    return json;
}
