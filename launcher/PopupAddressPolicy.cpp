#include "launcher/PopupAddressPolicy.h"

#include "launcher/WebScheme.h"

namespace {

constexpr std::u16string_view kBlankPage = u"about:blank";

char16_t LowerAscii(char16_t unit) {
    return (unit >= u'A' && unit <= u'Z') ? static_cast<char16_t>(unit - u'A' + u'a') : unit;
}

bool IsBlankPage(std::u16string_view address) {
    if (address.size() != kBlankPage.size()) return false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (LowerAscii(address[i]) != kBlankPage[i]) return false;
    }
    return true;
}

}  // namespace

bool MayOpenInPopup(std::u16string_view address) {
    return WebSchemeLength(address) > 0 || IsBlankPage(address);
}
