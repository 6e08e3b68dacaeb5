// handoff-timer: how long programs take from the login page's hand-off to the game window's
// first frame on the screen, measured from inside the Wine session the way a player's
// desktop would see it: the first frame counts once the screen shows it.
//
//   handoff-timer --frame PICTURE --point X,Y [--point X,Y ...] --address URL
//                 [--window-title TITLE] [--rounds N] [--settle-ms MS] [--timeout-ms MS]
//                 NAME=PROGRAM NAME=PROGRAM ...
//
// Each program is started with PICTURE as its only argument (the launcher ignores its
// command line; the reference paints the picture). Once its login page (the mailbox of its
// first page, tests/standin/MailboxProtocol.h: the stand-in browser's in the launcher) says
// it has loaded and the login screen has stood for --settle-ms, the page is told to navigate
// to URL, as a click on its link would. From then on the clock runs until the screen shows
// PICTURE's colours at the points (relative to its top-left corner) in the program's visible
// window titled TITLE. The programs take turns, in reverse order every other round so that
// neither always runs first; an extra first round warms the caches and is marked as such.
// Each hand-off prints one line of JSON:
//   {"program":NAME,"round":R,"warmup":B,"ok":true,"page_ready_ms":P,"window_ms":W,
//    "answer_ms":A,"first_frame_ms":F,"window":[X,Y,WIDTH,HEIGHT]}
//   {"program":NAME,"round":R,"warmup":B,"ok":false,"error":TEXT}
// Exit code 0 when every hand-off was measured, 1 when one failed, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/startup/FrameSignature.h"
#include "bench/startup/MeasuredInTurns.h"
#include "bench/startup/TimedHandOff.h"
#include "bench/startup/TimedStart.h"
#include "bench/startup/TimerCommandLine.h"

namespace {

constexpr int kExitFailedHandOff = 1;
constexpr int kExitUsage = 2;
// The launcher's game window keeps this title whatever the page's title is.
constexpr wchar_t kDefaultWindowTitle[] = L"tembrel";

struct Arguments {
    std::wstring picture;
    std::vector<POINT> points;
    int rounds = 5;
    HandOffOptions options;
    std::vector<TimedProgram> programs;
};

int Usage(const char* problem) {
    std::fprintf(stderr, "handoff-timer: %s\n", problem);
    std::fprintf(stderr,
                 "usage: handoff-timer --frame PICTURE --point X,Y [--point X,Y ...] --address URL "
                 "[--window-title TITLE] [--rounds N] [--settle-ms MS] [--timeout-ms MS] NAME=PROGRAM ...\n");
    return kExitUsage;
}

const char* ParseArguments(int argc, wchar_t** argv, Arguments& arguments) {
    arguments.options.windowTitle = kDefaultWindowTitle;
    const auto handOffOption = [&arguments](const std::wstring& option, const wchar_t* value) {
        if (option == L"--address") {
            arguments.options.address = value;
        } else if (option == L"--window-title") {
            arguments.options.windowTitle = value;
        } else {
            return false;
        }
        return true;
    };
    if (const char* problem = ParseTimerArguments(argc, argv, arguments, handOffOption)) return problem;
    if (arguments.options.address.empty()) return "--address is required";
    if (arguments.options.windowTitle.empty()) return "--window-title must not be empty";
    if (arguments.programs.empty()) return "no program to time";
    return nullptr;
}

void Report(const TimedProgram& program, int round, bool warmup, const HandOffMeasurement& measurement) {
    std::printf("{\"program\":\"%s\",\"round\":%d,\"warmup\":%s,", program.name.c_str(), round,
                warmup ? "true" : "false");
    if (measurement.ok) {
        std::printf(
            "\"ok\":true,\"page_ready_ms\":%.3f,\"window_ms\":%.3f,\"answer_ms\":%.3f,"
            "\"first_frame_ms\":%.3f,\"window\":[%ld,%ld,%ld,%ld]}\n",
            measurement.pageReadyMs, measurement.windowMs, measurement.answerMs, measurement.firstFrameMs,
            static_cast<long>(measurement.windowOrigin.x), static_cast<long>(measurement.windowOrigin.y),
            static_cast<long>(measurement.windowSize.cx), static_cast<long>(measurement.windowSize.cy));
    } else {
        std::printf("\"ok\":false,\"error\":%s}\n", JsonString(measurement.whyNot).c_str());
    }
    std::fflush(stdout);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    Arguments arguments;
    if (const char* problem = ParseArguments(argc, argv, arguments)) return Usage(problem);
    return MeasureInTurns(
        "handoff-timer", arguments.picture, arguments.points, arguments.programs, arguments.rounds,
        kExitFailedHandOff, kExitUsage,
        [&](const TimedProgram& program, const FrameSignature& frame, HDC screen) {
            return MeasureHandOff(program.path, arguments.picture, frame, screen, arguments.options);
        },
        Report);
}
