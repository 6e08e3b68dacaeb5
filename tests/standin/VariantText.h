#pragma once

#include <windows.h>

#include <oaidl.h>

#include <string>

// A variant's value as text, the way a page would see it once set as an attribute: strings
// as they are, numbers and booleans converted, anything else empty.
std::wstring VariantText(const VARIANT& value);
