// microclient-kit brand EXE -o OUT [--settings FILE] [--skin DIR|ZIP] [--icon FILE]
// [--login URL --service URL]: a released launcher made an operator's own, without a build.
// Every part given is checked with the kit's own readers before anything is written; the
// parts not given, and everything else in the executable, stay as they were.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/FileReplacement.h"
#include "tools/kit/IconFile.h"
#include "tools/kit/IconFromPicture.h"
#include "tools/kit/IconGroup.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/LauncherImage.h"
#include "tools/kit/LauncherResources.h"
#include "tools/kit/LauncherSettings.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/SkinCheck.h"
#include "tools/kit/SkinFolderPack.h"
#include "tools/kit/SkinPackage.h"
#include "tools/kit/TrailerAddresses.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

struct BrandOptions {
    std::string exe;
    std::string output;
    std::optional<std::string> settings;
    std::optional<std::string> skin;
    std::optional<std::string> icon;
    std::optional<std::string> login;
    std::optional<std::string> service;
    std::string codePage;
};

std::vector<std::uint8_t> AsVector(const std::string& bytes) {
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

// The skin package to embed: a folder packed as `skin pack` packs it, any other file taken as
// it is; either way checked as `skin check` checks a package, since that is what the launcher
// will find.
std::vector<std::uint8_t> ReadSkin(const fs::path& path, const AnsiCodePage& codePage) {
    std::error_code error;
    std::vector<std::uint8_t> bytes = fs::is_directory(path, error) ? AsVector(PackSkinFolder(path, codePage))
                                                                    : ReadWholeFile(path, "skin package");
    if (!CheckSkin(SkinPackage::FromArchive(bytes, path, codePage))) {
        throw KitFailure{kExitRejected, "skin " + Quoted(path.string()) +
                                            " has the faults listed above: the launcher could not show it"};
    }
    return bytes;
}

// The icon's pictures: an icon file's as they are, or a PNG made into the sizes the launcher
// and the system use. Either way every picture must decode, and one at least be square.
std::vector<IconImage> ReadIcon(const fs::path& path) {
    const std::vector<std::uint8_t> bytes = ReadWholeFile(path, "icon", kLargestIconFile);
    if (StartsWithPngSignature(bytes)) {
        ImageBitmap picture;
        bool hasAlpha = false;
        if (!DecodeImage(bytes.data(), bytes.size(), 0, picture, hasAlpha))
            throw KitFailure{kExitBadInput, "icon " + Quoted(path.string()) + ": the PNG cannot be decoded"};
        if (picture.Width() != picture.Height()) {
            throw KitFailure{kExitRejected, "icon " + Quoted(path.string()) + " is " +
                                                std::to_string(picture.Width()) + " x " +
                                                std::to_string(picture.Height()) +
                                                " pixels: an icon is made from a square picture"};
        }
        return IconImagesFromPicture(picture);
    }
    std::vector<IconImage> images = ReadIconFileImages(path, bytes);
    for (const IconImage& image : images) {
        if (image.Width() == image.Height()) return images;
    }
    throw KitFailure{kExitRejected, "icon " + Quoted(path.string()) +
                                        " has no square picture: the system draws an icon's pictures square"};
}

std::string PartsShown(const std::vector<std::string>& parts) {
    std::string shown;
    for (std::size_t i = 0; i < parts.size(); ++i) shown += (i == 0 ? "" : ", ") + parts[i];
    return shown;
}

void RunBrand(const BrandOptions& options) {
    // The command line's own values first: a wrong address needs no file read.
    std::optional<std::string> trailer;
    if (options.login) trailer = CheckedTrailerText(*options.login, *options.service);
    const AnsiCodePage codePage = AnsiCodePage::FromArgument(options.codePage);

    const LauncherImage image = LauncherImage::Load(Utf8Path(options.exe));
    image.CheckRebuildable();
    if (const std::optional<std::string> missing = MissingLauncherResource(image.Resources())) {
        throw KitFailure{kExitBadInput, PrintableText(options.exe) + ": it lacks the launcher's " + *missing +
                                            ": not a launcher"};
    }

    ResourceTree resources = image.Resources();
    std::vector<std::string> replaced;
    if (options.settings) {
        LauncherSettings settings = ReadLauncherSettings(Utf8Path(*options.settings));
        const LauncherResource where = SettingsResource();
        resources.Replace(where.type, where.name, kLauncherLanguage, std::move(settings.bytes));
        replaced.push_back("settings from " + Quoted(*options.settings));
    }
    if (options.skin) {
        const LauncherResource where = SkinResource();
        resources.Replace(where.type, where.name, kLauncherLanguage, ReadSkin(Utf8Path(*options.skin), codePage));
        replaced.push_back("skin from " + Quoted(*options.skin));
    }
    if (options.icon) {
        const std::vector<IconImage> icon = ReadIcon(Utf8Path(*options.icon));
        ReplaceIconGroup(resources, IconGroupResource().name, kLauncherLanguage, icon);
        replaced.push_back("icon from " + Quoted(*options.icon) + " (" + std::to_string(icon.size()) +
                           " pictures)");
    }
    // Kept as the launcher reads it; an executable without one stays without.
    if (!trailer && !image.File().Tail().empty()) trailer = image.File().TrailerText();

    const std::string branded = image.Rebuilt(resources, trailer);
    ReplaceFileContents(Utf8Path(options.output), branded, image.File().Mode());
    replaced.push_back(options.login ? "the addresses stamped"
                       : trailer     ? "the addresses kept"
                                     : "no addresses, as before");
    std::printf("%s: branded %s: %s; %zu bytes\n", PrintableText(options.output).c_str(),
                Quoted(options.exe).c_str(), PartsShown(replaced).c_str(), branded.size());
}

void SetupBrand(CLI::App& root) {
    CLI::App* command = root.add_subcommand(
        "brand", "Write a launcher with other settings, skin, icon or addresses (before signing)");
    auto options = std::make_shared<BrandOptions>();
    command->add_option("EXE", options->exe, "the launcher to start from (an unsigned build)")->required();
    command->add_option("-o,--output", options->output, "where the branded launcher goes (may be EXE itself)")
        ->required()
        ->check(NonEmptyPath());
    command->add_option("--settings", options->settings, "the settings XML, embedded byte for byte");
    command->add_option("--skin", options->skin,
                        "a skin folder (packed as `skin pack` packs it) or a skin package");
    command->add_option("--icon", options->icon,
                        "an icon file (.ico), or a square PNG made into 16, 32, 48, 256");
    CLI::Option* login = command->add_option("--login", options->login, "the login page's address");
    CLI::Option* service = command->add_option("--service", options->service, "the customer-service address");
    login->needs(service);
    service->needs(login);
    AddCodePageOption(*command, options->codePage);
    command->footer(
        "Each part given replaces the launcher's own: the settings (\"XML\" 104), the skin package\n"
        "(\"ZIPRES\" 101), the icon (group 103 and its pictures) and, with --login and --service, the\n"
        "URL trailer. The rest stays byte for byte: the code, the manifest, the tray menu, the\n"
        "trailer's text when no address is given. The resource section is rebuilt as the image's last\n"
        "section and the headers are updated (sizes, directories, the checksum when there was one).\n"
        "Everything is checked before anything is written, by the readers of `settings`, `skin check`\n"
        "and `trailer stamp`; an icon must decode and hold a square picture. A signed EXE is refused:\n"
        "brand the unsigned build, then sign.\n"
        "Exit codes: 0 written; 1 a part the launcher would not take, or an EXE brand cannot rebuild\n"
        "(signed, data behind it or in its way); 2 a file that cannot be read or written, an EXE that\n"
        "is no launcher, or wrong arguments. OUT is not written then, and EXE is left as it was.");
    command->callback([options] { RunBrand(*options); });
}

const KitCommandRegistration registration(SetupBrand);

}  // namespace
