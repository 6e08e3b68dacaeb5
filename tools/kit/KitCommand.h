#pragma once

#include <CLI/CLI.hpp>

// Each subcommand group of the kit lives in a file of its own and registers itself with a
// static KitCommandRegistration, so adding a command never touches main.
using KitCommandSetup = void (*)(CLI::App& root);

struct KitCommandRegistration {
    explicit KitCommandRegistration(KitCommandSetup setup);
};

void SetupKitCommands(CLI::App& root);

// Exit codes shared by every command.
inline constexpr int kExitOk = 0;
inline constexpr int kExitRejected = 1;   // the input was read but is not acceptable
inline constexpr int kExitBadInput = 2;   // the input could not be read or is of the wrong kind

// Thrown by a command to end with a message on stderr and the given exit code.
struct KitFailure {
    int exitCode;
    std::string message;
};
