#pragma once

#include <windows.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "bench/startup/FrameSignature.h"
#include "bench/startup/TimedStart.h"
#include "bench/startup/TimerCommandLine.h"
#include "toolkit/win32/handles/UniqueHandle.h"

// What the timers share around their one measurement: the watched frame read from its
// picture, the screen to watch it on, and the programs measured in turns. The programs take
// turns, in reverse order every other round so that neither always runs first; round 0
// warms up (the first start of anything in a fresh prefix pays for files the later ones find
// cached). After each measurement the program's frame must have left the screen, or the next
// one would be timed against it: then the run stops.
//
// MEASURE(program, frame, screen) gives a measurement with ok, whyNot and windowOrigin;
// REPORT(program, round, warmup, measurement) prints it. The result is the exit code: 0 when
// every measurement was taken, FAILED when one was not, USAGE when there is no frame or
// screen (with the reason on stderr, under TIMER's name).
template <typename Measure, typename Report>
int MeasureInTurns(const char* timer, const std::wstring& picture, const std::vector<POINT>& points,
                   const std::vector<TimedProgram>& programs, int rounds, int failed, int usage,
                   Measure measure, Report report) {
    // An ended program's windows leave the screen within moments; more means something is stuck.
    constexpr DWORD kFrameGoneTimeoutMs = 10000;

    std::wstring whyNot;
    const std::optional<FrameSignature> frame = FrameSignature::FromPicture(picture, points, whyNot);
    if (!frame) {
        std::fprintf(stderr, "%s: %s\n", timer, JsonString(whyNot).c_str());
        return usage;
    }
    // The screen's device context: every measurement is watched through it.
    const WindowDc screen(nullptr);
    if (!screen.Get()) {
        std::fprintf(stderr, "%s: no screen to watch\n", timer);
        return usage;
    }

    int exitCode = 0;
    const size_t count = programs.size();
    for (int round = 0; round <= rounds; ++round) {
        for (size_t turn = 0; turn < count; ++turn) {
            const TimedProgram& program = programs[round % 2 == 0 ? turn : count - 1 - turn];
            auto measurement = measure(program, *frame, screen.Get());
            if (!WaitUntilFrameGone(*frame, screen.Get(), measurement.windowOrigin, kFrameGoneTimeoutMs)) {
                measurement.ok = false;
                measurement.whyNot = L"its frame stayed on the screen after it ended";
                report(program, round, round == 0, measurement);
                return failed;
            }
            report(program, round, round == 0, measurement);
            if (!measurement.ok) exitCode = failed;
        }
    }
    return exitCode;
}
