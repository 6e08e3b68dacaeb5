#include "toolkit/win32/text/AnsiEntryNameEncoding.h"

#include <windows.h>

#include <climits>

#include "toolkit/win32/text/WideText.h"

std::optional<std::string> AnsiEntryNameEncoding::Encode(std::u16string_view name) const {
    if (name.empty()) return std::string();
    if (name.size() > static_cast<std::size_t>(INT_MAX) / 4) return std::nullopt;
    const int units = static_cast<int>(name.size());
    // UTF-8 takes neither flag nor default character: it reports what it cannot encode by
    // failing, when asked to. Every other code page says whether it used its default.
    const bool utf8 = ::GetACP() == CP_UTF8;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;

    const int length =
        ::WideCharToMultiByte(CP_ACP, flags, AsWide(name.data()), units, nullptr, 0, nullptr, usedDefaultOut);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    // Measured and converted with the same code page and flags, so the text fits its buffer.
    const int written = ::WideCharToMultiByte(CP_ACP, flags, AsWide(name.data()), units, bytes.data(), length,
                                              nullptr, usedDefaultOut);
    if (written != length || usedDefault) return std::nullopt;
    return bytes;
}

const IEntryNameEncoding& AnsiEntryNames() {
    static const AnsiEntryNameEncoding encoding;
    return encoding;
}
