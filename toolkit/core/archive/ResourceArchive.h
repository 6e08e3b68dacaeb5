#pragma once

#include <cstdint>

#include "toolkit/core/archive/EntryNameEncoding.h"
#include "toolkit/core/archive/Latin1EntryNameEncoding.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/text/DuiString.h"

// The skin package as the whole process sees it: one archive, opened once over the bytes
// the first skinned window copied out of the executable, and kept open for every later
// lookup. The paint manager's package statics forward here, and the markup reader and the
// image loader read their entries through it. GUI thread only; nothing is locked.
//
// State:
//   archive name   "membuffer" once the package has been opened, empty before (an empty
//                  name would mean reading plain files; the launcher never does)
//   kept open      true once the package has been opened
//   archive        the open archive over the caller's bytes, read in place
//   entry names    the encoding requested names are looked up in (the launcher's ANSI code
//                  page), given with the package
//   resource path  text recorded at each window creation; no lookup consults it while
//                  the package is in use
class CResourceArchive {
public:
    // The name the package is recorded under once it is open.
    static constexpr std::u16string_view kMemoryArchiveName = u"membuffer";

    // Opens the archive over bytes[0, size), records the name "membuffer" and keeps it
    // open. Does nothing when "membuffer" is already open, so every window after the first
    // reuses the archive. The bytes are not copied: they must stay valid and unchanged for
    // as long as the archive is open (the launcher keeps its copy for the whole process).
    // When the bytes are no archive, nothing is recorded and a later call tries again; the
    // reads then fail with "Error opening zip file". Entry names are looked up in `names`
    // (the one given with the bytes that opened); it must live as long as the archive is open.
    static void SetResourceZip(const void* bytes, std::uint32_t size,
                               const IEntryNameEncoding& names = Latin1EntryNames());

    // "membuffer" once the package is open, empty before.
    static const CDuiString& GetResourceZip();
    static bool IsCachedResourceZip();
    // The open archive, or null.
    static const CZipArchive* GetResourceZipHandle();

    // Records the path, adding a backslash when it ends in neither a backslash nor a slash.
    // An empty path stays empty: there is no folder to end.
    static void SetResourcePath(const CDuiString& path);
    static const CDuiString& GetResourcePath();

    // Reads a layout entry: at most 4 MiB, non-empty. On failure the status names the
    // reason (ZipReadReason gives the text the markup reader keeps as its last error).
    static ZipEntryRead ReadLayoutEntry(const CDuiString& name);
    // Reads an image entry: no size limit of its own beyond the reader's sanity bounds.
    static ZipEntryRead ReadImageEntry(const CDuiString& name);

    // Forgets the package and the path, as at process start. For tests.
    static void ResetForTests();

private:
    static ZipEntryRead ReadEntry(const CDuiString& name, ZipSizeLimit limit);
};
