// Settings bytes to the settings record, as start-up reads its "XML" resource: the record
// must hold exactly what the rules promise (the last occurrence of a key wins, only a first
// attribute named "value" counts, a rejected document sets nothing), whatever the bytes.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/ClientConfig.h"
#include "tests/fuzz/FuzzCheck.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/text/Utf8.h"

namespace {

bool SameRect(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameSize(const SIZE& a, const SIZE& b) {
    return a.cx == b.cx && a.cy == b.cy;
}

bool IsDefault(const CMicroClientConfig& config) {
    return InspectLoginURL(config).IsEmpty() && config.GetPlayGamekeyWord().IsEmpty() &&
           config.GetClientName().IsEmpty() && SameRect(config.GetCloseRect(), RECT{}) &&
           SameRect(config.GetMiniRect(), RECT{}) && SameRect(config.GetLoginWebRect(), RECT{}) &&
           SameSize(config.GetLoginFrameSize(), SIZE{});
}

// The text of the last setting of that key among the root's children, as the rules pick it.
std::u16string_view LastValueOf(const CMarkup& reader, std::u16string_view key, bool& found) {
    found = false;
    std::u16string_view value;
    for (CMarkupNode node = reader.GetRoot().GetChild(); node.IsValid(); node = node.GetSibling()) {
        if (node.GetName() == key && node.GetAttributeName(0) == std::u16string_view(u"value")) {
            value = node.GetAttributeValue(0);
            found = true;
        }
    }
    return value;
}

void CheckText(const CMarkup& reader, std::u16string_view key, const CDuiString& stored) {
    bool found = false;
    const std::u16string_view expected = LastValueOf(reader, key, found);
    FUZZ_CHECK(stored == (found ? expected : std::u16string_view()));
}

void CheckRect(const CMarkup& reader, std::u16string_view key, const RECT& stored) {
    bool found = false;
    const std::u16string_view text = LastValueOf(reader, key, found);
    RECT expected{};
    if (found) ParseRect(CDuiString(text), expected);
    FUZZ_CHECK(SameRect(stored, expected));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    CMarkup reader;
    const bool loaded = LoadConfigBytes(reader, data, size);
    CMicroClientConfig config;
    const bool parsed = ParseConfig(reader, config);
    FUZZ_CHECK(parsed == reader.GetRoot().IsValid());
    if (!loaded || !parsed) {
        FUZZ_CHECK(IsDefault(config));
    } else {
        CheckText(reader, u"loginURL", InspectLoginURL(config));
        CheckText(reader, u"playGamekeyWord", config.GetPlayGamekeyWord());
        CheckText(reader, u"clientName", config.GetClientName());
        CheckRect(reader, u"closeRect", config.GetCloseRect());
        CheckRect(reader, u"miniRect", config.GetMiniRect());
        CheckRect(reader, u"loginWebRect", config.GetLoginWebRect());
    }

    // The number readers on the bytes as a value text of their own.
    const CDuiString text(Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(data), size)));
    RECT rect{};
    ParseRect(text, rect);
    SIZE frame{};
    ParseSize(text, frame);
    // Both read the same first two numbers the same way.
    FUZZ_CHECK(rect.left == frame.cx && rect.top == frame.cy);
    return 0;
}
