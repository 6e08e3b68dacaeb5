// microclient-kit inspect EXE [--extract DIR]: what a launcher will show, read out of the
// executable: its settings, its skin, its icon, its addresses; and, with --extract, those parts
// as files, for an operator to start a branding from.
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/ClientConfig.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/FileReplacement.h"
#include "tools/kit/IconGroup.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/LauncherImage.h"
#include "tools/kit/LauncherResources.h"
#include "tools/kit/LauncherSettings.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/TrailerReport.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// These names are also spelled out in the help texts of SetupInspect, so a change here has to be
// repeated there.
constexpr const char* kSettingsFileName = "settings.xml";
constexpr const char* kIconFileName = "icon.ico";
constexpr const char* kSkinPackageFileName = "skin.zip";
constexpr const char* kSkinFolderName = "skin";

// Mode 0644: the owner may write, everyone may read.
constexpr fs::perms kExtractedFileMode =
    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read;

// Filled by the command line parser before RunInspect sees it; `extract` stays empty unless
// --extract is given.
struct InspectOptions {
    std::string exe;
    std::optional<std::string> extract;
};

// Notes go to stderr so that stdout carries nothing but the JSON object.
void Note(const std::string& text) {
    std::fprintf(stderr, "note: %s\n", text.c_str());
}

// Entry names are bytes; JSON wants UTF-8, so bytes that are not become U+FFFD.
std::string JsonName(const std::string& name) {
    // The result already has its quotes and escapes, so callers paste it in as a JSON value. The
    // indent of -1 keeps it on one line.
    return nlohmann::json(name).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// Yields a JSON value in each case: "null" with a note when the settings are absent or rejected,
// else what the launcher's own loader and parser make of them. Going through those two shows the
// values as the launcher takes them, not the raw XML.
std::string SettingsPart(const ResourceTree& resources) {
    const std::optional<std::vector<std::uint8_t>> bytes =
        LauncherResourceBytes(resources, SettingsResource());
    if (!bytes) {
        Note("there are no settings (\"XML\" 104): the launcher runs with every default");
        return "null";
    }
    CMarkup reader;
    if (!LoadConfigBytes(reader, bytes->data(), bytes->size())) {
        Note("the launcher's reader rejects the settings: " +
             PrintableText(Utf16ToUtf8(reader.GetLastErrorMessage().View())) +
             " at: " + PrintableText(Utf16ToUtf8(reader.GetLastErrorLocation().View())) +
             "; the launcher runs with every default");
        return "null";
    }
    CMicroClientConfig config;
    ParseConfig(reader, config);
    return SettingsJson(config);
}

std::string SkinPart(const ResourceTree& resources) {
    const std::optional<std::vector<std::uint8_t>> bytes = LauncherResourceBytes(resources, SkinResource());
    if (!bytes) {
        Note("there is no skin package (\"ZIPRES\" 101): the launcher's windows would have no layout");
        return "null";
    }
    std::string json = "{\"bytes\": " + std::to_string(bytes->size()) + ", \"entries\": ";
    std::string problem;
    const std::optional<CZipArchive> archive = CZipArchive::Open(*bytes, &problem);
    // The size is still known here, so a broken package of 1200 bytes gives {"bytes": 1200,
    // "entries": null} rather than a bare null.
    if (!archive) {
        Note("the skin package cannot be opened: " + PrintableText(problem));
        return json + "null}";
    }
    json += "[";
    for (std::size_t index = 0; index < archive->Entries().size(); ++index) {
        const ZipEntryInfo& entry = archive->Entries()[index];
        json += (index == 0 ? "{\"name\": " : ", {\"name\": ") + JsonName(entry.name) +
                ", \"size\": " + std::to_string(entry.uncompressedSize) + "}";
    }
    return json + "]}";
}

std::string IconPart(const ResourceTree& resources) {
    std::string problem;
    // One missing picture or a malformed group makes the whole icon null, since ReadIconGroup
    // returns no partial list.
    const std::optional<std::vector<IconImage>> images =
        ReadIconGroup(resources, IconGroupResource().name, problem);
    if (!images) {
        Note("the icon (group 103) cannot be read: " + problem);
        return "null";
    }
    std::string json = "{\"images\": [";
    for (std::size_t index = 0; index < images->size(); ++index) {
        // Width() and Height() turn a stored 0 into 256, so the JSON shows real pixel sizes. The
        // sizes and bit count come from the directory entry, the format from the picture's first
        // bytes.
        const IconImage& image = (*images)[index];
        json += (index == 0 ? "{" : ", {") + std::string("\"width\": ") + std::to_string(image.Width()) +
                ", \"height\": " + std::to_string(image.Height()) +
                ", \"bitCount\": " + std::to_string(image.bitCount) + ", \"format\": \"" +
                (image.IsPng() ? "png" : "dib") + "\", \"bytes\": " + std::to_string(image.bytes.size()) +
                "}";
    }
    return json + "]}";
}

// A name that is a plain file name on every system the kit runs on: nothing that climbs out
// of the folder, names another folder or drive, or that Windows forbids in a name.
bool IsPlainFileName(const std::string& name) {
    // Two dots are refused anywhere, so "a..b" fails as well as "..".
    if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
    for (const char ch : name) {
        // Where char is signed, a byte from 0x80 up is negative and would pass for a control
        // character without the cast, and names with UTF-8 letters would be refused.
        if (static_cast<unsigned char>(ch) < 0x20 || ch == 0x7F) return false;
        // Both slashes count on every system, so a folder entry such as "images/" is refused too.
        if (std::string_view("/\\:*?\"<>|").find(ch) != std::string_view::npos) return false;
    }
    return true;
}

// Makes the key for finding names that differ only in case. Just the letters a to z change; other
// bytes pass through as they are.
std::string Folded(std::string name) {
    for (char& ch : name) {
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return name;
}

struct ExtractedFile {
    fs::path path;
    std::string bytes;
};

// Every file --extract writes, all read and checked before the first is written.
std::vector<ExtractedFile> FilesToExtract(const LauncherImage& image, const fs::path& folder) {
    const ResourceTree& resources = image.Resources();
    std::vector<ExtractedFile> files;
    auto add = [&](const fs::path& path, std::span<const std::uint8_t> bytes) {
        files.push_back(ExtractedFile{path, std::string(bytes.begin(), bytes.end())});
    };
    if (const auto settings = LauncherResourceBytes(resources, SettingsResource()))
        add(folder / kSettingsFileName, *settings);
    std::string problem;
    if (const auto icon = ReadIconGroup(resources, IconGroupResource().name, problem))
        files.push_back(ExtractedFile{folder / kIconFileName, IconFileBytes(*icon)});

    const std::optional<std::vector<std::uint8_t>> skin = LauncherResourceBytes(resources, SkinResource());
    if (!skin) return files;
    add(folder / kSkinPackageFileName, *skin);
    const std::optional<CZipArchive> archive = CZipArchive::Open(*skin, &problem);
    // A package that does not open is still extracted as skin.zip, just without its single files.
    if (!archive) return files;
    std::map<std::string, std::string> byFoldedName;
    for (std::size_t index = 0; index < archive->Entries().size(); ++index) {
        const std::string& name = archive->Entries()[index].name;
        const std::string shown = "the skin package's entry " + Quoted(name);
        if (!IsPlainFileName(name))
            throw KitFailure{kExitRejected, shown + " is no plain file name: refusing to write it anywhere"};
        // emplace keeps the first spelling: after "Logo.png", the entry "LOGO.PNG" folds to the
        // same key, isNew is false, and `first` supplies the earlier name for the message.
        const auto [first, isNew] = byFoldedName.emplace(Folded(name), name);
        if (!isNew) {
            throw KitFailure{kExitRejected, shown + " differs from " + Quoted(first->second) +
                                                " only in case: one would overwrite the other"};
        }
        ZipEntryRead read = archive->ReadEntry(index, ZipSizeLimit::None);
        if (!read.Ok()) {
            throw KitFailure{kExitRejected, shown + " cannot be read: " + PrintableText(read.detail)};
        }
        add(folder / kSkinFolderName / name, read.bytes);
    }
    return files;
}

void Extract(const LauncherImage& image, const fs::path& folder) {
    std::error_code error;
    const fs::file_status status = fs::status(folder, error);
    // A path that does not exist passes and is created below. If the folder's contents cannot be
    // listed, is_empty gives false, so that folder is refused as well.
    if (fs::exists(status) && (!fs::is_directory(status) || !fs::is_empty(folder, error))) {
        throw KitFailure{kExitBadInput, "cannot extract into " + Quoted(folder.string()) +
                                            ": it is not an empty folder (extract into a new or empty one)"};
    }
    // Must come before the folders are made, so that a rejected skin leaves no trace on disk.
    const std::vector<ExtractedFile> files = FilesToExtract(image, folder);
    // The skin folder is made even when there are no entries to put in it. A folder that already
    // exists is no error for create_directories.
    for (const fs::path& made : {folder, folder / kSkinFolderName}) {
        fs::create_directories(made, error);
        if (error) {
            throw KitFailure{kExitBadInput,
                             "cannot create the folder " + Quoted(made.string()) + ": " + error.message()};
        }
    }
    for (const ExtractedFile& file : files)
        ReplaceFileContents(file.path, file.bytes, FileMode{kExtractedFileMode});
    std::fprintf(stderr, "microclient-kit: wrote %zu files into %s\n", files.size(),
                 Quoted(folder.string()).c_str());
}

void RunInspect(const InspectOptions& options) {
    const LauncherImage image = LauncherImage::Load(Utf8Path(options.exe));
    const ResourceTree& resources = image.Resources();
    const TrailerReport trailer = MakeTrailerReport(image.File().TrailerOffset(), image.File().TrailerText());
    const std::string json = "{\"settings\": " + SettingsPart(resources) +
                             ", \"skin\": " + SkinPart(resources) + ", \"icon\": " + IconPart(resources) +
                             ", \"trailer\": " + TrailerReportJson(trailer) +
                             ", \"signed\": " + (image.IsSigned() ? "true" : "false") + "}";
    // Extraction comes before the print: if it throws, stdout stays empty and no JSON suggests
    // success.
    if (options.extract) Extract(image, Utf8Path(*options.extract));
    std::printf("%s\n", PrintableJson(json).c_str());
}

void SetupInspect(CLI::App& root) {
    CLI::App* command = root.add_subcommand("inspect", "Show what a launcher holds, as one JSON object");
    // The parser keeps references to these fields and fills them after this function has returned.
    // The callback's copy of the shared pointer keeps them alive until then.
    auto options = std::make_shared<InspectOptions>();
    command->add_option("EXE", options->exe, "the launcher executable")->required();
    command
        ->add_option("--extract", options->extract,
                     "also write its settings.xml, icon.ico, skin.zip and the skin's files (skin/) into this "
                     "new or empty folder")
        ->check(NonEmptyPath());
    command->footer(
        "One JSON object on one line: \"settings\" as `settings` shows them (null when there are none\n"
        "or the launcher's reader rejects them), \"skin\" the package's size and its entries' names\n"
        "and sizes, \"icon\" its pictures, \"trailer\" as `trailer show` shows it, and \"signed\". A\n"
        "part that is missing or unreadable is null, with a note on stderr. --extract checks every\n"
        "file before it writes the first: the skin's entries must have plain file names that differ in\n"
        "more than case.\n"
        "Exit codes: 0 shown (and written); 1 the skin holds an entry that cannot be extracted; 2 EXE\n"
        "is no launcher or cannot be read, the folder is not empty or cannot be written, or wrong\n"
        "arguments.");
    command->callback([options] { RunInspect(*options); });
}

// The constructor receives SetupInspect during static initialization, which is how the subcommand
// gets registered without a call to it here.
const KitCommandRegistration registration(SetupInspect);

}  // namespace
