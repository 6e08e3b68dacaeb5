#pragma once

#include <CLI/CLI.hpp>

// The `skin` group of the kit (`microclient-kit skin pack ...`, `skin check ...`). Every
// command file that belongs to it asks for the group here and adds itself; the first asker
// creates it, whichever file that is.
CLI::App& SkinCommandGroup(CLI::App& root);
