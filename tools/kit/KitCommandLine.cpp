#include "tools/kit/KitCommandLine.h"

#include <cstdio>
#include <exception>
#include <string>

#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"

namespace {

// The parser's message, with whatever of the command line it quotes made printable.
std::string UsageMessage(const CLI::App*, const CLI::Error& error) {
    return PrintableText(error.what()) + "\nRun with --help for more information.\n";
}

}  // namespace

int RunKitCommandLine(int argc, const char* const* argv) {
    // Named, rather than after argv[0]: the help reads the same wherever the kit lies and
    // however it was started.
    CLI::App app{"microclient-kit: inspect and brand the micro-client launcher", "microclient-kit"};
    app.require_subcommand(1);
    app.failure_message(UsageMessage);
    SetupKitCommands(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError& verdict) {
        // A command's own verdict, its report already printed.
        return verdict.get_exit_code();
    } catch (const CLI::ParseError& e) {
        // Help is printed and ends with 0. Every other refusal of the command line (an unknown
        // option, a missing or surplus argument, a value that fails its check) is a usage
        // error: the parser's message, and the exit code every command documents for bad
        // arguments, not the parser's own 104 to 109.
        return app.exit(e) == kExitOk ? kExitOk : kExitBadInput;
    } catch (const KitFailure& failure) {
        std::fprintf(stderr, "microclient-kit: %s\n", failure.message.c_str());
        return failure.exitCode;
    } catch (const std::exception& error) {
        // A file that fails while it is being read (an I/O error) ends the command, not the tool.
        std::fprintf(stderr, "microclient-kit: %s\n", PrintableText(error.what()).c_str());
        return kExitBadInput;
    }
    return kExitOk;
}
