#include "tools/kit/DecimalArgument.h"

#include <charconv>
#include <system_error>

#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"

int ParseDecimalArgument(const std::string& text, const char* option) {
    const std::string what = std::string(option) + " '" + PrintableText(text) + "'";
    const std::size_t digitsFrom = !text.empty() && text.front() == '-' ? 1 : 0;
    bool digitsOnly = text.size() > digitsFrom;
    for (std::size_t i = digitsFrom; i < text.size(); ++i)
        digitsOnly = digitsOnly && text[i] >= '0' && text[i] <= '9';
    if (!digitsOnly) {
        throw KitFailure{kExitBadInput,
                         what + ": expected a whole number in decimal digits, with an optional leading '-'"};
    }
    int value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc::result_out_of_range || end != text.data() + text.size())
        throw KitFailure{kExitBadInput, what + ": out of range"};
    return value;
}
