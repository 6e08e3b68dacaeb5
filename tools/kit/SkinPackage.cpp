/*
 * Presents a folder of files or a ZIP archive as one package with the same lookups and reads. Open
 * settles the kind once and fills a Contents, which is shared as const from then on, so the public
 * methods can only read it. A read by requested name first folds and looks up that name, then
 * loads the file or the archive entry; a read by stored name skips the folding. Trouble with the
 * path itself is thrown as a KitFailure by Open, while trouble with a single entry comes back as a
 * status and a detail text.
 */
#include "tools/kit/SkinPackage.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "tools/kit/KitCommand.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The launcher looks entries up through a MAX_PATH buffer: a name this long is never found.
constexpr std::size_t kShortestUnfindableName = 256;

// The stored side of the comparison: ASCII letters folded, every other byte as it is.
std::string FoldedStoredName(std::string_view stored) {
    std::string folded(stored);
    for (char& ch : folded) {
        // Done by range rather than with toupper, whose result depends on the C locale:
        // "login.xml" becomes "LOGIN.XML", and bytes of 0x80 and above pass through whatever the
        // locale is.
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 'a' + 'A');
    }
    return folded;
}

// The requested side: taken as single bytes, backslashes as slashes, ASCII letters folded.
// Nothing when the launcher could never find such a name.
std::optional<std::string> FoldedRequestedName(std::u16string_view requested) {
    // The length counts UTF-16 units: 255 still goes on to the comparison, 256 does not.
    if (requested.size() >= kShortestUnfindableName) return std::nullopt;
    std::string folded;
    folded.reserve(requested.size());
    for (char16_t unit : requested) {
        // Must come before the cast, which would drop the high byte: U+0161 would turn into 0x61
        // and wrongly match an "a".
        if (unit > 0xFF) return std::nullopt;
        char ch = static_cast<char>(unit);
        // Only the requested side is changed this way, so a stored name that itself holds a
        // backslash matches no request.
        if (ch == '\\') ch = '/';
        folded += ch;
    }
    return FoldedStoredName(folded);
}

// Fields other than status and detail keep their defaults, so a failed read carries no bytes.
ZipEntryRead Failed(ZipReadStatus status, std::string detail) {
    ZipEntryRead read;
    read.status = status;
    read.detail = std::move(detail);
    return read;
}

// Reads a file of the folder as if it were an entry: the same statuses, in the same order.
ZipEntryRead ReadFolderFile(const fs::path& file, ZipSizeLimit limit) {
    // The names were listed when the package was opened, so a file may be gone by now. The
    // error_code overload turns that into a status instead of an exception.
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error)
        return Failed(ZipReadStatus::CannotUnzip,
                      "cannot read " + Quoted(file.string()) + ": " + error.message());
    if (size == 0) return Failed(ZipReadStatus::Empty, Quoted(file.string()) + " is empty");
    // Reads without the layout limit are still bounded, by kLargestEntrySize. A file of exactly
    // the limit is accepted.
    const std::uintmax_t largest = limit == ZipSizeLimit::Layout ? kLayoutSizeLimit : kLargestEntrySize;
    if (size > largest) {
        return Failed(ZipReadStatus::TooLarge, Quoted(file.string()) + " holds " + std::to_string(size) +
                                                   " bytes, more than " + std::to_string(largest));
    }
    std::ifstream in(file, std::ios::binary);
    ZipEntryRead read;
    // Allocated only after the limit check, so the file's size cannot ask for an unbounded buffer.
    read.bytes.resize(static_cast<std::size_t>(size));
    in.read(reinterpret_cast<char*>(read.bytes.data()), static_cast<std::streamsize>(size));
    // A file that shrank after its size was taken gives a short read. It is refused here, as the
    // rest of the buffer would be zeros that look like contents.
    if (!in || in.gcount() != static_cast<std::streamsize>(size)) {
        return Failed(ZipReadStatus::CannotUnzip,
                      "cannot read " + Quoted(file.string()) + ": " + std::strerror(errno));
    }
    read.status = ZipReadStatus::Ok;
    return read;
}

}  // namespace

// Everything a package knows, filled by Open and not changed afterwards. It lives on the heap
// behind a shared pointer, so copies of the package and its image sources use one set of bytes.
struct SkinPackage::Contents {
    Kind kind = Kind::Folder;
    fs::path path;
    // Folder: the regular files at its root, sorted by name.
    std::vector<std::string> files;
    // Archive: its bytes, and the archive reading them in place (so the bytes never move
    // once it is open).
    std::vector<std::uint8_t> bytes;
    // Empty for a folder, and for a file that could not be opened as an archive; in the second
    // case archiveProblem holds the reason.
    std::optional<CZipArchive> archive;
    std::string archiveProblem;

    std::optional<std::string> Find(std::u16string_view name) const {
        if (kind == Kind::Archive) {
            if (!archive) return std::nullopt;
            const std::optional<std::size_t> index = archive->Find(name);
            if (!index) return std::nullopt;
            // Gives the name as stored, not as asked for: a request for "LOGIN.XML" can return
            // "login.xml".
            return archive->Entries()[*index].name;
        }
        const std::optional<std::string> wanted = FoldedRequestedName(name);
        if (!wanted) return std::nullopt;
        // The list is sorted by byte value, so of "A.png" and "a.png" the capital one comes first
        // and wins. Names here are bare file names, so a request with a slash in it matches
        // nothing.
        for (const std::string& file : files) {
            if (FoldedStoredName(file) == *wanted) return file;
        }
        return std::nullopt;
    }

    ZipEntryRead Read(std::u16string_view name, ZipSizeLimit limit) const {
        if (kind == Kind::Archive) {
            if (!archive) return Failed(ZipReadStatus::CannotOpen, archiveProblem);
            return archive->Read(name, limit);
        }
        // Goes through Find, so that a folder read and a lookup of the same name always settle on
        // the same file.
        const std::optional<std::string> stored = Find(name);
        if (!stored)
            return Failed(ZipReadStatus::NotFound, "no file of that name in " + Quoted(path.string()));
        // The path is built from the stored spelling, so the file also opens on a file system that
        // tells upper from lower case.
        return ReadFolderFile(path / *stored, limit);
    }

    ZipEntryRead ReadStored(const std::string& storedName, ZipSizeLimit limit) const {
        if (kind == Kind::Folder) {
            // The name must equal a listed one exactly before the disk is touched. This keeps the
            // read to regular files at the folder's root: a name such as "../x" is never in the
            // list.
            if (std::find(files.begin(), files.end(), storedName) == files.end())
                return Failed(ZipReadStatus::NotFound,
                              "no file " + Quoted(storedName) + " in " + Quoted(path.string()));
            return ReadFolderFile(path / storedName, limit);
        }
        if (!archive) return Failed(ZipReadStatus::CannotOpen, archiveProblem);
        const auto entries = archive->Entries();
        // Compares names byte for byte and reads by index, which is how an entry hidden behind an
        // earlier, case-equal name is reached. Of two identical names the first is read.
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].name == storedName) return archive->ReadEntry(index, limit);
        }
        return Failed(ZipReadStatus::NotFound, "no entry " + Quoted(storedName));
    }
};

SkinPackage SkinPackage::Open(const fs::path& path) {
    auto contents = std::make_shared<Contents>();
    contents->path = path;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) throw KitFailure{kExitBadInput, Quoted(path.string()) + " does not exist"};
    if (fs::is_directory(status)) {
        contents->kind = Kind::Folder;
        // A failure to open or to advance ends the loop with error set, which is why it is tested
        // again after the loop: a partly read folder is refused, not taken as complete.
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            // An entry whose type cannot be determined is left out like a subfolder, without
            // failing the whole listing.
            std::error_code ignored;
            if (it->is_regular_file(ignored)) contents->files.push_back(it->path().filename().string());
        }
        if (error) {
            throw KitFailure{kExitBadInput, "cannot list " + Quoted(path.string()) + ": " + error.message()};
        }
        // Directory iteration has no specified order. Sorting makes EntryNames, and the winner
        // among names that differ only in case, the same on each run.
        std::sort(contents->files.begin(), contents->files.end());
    } else if (fs::is_regular_file(status)) {
        contents->kind = Kind::Archive;
        contents->bytes = ReadWholeFile(path, "skin package");
        // The bytes must already be in their final place in contents, since the archive goes on
        // reading from them after this call.
        contents->archive = CZipArchive::Open(contents->bytes, &contents->archiveProblem);
        // These two steps keep the rule that ArchiveProblem is empty exactly when the archive
        // opened: leftover text is dropped on success, and a failure without text gets a general
        // reason.
        if (contents->archive) contents->archiveProblem.clear();
        if (!contents->archive && contents->archiveProblem.empty())
            contents->archiveProblem = "not a ZIP archive";
    } else {
        throw KitFailure{kExitBadInput, Quoted(path.string()) + " is neither a folder nor a file"};
    }
    return SkinPackage(std::move(contents));
}

SkinPackage::Kind SkinPackage::GetKind() const {
    return m_contents->kind;
}

const fs::path& SkinPackage::Path() const {
    return m_contents->path;
}

const std::string& SkinPackage::ArchiveProblem() const {
    return m_contents->archiveProblem;
}

std::vector<std::string> SkinPackage::EntryNames() const {
    if (m_contents->kind == Kind::Folder) return m_contents->files;
    std::vector<std::string> names;
    if (m_contents->archive) {
        for (const ZipEntryInfo& entry : m_contents->archive->Entries()) names.push_back(entry.name);
    }
    return names;
}

std::optional<std::string> SkinPackage::Find(std::u16string_view name) const {
    return m_contents->Find(name);
}

ZipEntryRead SkinPackage::ReadLayout(std::u16string_view name) const {
    return m_contents->Read(name, ZipSizeLimit::Layout);
}

ZipEntryRead SkinPackage::ReadStoredLayout(const std::string& storedName) const {
    return m_contents->ReadStored(storedName, ZipSizeLimit::Layout);
}

ZipEntryRead SkinPackage::ReadImage(std::u16string_view name) const {
    return m_contents->Read(name, ZipSizeLimit::None);
}

ImageByteSource SkinPackage::ImageSource() const {
    // Captures the shared pointer by value and not this, which keeps the contents alive for as
    // long as the source is held.
    return [contents = m_contents](std::u16string_view name, std::vector<std::uint8_t>& bytes) {
        ZipEntryRead read = contents->Read(name, ZipSizeLimit::None);
        // On failure the caller's bytes are left untouched and the status and detail are dropped:
        // the image cache learns only that there is no image.
        if (!read.Ok()) return false;
        bytes = std::move(read.bytes);
        return true;
    };
}
