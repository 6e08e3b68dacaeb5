// The markup reader's way into the skin package, kept apart from the parser so that the
// parser itself knows nothing of archives.
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/markup/Markup.h"

bool CMarkup::LoadFromFile(const char16_t* entryName, int encoding) {
    Release();
    const CDuiString name(entryName);
    const ZipEntryRead entry = CResourceArchive::ReadLayoutEntry(name);
    if (!entry.Ok()) return RecordFailure(ZipReadReason(entry.status), name.GetData());
    return LoadFromMem(entry.bytes.data(), entry.bytes.size(), encoding);
}
