/*
 * Reports whether a named mutex can be opened.
 */
#include "tests/e2e/probe/MutexLookup.h"

#include "toolkit/win32/handles/UniqueHandle.h"

MutexLookup LookUpMutex(const std::wstring& name) {
    MutexLookup result;
    result.name = name;
    UniqueKernelHandle mutex(::OpenMutexW(MUTEX_ALL_ACCESS, TRUE, name.c_str()));
    result.found = static_cast<bool>(mutex);
    // Read at once, since a later API call may overwrite the thread's error code.
    if (!result.found) result.error = ::GetLastError();
    return result;
}
