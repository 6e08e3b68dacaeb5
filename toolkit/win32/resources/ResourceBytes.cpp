/*
 * Finds, loads and locks a resource, each step working on the result of an earlier one, and
 * returns a view without copying anything.
 */
#include "toolkit/win32/resources/ResourceBytes.h"

std::span<const uint8_t> FindResourceBytes(HINSTANCE module, unsigned id, const wchar_t* type) {
    HRSRC found = ::FindResourceW(module, MAKEINTRESOURCEW(id), type);
    if (!found) return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    if (!loaded) return {};
    const DWORD size = ::SizeofResource(module, found);
    const void* bytes = ::LockResource(loaded);
    if (!bytes) return {};
    return {static_cast<const uint8_t*>(bytes), size};
}
