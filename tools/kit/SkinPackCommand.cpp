// microclient-kit skin pack DIR -o ZIP: packs the files of a skin folder into the skin
// package the launcher embeds as its "ZIPRES" resource 101.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/FileReplacement.h"
#include "tools/kit/FolderEntries.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/SkinCommandGroup.h"
#include "tools/kit/SkinFolderPack.h"
#include "tools/kit/SkinPackageWriter.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The launcher looks entries up through a MAX_PATH buffer: a name of 256 characters or
// more, or of more than 259 bytes in the code page, could never be found.
constexpr std::size_t kLongestEntryName = 255;
constexpr std::size_t kLongestEntryNameBytes = 259;

constexpr fs::perms kPackagePermissions =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// What a skin holds: layouts, and pictures in the formats the launcher's decoder reads.
// Anything else in the folder (build files, art sources, notes) is no part of the skin.
constexpr std::string_view kSkinFileTypes[] = {".xml", ".png", ".jpg", ".jpeg",
                                               ".bmp", ".gif", ".psd", ".pic"};

struct PackOptions {
    std::string folder;
    std::string output;
    std::string codePage;
};

[[noreturn]] void Refuse(const std::string& message) {
    throw KitFailure{kExitBadInput, message};
}

void Note(const std::string& message) {
    std::fprintf(stderr, "microclient-kit: %s\n", message.c_str());
}

bool IsAscii(const std::string& name) {
    return std::all_of(name.begin(), name.end(),
                       [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
}

// A skin file's name as the package stores it: the folder's UTF-8 name in the players' code
// page, which is what the launcher converts the names in its layouts to when it looks them
// up. Refused when the launcher on such a system could never find it.
std::string EntryNameOf(const std::string& name, const std::string& where, const AnsiCodePage& codePage) {
    const std::u16string text = Utf8ToUtf16(name);
    if (Utf16ToUtf8(text) != name)
        Refuse(where + " has a name that is not UTF-8: the kit cannot tell which characters it holds");
    if (text.size() > kLongestEntryName) {
        Refuse(where + " has a name of " + std::to_string(text.size()) +
               " characters: the launcher finds none longer than " + std::to_string(kLongestEntryName));
    }
    const std::string page = "code page " + std::to_string(codePage.Number());
    const std::optional<std::string> stored = codePage.Encode(text);
    if (!stored) {
        Refuse(where + " has a name that " + page + " cannot write (" +
               codePage.FirstCharacterWithoutForm(text).value_or("a character") +
               "): a launcher on a system with that ANSI code page could never find it; rename the file, "
               "or give --codepage of the players' systems");
    }
    if (stored->size() > kLongestEntryNameBytes) {
        Refuse(where + " has a name of " + std::to_string(stored->size()) + " bytes in " + page +
               ": the launcher finds none longer than " + std::to_string(kLongestEntryNameBytes));
    }
    return *stored;
}

bool IsControl(char ch) {
    return static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F;
}

std::string FoldedAscii(std::string name) {
    for (char& ch : name) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return name;
}

// What makes a name unsafe wherever the package is unpacked or looked at: a step up, a
// Windows path separator, drive or stream colon, wildcard, or a control character.
std::optional<std::string> UnsafeNamePart(const std::string& name) {
    if (name.find("..") != std::string::npos) return "\"..\"";
    for (char ch : name) {
        if (ch == '\\') return "\"\\\"";
        if (ch == ':' || ch == '*' || ch == '?') return std::string("\"") + ch + "\"";
        if (IsControl(ch)) return "a control character";
    }
    return std::nullopt;
}

bool IsSkinFileName(const fs::path& name) {
    const std::string type = FoldedAscii(name.extension().string());
    return std::any_of(std::begin(kSkinFileTypes), std::end(kSkinFileTypes),
                       [&](std::string_view skinType) { return FoldedAscii(std::string(skinType)) == type; });
}

// The first layout or image anywhere below a subfolder, links not followed.
std::optional<fs::path> SkinFileBelow(const fs::path& subfolder, bool& holdsAnything) {
    std::error_code error;
    for (fs::recursive_directory_iterator it(subfolder, error), end; !error && it != end;
         it.increment(error)) {
        holdsAnything = true;
        if (!it->is_directory(error) && IsSkinFileName(it->path().filename())) return it->path();
    }
    return std::nullopt;
}

// The folder's skin files, sorted by name and read, each one checked to be something the
// launcher can find in a package: a regular file of the folder itself (never a link) with a
// short name the code page can write, that no other file shares once case is ignored.
// Everything else that is no part of a skin is left out with a note; what looks meant for the
// skin but cannot be packed is refused.
std::vector<SkinPackageFile> ReadSkinFiles(const fs::path& folder, const std::optional<FileIdentity>& package,
                                           const AnsiCodePage& codePage) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    if (!fs::exists(status)) Refuse("skin folder " + Quoted(folder.string()) + " does not exist");
    if (!fs::is_directory(status)) Refuse(Quoted(folder.string()) + " is not a folder");
    const FolderEntries open(folder, "skin folder");

    std::vector<SkinPackageFile> files;
    std::map<std::string, std::string> nameByFoldedName;
    for (const std::string& name : open.Names()) {
        const std::string where = Quoted(name) + " in " + Quoted(folder.string());
        if (const std::optional<std::string> unsafe = UnsafeNamePart(name))
            Refuse(where + " has a name holding " + *unsafe + ": refusing to pack it");

        const FolderEntry entry = open.Look(name);
        if (entry.kind == EntryKind::Link) {
            Refuse(where +
                   " is a symbolic link: a skin package takes only the folder's own files, never "
                   "what a link leads to");
        }
        if (package && entry.identity == *package) {
            Note("left out " + where + ": it is the package being written");
            continue;
        }
        if (entry.kind == EntryKind::Folder) {
            bool holdsAnything = false;
            const std::optional<fs::path> skinFile = SkinFileBelow(folder / Utf8Path(name), holdsAnything);
            if (skinFile || !holdsAnything) {
                Refuse(where + " is a folder" +
                       (skinFile ? " holding " + Quoted(skinFile->lexically_relative(folder).string())
                                 : std::string()) +
                       ": a skin package holds files at its root only");
            }
            Note("left out " + where + ": a folder, and nothing in it is a layout or an image");
            continue;
        }
        if (entry.kind != EntryKind::RegularFile) Refuse(where + " is not a regular file");
        if (!IsSkinFileName(name)) {
            Note("left out " + where + ": neither a layout (.xml) nor an image");
            continue;
        }
        std::string entryName = EntryNameOf(name, where, codePage);
        // Compared as the launcher compares them: the code page's bytes, ASCII letters folded.
        const auto [clash, inserted] = nameByFoldedName.emplace(FoldedAscii(entryName), name);
        if (!inserted) {
            Refuse(Quoted(clash->second) + " and " + Quoted(name) + " in " + Quoted(folder.string()) +
                   " differ only in case as the launcher compares names (in code page " +
                   std::to_string(codePage.Number()) +
                   ", ASCII letters byte by byte without regard to case): it could only ever find the first");
        }
        BoundedFile read = open.Read(name, "skin file", kLargestEntrySize);
        if (read.tooLarge) {
            Refuse(where + " " + TooLargeText(read, kLargestEntrySize) +
                   ": the launcher reads no entry that large");
        }
        files.push_back(SkinPackageFile{std::move(entryName), std::move(read.bytes)});
    }
    return files;
}

void RunSkinPack(const PackOptions& options) {
    const AnsiCodePage codePage = AnsiCodePage::FromArgument(options.codePage);
    // The file the package will replace, if there is one (a link followed, as the write will).
    const fs::path output = Utf8Path(options.output);
    const std::vector<SkinPackageFile> files =
        ReadSkinFiles(Utf8Path(options.folder), IdentityOf(output), codePage);
    // Built whole in memory first, so that a refusal anywhere leaves no archive behind; its
    // temporary file is made only now, after the folder was read, so it is never packed.
    const std::string package = WriteSkinPackage(files);
    ReplaceFileContents(output, package, FileMode{kPackagePermissions});
    const bool asciiNames = std::all_of(files.begin(), files.end(),
                                        [](const SkinPackageFile& file) { return IsAscii(file.name); });
    const std::string names = asciiNames ? "" : "; names in code page " + std::to_string(codePage.Number());
    std::printf("packed %zu files from %s into %s (%zu bytes%s)\n", files.size(),
                PrintableText(options.folder).c_str(), PrintableText(options.output).c_str(), package.size(),
                names.c_str());
}

void SetupSkinPack(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "pack", "Pack the files of a skin folder into a skin package (ZIP, deflated, reproducible)");
    auto options = std::make_shared<PackOptions>();
    command->add_option("DIR", options->folder, "the skin folder: its layouts and images are packed")
        ->required();
    command
        ->add_option("-o,--output", options->output,
                     "the package to write (replaced as a whole; a link there is followed)")
        ->required()
        ->check(NonEmptyPath());
    AddCodePageOption(*command, options->codePage);
    command->footer(
        "The folder's layouts (.xml) and images (.png .jpg .jpeg .bmp .gif .psd .pic, any case) go to the\n"
        "package's root, sorted by name, each deflated at level 9, with a fixed date so the same files "
        "always\n"
        "give the same package. Other files, and subfolders without a layout or image in them, are left out\n"
        "with a note on stderr; so is the package itself when it is written into the folder.\n"
        "Names are stored in the code page --codepage names, the ANSI code page of the players' systems:\n"
        "the launcher converts the names its layouts give to that code page and looks for those bytes. So\n"
        "a file named in Chinese (UTF-8 here) is stored in GBK with the default 936, and found by launchers\n"
        "on Simplified Chinese systems; one the code page cannot write would never be found and is refused.\n"
        "Exit codes: 0 packed; 2 the folder cannot be packed (a symbolic link, a subfolder holding layouts "
        "or\n"
        "images or nothing, a FIFO or device, a name holding .. \\ : * ? or a control character, a skin\n"
        "file's name that is not UTF-8, that the code page cannot write, of over 255 characters or over 259\n"
        "bytes in it, two names differing only in case, an unreadable file or one over 64 MiB), the code\n"
        "page is unknown, or the package cannot be written. No package is written then.");
    command->callback([options] { RunSkinPack(*options); });
}

const KitCommandRegistration registration(SetupSkinPack);

}  // namespace

std::string PackSkinFolder(const fs::path& folder, const AnsiCodePage& codePage) {
    return WriteSkinPackage(ReadSkinFiles(folder, std::nullopt, codePage));
}
