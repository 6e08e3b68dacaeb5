#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/ClientConfig.h"

// A settings file as the launcher would take it as its settings resource ("XML" 104).
struct LauncherSettings {
    std::vector<std::uint8_t> bytes;  // the file, byte for byte as it would be embedded
    CMicroClientConfig config;        // what the launcher fills its settings record with
};

// Reads the file and judges it as the launcher would, with the messages of `settings`: a file
// that cannot be read is a KitFailure (bad input); an empty one, one the launcher's reader
// rejects (then the reason and the text at the failure point go to stderr and CLI::RuntimeError
// ends the run) and one the launcher takes no setting from are refused (rejected), since the
// launcher would run with every default.
LauncherSettings ReadLauncherSettings(const std::filesystem::path& path);

// The settings record as one JSON object on one line, its fields in the record's order. The
// texts come from the operator's file: print it through PrintableJson.
std::string SettingsJson(const CMicroClientConfig& config);
