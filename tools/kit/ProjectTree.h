#pragma once

#include <filesystem>
#include <string_view>

// The kit's defaults are the project's own files: the skin in skin/, the shipped settings in
// res/settings.xml and the icon in res/microclient.ico. The kit finds them in the source tree
// it was built in: every build tree lies inside it (build/<tree>/bin/microclient-kit), so the
// nearest folder above the kit's own executable that holds skin/ and res/settings.xml is that
// tree. A kit copied elsewhere has no defaults and is told so; the option names the file.

// How the commands' --skin option describes its default.
inline constexpr const char* kSkinOptionHelp =
    "a skin folder or package (default: skin/ of the source tree this kit was built in)";

// The project file at `relative` (such as "skin" or "res/settings.xml"). Fails with a
// KitFailure (exit 2) that points at `option` when there is no project tree above the kit.
std::filesystem::path ProjectFile(std::string_view relative, std::string_view option);
