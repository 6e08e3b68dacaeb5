/*
 * Keeps one skin package for the process in a function-local static, which the class's methods
 * reach through State(). Opening a package fills that state in; the layout and image reads then
 * differ only in the size limit they pass to a shared helper, which asks the open archive. Until
 * an open succeeds, the helper answers CannotOpen itself.
 */
#include "toolkit/core/archive/ResourceArchive.h"

#include <optional>
#include <string>

namespace {

struct PackageState {
    CDuiString archiveName;
    bool keptOpen = false;
    std::optional<CZipArchive> archive;
    const IEntryNameEncoding* names = &Latin1EntryNames();
    CDuiString resourcePath;
};

PackageState& State() {
    static PackageState state;
    return state;
}

}  // namespace

void CResourceArchive::SetResourceZip(const void* bytes, std::uint32_t size,
                                      const IEntryNameEncoding& names) {
    PackageState& state = State();
    if (state.archive && state.archiveName == kMemoryArchiveName) return;
    if (!bytes) return;
    // Opened into a local first, so that a failure leaves the state untouched; name, encoding and
    // flag are set only together with an archive.
    std::optional<CZipArchive> archive =
        CZipArchive::Open(std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(bytes), size));
    if (!archive) return;
    state.archive = std::move(archive);
    state.names = &names;
    state.archiveName = CDuiString(kMemoryArchiveName);
    state.keptOpen = true;
}

const CDuiString& CResourceArchive::GetResourceZip() {
    return State().archiveName;
}

bool CResourceArchive::IsCachedResourceZip() {
    return State().keptOpen;
}

const CZipArchive* CResourceArchive::GetResourceZipHandle() {
    const PackageState& state = State();
    return state.archive ? &*state.archive : nullptr;
}

void CResourceArchive::SetResourcePath(const CDuiString& path) {
    CDuiString& recorded = State().resourcePath;
    recorded = path;
    if (recorded.IsEmpty()) return;
    const char16_t last = recorded.GetAt(recorded.GetLength() - 1);
    if (last != u'\\' && last != u'/') recorded += u'\\';
}

const CDuiString& CResourceArchive::GetResourcePath() {
    return State().resourcePath;
}

ZipEntryRead CResourceArchive::ReadLayoutEntry(const CDuiString& name) {
    return ReadEntry(name, ZipSizeLimit::Layout);
}

ZipEntryRead CResourceArchive::ReadImageEntry(const CDuiString& name) {
    return ReadEntry(name, ZipSizeLimit::None);
}

ZipEntryRead CResourceArchive::ReadEntry(const CDuiString& name, ZipSizeLimit limit) {
    const CZipArchive* archive = GetResourceZipHandle();
    if (!archive) {
        ZipEntryRead result;
        result.status = ZipReadStatus::CannotOpen;
        result.detail = "no skin package is open";
        return result;
    }
    return archive->Read(name.View(), limit, *State().names);
}

void CResourceArchive::ResetForTests() {
    // Assigning a fresh state destroys the open archive, so a pointer from GetResourceZipHandle
    // must not be used afterwards. References to the two strings stay valid and show the new
    // values.
    State() = PackageState{};
}
