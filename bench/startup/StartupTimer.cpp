// startup-timer: how long programs take from being started to showing their first frame,
// and how much memory they hold then, measured from inside the Wine session the way a
// player's desktop would see it: the first frame counts once the screen shows it.
//
//   startup-timer --frame PICTURE --point X,Y [--point X,Y ...] [--rounds N]
//                 [--settle-ms MS] [--timeout-ms MS] NAME=PROGRAM NAME=PROGRAM ...
//
// Every program must show PICTURE as its first frame in a top-level window of the
// picture's size; the points (opaque in the picture, relative to its top-left corner) are
// where the screen is watched. The programs take turns, in reverse order every other round
// so that neither always runs first; an extra first round warms the caches and is marked
// as such. Each start prints one line of JSON:
//   {"program":NAME,"round":R,"warmup":B,"ok":true,"window_ms":W,"first_frame_ms":F,
//    "peak_working_set_bytes":P}
//   {"program":NAME,"round":R,"warmup":B,"ok":false,"error":TEXT}
// Exit code 0 when every start was measured, 1 when one failed, 2 on a usage error.
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "bench/startup/FrameSignature.h"
#include "bench/startup/MeasuredInTurns.h"
#include "bench/startup/TimedStart.h"
#include "bench/startup/TimerCommandLine.h"

namespace {

constexpr int kExitFailedStart = 1;
constexpr int kExitUsage = 2;

struct Arguments {
    std::wstring picture;
    std::vector<POINT> points;
    int rounds = 5;
    StartOptions options;
    std::vector<TimedProgram> programs;
};

int Usage(const char* problem) {
    std::fprintf(stderr, "startup-timer: %s\n", problem);
    std::fprintf(stderr,
                 "usage: startup-timer --frame PICTURE --point X,Y [--point X,Y ...] [--rounds N] "
                 "[--settle-ms MS] [--timeout-ms MS] NAME=PROGRAM ...\n");
    return kExitUsage;
}

const char* ParseArguments(int argc, wchar_t** argv, Arguments& arguments) {
    const auto noneOfItsOwn = [](const std::wstring&, const wchar_t*) { return false; };
    if (const char* problem = ParseTimerArguments(argc, argv, arguments, noneOfItsOwn)) return problem;
    if (arguments.programs.empty()) return "no program to time";
    return nullptr;
}

void Report(const TimedProgram& program, int round, bool warmup, const StartMeasurement& measurement) {
    std::printf("{\"program\":\"%s\",\"round\":%d,\"warmup\":%s,", program.name.c_str(), round,
                warmup ? "true" : "false");
    if (measurement.ok) {
        std::printf(
            "\"ok\":true,\"window_ms\":%.3f,\"first_frame_ms\":%.3f,\"peak_working_set_bytes\":%lu}\n",
            measurement.windowMs, measurement.firstFrameMs,
            static_cast<unsigned long>(measurement.peakWorkingSet));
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
        "startup-timer", arguments.picture, arguments.points, arguments.programs, arguments.rounds,
        kExitFailedStart, kExitUsage,
        [&](const TimedProgram& program, const FrameSignature& frame, HDC screen) {
            return MeasureStart(program.path, frame, screen, arguments.options);
        },
        Report);
}
