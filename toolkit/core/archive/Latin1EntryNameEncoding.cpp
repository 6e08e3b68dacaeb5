/*
 * Turns a UTF-16 name into one byte per unit, giving up on the whole name at the first unit above
 * 0xFF.
 */
#include "toolkit/core/archive/Latin1EntryNameEncoding.h"

std::optional<std::string> Latin1EntryNameEncoding::Encode(std::u16string_view name) const {
    std::string bytes;
    bytes.reserve(name.size());
    for (char16_t unit : name) {
        if (unit > 0xFF) return std::nullopt;
        bytes += static_cast<char>(unit);
    }
    return bytes;
}

const IEntryNameEncoding& Latin1EntryNames() {
    static const Latin1EntryNameEncoding encoding;
    return encoding;
}
