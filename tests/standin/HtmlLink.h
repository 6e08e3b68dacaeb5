#pragma once

#include <optional>
#include <string>
#include <string_view>

// Where the link <a id="ID" href="..."> of a page goes, as a click on it would go: the href
// with its character references decoded. Nothing when the page has no link of that id. Only
// what a host writes into a page is looked at this way, so plain attribute syntax will do:
// names in any case, values in double or single quotes or bare.
std::optional<std::wstring> LinkTarget(std::wstring_view html, std::wstring_view id);
