/*
 * Gathers the setup functions that registrations hand in and runs them on the root app.
 */
#include "tools/kit/KitCommand.h"

#include <vector>

namespace {
std::vector<KitCommandSetup>& Registry() {
    // Created on first use, so static registrations in other files work in whatever order they are
    // initialized.
    static std::vector<KitCommandSetup> setups;
    return setups;
}
}  // namespace

KitCommandRegistration::KitCommandRegistration(KitCommandSetup setup) {
    Registry().push_back(setup);
}

void SetupKitCommands(CLI::App& root) {
    for (KitCommandSetup setup : Registry()) setup(root);
}
