#pragma once

#include <string>

// Reads a whole number the operator wrote on the command line: decimal digits with an
// optional leading '-', within the range of int. An empty text, a '+', white space, "0x10" or
// "1e3" are refused as a KitFailure (exit 2) naming the option: the command line parser would
// have read them as 0, 16 or 1000.
int ParseDecimalArgument(const std::string& text, const char* option);
