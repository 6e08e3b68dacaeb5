#include "tools/kit/ResourceSectionReader.h"

#include <algorithm>
#include <set>
#include <string>

#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/ResourceSectionFormat.h"

namespace fs = std::filesystem;
using namespace resource_section_format;

namespace {

class SectionReader {
public:
    SectionReader(const fs::path& path, const ResourceSectionBytes& section)
        : m_path(path), m_section(section) {}

    ResourceTree ReadTree() {
        ResourceTree tree;
        tree.header = ReadHeader(0);
        for (const Entry& type : ReadEntries(0, "the type table")) {
            const std::string typeShown = "type " + type.key.Shown();
            ResourceType& typeNode = tree.types.emplace_back(ResourceType{type.key, {}, {}});
            const std::uint32_t names = Subdirectory(type, typeShown, "names");
            typeNode.header = ReadHeader(names);
            for (const Entry& name : ReadEntries(names, "the name table of " + typeShown)) {
                const std::string nameShown = typeShown + ", name " + name.key.Shown();
                ResourceName& nameNode = typeNode.names.emplace_back(ResourceName{name.key, {}, {}});
                const std::uint32_t languages = Subdirectory(name, nameShown, "languages");
                nameNode.header = ReadHeader(languages);
                for (const Entry& language : ReadEntries(languages, "the language table of " + nameShown)) {
                    const std::string shown = nameShown + ", language " + language.key.Shown();
                    nameNode.languages.push_back(ResourceLanguage{language.key, ReadData(language, shown)});
                }
            }
        }
        return tree;
    }

private:
    struct Entry {
        ResourceKey key;
        std::uint32_t target;  // OffsetToData: a subdirectory (high bit) or a data entry
    };

    [[noreturn]] void Damaged(const std::string& what) const {
        throw KitFailure{kExitBadInput,
                         PrintableText(m_path.string()) + ": a damaged resource section: " + what};
    }

    std::uint64_t Size() const { return m_section.bytes.size(); }

    std::uint32_t Read(std::uint64_t at, std::size_t size, const std::string& what) const {
        if (at > Size() || Size() - at < size)
            Damaged(what + " lies outside the section's data (" + std::to_string(Size()) + " bytes)");
        std::uint32_t value = 0;
        for (std::size_t i = 0; i < size; ++i)
            value |= std::to_integer<std::uint32_t>(m_section.bytes[static_cast<std::size_t>(at + i)])
                     << (8 * i);
        return value;
    }

    ResourceDirectoryHeader ReadHeader(std::uint32_t table) const {
        ResourceDirectoryHeader header;
        header.characteristics = Read(table + kCharacteristicsField, 4, "a directory table");
        header.timeDateStamp = Read(table + kTimeDateStampField, 4, "a directory table");
        header.majorVersion =
            static_cast<std::uint16_t>(Read(table + kMajorVersionField, 2, "a directory table"));
        header.minorVersion =
            static_cast<std::uint16_t>(Read(table + kMinorVersionField, 2, "a directory table"));
        return header;
    }

    std::uint32_t Subdirectory(const Entry& entry, const std::string& where, const char* holding) const {
        if ((entry.target & kSubdirectoryFlag) == 0)
            Damaged(where + " holds data where the loader expects a table of " + holding);
        return entry.target & kOffsetMask;
    }

    std::vector<Entry> ReadEntries(std::uint32_t table, const std::string& shown) {
        if (!m_tables.insert(table).second) Damaged(shown + " is reached twice");
        const std::uint32_t named = Read(table + kNamedEntriesField, 2, shown);
        const std::uint32_t ids = Read(table + kIdEntriesField, 2, shown);
        // Tables that overlap could make a small section list billions of entries: a
        // well-formed one holds no more entries than fit in it side by side.
        m_entries += named + ids;
        if (m_entries * kDirectoryEntrySize > Size())
            Damaged("its tables list more entries than the section's " + std::to_string(Size()) +
                    " bytes can hold");
        std::vector<Entry> entries;
        for (std::uint32_t index = 0; index < named + ids; ++index) {
            const std::uint64_t at = table + kDirectoryTableSize + std::uint64_t{index} * kDirectoryEntrySize;
            const std::string what = "entry " + std::to_string(index + 1) + " of " + shown;
            const std::uint32_t nameField = Read(at, 4, what);
            const std::uint32_t target = Read(at + 4, 4, what);
            const bool isNamed = (nameField & kNameFlag) != 0;
            if (isNamed != (index < named))
                Damaged(what + " is " + (isNamed ? "named" : "an id") +
                        " where the table's counts say otherwise");
            entries.push_back(Entry{isNamed ? ResourceKey::Named(ReadName(nameField & kOffsetMask, what))
                                            : ResourceKey::Id(nameField),
                                    target});
        }
        // The loader could find only one of two entries with the same key.
        std::vector<const ResourceKey*> keys;
        for (const Entry& entry : entries) keys.push_back(&entry.key);
        std::sort(keys.begin(), keys.end(),
                  [](const ResourceKey* a, const ResourceKey* b) { return LoaderOrder(*a, *b) < 0; });
        const auto repeated =
            std::adjacent_find(keys.begin(), keys.end(),
                               [](const ResourceKey* a, const ResourceKey* b) { return a->Matches(*b); });
        if (repeated != keys.end()) Damaged(shown + " holds the key " + (*repeated)->Shown() + " twice");
        return entries;
    }

    std::u16string ReadName(std::uint32_t at, const std::string& what) {
        const std::string shown = "the name of " + what;
        const std::uint32_t length = Read(at, 2, shown);
        // Names shared by many entries could be read billions of times over.
        m_nameUnits += 1 + length;
        if (m_nameUnits * 2 > Size())
            Damaged("its names take more bytes than the section's " + std::to_string(Size()));
        std::u16string name;
        for (std::uint32_t i = 0; i < length; ++i)
            name += static_cast<char16_t>(Read(at + kNameLengthSize + std::uint64_t{i} * 2, 2, shown));
        return name;
    }

    ResourceData ReadData(const Entry& entry, const std::string& where) {
        if ((entry.target & kSubdirectoryFlag) != 0)
            Damaged(where + " is a table where the loader expects a data entry");
        const std::uint32_t at = entry.target;
        if (!m_dataEntries.insert(at).second)
            Damaged("the data entry of " + where + " is shared with another");
        const std::uint32_t rva = Read(at + kDataRvaField, 4, "the data entry of " + where);
        const std::uint32_t size = Read(at + kDataSizeField, 4, "the data entry of " + where);
        ResourceData data;
        data.codePage = Read(at + kDataCodePageField, 4, "the data entry of " + where);
        data.reserved = Read(at + kDataReservedField, 4, "the data entry of " + where);

        const std::uint64_t offset = std::uint64_t{rva} - m_section.rva;
        if (rva < m_section.rva || offset > Size() || Size() - offset < size) {
            Damaged("the data of " + where + " (" + std::to_string(size) + " bytes at address " +
                    std::to_string(rva) + ") lies outside the section's data");
        }
        // Overlapping data could make a small section claim gigabytes.
        m_claimed += size;
        if (m_claimed > Size())
            Damaged("its data entries claim more bytes than the section's " + std::to_string(Size()));
        const auto first = m_section.bytes.begin() + static_cast<std::ptrdiff_t>(offset);
        data.bytes.resize(size);
        std::transform(first, first + static_cast<std::ptrdiff_t>(size), data.bytes.begin(),
                       [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
        return data;
    }

    const fs::path& m_path;
    const ResourceSectionBytes& m_section;
    std::set<std::uint32_t> m_tables;
    std::set<std::uint32_t> m_dataEntries;
    std::uint64_t m_claimed = 0;
    std::uint64_t m_entries = 0;
    std::uint64_t m_nameUnits = 0;
};

}  // namespace

ResourceTree ReadResourceSection(const fs::path& path, const ResourceSectionBytes& section) {
    return SectionReader(path, section).ReadTree();
}
