#pragma once

#include "tools/kit/SkinPackage.h"

// What `skin check` reports of a skin folder or package, printed as it prints it (one line a
// layout on stdout, notes on stderr): the launcher's three layouts checked first and always,
// then every other layout, then duplicate entries. True when it found nothing wrong.
bool CheckSkin(const SkinPackage& skin);
