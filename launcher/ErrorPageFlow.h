#pragma once

#include <optional>
#include <string>
#include <string_view>

// What a browser window does when its top-level page cannot be loaded: instead of the
// engine's own error page it opens the blank page and writes the launcher's error page
// (ErrorPageText.h) into it, whose retry button goes to the address that failed.
//
// It never goes round in a loop: only a web address that failed brings up the error page,
// so the blank page failing in turn (as it does under an engine that can load nothing)
// leaves things as they are; and nothing is retried unless the player presses the button.
// The window tells it about its top-level page only; frames and the page's own resources
// are none of its business.
class ErrorPageFlow {
public:
    // Where the error page is written: the engine's blank page.
    static constexpr std::u16string_view kAddress = u"about:blank";

    // The top-level page at address could not be loaded. True when the engine's error page
    // is to be cancelled and the browser sent to kAddress.
    bool PageFailed(std::u16string_view address);
    // True for the navigation that brings up the error page: it is the launcher's own, and
    // nothing that looks at the page's navigations (the hand-off) is to see it.
    bool IsErrorPageNavigation(std::u16string_view address) const;
    // The top-level document at address has loaded. The error page to write into it when it
    // is the one the flow opened; from a page of any other address on, no error page shows.
    std::optional<std::u16string> DocumentLoaded(std::u16string_view address);
    // The address the error page on show retries; nothing while none is shown.
    std::optional<std::u16string_view> RetryAddress() const;

private:
    enum class State { None, Opening, Shown };

    State m_state = State::None;
    std::u16string m_failedAddress;
};
