#pragma once

#include <windows.h>

#include "toolkit/win32/handles/UniqueHandle.h"

// The running-instance marker: a named mutex that is never waited on or owned; its existence
// alone tells a later start that an instance with this client name runs in this logon
// session. The name is used exactly as given, with no prefix. A failure to create it does not
// stop the program.
class SingleInstance {
public:
    explicit SingleInstance(const wchar_t* name) : m_mutex(::CreateMutexW(nullptr, FALSE, name)) {}

private:
    UniqueKernelHandle m_mutex;
};
