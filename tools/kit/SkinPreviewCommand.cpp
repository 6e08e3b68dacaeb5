// microclient-kit skin preview login|game -o OUT.png: a launcher window as the player sees it
// at its first paint, with the launcher's own initialisation applied to its layout.
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/ClientConfig.h"
#include "launcher/GameWindowSetup.h"
#include "launcher/LauncherNames.h"
#include "launcher/LoginWindowSetup.h"
#include "toolkit/core/controls/WebBrowserUI.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/BitmapScaling.h"
#include "tools/kit/ClientSizeArgument.h"
#include "tools/kit/IconFile.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/KitWindow.h"
#include "tools/kit/LayoutSource.h"
#include "tools/kit/PageAreaMarker.h"
#include "tools/kit/PngFile.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/ProjectTree.h"
#include "tools/kit/SkinCommandGroup.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFile.h"
#include "tools/kit/WindowShape.h"

namespace fs = std::filesystem;

namespace {

// These two words are both what the command line accepts and what RunSkinPreview compares with.
constexpr const char* kLoginWindow = "login";
constexpr const char* kGameWindow = "game";
// The size of the system's small icon at 96 DPI, at which the game window loads its logo.
constexpr int kSmallIconSize = 16;

// What the title label shows when no title is given: a page title such as a game's own.
constexpr const char* kSampleTitle = "Valdrenne - 游戏大厅";

constexpr char16_t kLoginPageLabel[] = u"login page (loginWebRect)";
constexpr char16_t kGamePageLabel[] = u"game page";

struct PreviewOptions {
    std::string window;
    std::string output;
    std::optional<std::string> skin;
    std::string codePage;
    std::optional<std::string> settings;
    std::optional<std::string> size;
    std::optional<std::string> title;
    std::optional<std::string> icon;
};

// For arguments that make no sense together; the exit code is the one for bad input.
[[noreturn]] void Refuse(const std::string& message) {
    throw KitFailure{kExitBadInput, message};
}

// The settings as the launcher takes them from its resource. A file its reader rejects would
// leave every setting at 0, and a login window of no size: that is refused rather than drawn.
CMicroClientConfig ReadSettings(const fs::path& path) {
    const std::vector<uint8_t> bytes = ReadWholeFile(path, "settings", kLargestSettingsFile);
    CMarkup reader;
    if (!LoadConfigBytes(reader, bytes.data(), bytes.size())) {
        throw KitFailure{kExitRejected,
                         "settings " + Quoted(path.string()) + " are rejected by the launcher's reader: " +
                             PrintableText(Utf16ToUtf8(reader.GetLastErrorMessage().View())) +
                             " at: " + PrintableText(Utf16ToUtf8(reader.GetLastErrorLocation().View())) +
                             " (the launcher would take no setting at all)"};
    }
    CMicroClientConfig config;
    ParseConfig(reader, config);
    return config;
}

// What the screen shows of the drawn client area: an opaque window over black, a transparent
// one by its own alpha, either cut to its rounded region.
void ShowAsOnScreen(KitWindow& window, OwnedSurface& surface) {
    // The black goes in before the corners are cut. The other way round, the corners just made
    // transparent would be filled again.
    if (!window.Manager().IsBackgroundTransparent()) ShowOverOpaqueBlack(surface.View());
    CutToRoundedRegion(surface.View(), window.Manager().GetRoundCorner());
}

// Picks the login window's client size. A given --size wins outright, and loginFrameSize is then
// not even looked at, so a layout can be previewed with settings that have no usable size.
SIZE LoginClientSize(const PreviewOptions& options, const CMicroClientConfig& config,
                     const fs::path& settings) {
    if (options.size) return ParseClientSize(*options.size, 1);
    const SIZE size = config.GetLoginFrameSize();
    // Each side must lie between 1 and kLargestClientSide. A frame size of 0,0 ends here with a
    // message instead of reaching the painter.
    if (size.cx < 1 || size.cy < 1 || size.cx > kLargestClientSide || size.cy > kLargestClientSide) {
        throw KitFailure{kExitRejected,
                         "loginFrameSize in " + Quoted(settings.string()) + " is " + std::to_string(size.cx) +
                             "," + std::to_string(size.cy) +
                             ": the login window would have no client area to see (or give --size)"};
    }
    return size;
}

OwnedSurface PreviewLogin(const PreviewOptions& options, const AnsiCodePage& codePage) {
    if (options.title || options.icon) Refuse("--title and --icon belong to the game window's preview");
    const fs::path settingsPath =
        options.settings ? Utf8Path(*options.settings) : ProjectFile("res/settings.xml", "--settings");
    const CMicroClientConfig config = ReadSettings(settingsPath);
    const SIZE client = LoginClientSize(options, config, settingsPath);

    KitWindow window(LauncherLayout(Utf16ToUtf8(kLoginLayoutFile), options.skin, codePage));
    SetUpLoginWindow(window.Manager(), config);
    window.LayOut(client);
    OwnedSurface surface = window.Paint();

    // The web frame is a window of its own, laid over this rectangle of the login window.
    const RECT& web = config.GetLoginWebRect();
    if (web.right <= web.left || web.bottom <= web.top) {
        std::fprintf(stderr, "note: loginWebRect %d,%d,%d,%d has no area: the login page would not show\n",
                     static_cast<int>(web.left), static_cast<int>(web.top), static_cast<int>(web.right),
                     static_cast<int>(web.bottom));
    }
    MarkPageArea(surface.View(), web, kLoginPageLabel, *window.Manager().GetTextRenderer());
    ShowAsOnScreen(window, surface);
    return surface;
}

OwnedSurface PreviewGame(const PreviewOptions& options, const AnsiCodePage& codePage) {
    if (options.settings)
        Refuse("--settings belongs to the login window's preview: the game window's picture uses none");
    const SIZE client = options.size ? ParseClientSize(*options.size, 1) : kGameWindowRestoredClient;
    const fs::path iconPath =
        options.icon ? Utf8Path(*options.icon) : ProjectFile("res/microclient.ico", "--icon");
    // The launcher loads its icon at the small-icon size; the system scales the picture.
    ImageBitmap logo = ScaleByArea(ReadIconFile(iconPath, kSmallIconSize), kSmallIconSize, kSmallIconSize);
    const std::u16string title = Utf8ToUtf16(options.title ? *options.title : kSampleTitle);

    KitWindow window(LauncherLayout(Utf16ToUtf8(kGameLayoutFile), options.skin, codePage));
    SetUpGameWindow(window.Manager(), std::move(logo), title);
    window.LayOut(client);
    OwnedSurface surface = window.Paint();
    if (CControlUI* browser = FindGameBrowser(window.Manager()); browser && browser->IsVisible()) {
        MarkPageArea(surface.View(), browser->GetPos(), kGamePageLabel, *window.Manager().GetTextRenderer());
    }
    ShowAsOnScreen(window, surface);
    return surface;
}

void RunSkinPreview(const PreviewOptions& options) {
    const AnsiCodePage codePage = AnsiCodePage::FromArgument(options.codePage);
    const OwnedSurface surface =
        options.window == kLoginWindow ? PreviewLogin(options, codePage) : PreviewGame(options, codePage);
    WritePngFile(Utf8Path(options.output), surface.View());
}

void SetupSkinPreview(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "preview", "Draw the login or the game window as the player sees it at its first paint");
    auto options = std::make_shared<PreviewOptions>();
    command->add_option("WINDOW", options->window, "login or game")
        ->required()
        ->check(CLI::IsMember({kLoginWindow, kGameWindow}));
    command->add_option("-o,--output", options->output, "the PNG to write (replaced as a whole)")
        ->required()
        ->check(NonEmptyPath());
    command->add_option("--skin", options->skin, kSkinOptionHelp);
    AddCodePageOption(*command, options->codePage);
    command->add_option(
        "--settings", options->settings,
        "login: the settings file, as embedded (default: res/settings.xml of the source tree)");
    command->add_option(
        "--size", options->size,
        "the client area, WIDTHxHEIGHT (login: loginFrameSize; game: 1286x768, its restored size)");
    command->add_option("--title", options->title,
                        "game: the page title in the title bar (default: a sample)");
    command->add_option("--icon", options->icon,
                        "game: the icon file (default: res/microclient.ico of the source tree)");
    command->footer(
        "login: login.xml at loginFrameSize, minbtn and closebtn placed from miniRect and closeRect, and "
        "the\n"
        "area of the login web frame (loginWebRect) marked in magenta, since the page itself is not drawn. "
        "The\n"
        "window's transparent background keeps its alpha: its shape on screen.\n"
        "game: playGameWindow.xml at its restored size, the icon as logo (the entry the system would pick "
        "for\n"
        "a 16x16 small icon, scaled to it, drawn with its transparency), the title in titelLabel, the "
        "browser's\n"
        "area marked in magenta; opaque, over black, with the corners its rounded region cuts away left\n"
        "transparent.\n"
        "Text is drawn with the kit's fonts where the launcher uses GDI's.\n"
        "Exit codes: 0 written; 1 the launcher could not build the layout or would take no settings; 2 bad\n"
        "arguments or unreadable files. Nothing is written unless the whole picture is.");
    command->callback([options] { RunSkinPreview(*options); });
}

// Constructed during static initialisation. It is the only use of SetupSkinPreview, so without it
// the subcommand would not exist.
const KitCommandRegistration registration(SetupSkinPreview);

}  // namespace
