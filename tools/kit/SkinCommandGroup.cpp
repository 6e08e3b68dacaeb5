/*
 * Finds the shared command group on the root by name, or creates it, so the callers may run in any
 * order.
 */
#include "tools/kit/SkinCommandGroup.h"

#include <string>

namespace {
constexpr const char* kSkinGroupName = "skin";
}

CLI::App& SkinCommandGroup(CLI::App& root) {
    const auto existing =
        root.get_subcommands([](CLI::App* command) { return command->get_name() == kSkinGroupName; });
    if (!existing.empty()) return *existing.front();
    CLI::App* group =
        root.add_subcommand(kSkinGroupName, "Build and check the skin package (the \"ZIPRES\" resource 101)");
    // Exactly one subcommand must follow the group's name.
    group->require_subcommand(1);
    return *group;
}
