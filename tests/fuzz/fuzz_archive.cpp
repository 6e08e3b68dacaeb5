// Arbitrary bytes as the skin package: the archive reader opens them or says why not, and
// every entry is read as a layout and as an image, directly and through the process-wide
// package that the markup reader and the image loader use. Whatever the archive claims, a
// read gives exactly the entry's size or nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tests/fuzz/FuzzCheck.h"
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/markup/Markup.h"

namespace {

// Reading every entry of a directory that names thousands of them would make one input
// take seconds; the first few show everything the reader does.
constexpr size_t kEntriesRead = 16;
constexpr size_t kLongestFindableName = 255;

unsigned char Folded(unsigned char byte) {
    return (byte >= 'a' && byte <= 'z') ? static_cast<unsigned char>(byte - 'a' + 'A') : byte;
}

bool SameNameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (Folded(static_cast<unsigned char>(a[i])) != Folded(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// A stored name as the launcher would ask for it: one code unit a byte.
std::u16string RequestFor(const std::string& stored) {
    std::u16string name;
    for (char byte : stored) name += static_cast<char16_t>(static_cast<unsigned char>(byte));
    return name;
}

void CheckRead(const ZipEntryRead& read, const ZipEntryInfo& entry, ZipSizeLimit limit) {
    if (read.Ok()) {
        FUZZ_CHECK(read.bytes.size() == entry.uncompressedSize);
        FUZZ_CHECK(!read.bytes.empty());
        FUZZ_CHECK(limit != ZipSizeLimit::Layout || read.bytes.size() <= kLayoutSizeLimit);
        FUZZ_CHECK(read.bytes.size() <= kLargestEntrySize);
    } else {
        FUZZ_CHECK(read.bytes.empty());
        FUZZ_CHECK(!read.detail.empty());
        FUZZ_CHECK(!ZipReadReason(read.status).empty());
    }
}

void ReadThroughPackage(const uint8_t* data, size_t size, const CZipArchive* archive) {
    CResourceArchive::ResetForTests();
    CResourceArchive::SetResourceZip(data, static_cast<uint32_t>(size));
    FUZZ_CHECK((CResourceArchive::GetResourceZipHandle() != nullptr) == (archive != nullptr));
    if (!archive) {
        CMarkup reader;
        FUZZ_CHECK(!reader.LoadFromFile(u"login.xml", kMarkupEncodingUtf8));
        FUZZ_CHECK(reader.GetLastErrorMessage() == ZipReadReason(ZipReadStatus::CannotOpen));
        return;
    }
    const auto entries = archive->Entries();
    for (size_t i = 0; i < entries.size() && i < kEntriesRead; ++i) {
        const CDuiString name(RequestFor(entries[i].name));
        const ZipEntryRead layout = CResourceArchive::ReadLayoutEntry(name);
        FUZZ_CHECK(layout.status == archive->Read(name.View(), ZipSizeLimit::Layout).status);
        CResourceArchive::ReadImageEntry(name);
        // The markup reader takes a terminated name: a stored name holding a zero byte
        // cannot be asked for through it.
        if (entries[i].name.find('\0') != std::string::npos) continue;
        CMarkup reader;
        if (!reader.LoadFromFile(name.GetData(), kMarkupEncodingUtf8) && !layout.Ok()) {
            FUZZ_CHECK(reader.GetLastErrorMessage() == ZipReadReason(layout.status));
        }
    }
    CResourceArchive::ResetForTests();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The launcher's package size is a 32-bit resource size.
    if (size > UINT32_MAX) return 0;
    std::string whyNot;
    const std::optional<CZipArchive> archive = CZipArchive::Open(std::span(data, size), &whyNot);
    if (!archive) FUZZ_CHECK(!whyNot.empty());
    ReadThroughPackage(data, size, archive ? &*archive : nullptr);
    if (!archive) return 0;

    const auto entries = archive->Entries();
    for (size_t i = 0; i < entries.size() && i < kEntriesRead; ++i) {
        const ZipEntryInfo& entry = entries[i];
        for (ZipSizeLimit limit : {ZipSizeLimit::None, ZipSizeLimit::Layout}) {
            CheckRead(archive->ReadEntry(i, limit), entry, limit);
        }
        // An entry is found by its own name unless the lookup rules keep it from being
        // asked for: too long, or a backslash (a request's backslash becomes a slash).
        if (entry.name.size() <= kLongestFindableName && entry.name.find('\\') == std::string::npos) {
            const std::optional<size_t> found = archive->Find(RequestFor(entry.name));
            FUZZ_CHECK(found && *found <= i);
            FUZZ_CHECK(SameNameIgnoringAsciiCase(entries[*found].name, entry.name));
        }
    }
    FUZZ_CHECK(archive->ReadEntry(entries.size(), ZipSizeLimit::None).status == ZipReadStatus::NotFound);
    return 0;
}
