// microclient-kit: the operator's tool for checking and branding a launcher build.
#include <cstdio>
#include <exception>

#include "tools/kit/KitCommand.h"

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
    } catch (const std::exception& error) {
        // A file that fails while it is being read (an I/O error) ends the command, not the tool.
        std::fprintf(stderr, "microclient-kit: %s\n", error.what());
        return kExitBadInput;
    }
    return kExitOk;
}
