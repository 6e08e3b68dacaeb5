#pragma once

#include <CLI/CLI.hpp>

#include <optional>
#include <string>
#include <string_view>

#include "toolkit/core/archive/EntryNameEncoding.h"

// The ANSI code page of the players' systems, as the kit's --codepage names it: the launcher
// looks its skin's entries up with their names converted to that code page, so the kit packs
// names in it and finds entries through it, as a launcher on such a system would.
//
// Only the code pages Windows ever uses as its ANSI code page are taken: 874 (Thai), 932
// (Japanese, Shift-JIS), 936 (Simplified Chinese, GBK), 949 (Korean), 950 (Traditional
// Chinese, Big5), 1250 to 1258 (the European, Cyrillic, Greek, Turkish, Hebrew, Arabic,
// Baltic and Vietnamese ones) and 65001 (UTF-8, the system's "UTF-8 for worldwide language
// support"). Any other number (437 or 850, which are OEM code pages; 20127; 54936) is no
// system's ANSI code page and is refused. On Linux the conversions are glibc's iconv tables
// of the same numbers (CP936 and so on), on Windows the system's own.
//
// As in the launcher, a character the code page lacks has no form at all: no '?' and no
// look-alike letter stands in for it. In a single-byte code page every character is one byte
// (the launcher does not spell an accented letter as a letter and a combining accent).
class AnsiCodePage final : public IEntryNameEncoding {
public:
    // The players' code page when none is named: the launcher's players are Chinese.
    static constexpr unsigned kDefaultNumber = 936;

    // The code page of that number; a KitFailure (exit 2) naming `option` for one that is no
    // ANSI code page, or that this system cannot convert.
    static AnsiCodePage FromNumber(unsigned number, const char* option = "--codepage");
    // The code page the operator wrote, in decimal digits; refused as FromNumber refuses.
    static AnsiCodePage FromArgument(const std::string& text, const char* option = "--codepage");
    static AnsiCodePage Default() { return FromNumber(kDefaultNumber); }

    unsigned Number() const { return m_number; }

    std::optional<std::string> Encode(std::u16string_view name) const override;
    // A name stored in this code page, as UTF-8 for people; nothing when the bytes are no
    // text in it.
    std::optional<std::string> DecodeToUtf8(std::string_view bytes) const;
    // The first character of name that has no form in this code page, as "U+4E2D"; nothing
    // when they all have one.
    std::optional<std::string> FirstCharacterWithoutForm(std::u16string_view name) const;

private:
    explicit AnsiCodePage(unsigned number) : m_number(number) {}

    unsigned m_number;
};

// Adds --codepage N to a command that finds entries, written into `text` as given (read with
// AnsiCodePage::FromArgument when the command runs); the default number when it is not given.
void AddCodePageOption(CLI::App& command, std::string& text);
