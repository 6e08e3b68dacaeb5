#pragma once

#include <string>
#include <vector>

#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/markup/Markup.h"

// The images a built layout asks its window's skin package for, each once, in the order the
// window first asks: the root's Image elements (preloaded while the tree is built), then, in
// document order, every control's background image and a button's state images (normal,
// hot, pushed, focused, disabled). A descriptor gives the name of each of its `file` pairs,
// or is itself the name when it has none. Images with a resource type are the executable's
// resources, not package entries, and are left out.
std::vector<std::u16string> LayoutImageNames(const CControlUI& root, const CMarkup& markup);
