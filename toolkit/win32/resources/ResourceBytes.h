#pragma once

#include <windows.h>

#include <cstdint>
#include <span>

// The bytes of one resource of a module, found by id and type (type names match without
// regard to case). Empty when the module has no such resource or it cannot be loaded. The
// bytes belong to the loaded module image: nothing to release, valid while the module is.
std::span<const uint8_t> FindResourceBytes(HINSTANCE module, unsigned id, const wchar_t* type);
