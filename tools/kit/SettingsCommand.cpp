// microclient-kit settings FILE: what the launcher would take from FILE as its settings
// resource, printed as one JSON object.
#include <cstdio>
#include <memory>
#include <string>

#include "tools/kit/KitCommand.h"
#include "tools/kit/LauncherSettings.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/Utf8Path.h"

namespace {

void RunSettings(const std::string& path) {
    const LauncherSettings settings = ReadLauncherSettings(Utf8Path(path));
    // Text values come from the file; the dump leaves DEL and C1 controls raw.
    std::printf("%s\n", PrintableJson(SettingsJson(settings.config)).c_str());
}

void SetupSettings(CLI::App& root) {
    CLI::App* command = root.add_subcommand(
        "settings", "Show what the launcher takes from a settings file (its \"XML\" resource 104) as JSON");
    auto path = std::make_shared<std::string>();
    command->add_option("FILE", *path, "the settings XML, byte for byte as it would be embedded")->required();
    command->footer(
        "Exit codes: 0 the settings were read; 1 no setting would be taken: the file is empty, the reader\n"
        "rejects it (the reason and the text at the failure point go to stderr), or the first element holds\n"
        "no setting; 2 the file cannot be read or the arguments are wrong.");
    command->callback([path] { RunSettings(*path); });
}

const KitCommandRegistration registration(SetupSettings);

}  // namespace
