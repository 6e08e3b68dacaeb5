// microclient-kit trailer show|stamp|clear: the URL trailer behind a launcher build's last
// section, read the way the launcher reads it and written the way the launcher needs it.
#include <cstdio>
#include <filesystem>
#include <string>

#include "tools/kit/FileReplacement.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/TrailerAddresses.h"
#include "tools/kit/TrailerImage.h"
#include "tools/kit/TrailerReport.h"
#include "tools/kit/Utf8Path.h"

namespace fs = std::filesystem;

namespace {

struct TrailerOptions {
    std::string exe;
    std::string login;
    std::string service;
    std::string output;
};

TrailerOptions& Options() {
    static TrailerOptions options;
    return options;
}

void WarnIfNotUtf8(const char* name, const std::optional<TrailerReport::Address>& address) {
    if (address && !address->decoded) {
        std::fprintf(
            stderr,
            "microclient-kit: the %s address is not UTF-8: the launcher reads it in the player's ANSI "
            "code page; shown here byte by byte\n",
            name);
    }
}

void Show() {
    const TrailerImage image = TrailerImage::Load(Utf8Path(Options().exe));
    const TrailerReport report = MakeTrailerReport(image.TrailerOffset(), image.TrailerText());
    WarnIfNotUtf8("login", report.login);
    WarnIfNotUtf8("service", report.service);
    std::printf("%s\n", TrailerReportJson(report).c_str());
}

void Stamp() {
    const TrailerOptions& options = Options();
    const std::string text = CheckedTrailerText(options.login, options.service);

    const TrailerImage image = TrailerImage::Load(Utf8Path(options.exe));
    image.CheckTrailerReplaceable("stamp");
    const fs::path target = options.output.empty() ? Utf8Path(options.exe) : Utf8Path(options.output);
    ReplaceFileContents(target, image.WithTrailer(text), image.Mode());
    std::printf("%s: stamped the URL trailer, %zu bytes at offset %u\n", PrintableText(target.string()).c_str(),
                text.size() + 1, static_cast<unsigned>(image.TrailerOffset()));
}

void Clear() {
    const TrailerImage image = TrailerImage::Load(Utf8Path(Options().exe));
    image.CheckTrailerReplaceable("clear");
    if (image.Tail().empty()) {
        std::printf("%s: no trailer, left as it was\n", PrintableText(image.Path().string()).c_str());
        return;
    }
    ReplaceFileContents(image.Path(), image.WithoutTrailer(), image.Mode());
    std::printf("%s: removed %zu bytes behind offset %u\n", PrintableText(image.Path().string()).c_str(),
                image.Tail().size(), static_cast<unsigned>(image.TrailerOffset()));
}

void SetupTrailerCommands(CLI::App& root) {
    CLI::App* trailer = root.add_subcommand(
        "trailer", "The login and customer-service addresses appended behind a launcher's last section");
    trailer->require_subcommand(1);
    TrailerOptions& options = Options();

    CLI::App* show = trailer->add_subcommand("show",
                                             "Print the trailer as the launcher reads it, as one JSON "
                                             "object: offset, text, pieces, login, service");
    show->add_option("EXE", options.exe, "The launcher executable")->required();
    show->callback(Show);

    CLI::App* stamp = trailer->add_subcommand(
        "stamp",
        "Write the two addresses behind the last section, replacing any trailer there (before signing)");
    stamp->add_option("EXE", options.exe, "The launcher executable")->required();
    stamp->add_option("--login", options.login, "The login page's address (piece 0)")->required();
    stamp->add_option("--service", options.service, "The customer-service page's address (piece 1)")
        ->required();
    stamp->add_option("-o,--output", options.output, "Write the stamped executable here instead of over EXE")
        ->check(NonEmptyPath());
    stamp->callback(Stamp);

    CLI::App* clear =
        trailer->add_subcommand("clear", "Remove the trailer, leaving the image as it was linked");
    clear->add_option("EXE", options.exe, "The launcher executable")->required();
    clear->callback(Clear);
}

const KitCommandRegistration registration{SetupTrailerCommands};

}  // namespace
