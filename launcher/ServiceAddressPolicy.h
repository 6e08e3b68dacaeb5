#pragma once

#include <string_view>

// Which customer-service addresses the service button may hand to the shell.
//
// The address comes from the URL trailer, plain text behind the executable that anyone can
// edit. The shell opens whatever it is given with its default handler: a path or a file:
// address would start a program, and a quote or a space inside a web address would add
// arguments to the browser's command line. So only a well-formed web address is opened:
// "http://" or "https://" (the scheme in any letter case), a host right after the slashes,
// and no space, control character or double quote anywhere.
bool IsOpenableServiceAddress(std::u16string_view address);
