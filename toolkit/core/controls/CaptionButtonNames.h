#pragma once

// The names by which a skinned window's caption buttons do their part without code of the
// window's own: a click on a control of one of these names closes, minimizes, maximizes or
// restores the window. Skins rely on them, so they never change.
inline constexpr char16_t kCloseButtonName[] = u"closebtn";
inline constexpr char16_t kMinimizeButtonName[] = u"minbtn";
inline constexpr char16_t kMaximizeButtonName[] = u"maxbtn";
inline constexpr char16_t kRestoreButtonName[] = u"restorebtn";
