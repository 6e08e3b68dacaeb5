#include "toolkit/core/image/SkinImageSource.h"

#include "toolkit/core/archive/FileReader.h"
#include "toolkit/core/archive/ResourceArchive.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/text/DuiString.h"

bool ReadSkinImageBytes(std::u16string_view name, EntryBytes& bytes) {
    bytes.clear();
    ZipEntryRead entry = CResourceArchive::ReadImageEntry(CDuiString(name));
    if (entry.Ok() && !entry.bytes.empty()) {
        bytes = std::move(entry.bytes);
        return true;
    }
    // A loose file may stand in for a package entry, but it is held to the same bound as an
    // entry would be: a picture bigger than that is no skin image.
    return ReadWholeFile(name, kLargestEntrySize, bytes);
}
