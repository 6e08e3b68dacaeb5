#pragma once

#include <string>
#include <string_view>

// What the launcher's error page says, and the one thing on it the player can do.
inline constexpr std::u16string_view kErrorPageMessage = u"无法连接到服务器，请检查网络后重试";
inline constexpr std::u16string_view kErrorPageRetryText = u"重试";
// The retry button's element id, by which the tests find it.
inline constexpr std::u16string_view kErrorPageRetryId = u"retry";

// The launcher's error page as HTML: the message and a retry button that goes to
// failedAddress, the page that could not be loaded. A plain link styled as a button, so the
// retry needs no script: it works wherever the engine runs none. The address goes into the
// link with every character that could end or leave the attribute written as a reference.
std::u16string ErrorPageHtml(std::u16string_view failedAddress);
