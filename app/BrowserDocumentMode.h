#pragma once

#include <windows.h>

// How the system's browser control renders the pages of this process. Hosted in a program,
// the control shows every page in Internet Explorer 7's document mode (a page's own
// X-UA-Compatible does not always lift it) unless the program's file name is listed under
// this per-user feature control, and today's login pages break in that mode.
inline constexpr wchar_t kBrowserEmulationKey[] =
    L"Software\\Microsoft\\Internet Explorer\\Main\\FeatureControl\\FEATURE_BROWSER_EMULATION";
// Pages render as Internet Explorer 11 itself renders them: a page with a standards DOCTYPE
// in edge mode.
inline constexpr DWORD kInternetExplorer11DocumentMode = 11000;

// Makes sure HKEY_CURRENT_USER holds the DWORD kInternetExplorer11DocumentMode under
// kBrowserEmulationKey, named after the file name the process runs as, so a renamed launcher
// gets its own. A value already there, of any type, is kept: an administrator's or operator's
// choice stands. Needs no administrator rights; when the value cannot be read or written the
// browser keeps its default and the launcher goes on. The browser reads the value when the
// first control of the process is created, so this must run before that.
void EnsureBrowserDocumentMode();
