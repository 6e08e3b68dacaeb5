#pragma once

#include <optional>
#include <string>
#include <string_view>

// How an entry lookup turns the requested name (UTF-16) into the bytes the package's stored
// names are compared with: the launcher uses the system's ANSI code page, so that a skin
// whose file names were packed on, say, a Chinese system in GBK is found on a Chinese
// system. The lookup itself is portable; the conversion is what differs, so each side gives
// its own: the Win32 side the ANSI code page, the kit the code page the operator names, and
// the portable core on its own Latin-1 (Latin1EntryNameEncoding.h).
class IEntryNameEncoding {
public:
    virtual ~IEntryNameEncoding() = default;

    // The name in this encoding. Nothing when a character of it has no form there: such a
    // name then finds nothing, rather than an entry named with a stand-in such as '?' or a
    // look-alike letter.
    virtual std::optional<std::string> Encode(std::u16string_view name) const = 0;
};
