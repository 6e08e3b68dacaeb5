#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "toolkit/core/text/DuiString.h"

// The two web addresses the launcher opens are not compiled in: a release step appends them
// to the executable file behind its last section (see TrailerRules.h for the format), so an
// operator can change them without a rebuild. These functions read them back from the
// running executable's own file. Nothing is cached: every call opens and reads the file again.

// Piece kLoginAddressPiece (0) is the login address, kServiceAddressPiece (1) the
// customer-service address. Nothing when the file cannot be opened (after telling the player
// so), when the trailer holds no "|", or when it has too few non-empty pieces.
//
// The caller owns the address: it is a CDuiString by value, so it is freed with the optional
// that holds it and there is nothing to release by hand. Its GetData()/WideData() always ends
// with a zero unit, ready for SetHomePage or ShellExecuteW.
std::optional<CDuiString> GetTrailerUrl(int piece);

// Full path of the running executable. Unlike a fixed MAX_PATH buffer, a longer path is not
// cut short: a cut path would open some other file, or none, and the player would be told
// that their own executable is missing.
CDuiString GetModulePath();

// The trailer text of the file at `path`, read at the running image's trailer offset: up to
// its first zero byte, at most 256 bytes, possibly empty. When the file cannot be opened for
// reading, a message box says so (with the path) before the empty text is returned; a seek or
// read that fails, or an offset at or past the end of the file, gives the empty text quietly.
std::string ReadUrlTrailer(const CDuiString& path);

// The file offset of the trailer, from the headers of the executable image as the loader
// mapped it. Nothing only for headers the loader would not have accepted.
std::optional<uint32_t> GetTrailerOffset();

// A chosen piece as UTF-16: as UTF-8 when it is well-formed UTF-8, in the ANSI code page
// otherwise. Plain ASCII reads the same either way.
CDuiString DecodeTrailerPiece(std::string_view piece);
