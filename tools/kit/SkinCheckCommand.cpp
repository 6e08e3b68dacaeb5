// microclient-kit skin check PATH: would the launcher build these layouts, and does the skin
// hold every image they name? PATH is a skin folder, a skin package (.zip) or one layout.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/LauncherNames.h"
#include "toolkit/core/text/Utf8.h"
#include "toolkit/core/window/PaintManagerCore.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/LayoutBuild.h"
#include "tools/kit/LayoutImageNames.h"
#include "tools/kit/LayoutSource.h"
#include "tools/kit/SkinCommandGroup.h"
#include "tools/kit/SkinPackage.h"

namespace fs = std::filesystem;

namespace {

// Images a window registers in code before its first paint, so its layout may name them
// without the package holding them: the game window's logo is the program's icon.
struct CodeRegisteredImage {
    std::u16string_view layout;
    std::u16string_view image;
};
constexpr CodeRegisteredImage kCodeRegisteredImages[] = {{kGameLayoutFile, kLogoImageName}};

constexpr std::string_view kLayoutSuffix = ".xml";

bool IsLayoutName(const std::string& name) {
    if (name.size() < kLayoutSuffix.size()) return false;
    const std::string suffix = name.substr(name.size() - kLayoutSuffix.size());
    return std::equal(suffix.begin(), suffix.end(), kLayoutSuffix.begin(), [](char a, char b) {
        return (a >= 'A' && a <= 'Z' ? static_cast<char>(a - 'A' + 'a') : a) == b;
    });
}

bool IsRegisteredInCode(std::u16string_view layout, std::u16string_view image) {
    return std::any_of(std::begin(kCodeRegisteredImages), std::end(kCodeRegisteredImages),
                       [&](const CodeRegisteredImage& registered) {
                           return registered.layout == layout && registered.image == image;
                       });
}

// Nothing when the launcher can draw the image. Otherwise what its report line adds: nothing
// for an image the package lacks, the reason for one it holds but cannot hand over (which
// the launcher treats alike: the image is not drawn).
std::optional<std::string> ImageProblem(const SkinPackage& skin, std::u16string_view image) {
    const ZipEntryRead read = skin.ReadImage(image);
    switch (read.status) {
        case ZipReadStatus::Ok: {
            ImageBitmap bitmap;
            bool hasAlpha = false;
            if (DecodeImage(read.bytes.data(), read.bytes.size(), 0, bitmap, hasAlpha)) return std::nullopt;
            return " (the entry is no image the launcher can decode)";
        }
        case ZipReadStatus::Empty:
            return " (the entry is empty)";
        case ZipReadStatus::TooLarge:
            return " (the entry is too large)";
        case ZipReadStatus::CannotUnzip:
            return " (the entry cannot be unzipped)";
        case ZipReadStatus::NotFound:
        case ZipReadStatus::CannotOpen:
            break;
    }
    return "";
}

class CheckReport {
public:
    // Checks one layout: builds it as its window would, then, when images can be looked up,
    // asks the package for every image it names.
    void Layout(const std::string& name, const ZipEntryRead& read, const SkinPackage* images) {
        CPaintManagerCore manager([](std::u16string_view, std::vector<uint8_t>&) { return false; });
        const std::u16string entryName = Utf8ToUtf16(name);
        LayoutBuild build(entryName, read, manager);
        if (!build.Ok()) {
            std::printf("%s: error: %s at: %s\n", name.c_str(), build.Reason().c_str(),
                        build.Location().c_str());
            // What exactly is broken in an entry goes beside the launcher's terse reason.
            if (read.status == ZipReadStatus::CannotUnzip && !read.detail.empty())
                Note(name + ": " + read.detail);
            m_faults = true;
            return;
        }
        std::printf("%s: ok\n", name.c_str());
        if (!images) return;
        for (const std::u16string& image : LayoutImageNames(*build.Root(), build.Markup())) {
            if (IsRegisteredInCode(entryName, image)) continue;
            const std::optional<std::string> problem = ImageProblem(*images, image);
            if (!problem) continue;
            std::printf("%s: missing image %s%s\n", name.c_str(), Utf16ToUtf8(image).c_str(),
                        problem->c_str());
            m_faults = true;
        }
    }

    void Note(const std::string& text) { std::fprintf(stderr, "note: %s\n", text.c_str()); }

    bool HasFaults() const { return m_faults; }

private:
    bool m_faults = false;
};

void CheckPackage(const SkinPackage& skin, CheckReport& report) {
    if (!skin.ArchiveProblem().empty()) {
        report.Note("'" + skin.Path().string() +
                    "' cannot be opened as a skin package: " + skin.ArchiveProblem());
    }
    // The launcher's layouts come first and are always checked: without any one of them its
    // window cannot be created, and the launcher ends with its failure box.
    std::vector<std::string> launcherEntries;
    // The layouts the launcher's three windows read, in the order they are created.
    for (const std::u16string_view layout : kLauncherLayoutFiles) {
        if (std::optional<std::string> stored = skin.Find(layout)) launcherEntries.push_back(*stored);
        report.Layout(Utf16ToUtf8(layout), skin.ReadLayout(layout), &skin);
    }
    for (const std::string& entry : skin.EntryNames()) {
        if (!IsLayoutName(entry)) continue;
        if (std::find(launcherEntries.begin(), launcherEntries.end(), entry) != launcherEntries.end())
            continue;
        report.Layout(entry, skin.ReadStoredLayout(entry), &skin);
    }
}

void RunSkinCheck(const std::string& path) {
    CheckReport report;
    std::error_code error;
    if (fs::is_regular_file(path, error) && IsLayoutName(path)) {
        report.Layout(fs::path(path).filename().string(), ReadLayoutFile(path), nullptr);
    } else {
        CheckPackage(SkinPackage::Open(path), report);
    }
    std::fflush(stdout);
    if (report.HasFaults()) throw CLI::RuntimeError(kExitRejected);
}

void SetupSkinCheck(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "check", "Check that the launcher can build a skin's layouts and find every image they name");
    auto path = std::make_shared<std::string>();
    command->add_option("PATH", *path, "a skin folder, a skin package (ZIP) or one layout file (.xml)")
        ->required();
    command->footer(
        "One line per layout: 'NAME: ok', or 'NAME: error: REASON at: TEXT' with the reason the launcher's\n"
        "reader would keep and the text where it failed (CR, LF and TAB written \\r, \\n, \\t). Of a folder "
        "or\n"
        "package, login.xml, loginWebWnd.xml and playGameWindow.xml are checked first and always (a window\n"
        "whose layout is missing cannot be created), then every other .xml; after each layout that builds,\n"
        "'NAME: missing image FILE' for each image it names that the skin cannot give (found as the "
        "launcher\n"
        "finds entries, ASCII case folded; images the launcher registers in code, such as the game window's\n"
        "Logo.png, need no entry). The launcher would also try a file of that name in its current folder;\n"
        "the check does not.\n"
        "Exit codes: 0 everything is fine; 1 a layout has an error or an image is missing; 2 PATH cannot be\n"
        "read at all.");
    command->callback([path] { RunSkinCheck(*path); });
}

const KitCommandRegistration registration(SetupSkinCheck);

}  // namespace
