#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/image/ImageCache.h"
#include "tools/kit/AnsiCodePage.h"

// A skin as the kit reads it: a folder of skin files (what `skin pack` packs) or a skin
// package, the ZIP archive that the launcher embeds as its "ZIPRES" resource, as a file.
// Entries are found the way the launcher finds them in its package on a system whose ANSI
// code page is the one given: at the root only, a name of 256 characters or more never, the
// name converted to the code page (a name it has no form for never), ASCII letters without
// regard to case, every other byte exactly, the first match winning. A folder's files stand
// for the entries `skin pack` would make of them: their UTF-8 names converted to the code
// page, and a file whose name is not UTF-8 or has no form there is never found.
class SkinPackage {
public:
    enum class Kind { Folder, Archive };

    // Opens a folder, or any other file as an archive. Fails with a KitFailure (exit 2) when
    // path is neither a folder nor a regular file, or cannot be listed or read. A file that
    // is no ZIP archive opens all the same: every read of it then fails with "Error opening
    // zip file", which is what the launcher would meet with it as its package, and
    // ArchiveProblem says what is wrong with it.
    static SkinPackage Open(const std::filesystem::path& path,
                            const AnsiCodePage& codePage = AnsiCodePage::Default());
    // A skin package already in memory (packed from a folder, or taken out of an executable);
    // `shown` is how messages name it.
    static SkinPackage FromArchive(std::vector<std::uint8_t> bytes, const std::filesystem::path& shown,
                                   const AnsiCodePage& codePage = AnsiCodePage::Default());

    Kind GetKind() const;
    const std::filesystem::path& Path() const;
    const AnsiCodePage& CodePage() const;
    // Why the archive cannot be opened; empty when it can, and for a folder.
    const std::string& ArchiveProblem() const;

    // The stored names, in package order: a folder's files sorted by name, an archive's
    // entries in the order of its central directory. Empty for an archive that cannot be
    // opened.
    std::vector<std::string> EntryNames() const;
    // A stored name as people read it: an archive's name decoded from the code page into
    // UTF-8 (as it is when it is no text there), a folder's file name as it is.
    std::string ShownName(const std::string& storedName) const;
    // The bytes the launcher compares a stored name by: an archive's name itself, a folder
    // file's name in the code page; nothing for a file the launcher could never find.
    std::optional<std::string> ComparedName(const std::string& storedName) const;
    // The stored name of the entry the launcher finds for name, if any.
    std::optional<std::string> Find(std::u16string_view name) const;

    // Reads the entry found for name as the launcher reads a layout: non-empty and at most
    // 4 MiB once inflated. The status gives the launcher's reason; detail says more.
    ZipEntryRead ReadLayout(std::u16string_view name) const;
    // Reads one entry by its stored name, as a layout, without the lookup: a second entry
    // whose name differs from an earlier one only in case can be read this way too.
    ZipEntryRead ReadStoredLayout(const std::string& storedName) const;
    // Reads the entry found for name as the launcher reads an image.
    ZipEntryRead ReadImage(std::u16string_view name) const;

    // Where a window's image cache takes its bytes from: this package and nothing else. The
    // launcher falls back to a file of that name in its current directory; the kit does not,
    // so that what it reports and draws does not depend on where it is run. The source shares
    // the package's contents and may outlive this object.
    ImageByteSource ImageSource() const;

private:
    struct Contents;
    explicit SkinPackage(std::shared_ptr<const Contents> contents) : m_contents(std::move(contents)) {}

    std::shared_ptr<const Contents> m_contents;
};
