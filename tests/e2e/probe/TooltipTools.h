#pragma once

#include <windows.h>

#include <string>
#include <vector>

// One tool of a tooltip control: the window (and id) it gives tips for, and the tip itself.
struct TooltipTool {
    HWND window = nullptr;
    UINT_PTR id = 0;
    RECT rect = {};  // where on the window the tool lies, in its client coordinates
    std::wstring text;
};

struct TooltipTools {
    bool readable = false;  // false when the control's process could not be read
    DWORD error = ERROR_SUCCESS;
    std::vector<TooltipTool> tools;
};

// The tools of a tooltip control in another process, with their texts. A tray icon's tip, for
// one, lives only in the tooltip that the notification area keeps for the icon: no window
// text shows it. Tooltip messages carry pointers that the system does not carry across
// processes, so the structures are placed in the control's own process and read back.
// Only a process of the probe's own bitness can be read this way (Wine's 32-bit prefixes).
TooltipTools ReadTooltipTools(HWND tooltip);
