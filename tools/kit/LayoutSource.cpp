#include "tools/kit/LayoutSource.h"

#include <system_error>

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/ProjectTree.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// A result without bytes, carrying the status and a detail text for messages.
ZipEntryRead Failed(ZipReadStatus status, std::string detail) {
    ZipEntryRead read;
    read.status = status;
    read.detail = std::move(detail);
    return read;
}

// The skin whose entries and images a command uses; one that cannot even be opened is of no
// use to it (`skin check` is the command that reports on such a package).
SkinPackage OpenSkin(const fs::path& path, const AnsiCodePage& codePage) {
    SkinPackage skin = SkinPackage::Open(path, codePage);
    if (!skin.ArchiveProblem().empty()) {
        throw KitFailure{kExitBadInput, "the skin " + Quoted(path.string()) +
                                            " is no skin package: " + skin.ArchiveProblem()};
    }
    return skin;
}

SkinPackage OpenSkin(const std::optional<std::string>& skinPath, const AnsiCodePage& codePage) {
    return OpenSkin(skinPath ? Utf8Path(*skinPath) : ProjectFile("skin", "--skin"), codePage);
}

LayoutSource FromFile(const fs::path& file, const std::optional<std::string>& skinPath,
                      const AnsiCodePage& codePage) {
    LayoutSource source;
    source.name = file.string();
    source.read = ReadLayoutFile(file);
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    source.images = skinPath ? OpenSkin(skinPath, codePage) : OpenSkin(folder, codePage);
    return source;
}

}  // namespace

ZipEntryRead ReadLayoutFile(const fs::path& path) {
    std::error_code error;
    if (!fs::exists(fs::symlink_status(path, error)))
        throw KitFailure{kExitBadInput, "layout " + Quoted(path.string()) + " does not exist"};
    BoundedFile file = ReadBoundedFile(path, "layout", kLayoutSizeLimit);
    if (file.tooLarge) {
        return Failed(ZipReadStatus::TooLarge,
                      Quoted(path.string()) + " " + TooLargeText(file, kLayoutSizeLimit));
    }
    if (file.bytes.empty()) return Failed(ZipReadStatus::Empty, Quoted(path.string()) + " is empty");
    ZipEntryRead read;
    read.bytes = CopyToEntryBytes(file.bytes);
    read.status = ZipReadStatus::Ok;
    return read;
}

LayoutSource ChooseLayout(const std::string& layout, const std::optional<std::string>& skinPath,
                          const AnsiCodePage& codePage) {
    if (Utf8Path(layout).has_parent_path()) return FromFile(Utf8Path(layout), skinPath, codePage);

    SkinPackage skin = OpenSkin(skinPath, codePage);
    const std::u16string entryName = Utf8ToUtf16(layout);
    if (skin.Find(entryName)) {
        LayoutSource source;
        source.name = layout;
        source.read = skin.ReadLayout(entryName);
        source.images = std::move(skin);
        return source;
    }
    std::error_code error;
    if (fs::is_regular_file(Utf8Path(layout), error)) return FromFile(Utf8Path(layout), skinPath, codePage);
    const std::string unwritable = codePage.Encode(entryName)
                                       ? ""
                                       : " (code page " + std::to_string(codePage.Number()) +
                                             " has no form for that name, so the launcher cannot look it up)";
    throw KitFailure{kExitBadInput, "the skin " + Quoted(skin.Path().string()) + " holds no layout " +
                                        Quoted(layout) + unwritable + ", and there is no such file"};
}

LayoutSource LauncherLayout(const std::string& entryName, const std::optional<std::string>& skinPath,
                            const AnsiCodePage& codePage) {
    SkinPackage skin = OpenSkin(skinPath, codePage);
    LayoutSource source;
    source.name = entryName;
    source.read = skin.ReadLayout(Utf8ToUtf16(entryName));
    source.images = std::move(skin);
    return source;
}
