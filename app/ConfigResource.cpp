#include "ConfigResource.h"

#include <windows.h>

#include "ClientConfig.h"
#include "Markup.h"
#include "PaintManager.h"

void LoadConfigResource(CMarkup& reader, unsigned id) {
    HINSTANCE module = CPaintManagerUI::GetResourceDll();
    // Resource type names match without regard to case, so "xml" finds the "XML" resource.
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), kConfigResourceType);
    if (!found) return;
    HGLOBAL loaded = ::LoadResource(module, found);
    if (!loaded) return;
    const DWORD length = ::SizeofResource(module, found);
    const void* bytes = ::LockResource(loaded);
    if (!bytes) return;
    // The bytes belong to the loaded image; nothing to release.
    LoadConfigBytes(reader, static_cast<const uint8_t*>(bytes), length);
}
