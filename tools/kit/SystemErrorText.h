#pragma once

#include <string>

// The system's reason for the call that just failed (errno on POSIX, GetLastError on
// Windows), in the same words on both for what an operator meets: "No such file or
// directory", "Permission denied", "No space left on device", ...
std::string LastSystemErrorText();
