#pragma once

#include <windows.h>

#include <string>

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
