#pragma once

#include <memory>
#include <string_view>

class CControlUI;

// The element of a browser control. The Win32 side hosts the system's browser in its place.
inline constexpr char16_t kWebBrowserElementName[] = u"WebBrowser";

// The control an element of the layout vocabulary ("Button", "VerticalLayout", ...) creates,
// or null for a name outside it. Names compare exactly.
std::unique_ptr<CControlUI> CreateControlForElement(std::u16string_view elementName);
