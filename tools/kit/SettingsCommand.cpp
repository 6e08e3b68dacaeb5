// microclient-kit settings FILE: what the launcher would take from FILE as its settings
// resource, printed as one JSON object.
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ClientConfig.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/WholeFile.h"

namespace {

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

void RunSettings(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path, "settings file");
    // An empty resource gives the launcher no setting at all, a login window of no size:
    // worth a refusal, not a record of zeros.
    if (bytes.empty()) {
        throw KitFailure{kExitRejected, "settings file " + Quoted(path) +
                                            " is empty; the launcher would run with every default"};
    }
    CMarkup reader;
    if (!LoadConfigBytes(reader, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "rejected: %s at: %s\n",
                     Utf16ToUtf8(reader.GetLastErrorMessage().View()).c_str(),
                     Utf16ToUtf8(reader.GetLastErrorLocation().View()).c_str());
        std::fprintf(stderr, "note: the launcher would run with every default, taking nothing from %s\n",
                     Quoted(path).c_str());
        throw CLI::RuntimeError(kExitRejected);  // ends the run with that code, printing nothing more
    }
    CMicroClientConfig config;
    if (!ParseConfig(reader, config)) {
        std::fprintf(stderr, "note: '%s' holds no element; every setting keeps its default\n", path.c_str());
    }
    std::printf("%s\n", SettingsJson(config).c_str());
}

void SetupSettings(CLI::App& root) {
    CLI::App* command = root.add_subcommand(
        "settings", "Show what the launcher takes from a settings file (its \"XML\" resource 104) as JSON");
    auto path = std::make_shared<std::string>();
    command->add_option("FILE", *path, "the settings XML, byte for byte as it would be embedded")->required();
    command->footer(
        "Exit codes: 0 the settings were read; 1 the file is empty or the reader rejects it (no\n"
        "setting would be taken; the reason and the text at the failure point go to stderr);\n"
        "2 the file cannot be read.");
    command->callback([path] { RunSettings(*path); });
}

const KitCommandRegistration registration(SetupSettings);

}  // namespace
