#pragma once

#include <memory>
#include <string_view>

class CControlUI;

// The control an element of the layout vocabulary ("Button", "VerticalLayout", ...) creates,
// or null for a name outside it. Names compare exactly.
std::unique_ptr<CControlUI> CreateControlForElement(std::u16string_view elementName);
