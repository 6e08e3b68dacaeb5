#pragma once

#include "toolkit/core/archive/EntryNameEncoding.h"

// Entry names in the system's ANSI code page (CP_ACP), as the launcher looks its skin's
// entries up: a package whose names were written in GBK is found on a system whose ANSI code
// page is 936. A character the code page lacks is not replaced by '?' nor by a look-alike
// (no best fit), so such a name finds nothing. Where the ANSI code page is UTF-8 (65001, the
// system's "UTF-8 for worldwide language support"), an unpaired surrogate finds nothing.
class AnsiEntryNameEncoding final : public IEntryNameEncoding {
public:
    std::optional<std::string> Encode(std::u16string_view name) const override;
};

// The one instance the paint manager gives the skin package.
const IEntryNameEncoding& AnsiEntryNames();
