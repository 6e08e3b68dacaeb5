#pragma once

// The caption of every message box the launcher itself shows: the refused second start, the
// unreadable executable, the exit confirmation.
inline constexpr wchar_t kMessageCaption[] = L"提示";
