// microclient-kit skin pack DIR -o ZIP: packs the files of a skin folder into the skin
// package the launcher embeds as its "ZIPRES" resource 101.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "tools/kit/FileReplacement.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/SkinCommandGroup.h"
#include "tools/kit/SkinPackageWriter.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The launcher looks entries up through a MAX_PATH buffer: a name of 256 characters or
// more could never be found.
constexpr std::size_t kLongestEntryName = 255;

constexpr fs::perms kPackagePermissions =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

struct PackOptions {
    std::string folder;
    std::string output;
};

[[noreturn]] void Refuse(const std::string& message) {
    throw KitFailure{kExitBadInput, message};
}

bool IsAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

std::string FoldedAscii(std::string name) {
    for (char& ch : name) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return name;
}

// The folder's entries, sorted by name, each one checked to be something the launcher can
// find in a package: a regular file at the root with a short ASCII name that no other file
// shares once case is ignored.
std::vector<fs::path> ListSkinFiles(const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status)) Refuse("skin folder " + Quoted(folder.string()) + " does not exist");
    if (!fs::is_directory(status)) Refuse(Quoted(folder.string()) + " is not a folder");

    std::vector<fs::path> paths;
    for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        paths.push_back(it->path());
    }
    if (error) Refuse("cannot list skin folder " + Quoted(folder.string()) + ": " + error.message());
    std::sort(paths.begin(), paths.end(), [](const fs::path& a, const fs::path& b) {
        return a.filename().string() < b.filename().string();
    });

    std::map<std::string, std::string> nameByFoldedName;
    for (const fs::path& path : paths) {
        const std::string name = path.filename().string();
        const std::string where = Quoted(name) + " in " + Quoted(folder.string());
        if (fs::is_directory(path, error)) {
            Refuse(where + " is a folder: a skin package holds files at its root only");
        }
        if (!fs::is_regular_file(path, error)) Refuse(where + " is not a regular file");
        if (!IsAscii(name))
            Refuse(where + " has a non-ASCII name: the launcher finds entries by ASCII names only");
        if (name.size() > kLongestEntryName) {
            Refuse(where + " has a name of " + std::to_string(name.size()) +
                   " characters: the launcher finds " + "none longer than " +
                   std::to_string(kLongestEntryName));
        }
        const auto [clash, inserted] = nameByFoldedName.emplace(FoldedAscii(name), name);
        if (!inserted) {
            Refuse(Quoted(clash->second) + " and " + Quoted(name) + " in " + Quoted(folder.string()) +
                   " differ only in case: the launcher ignores case and could only ever find the first");
        }
    }
    return paths;
}

void RunSkinPack(const PackOptions& options) {
    std::vector<SkinPackageFile> files;
    for (const fs::path& path : ListSkinFiles(options.folder)) {
        files.push_back(SkinPackageFile{path.filename().string(), ReadWholeFile(path, "skin file")});
    }
    // Built whole in memory first, so that a refusal anywhere leaves no archive behind.
    const std::string package = WriteSkinPackage(files);
    ReplaceFileContents(options.output, package, kPackagePermissions);
    std::printf("packed %zu files from %s into %s (%zu bytes)\n", files.size(), options.folder.c_str(),
                options.output.c_str(), package.size());
}

void SetupSkinPack(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "pack", "Pack the files of a skin folder into a skin package (ZIP, deflated, reproducible)");
    auto options = std::make_shared<PackOptions>();
    command->add_option("DIR", options->folder, "the skin folder: layouts and images, no subfolders")
        ->required();
    command->add_option("-o,--output", options->output, "the package to write (replaced as a whole)")
        ->required();
    command->footer(
        "The folder's regular files go to the package's root, sorted by name, each deflated at level 9, with "
        "a\n"
        "fixed date so the same files always give the same package.\n"
        "Exit codes: 0 packed; 2 the folder cannot be packed (a subfolder, a non-ASCII or overlong name, "
        "two\n"
        "names differing only in case, an unreadable file) or the package cannot be written. No package is\n"
        "written then.");
    command->callback([options] { RunSkinPack(*options); });
}

const KitCommandRegistration registration(SetupSkinPack);

}  // namespace
