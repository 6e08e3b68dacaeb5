#pragma once

#include "toolkit/win32/window/WindowImplBase.h"

// What every window of the launcher (login window, login web frame, game window) answers the
// skinned-window base. The game window is the lowest of the three, so this lives with it and
// the login side takes it from here. All three share one registered class: other programs
// look for our windows by this name, so it never changes. Their layouts lie at the root of
// the skin package, and the package is the ZIP archive held in the executable's resources.
inline constexpr wchar_t kSkinWindowClassName[] = L"tembrel";
inline constexpr wchar_t kSkinLayoutFolder[] = L".\\";
inline constexpr UILIB_RESOURCETYPE kSkinResourceType = UILIB_ZIPRESOURCE;
inline constexpr unsigned kSkinPackageResourceId = 101;

// The program's icon: window icon of the login window, tray icon and logo of the game window.
inline constexpr unsigned kProgramIconResourceId = 103;
