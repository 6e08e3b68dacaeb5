#pragma once

#include <string>

// The trailer text for the two addresses given on the command line as --login and --service,
// checked as the launcher will read them. Fails with a KitFailure (rejected) naming the option
// when an address is empty or holds "|" or a zero byte, and when the text would be longer than
// the launcher reads.
std::string CheckedTrailerText(const std::string& login, const std::string& service);
