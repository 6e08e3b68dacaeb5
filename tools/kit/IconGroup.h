#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/kit/IconImage.h"
#include "tools/kit/ResourceTree.h"

// An icon as an executable holds it: a group resource (RT_GROUP_ICON) listing its pictures,
// each picture an icon resource (RT_ICON) of its own, found by the id the group gives.

// The pictures of the group `group`, in the group's order. Nothing, and the reason in
// `problem`, when the tree has no such group, the group is malformed or a picture it lists is
// missing.
std::optional<std::vector<IconImage>> ReadIconGroup(const ResourceTree& tree, const ResourceKey& group,
                                                    std::string& problem);

// An icon file (.ico) holding the pictures: the icon directory, its entries, the pictures.
std::string IconFileBytes(const std::vector<IconImage>& images);

// Gives the tree the icon `images` as group `group` in `language`: the group's old pictures
// go (those no other group lists), the new ones take their ids in order and then the lowest
// ids no icon resource uses. Fails with a KitFailure (rejected) when no ids are left.
void ReplaceIconGroup(ResourceTree& tree, const ResourceKey& group, std::uint32_t language,
                      const std::vector<IconImage>& images);
