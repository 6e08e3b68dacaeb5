#include "launcher/ServiceAddressPolicy.h"

#include "launcher/WebScheme.h"

namespace {

// Units that end an argument on a command line, or have no place in an address at all.
bool BreaksOutOfAddress(char16_t unit) {
    return unit <= u' ' || unit == u'\x7F' || unit == u'"';
}

// The first unit after "scheme://" must begin a host: "http:///path" and "http://?x" name
// none, and handlers guess wildly at what they mean.
bool BeginsHost(char16_t unit) {
    return unit != u'/' && unit != u'\\' && unit != u'?' && unit != u'#';
}

}  // namespace

bool IsOpenableServiceAddress(std::u16string_view address) {
    for (const char16_t unit : address) {
        if (BreaksOutOfAddress(unit)) return false;
    }
    const std::size_t scheme = WebSchemeLength(address);
    return scheme > 0 && address.size() > scheme && BeginsHost(address[scheme]);
}
