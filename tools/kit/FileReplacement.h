#pragma once

#include <filesystem>
#include <string_view>

// Gives `target` the contents `bytes` all at once: they go to a temporary file in the same
// folder, which is flushed to disk and then renamed over the target. A reader (or a crash)
// sees the old file or the new one, never half of one, and a failure removes the temporary
// file and leaves the target as it was. Fails with a KitFailure naming the target.
void ReplaceFileContents(const std::filesystem::path& target, std::string_view bytes,
                         std::filesystem::perms permissions);
