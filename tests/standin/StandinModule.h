#pragma once

#include <windows.h>

// The DLL itself: its module handle and the count that DllCanUnloadNow answers from.
namespace StandinModule {

HINSTANCE Instance();
void ObjectCreated();
void ObjectDestroyed();
// IClassFactory::LockServer.
void Lock(bool lock);
bool CanUnload();
// Keeps the DLL mapped until the process ends: instance numbers then stay unique for the
// whole life of the process, and our window procedures can never be unmapped under a window.
void Pin();

}  // namespace StandinModule
