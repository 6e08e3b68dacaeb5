#include "app/ClientConfig.h"

#include <climits>
#include <string_view>

namespace {

// Namespace scope, not a function-local static: the record exists before the entry point.
CMicroClientConfig g_config;

constexpr std::u16string_view kValueAttribute = u"value";

// White space as iswspace sees it on Windows: the C set (tab, line feed, vertical tab, form
// feed, carriage return, space) and the other Unicode white-space characters.
constexpr char16_t kWideSpaces[] = {0x0009, 0x000A, 0x000B, 0x000C, 0x000D, 0x0020, 0x0085,
                                    0x00A0, 0x1680, 0x2028, 0x2029, 0x202F, 0x205F, 0x3000};

bool IsWideSpace(char16_t c) {
    if (c >= 0x2000 && c <= 0x200A) return true;
    for (char16_t space : kWideSpaces) {
        if (c == space) return true;
    }
    return false;
}

// One wcstol(text + position, &end, 10) on a 32-bit long: returns the number and moves
// position to where the read stopped, or leaves it alone when no digit was found.
int32_t ReadLong(std::u16string_view text, size_t& position) {
    size_t at = position;
    while (at < text.size() && IsWideSpace(text[at])) ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == u'+' || text[at] == u'-')) {
        negative = text[at] == u'-';
        ++at;
    }
    const size_t digitsStart = at;
    // Accumulated as a magnitude; past the limit it stays pinned there while the remaining
    // digits are still consumed, as wcstol does.
    const int64_t limit = negative ? -static_cast<int64_t>(INT32_MIN) : INT32_MAX;
    int64_t magnitude = 0;
    while (at < text.size() && text[at] >= u'0' && text[at] <= u'9') {
        magnitude = magnitude * 10 + (text[at] - u'0');
        if (magnitude > limit) magnitude = limit;
        ++at;
    }
    if (at == digitsStart) return 0;
    position = at;
    return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

// Reads count numbers, one character skipped between two reads.
void ReadNumberList(std::u16string_view text, int32_t* numbers, int count) {
    size_t position = 0;
    for (int i = 0; i < count; ++i) {
        if (i > 0) {
            if (position >= text.size()) {  // the previous read stopped at the end
                numbers[i] = 0;
                continue;
            }
            ++position;  // exactly one character, whatever it is
        }
        numbers[i] = ReadLong(text, position);
    }
}

}  // namespace

CMicroClientConfig& GetConfig() {
    return g_config;
}

const CDuiString& InspectLoginURL(const CMicroClientConfig& config) {
    return config.loginURL;
}

// Through a local array: RECT and SIZE hold LONG on Windows, int32_t elsewhere.
void ParseRect(const CDuiString& text, RECT& rect) {
    int32_t numbers[4];
    ReadNumberList(text.View(), numbers, 4);
    rect.left = numbers[0];
    rect.top = numbers[1];
    rect.right = numbers[2];
    rect.bottom = numbers[3];
}

void ParseSize(const CDuiString& text, SIZE& size) {
    int32_t numbers[2];
    ReadNumberList(text.View(), numbers, 2);
    size.cx = numbers[0];
    size.cy = numbers[1];
}

void CMicroClientConfig::SetConfigValue(const CDuiString& name, const CDuiString& value) {
    if (name == u"loginWebRect") {
        ParseRect(value, loginWebRect);
    } else if (name == u"closeRect") {
        ParseRect(value, closeRect);
    } else if (name == u"miniRect") {
        ParseRect(value, miniRect);
    } else if (name == u"loginFrameSize") {
        ParseSize(value, loginFrameSize);
    } else if (name == u"loginURL") {
        loginURL = value;
    } else if (name == u"playGamekeyWord") {
        playGamekeyWord = value;
    } else if (name == u"clientName") {
        clientName = value;
    }
}

bool LoadConfigBytes(CMarkup& reader, const uint8_t* bytes, size_t length) {
    return reader.LoadFromMem(bytes, length, kMarkupEncodingUtf8);
}

bool ParseConfig(CMarkup& reader, CMicroClientConfig& config) {
    const CMarkupNode root = reader.GetRoot();
    if (!root.IsValid()) return false;
    for (CMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        // Only the first attribute as written counts: a "value" further on does not.
        if (node.GetAttributeName(0) == kValueAttribute) {
            config.SetConfigValue(node.GetName(), node.GetAttributeValue(0));
        }
    }
    return true;
}
