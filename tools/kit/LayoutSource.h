#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "toolkit/core/archive/ZipArchive.h"
#include "tools/kit/AnsiCodePage.h"
#include "tools/kit/SkinPackage.h"

// The layout a command works on and the skin its images come from.
struct LayoutSource {
    // How the layout is named in messages: its entry name, or the path it was read from.
    std::string name;
    // The layout's bytes, or why they could not be had, in the launcher's terms.
    ZipEntryRead read;
    // Where its images come from; none: every image is missing.
    std::optional<SkinPackage> images;
};

// Reads a loose layout file with the checks the launcher makes of a layout entry: it must
// hold at least one byte and at most 4 MiB. A file that cannot be opened at all is a
// KitFailure (exit 2): there is nothing the launcher would have made of it.
ZipEntryRead ReadLayoutFile(const std::filesystem::path& path);

// Picks the layout that `layout` names for the skin at skinPath (the project's own skin/
// folder when none is given):
//   - a name with a folder in it (a slash, or on Windows a backslash) is a path to a layout file;
//   - otherwise an entry of the skin, found as the launcher finds entries;
//   - otherwise a layout file of that name, if there is one.
// A layout file's images come from the skin given with --skin or, without one, from the
// folder that holds the file. Fails with a KitFailure (exit 2) when neither is found.
// Entries and images are found as on a system of that ANSI code page.
LayoutSource ChooseLayout(const std::string& layout, const std::optional<std::string>& skinPath,
                          const AnsiCodePage& codePage = AnsiCodePage::Default());

// The layout entry a launcher window reads from the skin at skinPath (the project's own skin/
// when none is given), read only from the skin, as the window reads it: a skin without it
// gives the launcher's reason.
LayoutSource LauncherLayout(const std::string& entryName, const std::optional<std::string>& skinPath,
                            const AnsiCodePage& codePage = AnsiCodePage::Default());
