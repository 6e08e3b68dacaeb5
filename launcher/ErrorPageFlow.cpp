#include "launcher/ErrorPageFlow.h"

#include "launcher/ErrorPageText.h"
#include "launcher/WebScheme.h"

bool ErrorPageFlow::PageFailed(std::u16string_view address) {
    // Our own page, the engine's pages and local ones are not the server's: they get no
    // error page of ours, and so the error page can never bring up itself: when it is the
    // one that failed, it is simply not shown.
    if (WebSchemeLength(address) == 0) {
        if (IsErrorPageNavigation(address)) m_state = State::None;
        return false;
    }
    m_failedAddress = address;
    m_state = State::Opening;
    return true;
}

bool ErrorPageFlow::IsErrorPageNavigation(std::u16string_view address) const {
    return m_state == State::Opening && address == kAddress;
}

std::optional<std::u16string> ErrorPageFlow::DocumentLoaded(std::u16string_view address) {
    if (address != kAddress) {
        m_state = State::None;
        return std::nullopt;
    }
    if (m_state != State::Opening) return std::nullopt;
    m_state = State::Shown;
    return ErrorPageHtml(m_failedAddress);
}

std::optional<std::u16string_view> ErrorPageFlow::RetryAddress() const {
    if (m_state != State::Shown) return std::nullopt;
    return std::u16string_view(m_failedAddress);
}
