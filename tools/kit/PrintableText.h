#pragma once

#include <string>
#include <string_view>

// Text from the kit's inputs (entry names, layout text, settings, paths, arguments) as the kit
// prints it: a name in a skin package can hold any byte, and a terminal obeys the control
// characters among them (an escape sequence clears the screen, a carriage return writes over
// the "ok" before it). So every character a terminal would act on is written as an escape:
//   - CR, LF and TAB as \r, \n and \t, every other C0 control and DEL as \xHH;
//   - the C1 controls U+0080 to U+009F as \uHHHH (some terminals take them as ESC sequences);
//   - a byte that is not part of well-formed UTF-8 as \xHH;
//   - the backslash itself as \\, so that an escape always reads back one way.
// Every other character, non-ASCII text included, is kept as it is.
std::string PrintableText(std::string_view bytes);

// A JSON text (well-formed UTF-8, as nlohmann's dump writes it) with DEL and the C1 controls
// in its strings written as \u escapes, which the library leaves raw. Outside strings JSON is
// ASCII without controls, so only string contents change, and the text still parses to the
// same values.
std::string PrintableJson(std::string_view json);
