#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/kit/ResourceTree.h"

// Where the launcher keeps what an operator brands, as its resource script (res/microclient.rc)
// puts it and the launcher looks it up: each under Chinese (PRC), language 2052.
struct LauncherResource {
    ResourceKey type;
    ResourceKey name;
    const char* what;  // how messages name it: "settings (\"XML\" 104)"
};

inline constexpr std::uint32_t kLauncherLanguage = 2052;

LauncherResource SettingsResource();   // "XML" 104
LauncherResource SkinResource();       // "ZIPRES" 101
LauncherResource IconGroupResource();  // RT_GROUP_ICON 103, listing RT_ICON pictures
LauncherResource TrayMenuResource();   // RT_MENU 105

// The bytes of the resource in the language the launcher's build stores it in, or, when it
// has no such language, in the first its table lists; nothing when the tree lacks it.
std::optional<std::vector<std::uint8_t>> LauncherResourceBytes(const ResourceTree& tree,
                                                               const LauncherResource& resource);

// Nothing when the tree holds what makes an executable a launcher that brand can work on (its
// settings, its icon and its tray menu); otherwise which of them is missing.
std::optional<std::string> MissingLauncherResource(const ResourceTree& tree);
