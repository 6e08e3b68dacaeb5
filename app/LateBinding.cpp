#include "app/LateBinding.h"

void* BindSystemFunction(void*& slot, const wchar_t* library, const char* procedure) {
    HMODULE module = ::LoadLibraryExW(library, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    // Systems without the search flags (Windows 7 before its 2011 loader update) reject the
    // flag itself; they find these libraries among their known DLLs in the system folder.
    if (!module && ::GetLastError() == ERROR_INVALID_PARAMETER) module = ::LoadLibraryW(library);
    if (!module) ::ExitProcess(kExitSystemLibraryMissing);
    FARPROC function = ::GetProcAddress(module, procedure);
    if (!function) ::ExitProcess(kExitSystemFunctionMissing);
    // The library stays loaded for the rest of the process, as an import would.
    void* address = reinterpret_cast<void*>(function);
    slot = address;
    return address;
}
