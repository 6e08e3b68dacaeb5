#include "tools/kit/TrailerAddresses.h"

#include "app/TrailerRules.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"

namespace {

void CheckAddress(const char* option, const std::string& address) {
    switch (FindTrailerAddressProblem(address)) {
        case TrailerAddressProblem::None:
            return;
        case TrailerAddressProblem::Empty:
            throw KitFailure{
                kExitRejected,
                std::string(option) + " is empty: the launcher would take the other address in its place"};
        case TrailerAddressProblem::HoldsSeparator:
            throw KitFailure{kExitRejected, std::string(option) +
                                                " holds \"|\", which separates the two addresses: " +
                                                PrintableText(address)};
        case TrailerAddressProblem::HoldsZeroByte:
            throw KitFailure{kExitRejected,
                             std::string(option) + " holds a zero byte, which would end the trailer there"};
    }
}

}  // namespace

std::string CheckedTrailerText(const std::string& login, const std::string& service) {
    CheckAddress("--login", login);
    CheckAddress("--service", service);
    std::string text = ComposeTrailerText(login, service);
    if (text.size() > kMaxTrailerTextSize) {
        throw KitFailure{kExitRejected, "the trailer text would be " + std::to_string(text.size()) +
                                            " bytes (login " + std::to_string(login.size()) +
                                            " + 1 + service " + std::to_string(service.size()) +
                                            "); at most " + std::to_string(kMaxTrailerTextSize) +
                                            " fit before its zero byte"};
    }
    return text;
}
