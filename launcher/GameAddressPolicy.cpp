#include "launcher/GameAddressPolicy.h"

#include "launcher/WebScheme.h"

namespace {

constexpr std::u16string_view kGameAddressStart = u"http://";

}  // namespace

std::optional<std::u16string_view> GameAddressForHandOff(std::u16string_view address) {
    const std::size_t start = address.find(kGameAddressStart);
    // At 0 or nowhere the address goes whole.
    if (start != std::u16string_view::npos && start > 0) address.remove_prefix(start);
    if (WebSchemeLength(address) == 0) return std::nullopt;
    return address;
}
