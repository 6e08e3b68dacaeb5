#pragma once

#include <filesystem>
#include <string>

#include "tools/kit/AnsiCodePage.h"

// The skin package that `skin pack FOLDER` writes, built in memory: the same files in the same
// order, the same bytes, and the same refusals (KitFailure, bad input) for what cannot be packed.
std::string PackSkinFolder(const std::filesystem::path& folder, const AnsiCodePage& codePage);
