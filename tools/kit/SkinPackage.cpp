#include "tools/kit/SkinPackage.h"

#include <algorithm>
#include <system_error>

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/Utf8Path.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// A folder file's name as `skin pack` would store it: its UTF-8 name in the code page;
// nothing when it is not UTF-8 or the code page has no form for it.
std::optional<std::string> NameInCodePage(const std::string& fileName, const AnsiCodePage& codePage) {
    const std::u16string name = Utf8ToUtf16(fileName);
    if (Utf16ToUtf8(name) != fileName) return std::nullopt;
    return codePage.Encode(name);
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
    const std::size_t largest = limit == ZipSizeLimit::Layout ? kLayoutSizeLimit : kLargestEntrySize;
    BoundedFile read;
    try {
        read = ReadBoundedFile(file, "", largest);
    } catch (const KitFailure& failure) {
        return Failed(ZipReadStatus::CannotUnzip, failure.message);
    }
    if (read.tooLarge)
        return Failed(ZipReadStatus::TooLarge, Quoted(file.string()) + " " + TooLargeText(read, largest));
    if (read.bytes.empty()) return Failed(ZipReadStatus::Empty, Quoted(file.string()) + " is empty");
    ZipEntryRead entry;
    entry.bytes = CopyToEntryBytes(read.bytes);
    entry.status = ZipReadStatus::Ok;
    return entry;
}

}  // namespace

struct SkinPackage::Contents {
    explicit Contents(const AnsiCodePage& page) : codePage(page) {}

    Kind kind = Kind::Folder;
    fs::path path;
    AnsiCodePage codePage;
    // Folder: the regular files at its root, sorted by name, and each one's name in the code
    // page (nothing where it has none).
    std::vector<std::string> files;
    std::vector<std::optional<std::string>> filesInCodePage;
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
            const std::optional<std::size_t> index = archive->Find(name, codePage);
            if (!index) return std::nullopt;
            return archive->Entries()[*index].name;
        }
        const std::optional<std::string> key = CZipArchive::LookupKey(name, codePage);
        if (!key) return std::nullopt;
        for (std::size_t index = 0; index < files.size(); ++index) {
            const std::optional<std::string>& stored = filesInCodePage[index];
            if (stored && CZipArchive::MatchesKey(*stored, *key)) return files[index];
        }
        return std::nullopt;
    }

    ZipEntryRead Read(std::u16string_view name, ZipSizeLimit limit) const {
        if (kind == Kind::Archive) {
            if (!archive) return Failed(ZipReadStatus::CannotOpen, archiveProblem);
            return archive->Read(name, limit, codePage);
        }
        const std::optional<std::string> stored = Find(name);
        if (!stored)
            return Failed(ZipReadStatus::NotFound, "no file of that name in " + Quoted(path.string()));
        return ReadFolderFile(path / Utf8Path(*stored), limit);
    }

    ZipEntryRead ReadStored(const std::string& storedName, ZipSizeLimit limit) const {
        if (kind == Kind::Folder) {
            if (std::find(files.begin(), files.end(), storedName) == files.end())
                return Failed(ZipReadStatus::NotFound,
                              "no file " + Quoted(storedName) + " in " + Quoted(path.string()));
            return ReadFolderFile(path / Utf8Path(storedName), limit);
        }
        if (!archive) return Failed(ZipReadStatus::CannotOpen, archiveProblem);
        const auto entries = archive->Entries();
        for (std::size_t index = 0; index < entries.size(); ++index) {
            if (entries[index].name == storedName) return archive->ReadEntry(index, limit);
        }
        return Failed(ZipReadStatus::NotFound, "no entry " + Quoted(storedName));
    }
};

SkinPackage SkinPackage::Open(const fs::path& path, const AnsiCodePage& codePage) {
    auto contents = std::make_shared<Contents>(codePage);
    contents->path = path;
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) throw KitFailure{kExitBadInput, Quoted(path.string()) + " does not exist"};
    if (fs::is_directory(status)) {
        contents->kind = Kind::Folder;
        for (fs::directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            std::error_code ignored;
            if (it->is_regular_file(ignored)) contents->files.push_back(it->path().filename().string());
        }
        if (error) {
            throw KitFailure{kExitBadInput, "cannot list " + Quoted(path.string()) + ": " + error.message()};
        }
        std::sort(contents->files.begin(), contents->files.end());
        for (const std::string& file : contents->files)
            contents->filesInCodePage.push_back(NameInCodePage(file, codePage));
    } else if (fs::is_regular_file(status)) {
        return FromArchive(ReadWholeFile(path, "skin package", kLargestKitInput), path, codePage);
    } else {
        throw KitFailure{kExitBadInput, Quoted(path.string()) + " is neither a folder nor a file"};
    }
    return SkinPackage(std::move(contents));
}

SkinPackage SkinPackage::FromArchive(std::vector<std::uint8_t> bytes, const fs::path& shown,
                                     const AnsiCodePage& codePage) {
    auto contents = std::make_shared<Contents>(codePage);
    contents->path = shown;
    contents->kind = Kind::Archive;
    contents->bytes = std::move(bytes);
    contents->archive = CZipArchive::Open(contents->bytes, &contents->archiveProblem);
    if (contents->archive) contents->archiveProblem.clear();
    if (!contents->archive && contents->archiveProblem.empty())
        contents->archiveProblem = "not a ZIP archive";
    return SkinPackage(std::move(contents));
}

SkinPackage::Kind SkinPackage::GetKind() const {
    return m_contents->kind;
}

const fs::path& SkinPackage::Path() const {
    return m_contents->path;
}

const AnsiCodePage& SkinPackage::CodePage() const {
    return m_contents->codePage;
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

std::string SkinPackage::ShownName(const std::string& storedName) const {
    if (m_contents->kind == Kind::Folder) return storedName;
    return m_contents->codePage.DecodeToUtf8(storedName).value_or(storedName);
}

std::optional<std::string> SkinPackage::ComparedName(const std::string& storedName) const {
    if (m_contents->kind == Kind::Archive) return storedName;
    const auto& files = m_contents->files;
    const auto found = std::find(files.begin(), files.end(), storedName);
    if (found == files.end()) return std::nullopt;
    return m_contents->filesInCodePage[static_cast<std::size_t>(found - files.begin())];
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
    return [contents = m_contents](std::u16string_view name, EntryBytes& bytes) {
        ZipEntryRead read = contents->Read(name, ZipSizeLimit::None);
        if (!read.Ok()) return false;
        bytes = std::move(read.bytes);
        return true;
    };
}
