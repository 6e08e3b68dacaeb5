#pragma once

#include <windows.h>

#include <filesystem>

// What the Windows halves of the kit's reading and writing (WholeFileWindows.cpp,
// FolderEntriesWindows.cpp, FileReplacementWindows.cpp) ask of a path or an open file before
// they take it for a regular file.

// True when opening the path would open a device rather than a file: a name Windows reserves
// for one (CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, CONIN$, CONOUT$), in any folder,
// in any letter case, with any extension or trailing spaces; or a path into the device
// namespace (\\.\NAME, or \\?\ followed by anything but a drive or UNC path). Opening such a
// thing may have effects of its own (a serial port, the console's input), so it is refused
// before it is opened.
bool NamesWindowsDevice(const std::filesystem::path& path);

// Why an open file is no regular file on disk: "a folder", "a character device", "a pipe",
// ...; nullptr when it is one. A link, opened itself (FILE_FLAG_OPEN_REPARSE_POINT), counts
// as a file here: ask LinkReparseTag.
const char* NoRegularFileKind(HANDLE file);

// The reparse tag of an open file that is a link (a symbolic link, a junction: the tags that
// stand for another name); 0 for any other file, also one whose reparse point is no link (a
// file kept in the cloud, a deduplicated one), which the system reads as the file it is.
DWORD LinkReparseTag(HANDLE file);
