#pragma once

#include <windows.h>

// Puts the stand-in in the place of the system's WebBrowser class, for every program of this
// machine (or Wine prefix) of our bitness, and takes it out again.
//
// The class is registered under HKEY_LOCAL_MACHINE\Software\Classes: Wine looks up classes
// there only (a per-user registration under HKEY_CURRENT_USER goes unseen). What the key
// held before is kept beside our values and put back on unregistration, so the system's
// browser returns exactly as it was.
HRESULT RegisterStandinBrowser();
// S_OK when the stand-in was registered and the previous class is back; S_FALSE when it
// was not registered.
HRESULT UnregisterStandinBrowser();
