#include "app/ConfigResource.h"

#include <windows.h>

#include "app/ClientConfig.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/win32/resources/ResourceBytes.h"
#include "toolkit/win32/window/PaintManager.h"

void LoadConfigResource(CMarkup& reader, unsigned id) {
    // Resource type names match without regard to case, so "xml" finds the "XML" resource.
    const std::span<const uint8_t> bytes =
        FindResourceBytes(CPaintManagerUI::GetResourceDll(), id, kConfigResourceType);
    if (!bytes.data()) return;
    LoadConfigBytes(reader, bytes.data(), bytes.size());
}
