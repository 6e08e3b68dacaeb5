#pragma once

// microclient-kit: the operator's tool for checking and branding a launcher build. Runs the
// command that the arguments (UTF-8, argv[0] the program) name and returns its exit code; the
// platforms' entry points (KitMainPosix.cpp, KitMainWindows.cpp) hand it their command line.
int RunKitCommandLine(int argc, const char* const* argv);
