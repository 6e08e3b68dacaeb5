#pragma once

#include <optional>
#include <string_view>

// Where the game window goes when the login page navigates to `address`, an address that
// holds the hand-off keyword.
//
// The game page's address begins at the first "http://" in it (exactly that, in that case);
// whatever the login page put before it is dropped, and an address without one goes whole.
// Only a web address is handed on: "http://" or "https://", in any letter case. The game
// browser is told to navigate by the launcher itself, outside the engine's own zone rules,
// so a file:, res: or mk: address would open local content with the page's say-so, and a
// network path (\\host\share) would make an SMB connection that can hand the player's
// credentials to that host. Nothing for any other address.
std::optional<std::u16string_view> GameAddressForHandOff(std::u16string_view address);
