#include "tools/kit/ProjectTree.h"

#include <optional>
#include <string>
#include <system_error>

#include "launcher/LauncherNames.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/OwnExecutable.h"

namespace fs = std::filesystem;

namespace {

// What marks the project tree: the game layout in its skin folder, and its shipped settings.
constexpr const char* kSkinFolder = "skin";
constexpr const char* kSettingsMark = "res/settings.xml";

std::optional<fs::path> FindProjectTree() {
    const std::optional<fs::path> executable = OwnExecutablePath();
    if (!executable) return std::nullopt;
    std::error_code error;
    for (fs::path folder = executable->parent_path(); !folder.empty(); folder = folder.parent_path()) {
        if (fs::is_regular_file(folder / kSkinFolder / Utf16ToUtf8(kGameLayoutFile), error) &&
            fs::is_regular_file(folder / kSettingsMark, error))
            return folder;
        if (folder == folder.root_path()) break;
    }
    return std::nullopt;
}

}  // namespace

fs::path ProjectFile(std::string_view relative, std::string_view option) {
    // Initialised on the first call; a failed search is remembered too.
    static const std::optional<fs::path> tree = FindProjectTree();
    if (!tree) {
        throw KitFailure{kExitBadInput, "this kit lies in no project tree, so " + std::string(option) +
                                            " has no default: name one with " + std::string(option)};
    }
    return *tree / relative;
}
