/*
 * Finds a layout's bytes and the skin for its images, and returns them together. Problems take two
 * routes: a skin that cannot be opened, or a loose file that is absent or unreadable, throws a
 * KitFailure, while a layout the launcher itself would refuse comes back as a status in `read`.
 * Callers must therefore check that status before using the bytes. ChooseLayout may fall back from
 * the skin to a loose file; LauncherLayout never does.
 */
#include "tools/kit/LayoutSource.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/ProjectTree.h"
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
SkinPackage OpenSkin(const fs::path& path) {
    SkinPackage skin = SkinPackage::Open(path);
    if (!skin.ArchiveProblem().empty()) {
        throw KitFailure{kExitBadInput, "the skin " + Quoted(path.string()) +
                                            " is no skin package: " + skin.ArchiveProblem()};
    }
    return skin;
}

// Without a given path, the project's own skin is looked up; either way the path overload does the
// opening and its check.
SkinPackage OpenSkin(const std::optional<std::string>& skinPath) {
    return OpenSkin(skinPath ? fs::path(*skinPath) : ProjectFile("skin", "--skin"));
}

LayoutSource FromFile(const fs::path& file, const std::optional<std::string>& skinPath) {
    LayoutSource source;
    source.name = file.string();
    // The layout is read before any skin is opened, so a bad layout path is reported ahead of a
    // bad skin.
    source.read = ReadLayoutFile(file);
    // A bare name such as main.xml has no parent path, so the current folder stands in as ".".
    const fs::path folder = file.has_parent_path() ? file.parent_path() : fs::path(".");
    source.images = skinPath ? OpenSkin(skinPath) : OpenSkin(folder);
    return source;
}

}  // namespace

ZipEntryRead ReadLayoutFile(const fs::path& path) {
    std::error_code error;
    // Links are followed here, so a link to a regular file passes the checks below.
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status))
        throw KitFailure{kExitBadInput, "layout " + Quoted(path.string()) + " does not exist"};
    if (!fs::is_regular_file(status))
        throw KitFailure{kExitBadInput, "layout " + Quoted(path.string()) + " is not a file"};
    const std::uintmax_t size = fs::file_size(path, error);
    if (error)
        throw KitFailure{kExitBadInput,
                         "cannot read layout " + Quoted(path.string()) + ": " + error.message()};
    if (size == 0) return Failed(ZipReadStatus::Empty, Quoted(path.string()) + " is empty");
    // Checked before the buffer is sized, so an oversized file costs no memory. A file of exactly
    // the limit is accepted, one byte more is not.
    if (size > kLayoutSizeLimit) {
        return Failed(ZipReadStatus::TooLarge, Quoted(path.string()) + " holds " + std::to_string(size) +
                                                   " bytes, more than " + std::to_string(kLayoutSizeLimit));
    }
    std::ifstream in(path, std::ios::binary);
    ZipEntryRead read;
    read.bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(read.bytes.data()), static_cast<std::streamsize>(size));
    // A file that did not open also ends up here, as does one that became shorter after its size
    // was taken.
    if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
        throw KitFailure{kExitBadInput,
                         "cannot read layout " + Quoted(path.string()) + ": " + std::strerror(errno)};
    }
    // Set only once all the bytes are in.
    read.status = ZipReadStatus::Ok;
    return read;
}

LayoutSource ChooseLayout(const std::string& layout, const std::optional<std::string>& skinPath) {
    // A slash decides at once: the name is taken as a path and no skin entry is tried.
    if (layout.find('/') != std::string::npos) return FromFile(layout, skinPath);

    // The skin is opened even if the name turns out to be a loose file, so an unusable skin fails
    // first.
    SkinPackage skin = OpenSkin(skinPath);
    const std::u16string entryName = Utf8ToUtf16(layout);
    // An entry of the skin wins over a loose file of the same name.
    if (skin.Find(entryName)) {
        LayoutSource source;
        source.name = layout;
        source.read = skin.ReadLayout(entryName);
        // Moved last, because the entry is read through `skin` just above.
        source.images = std::move(skin);
        return source;
    }
    std::error_code error;
    // The error_code overload makes a failed query count as no file instead of throwing. FromFile
    // then picks the skin afresh, which without --skin is the file's own folder.
    if (fs::is_regular_file(layout, error)) return FromFile(layout, skinPath);
    throw KitFailure{kExitBadInput, "the skin " + Quoted(skin.Path().string()) + " holds no layout " +
                                        Quoted(layout) + ", and there is no such file"};
}

LayoutSource LauncherLayout(const std::string& entryName, const std::optional<std::string>& skinPath) {
    SkinPackage skin = OpenSkin(skinPath);
    LayoutSource source;
    source.name = entryName;
    // A missing entry is not thrown but left in `read`, for the build to report.
    source.read = skin.ReadLayout(Utf8ToUtf16(entryName));
    source.images = std::move(skin);
    return source;
}
