// microclient-kit skin check PATH: would the launcher build these layouts, and does the skin
// hold every image they name? PATH is a skin folder, a skin package (.zip) or one layout.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "launcher/LauncherNames.h"
#include "toolkit/core/text/Utf8.h"
#include "toolkit/core/window/PaintManagerCore.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/ImagePixelData.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/LayoutBuild.h"
#include "tools/kit/LayoutImageNames.h"
#include "tools/kit/LayoutSource.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/SkinCheck.h"
#include "tools/kit/SkinCommandGroup.h"
#include "tools/kit/SkinPackage.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFile.h"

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

std::string AsciiFolded(std::string name) {
    for (char& ch : name) {
        if (ch >= 'A' && ch <= 'Z') ch = static_cast<char>(ch - 'A' + 'a');
    }
    return name;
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
            if (!DecodeImage(read.bytes.data(), read.bytes.size(), 0, bitmap, hasAlpha))
                return " (the entry is no image the launcher can decode)";
            // The launcher draws such an image, its missing part as black: a broken file all
            // the same, which only the operator can mend.
            if (ImageDataEndsBeforeItsPixels(read.bytes.data(), read.bytes.size()))
                return " (the entry ends before its pixels do)";
            return std::nullopt;
        }
        case ZipReadStatus::Empty:
            return " (the entry is empty)";
        case ZipReadStatus::TooLarge:
            return " (the entry is too large)";
        case ZipReadStatus::CannotUnzip:
            return " (the entry cannot be unzipped)";
        case ZipReadStatus::NotFound:
            // A name the code page cannot write is never looked up at all, whatever the skin holds.
            if (!skin.CodePage().Encode(image)) {
                return " (code page " + std::to_string(skin.CodePage().Number()) +
                       " has no form for its name, so the launcher cannot look it up)";
            }
            break;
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
        CPaintManagerCore manager([](std::u16string_view, EntryBytes&) { return false; });
        const std::u16string entryName = Utf8ToUtf16(name);
        LayoutBuild build(entryName, read, manager);
        // Entry names can hold any byte: printed, they must not work on the terminal.
        const std::string shown = PrintableText(name);
        if (!build.Ok()) {
            std::printf("%s: error: %s at: %s\n", shown.c_str(), build.Reason().c_str(),
                        build.Location().c_str());
            // What exactly is broken in an entry goes beside the launcher's terse reason.
            if (read.status == ZipReadStatus::CannotUnzip && !read.detail.empty())
                Note(shown + ": " + read.detail);
            m_faults = true;
            return;
        }
        std::printf("%s: ok\n", shown.c_str());
        if (!images) return;
        for (const std::u16string& image : LayoutImageNames(*build.Root(), build.Markup())) {
            if (IsRegisteredInCode(entryName, image)) continue;
            const std::optional<std::string> problem = ImageProblem(*images, image);
            if (!problem) continue;
            std::printf("%s: missing image %s%s\n", shown.c_str(), PrintableText(Utf16ToUtf8(image)).c_str(),
                        problem->c_str());
            m_faults = true;
        }
    }

    // A second entry the launcher cannot tell from an earlier one: it only ever reads the first.
    void Duplicate(const std::string& name, const std::string& first) {
        std::printf("%s: error: duplicate entry: the launcher reads only the first of that name, '%s'\n",
                    PrintableText(name).c_str(), PrintableText(first).c_str());
        m_faults = true;
    }

    void Note(const std::string& text) { std::fprintf(stderr, "note: %s\n", text.c_str()); }

    bool HasFaults() const { return m_faults; }

private:
    bool m_faults = false;
};

void CheckPackage(const SkinPackage& skin, CheckReport& report) {
    if (!skin.ArchiveProblem().empty()) {
        report.Note(Quoted(skin.Path().string()) +
                    " cannot be opened as a skin package: " + PrintableText(skin.ArchiveProblem()));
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
        report.Layout(skin.ShownName(entry), skin.ReadStoredLayout(entry), &skin);
    }
    // Names are compared as the launcher compares them: in the code page, ASCII letters
    // without regard to case (a second byte of a double-byte character included).
    std::map<std::string, std::string> firstOfName;
    for (const std::string& entry : skin.EntryNames()) {
        const std::optional<std::string> compared = skin.ComparedName(entry);
        if (!compared) continue;
        const auto [first, isFirst] = firstOfName.emplace(AsciiFolded(*compared), entry);
        if (!isFirst) report.Duplicate(skin.ShownName(entry), skin.ShownName(first->second));
    }
}

void RunSkinCheck(const std::string& path, const std::string& codePageText) {
    const AnsiCodePage codePage = AnsiCodePage::FromArgument(codePageText);
    CheckReport report;
    std::error_code error;
    const fs::path file = Utf8Path(path);
    if (fs::is_regular_file(file, error) && IsLayoutName(path)) {
        // A loose layout takes its images from its own folder, as `skin render` draws it.
        const SkinPackage folder =
            SkinPackage::Open(file.has_parent_path() ? file.parent_path() : ".", codePage);
        report.Layout(file.filename().string(), ReadLayoutFile(file), &folder);
    } else {
        CheckPackage(SkinPackage::Open(file, codePage), report);
    }
    std::fflush(stdout);
    if (report.HasFaults()) throw CLI::RuntimeError(kExitRejected);
}

void SetupSkinCheck(CLI::App& root) {
    CLI::App* command = SkinCommandGroup(root).add_subcommand(
        "check", "Check that the launcher can build a skin's layouts and find every image they name");
    auto path = std::make_shared<std::string>();
    auto codePage = std::make_shared<std::string>();
    command->add_option("PATH", *path, "a skin folder, a skin package (ZIP) or one layout file (.xml)")
        ->required();
    AddCodePageOption(*command, *codePage);
    command->footer(
        "One line per layout: 'NAME: ok', or 'NAME: error: REASON at: TEXT' with the reason the launcher's\n"
        "reader would keep and the text where it failed. Of a folder or package, login.xml, loginWebWnd.xml\n"
        "and playGameWindow.xml are checked first and always (a window whose layout is missing cannot be\n"
        "created), then every other .xml; after each layout that builds, 'NAME: missing image FILE' for "
        "each\n"
        "image it names that the skin cannot give (found as the launcher finds entries: the name in the\n"
        "code page, ASCII case folded; images the launcher registers in code, such as the game window's\n"
        "Logo.png, need no entry), with the reason when the code page cannot write its name, or the skin\n"
        "holds it but it is no image the launcher can decode, or its data ends before its pixels do. Then\n"
        "'NAME: error: duplicate entry: ...' for each entry the launcher cannot tell from an earlier one.\n"
        "One layout file is checked with the images of its own folder. The launcher would also try a file\n"
        "of an image's name in its current folder; the check does not.\n"
        "Entries are found as by a launcher on a system whose ANSI code page is --codepage: a package's\n"
        "stored names are shown read in that code page, a folder's files stand for the entries `skin pack`\n"
        "would make of them.\n"
        "Names and text from the skin are printed with control characters and bytes that are not UTF-8\n"
        "escaped: \\r, \\n, \\t, \\xHH, \\u0080 to \\u009f, and a backslash as \\\\.\n"
        "Exit codes: 0 everything is fine; 1 a layout has an error, an image is missing or an entry is\n"
        "duplicated; 2 PATH cannot be read at all, the code page is unknown, or the arguments are wrong.");
    command->callback([path, codePage] { RunSkinCheck(*path, *codePage); });
}

const KitCommandRegistration registration(SetupSkinCheck);

}  // namespace

bool CheckSkin(const SkinPackage& skin) {
    CheckReport report;
    CheckPackage(skin, report);
    std::fflush(stdout);
    return !report.HasFaults();
}
