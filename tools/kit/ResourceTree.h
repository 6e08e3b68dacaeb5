#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The resources of an executable as the loader finds them: three levels of directories (type,
// name, language), each entry keyed by a name or an integer id, the last level holding the
// data. Everything a directory and a data entry store is kept, so that a tree read from a file
// and written again holds the same resources, byte for byte.

// The system's resource types (RT_*) the kit deals with, by their ids.
inline constexpr std::uint32_t kIconResourceType = 3;        // RT_ICON: one picture of an icon
inline constexpr std::uint32_t kMenuResourceType = 4;        // RT_MENU
inline constexpr std::uint32_t kIconGroupResourceType = 14;  // RT_GROUP_ICON: an icon's list of pictures

// A directory entry's key. Names are stored as they are; the loader compares them without
// regard to the case of ASCII letters (the resource compiler writes them in capitals).
struct ResourceKey {
    std::optional<std::u16string> name;  // set for a named entry
    std::uint32_t id = 0;                // the id of an id entry

    static ResourceKey Id(std::uint32_t id) { return ResourceKey{std::nullopt, id}; }
    static ResourceKey Named(std::u16string_view name) { return ResourceKey{std::u16string(name), 0}; }

    // The entry the loader takes for this key: the same id, or a name equal once ASCII
    // letters are folded.
    bool Matches(const ResourceKey& wanted) const;
    // What a message shows: the id in decimal, a name in double quotes.
    std::string Shown() const;
    bool operator==(const ResourceKey&) const = default;
};

// The loader finds entries by binary search: named entries first, in order of their names
// with ASCII letters folded to capitals, then id entries in ascending order.
std::strong_ordering LoaderOrder(const ResourceKey& a, const ResourceKey& b);

// The fields of a directory table besides its entries.
struct ResourceDirectoryHeader {
    std::uint32_t characteristics = 0;
    std::uint32_t timeDateStamp = 0;
    std::uint16_t majorVersion = 0;
    std::uint16_t minorVersion = 0;
    bool operator==(const ResourceDirectoryHeader&) const = default;
};

struct ResourceData {
    std::vector<std::uint8_t> bytes;
    std::uint32_t codePage = 0;
    std::uint32_t reserved = 0;
    bool operator==(const ResourceData&) const = default;
};

struct ResourceLanguage {
    ResourceKey key;  // a language id (2052 for Chinese (PRC), 0 for neutral)
    ResourceData data;
    bool operator==(const ResourceLanguage&) const = default;
};

struct ResourceName {
    ResourceKey key;
    ResourceDirectoryHeader header;
    std::vector<ResourceLanguage> languages;
    bool operator==(const ResourceName&) const = default;
};

struct ResourceType {
    ResourceKey key;
    ResourceDirectoryHeader header;
    std::vector<ResourceName> names;
    bool operator==(const ResourceType&) const = default;
};

struct ResourceTree {
    ResourceDirectoryHeader header;
    std::vector<ResourceType> types;

    const ResourceType* FindType(const ResourceKey& type) const;
    const ResourceName* Find(const ResourceKey& type, const ResourceKey& name) const;

    // Makes `data` the one language of resource (type, name), stored under `language`: the
    // other languages of the resource go, so the loader cannot pick an old one for a player of
    // another language. A data entry that was there under that language keeps its code page.
    // The type and the name are added when the tree lacks them.
    void Replace(const ResourceKey& type, const ResourceKey& name, std::uint32_t language,
                 std::vector<std::uint8_t> bytes);
    // Removes resource (type, name) in all its languages, and the type when it is left empty.
    void Remove(const ResourceKey& type, const ResourceKey& name);

    bool operator==(const ResourceTree&) const = default;
};
