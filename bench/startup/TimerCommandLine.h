#pragma once

#include <windows.h>

#include <string>
#include <utility>

// What the timers (startup-timer, handoff-timer) read from their command lines and write
// into their JSON lines.

struct TimedProgram {
    std::string name;  // ASCII, for the JSON lines
    std::wstring path;
};

// A whole non-negative decimal number.
bool ParseNumber(const wchar_t* text, long& value);
// X,Y
bool ParsePoint(const wchar_t* text, POINT& point);
// NAME=PATH, the name of letters, digits, - and _.
bool ParseProgram(const wchar_t* text, TimedProgram& program);
// The text as a JSON string: our reasons are plain ASCII but for paths, anything else goes
// out escaped.
std::string JsonString(const std::wstring& text);

// Reads what both timers take from their command lines into `arguments` (a record with
// picture, points, rounds, options.settleMs, options.timeoutMs and programs): --frame,
// --point, --rounds, --settle-ms, --timeout-ms and the NAME=PATH programs. An option with a
// value is first offered to `ownOption(option, value)`, which answers whether it took it. The
// caller checks its own options and that there is a program afterwards. nullptr, or what
// was wrong.
template <typename Arguments, typename OwnOption>
const char* ParseTimerArguments(int argc, wchar_t** argv, Arguments& arguments, OwnOption ownOption) {
    for (int i = 1; i < argc; ++i) {
        const std::wstring option = argv[i];
        const bool hasValue = i + 1 < argc;
        long number = 0;
        if (hasValue && ownOption(option, argv[i + 1])) {
            ++i;
        } else if (option == L"--frame" && hasValue) {
            arguments.picture = argv[++i];
        } else if (option == L"--point" && hasValue) {
            POINT point;
            if (!ParsePoint(argv[++i], point)) return "a point is X,Y";
            arguments.points.push_back(point);
        } else if (option == L"--rounds" && hasValue) {
            if (!ParseNumber(argv[++i], number) || number < 1) return "--rounds needs a number of at least 1";
            arguments.rounds = static_cast<int>(number);
        } else if (option == L"--settle-ms" && hasValue) {
            if (!ParseNumber(argv[++i], number)) return "--settle-ms needs a number";
            arguments.options.settleMs = static_cast<DWORD>(number);
        } else if (option == L"--timeout-ms" && hasValue) {
            if (!ParseNumber(argv[++i], number) || number < 1) return "--timeout-ms needs a number";
            arguments.options.timeoutMs = static_cast<DWORD>(number);
        } else if (option.starts_with(L"--")) {
            return "unknown option, or an option without its value";
        } else {
            TimedProgram program;
            if (!ParseProgram(argv[i], program))
                return "a program is NAME=PATH, the name of letters, digits, - and _";
            arguments.programs.push_back(std::move(program));
        }
    }
    if (arguments.picture.empty()) return "--frame is required";
    if (arguments.points.empty()) return "at least one --point is required";
    return nullptr;
}
