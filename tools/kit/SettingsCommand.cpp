// microclient-kit settings FILE: what the launcher would take from FILE as its settings
// resource, printed as one JSON object.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ClientConfig.h"
#include "KitCommand.h"
#include "Utf8.h"

namespace {

struct FileCloser {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

std::vector<uint8_t> ReadFileBytes(const std::string& path) {
    const std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        throw KitFailure{kExitBadInput, "cannot open settings file '" + path + "': " + std::strerror(errno)};
    }
    std::vector<uint8_t> bytes;
    uint8_t chunk[64 * 1024];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file.get())) > 0) {
        bytes.insert(bytes.end(), chunk, chunk + got);
    }
    // A directory opens but does not read (EISDIR): that is an error too, not an empty file.
    if (std::ferror(file.get())) {
        throw KitFailure{kExitBadInput, "cannot read settings file '" + path + "': " + std::strerror(errno)};
    }
    return bytes;
}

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
    const std::vector<uint8_t> bytes = ReadFileBytes(path);
    CMarkup reader;
    if (!LoadConfigBytes(reader, bytes.data(), bytes.size())) {
        std::fprintf(stderr, "rejected: %s at: %s\n",
                     Utf16ToUtf8(reader.GetLastErrorMessage().View()).c_str(),
                     Utf16ToUtf8(reader.GetLastErrorLocation().View()).c_str());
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
        "Exit codes: 0 the settings were read; 1 the reader rejects the file (no setting would be taken;\n"
        "the reason and the text at the failure point go to stderr); 2 the file cannot be read.");
    command->callback([path] { RunSettings(*path); });
}

const KitCommandRegistration registration(SetupSettings);

}  // namespace
