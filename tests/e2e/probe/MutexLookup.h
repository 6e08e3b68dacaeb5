#pragma once

#include <windows.h>

#include <string>

struct MutexLookup {
    std::wstring name;
    bool found = false;
    DWORD error = ERROR_SUCCESS;  // GetLastError after a failed open
};

// Opens the named mutex the way a second launcher start does (full access, inheritable),
// notes whether it exists and closes the handle again at once, so the probe never keeps a
// launcher's marker alive.
MutexLookup LookUpMutex(const std::wstring& name);
