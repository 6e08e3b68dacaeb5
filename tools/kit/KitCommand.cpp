#include "tools/kit/KitCommand.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace {

struct Registered {
    std::string_view file;  // the registering file's name, without its folder
    KitCommandSetup setup;
};

std::vector<Registered>& Registry() {
    static std::vector<Registered> setups;
    return setups;
}

std::string_view FileName(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

KitCommandRegistration::KitCommandRegistration(KitCommandSetup setup, const char* file) {
    Registry().push_back(Registered{FileName(file), setup});
}

void SetupKitCommands(CLI::App& root) {
    std::vector<Registered> setups = Registry();
    std::stable_sort(setups.begin(), setups.end(),
                     [](const Registered& a, const Registered& b) { return a.file < b.file; });
    for (const Registered& registered : setups) registered.setup(root);
}

const CLI::Validator& NonEmptyPath() {
    static const CLI::Validator validator(
        [](std::string& path) { return path.empty() ? std::string("names no file") : std::string(); }, "");
    return validator;
}
