#include "tools/kit/PrintableText.h"

#include <cstdint>
#include <cstdio>

namespace {

constexpr char32_t kDelete = 0x7F;
constexpr char32_t kFirstC1 = 0x80;
constexpr char32_t kLastC1 = 0x9F;

// The length of the well-formed UTF-8 sequence at the start of bytes and its code point, or 0
// when the first byte begins none (a stray continuation byte, an overlong form, a surrogate,
// a value above U+10FFFF, a sequence cut short).
std::size_t DecodeOne(std::string_view bytes, char32_t& point) {
    const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
    const std::uint8_t lead = byte(0);
    if (lead < 0x80) {
        point = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t smallest = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        point = lead & 0x1F;
        smallest = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        point = lead & 0x0F;
        smallest = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        point = lead & 0x07;
        smallest = 0x10000;
    } else {
        return 0;
    }
    if (bytes.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        point = (point << 6) | (byte(i) & 0x3F);
    }
    if (point < smallest || point > 0x10FFFF || (point >= 0xD800 && point <= 0xDFFF)) return 0;
    return length;
}

void AppendHex(std::string& text, const char* format, unsigned value) {
    char escape[8];
    std::snprintf(escape, sizeof escape, format, value);
    text += escape;
}

}  // namespace

std::string PrintableText(std::string_view bytes) {
    std::string text;
    text.reserve(bytes.size());
    while (!bytes.empty()) {
        char32_t point = 0;
        const std::size_t length = DecodeOne(bytes, point);
        if (length == 0) {
            AppendHex(text, "\\x%02x", static_cast<std::uint8_t>(bytes.front()));
            bytes.remove_prefix(1);
            continue;
        }
        if (point == U'\r') {
            text += "\\r";
        } else if (point == U'\n') {
            text += "\\n";
        } else if (point == U'\t') {
            text += "\\t";
        } else if (point == U'\\') {
            text += "\\\\";
        } else if (point < 0x20 || point == kDelete) {
            AppendHex(text, "\\x%02x", static_cast<unsigned>(point));
        } else if (point >= kFirstC1 && point <= kLastC1) {
            AppendHex(text, "\\u%04x", static_cast<unsigned>(point));
        } else {
            text.append(bytes.substr(0, length));
        }
        bytes.remove_prefix(length);
    }
    return text;
}

std::string PrintableJson(std::string_view json) {
    std::string text;
    text.reserve(json.size());
    while (!json.empty()) {
        char32_t point = 0;
        std::size_t length = DecodeOne(json, point);
        if (length == 0) {  // not expected of a dump; such a byte is kept as it is
            length = 1;
            point = 0;
        }
        if (point == kDelete || (point >= kFirstC1 && point <= kLastC1)) {
            AppendHex(text, "\\u%04x", static_cast<unsigned>(point));
        } else {
            text.append(json.substr(0, length));
        }
        json.remove_prefix(length);
    }
    return text;
}
