#pragma once

#include <string_view>

// Whether a page's new window (window.open, target="_blank") may open, in a popup window of
// the launcher, on `address`: a web address ("http://" or "https://", in any letter case) or
// the blank page a script fills itself ("about:blank"). Anything else (file:, res:, mk:,
// javascript: aimed at a new window, a program's path, a network path) is cancelled and
// opens nothing: such a window would show local content, or run a script, with a remote
// page's say-so.
bool MayOpenInPopup(std::u16string_view address);
