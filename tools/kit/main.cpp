// microclient-kit: the operator's tool for checking and branding a launcher build.
#include <cstdio>

#include "KitCommand.h"

int main(int argc, char** argv) {
    CLI::App app{"microclient-kit: inspect and brand the micro-client launcher"};
    app.require_subcommand(1);
    SetupKitCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e);
    } catch (const KitFailure& failure) {
        std::fprintf(stderr, "microclient-kit: %s\n", failure.message.c_str());
        return failure.exitCode;
    }
    return kExitOk;
}
