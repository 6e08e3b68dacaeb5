#pragma once

#include <CLI/CLI.hpp>

// Each subcommand group of the kit lives in a file of its own and registers itself with a
// static KitCommandRegistration, so adding a command never touches main. The commands are
// set up in the order of their files' names, whatever order the platform's linker runs the
// registrations in (the opposite one on Windows), so that the help lists them alike.
using KitCommandSetup = void (*)(CLI::App& root);

struct KitCommandRegistration {
    // `file` is the registering file's, as the compiler names it where the registration is.
    explicit KitCommandRegistration(KitCommandSetup setup, const char* file = __builtin_FILE());
};

void SetupKitCommands(CLI::App& root);

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRejected = 1;  // the input was read but is not acceptable
inline constexpr int kExitBadInput = 2;  // the input could not be read or is of the wrong kind

// For an option naming a file the kit writes: an empty name is refused as the command line is
// read (exit 2), before any work is done, rather than failing once the result is ready.
const CLI::Validator& NonEmptyPath();

// Thrown by a command to end with a message on stderr and the given exit code.
struct KitFailure {
    int exitCode;
    std::string message;
};
