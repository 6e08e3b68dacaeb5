/*
 * Converts between an executable's icon group and a list of IconImage values, and builds the .ico
 * form of such a list. Reading goes in two steps: the group's data is parsed into entries that
 * carry resource ids, then each id is followed to a picture's bytes in the tree. Writing runs the
 * other way, storing each picture under an id and then the group that lists those ids. The state
 * is the caller's ResourceTree, which only ReplaceIconGroup changes.
 */
#include "tools/kit/IconGroup.h"

#include <algorithm>
#include <set>

#include "tools/kit/KitCommand.h"
#include "tools/kit/LittleEndian.h"

using little_endian::Append16;
using little_endian::Append32;
using little_endian::Read16;
using little_endian::Read32;

namespace {

// GRPICONDIR and ICONDIR begin alike: reserved 0, type 1 (icon), the count of entries. A
// group's entry (GRPICONDIRENTRY) ends in the picture's resource id, a file's (ICONDIRENTRY)
// in the picture's offset in the file.
constexpr std::size_t kDirectorySize = 6;
constexpr std::uint16_t kIconDirectoryType = 1;
// Both kinds of entry share their first 12 bytes: a 2-byte id makes 14, a 4-byte offset makes 16.
constexpr std::size_t kGroupEntrySize = 14;
constexpr std::size_t kFileEntrySize = 16;
// A group entry has 16 bits for the id.
constexpr std::uint32_t kLargestIconId = 0xFFFF;

ResourceKey IconType() {
    return ResourceKey::Id(kIconResourceType);
}

ResourceKey GroupType() {
    return ResourceKey::Id(kIconGroupResourceType);
}

// A view, not a copy: the vector must outlive the span.
std::span<const std::byte> BytesOf(const std::vector<std::uint8_t>& bytes) {
    return std::as_bytes(std::span(bytes));
}

// The group's data and the language it is stored in: the first the table lists.
const ResourceLanguage* GroupData(const ResourceTree& tree, const ResourceKey& group) {
    // The result points into the tree, so it is to be used before the tree changes. It is null
    // both for an unknown group and for one without languages.
    const ResourceName* name = tree.Find(GroupType(), group);
    return name && !name->languages.empty() ? &name->languages.front() : nullptr;
}

struct GroupEntry {
    IconImage fields;  // without its bytes
    std::uint32_t bytesInResource;
    std::uint16_t id;
};

std::optional<std::vector<GroupEntry>> ParseGroup(const std::vector<std::uint8_t>& data,
                                                  std::string& problem) {
    const std::span<const std::byte> bytes = BytesOf(data);
    if (Read16(bytes, 0) != 0 || Read16(bytes, 2) != kIconDirectoryType) {
        problem = "the icon group does not begin with an icon directory";
        return std::nullopt;
    }
    const std::uint16_t count = *Read16(bytes, 4);
    // Three pictures need 6 + 3 * 14 = 48 bytes. This check keeps the reads in the loop within the
    // data; bytes after the list are ignored.
    if (bytes.size() < kDirectorySize + std::size_t{count} * kGroupEntrySize) {
        problem = "the icon group lists " + std::to_string(count) + " pictures but ends inside its list";
        return std::nullopt;
    }
    std::vector<GroupEntry> entries;
    for (std::size_t index = 0; index < count; ++index) {
        // The entry at index 1 starts at 6 + 14 = 20, with its id at 32.
        const std::size_t at = kDirectorySize + index * kGroupEntrySize;
        GroupEntry entry;
        entry.fields.width = data[at];
        entry.fields.height = data[at + 1];
        entry.fields.colourCount = data[at + 2];
        entry.fields.reserved = data[at + 3];
        entry.fields.planes = *Read16(bytes, at + 4);
        entry.fields.bitCount = *Read16(bytes, at + 6);
        entry.bytesInResource = *Read32(bytes, at + 8);
        entry.id = *Read16(bytes, at + 12);
        entries.push_back(entry);
    }
    return entries;
}

// The ids of the pictures every group but `except` lists.
std::set<std::uint32_t> IdsListedByOtherGroups(const ResourceTree& tree, const ResourceKey& except) {
    std::set<std::uint32_t> ids;
    const ResourceType* groups = tree.FindType(GroupType());
    if (!groups) return ids;
    for (const ResourceName& name : groups->names) {
        // Without this skip the group's own ids would count as shared, and none could be reused.
        if (name.key.Matches(except)) continue;
        for (const ResourceLanguage& language : name.languages) {
            std::string ignored;
            // A malformed group adds no ids, and its reason is dropped.
            if (const auto entries = ParseGroup(language.data.bytes, ignored)) {
                for (const GroupEntry& entry : *entries) ids.insert(entry.id);
            }
        }
    }
    return ids;
}

// Writes the 12 common bytes; the caller must add the id or the offset right after. The length
// comes from the picture's bytes, so it matches what is stored.
void AppendFields(std::string& out, const IconImage& image) {
    out += static_cast<char>(image.width);
    out += static_cast<char>(image.height);
    out += static_cast<char>(image.colourCount);
    out += static_cast<char>(image.reserved);
    Append16(out, image.planes);
    Append16(out, image.bitCount);
    Append32(out, static_cast<std::uint32_t>(image.bytes.size()));
}

}  // namespace

std::optional<std::vector<IconImage>> ReadIconGroup(const ResourceTree& tree, const ResourceKey& group,
                                                    std::string& problem) {
    const ResourceLanguage* data = GroupData(tree, group);
    if (!data) {
        problem = "there is no icon group " + group.Shown();
        return std::nullopt;
    }
    const std::optional<std::vector<GroupEntry>> entries = ParseGroup(data->data.bytes, problem);
    if (!entries) return std::nullopt;
    std::vector<IconImage> images;
    for (const GroupEntry& entry : *entries) {
        const ResourceName* picture = tree.Find(IconType(), ResourceKey::Id(entry.id));
        // One absent picture fails the whole read, so a caller gets a complete icon or nothing.
        if (!picture || picture->languages.empty()) {
            problem = "the icon group lists picture " + std::to_string(entry.id) + ", which is missing";
            return std::nullopt;
        }
        // The loader looks the picture up in the group's language first.
        const auto sameLanguage =
            std::find_if(picture->languages.begin(), picture->languages.end(),
                         [&](const ResourceLanguage& language) { return language.key == data->key; });
        IconImage image = entry.fields;
        image.bytes = (sameLanguage != picture->languages.end() ? *sameLanguage : picture->languages.front())
                          .data.bytes;
        images.push_back(std::move(image));
    }
    return images;
}

std::string IconFileBytes(const std::vector<IconImage>& images) {
    std::string file;
    Append16(file, 0);
    Append16(file, kIconDirectoryType);
    Append16(file, static_cast<std::uint16_t>(images.size()));
    // The pictures follow the directory directly. With two of 100 and 200 bytes, the first starts
    // at 6 + 2 * 16 = 38 and the second at 138.
    std::uint32_t offset = static_cast<std::uint32_t>(kDirectorySize + images.size() * kFileEntrySize);
    for (const IconImage& image : images) {
        AppendFields(file, image);
        Append32(file, offset);
        offset += static_cast<std::uint32_t>(image.bytes.size());
    }
    // The order must be that of the entries, or the offsets would point at the wrong pictures.
    for (const IconImage& image : images) file.append(image.bytes.begin(), image.bytes.end());
    return file;
}

void ReplaceIconGroup(ResourceTree& tree, const ResourceKey& group, std::uint32_t language,
                      const std::vector<IconImage>& images) {
    // The old pictures' ids, in the group's order, go to the new pictures first: an icon
    // branded with the pictures it had comes out as it was.
    std::vector<std::uint32_t> reusable;
    if (const ResourceLanguage* old = GroupData(tree, group)) {
        std::string ignored;
        if (const auto entries = ParseGroup(old->data.bytes, ignored)) {
            const std::set<std::uint32_t> shared = IdsListedByOtherGroups(tree, group);
            for (const GroupEntry& entry : *entries) {
                // An id another group lists is left alone, as overwriting it would change that
                // group's icon. An id listed twice is kept once, or two new pictures would land on
                // it.
                if (shared.count(entry.id) == 0 &&
                    std::find(reusable.begin(), reusable.end(), entry.id) == reusable.end())
                    reusable.push_back(entry.id);
            }
        }
    }
    std::set<std::uint32_t> taken;
    if (const ResourceType* pictures = tree.FindType(IconType())) {
        for (const ResourceName& name : pictures->names) {
            // Resources with a name instead of a number use up no id.
            if (!name.key.name) taken.insert(name.key.id);
        }
    }

    std::string groupData;
    Append16(groupData, 0);
    Append16(groupData, kIconDirectoryType);
    Append16(groupData, static_cast<std::uint16_t>(images.size()));
    // Only moves up: with 1, 2 and 4 taken, the free ids handed out are 3 and then 5.
    std::uint32_t nextFree = 1;
    for (std::size_t index = 0; index < images.size(); ++index) {
        std::uint32_t id = 0;
        if (index < reusable.size()) {
            id = reusable[index];
        } else {
            while (taken.count(nextFree) != 0) ++nextFree;
            id = nextFree;
            taken.insert(id);
        }
        // Pictures stored in earlier rounds stay in the tree when this throws.
        if (id > kLargestIconId)
            throw KitFailure{kExitRejected, "the executable has no icon resource id left for the new icon"};
        AppendFields(groupData, images[index]);
        Append16(groupData, static_cast<std::uint16_t>(id));
        tree.Replace(IconType(), ResourceKey::Id(id), language, images[index].bytes);
    }
    // With five reusable ids and two new pictures, the ids at index 2, 3 and 4 lose their
    // pictures.
    for (std::size_t index = images.size(); index < reusable.size(); ++index)
        tree.Remove(IconType(), ResourceKey::Id(reusable[index]));
    tree.Replace(GroupType(), group, language, std::vector<std::uint8_t>(groupData.begin(), groupData.end()));
}
