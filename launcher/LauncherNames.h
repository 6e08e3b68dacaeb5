#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/controls/CaptionButtonNames.h"
#include "toolkit/core/controls/Geometry.h"

// The launcher's fixed names and sizes, written once for its windows, the kit and the tests.
// Skins, settings and other programs rely on every one of them: they never change, their
// misspellings included.

// The three layouts a skin package must hold, at its root.
inline constexpr char16_t kLoginLayoutFile[] = u"login.xml";
inline constexpr char16_t kLoginWebFrameLayoutFile[] = u"loginWebWnd.xml";
inline constexpr char16_t kGameLayoutFile[] = u"playGameWindow.xml";
inline constexpr std::u16string_view kLauncherLayoutFiles[] = {kLoginLayoutFile, kLoginWebFrameLayoutFile,
                                                               kGameLayoutFile};

// Controls the launcher's code looks up by name. The login window's minimize and close
// buttons, and the game window's caption buttons, are the skinned window's own names.
inline constexpr char16_t kBrowserControlName[] = u"WebBrowser";
inline constexpr char16_t kServiceButtonName[] = u"kefubtn";
inline constexpr char16_t kRefreshButtonName[] = u"refreshbtn";
inline constexpr char16_t kLogoControlName[] = u"logo";
inline constexpr char16_t kTitleLabelName[] = u"titelLabel";

// The game window registers its logo, made from the program's icon, under this name among
// its images; the skin package holds no file of that name, and the layout names it.
inline constexpr char16_t kLogoImageName[] = u"Logo.png";

// WS_POPUPWINDOW | WS_CAPTION | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN: how the login
// window and its web frame are created; each restyles itself once its window exists.
inline constexpr uint32_t kLoginWindowStyle = 0x96C80000;

// The game window's client size when it is not maximized; the hand-off shows it maximized.
inline constexpr SIZE kGameWindowRestoredClient{1286, 768};
