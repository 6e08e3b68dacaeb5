#include "tools/kit/LauncherSettings.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/WholeFile.h"

namespace {

constexpr std::u16string_view kValueAttribute = u"value";
// A value that differs from the default of every kind of setting: text, rectangle and size.
constexpr char16_t kProbeValue[] = u"1,1,1,1";

std::string JsonText(const CDuiString& text) {
    return nlohmann::json(Utf16ToUtf8(text.View())).dump();
}

std::string JsonRect(const RECT& rect) {
    return "[" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ", " +
           std::to_string(rect.right) + ", " + std::to_string(rect.bottom) + "]";
}

std::string JsonSize(const SIZE& size) {
    return "[" + std::to_string(size.cx) + ", " + std::to_string(size.cy) + "]";
}

// The launcher takes a setting from a child of the root whose first attribute is "value" and
// whose name is one of its keys. The keys are asked of the launcher's own record, so that the
// kit keeps no list of them that could drift: a probe value changes whatever field a known
// key sets, and nothing for any other name.
bool IsTakenSetting(const CMarkupNode& node) {
    if (std::u16string_view(node.GetAttributeName(0)) != kValueAttribute) return false;
    CMicroClientConfig probed;
    probed.SetConfigValue(node.GetName(), CDuiString(kProbeValue));
    return SettingsJson(probed) != SettingsJson(CMicroClientConfig());
}

// Why the launcher would take nothing from a document its reader accepts; nothing when it
// takes at least one setting. It reads the children of the first element only, so settings
// under a second top-level element, or one level deeper, are never seen.
std::optional<std::string> NoSettingReason(const CMarkup& reader) {
    const CMarkupNode root = reader.GetRoot();
    if (!root.IsValid()) return "holds no element";
    for (CMarkupNode node = root.GetChild(); node.IsValid(); node = node.GetSibling()) {
        if (IsTakenSetting(node)) return std::nullopt;
    }
    std::string reason = "holds no setting: the launcher reads the children of the first element, <" +
                         PrintableText(Utf16ToUtf8(root.GetName())) +
                         ">, and none of them is an element named after a setting with \"value\" as its "
                         "first attribute";
    if (const CMarkupNode next = root.GetSibling(); next.IsValid()) {
        reason += " (<" + PrintableText(Utf16ToUtf8(next.GetName())) +
                  "> and any other element after the first is never read)";
    }
    return reason;
}

}  // namespace

// The fields in the record's declaration order, on one line.
std::string SettingsJson(const CMicroClientConfig& config) {
    return "{\"loginURL\": " + JsonText(InspectLoginURL(config)) +
           ", \"playGamekeyWord\": " + JsonText(config.GetPlayGamekeyWord()) +
           ", \"clientName\": " + JsonText(config.GetClientName()) +
           ", \"closeRect\": " + JsonRect(config.GetCloseRect()) +
           ", \"miniRect\": " + JsonRect(config.GetMiniRect()) +
           ", \"loginWebRect\": " + JsonRect(config.GetLoginWebRect()) +
           ", \"loginFrameSize\": " + JsonSize(config.GetLoginFrameSize()) + "}";
}

LauncherSettings ReadLauncherSettings(const std::filesystem::path& file) {
    const std::string path = file.string();
    LauncherSettings settings;
    settings.bytes = ReadWholeFile(file, "settings file");
    const std::vector<std::uint8_t>& bytes = settings.bytes;
    // An empty resource gives the launcher no setting at all, a login window of no size:
    // worth a refusal, not a record of zeros.
    if (bytes.empty()) {
        throw KitFailure{kExitRejected, "settings file " + Quoted(path) +
                                            " is empty; the launcher would run with every default"};
    }
    CMarkup reader;
    if (!LoadConfigBytes(reader, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "rejected: %s at: %s\n",
                     PrintableText(Utf16ToUtf8(reader.GetLastErrorMessage().View())).c_str(),
                     PrintableText(Utf16ToUtf8(reader.GetLastErrorLocation().View())).c_str());
        std::fprintf(stderr, "note: the launcher would run with every default, taking nothing from %s\n",
                     Quoted(path).c_str());
        throw CLI::RuntimeError(kExitRejected);  // ends the run with that code, printing nothing more
    }
    // A document the reader accepts can still give the launcher nothing: every setting would
    // stay at its default (a login window of no size), which is no success either.
    if (const std::optional<std::string> reason = NoSettingReason(reader)) {
        throw KitFailure{kExitRejected,
                         "settings file " + Quoted(path) + " " + *reason +
                             "; the launcher would take no setting and run with every default"};
    }
    ParseConfig(reader, settings.config);
    return settings;
}
