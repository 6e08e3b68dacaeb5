#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "launcher/LauncherNames.h"
#include "toolkit/core/text/Utf8.h"

// The skin as the benchmarks read it: the project's skin folder, and the package the
// build packs from it (bench/CMakeLists.txt) with the same packer as the launcher's.
namespace skin_files {

// The launcher's three layouts, as file names.
inline std::vector<std::string> LayoutNames() {
    std::vector<std::string> names;
    for (const std::u16string_view layout : kLauncherLayoutFiles) names.push_back(Utf16ToUtf8(layout));
    return names;
}

inline const char* const kImages[] = {
    "loginBg.png", "minimize_n.png", "minimize_h.png", "minimize_p.png", "close_n.png",
    "close_h.png", "close_p.png",    "PlayGameBg.png", "kefubtn.png",    "refreshbtn.png",
    "minibtn.png", "maxbtn.png",     "closebtn.png",
};

inline std::vector<uint8_t> ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

inline std::vector<uint8_t> ReadSkinFile(const std::string& name) {
    return ReadFile(std::filesystem::path(MC_SOURCE_DIR) / "skin" / name);
}

inline std::vector<uint8_t> ReadSkinPackage() {
    return ReadFile(MC_SKIN_PACKAGE);
}

}  // namespace skin_files
