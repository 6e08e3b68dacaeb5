#include "tools/kit/ResourceSectionWriter.h"

#include <algorithm>
#include <limits>
#include <vector>

#include "tools/kit/KitCommand.h"
#include "tools/kit/LittleEndian.h"
#include "tools/kit/ResourceSectionFormat.h"

using namespace resource_section_format;
using little_endian::Put16;
using little_endian::Put32;

namespace {

std::uint64_t AlignToData(std::uint64_t offset) {
    return (offset + kDataAlignment - 1) / kDataAlignment * kDataAlignment;
}

// The entries of one table in the order the loader searches them.
template <typename Entry>
std::vector<const Entry*> InLoaderOrder(const std::vector<Entry>& entries) {
    std::vector<const Entry*> sorted;
    for (const Entry& entry : entries) sorted.push_back(&entry);
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const Entry* a, const Entry* b) { return LoaderOrder(a->key, b->key) < 0; });
    return sorted;
}

std::uint64_t NameSize(const ResourceKey& key) {
    return key.name ? kNameLengthSize + 2 * key.name->size() : 0;
}

// How much room each region of the section needs.
struct Regions {
    std::uint64_t tables = 0;
    std::uint64_t names = 0;
    std::uint64_t dataEntries = 0;
    std::uint64_t data = 0;

    bool tableTooLong = false;  // a table counts its named and its id entries in 16 bits each

    template <typename Entry>
    void AddTable(const std::vector<Entry>& entries) {
        tables += kDirectoryTableSize + entries.size() * kDirectoryEntrySize;
        const std::size_t named = static_cast<std::size_t>(std::count_if(
            entries.begin(), entries.end(), [](const Entry& entry) { return entry.key.name.has_value(); }));
        constexpr std::size_t kMostOfAKind = std::numeric_limits<std::uint16_t>::max();
        if (named > kMostOfAKind || entries.size() - named > kMostOfAKind) tableTooLong = true;
    }
};

Regions MeasureRegions(const ResourceTree& tree) {
    Regions regions;
    regions.AddTable(tree.types);
    for (const ResourceType& type : tree.types) {
        regions.names += NameSize(type.key);
        regions.AddTable(type.names);
        for (const ResourceName& name : type.names) {
            regions.names += NameSize(name.key);
            regions.AddTable(name.languages);
            for (const ResourceLanguage& language : name.languages) {
                regions.names += NameSize(language.key);
                regions.dataEntries += kDataEntrySize;
                regions.data = AlignToData(regions.data + language.data.bytes.size());
            }
        }
    }
    return regions;
}

template <typename Entry>
std::uint16_t NamedCount(const std::vector<Entry>& entries) {
    return static_cast<std::uint16_t>(std::count_if(
        entries.begin(), entries.end(), [](const Entry& entry) { return entry.key.name.has_value(); }));
}

class SectionWriter {
public:
    SectionWriter(const Regions& regions, std::uint32_t rva) : m_rva(rva) {
        m_nextName = regions.tables;
        m_nextDataEntry = AlignToData(regions.tables + regions.names);
        m_nextData = m_nextDataEntry + regions.dataEntries;
        m_bytes.assign(static_cast<std::size_t>(m_nextData + regions.data), '\0');
    }

    // Depth first: a table is placed, then for each of its entries in turn its name and
    // what it leads to.
    std::string Write(const ResourceTree& tree) {
        std::size_t typeEntry = BeginTable(tree.header, tree.types);
        for (const ResourceType* type : InLoaderOrder(tree.types)) {
            WriteKey(typeEntry, type->key);
            std::size_t nameEntry = BeginTable(type->header, type->names);
            PointAtTable(typeEntry, nameEntry);
            typeEntry += kDirectoryEntrySize;
            for (const ResourceName* name : InLoaderOrder(type->names)) {
                WriteKey(nameEntry, name->key);
                std::size_t languageEntry = BeginTable(name->header, name->languages);
                PointAtTable(nameEntry, languageEntry);
                nameEntry += kDirectoryEntrySize;
                for (const ResourceLanguage* language : InLoaderOrder(name->languages)) {
                    WriteKey(languageEntry, language->key);
                    Put32(m_bytes, languageEntry + 4, WriteData(language->data));
                    languageEntry += kDirectoryEntrySize;
                }
            }
        }
        return std::move(m_bytes);
    }

private:
    // Writes a table's header and reserves room for its entries; returns where the first goes.
    template <typename Entry>
    std::size_t BeginTable(const ResourceDirectoryHeader& header, const std::vector<Entry>& entries) {
        const std::size_t at = m_nextTable;
        m_nextTable += kDirectoryTableSize + entries.size() * kDirectoryEntrySize;
        const std::uint16_t named = NamedCount(entries);
        Put32(m_bytes, at + kCharacteristicsField, header.characteristics);
        Put32(m_bytes, at + kTimeDateStampField, header.timeDateStamp);
        Put16(m_bytes, at + kMajorVersionField, header.majorVersion);
        Put16(m_bytes, at + kMinorVersionField, header.minorVersion);
        Put16(m_bytes, at + kNamedEntriesField, named);
        Put16(m_bytes, at + kIdEntriesField, static_cast<std::uint16_t>(entries.size() - named));
        return at + kDirectoryTableSize;
    }

    void PointAtTable(std::size_t entry, std::size_t tableFirstEntry) {
        Put32(m_bytes, entry + 4,
              kSubdirectoryFlag | static_cast<std::uint32_t>(tableFirstEntry - kDirectoryTableSize));
    }

    void WriteKey(std::size_t entry, const ResourceKey& key) {
        if (!key.name) {
            Put32(m_bytes, entry, key.id & kOffsetMask);
            return;
        }
        const auto at = static_cast<std::size_t>(m_nextName);
        Put32(m_bytes, entry, kNameFlag | static_cast<std::uint32_t>(at));
        Put16(m_bytes, at, static_cast<std::uint16_t>(key.name->size()));
        for (std::size_t i = 0; i < key.name->size(); ++i)
            Put16(m_bytes, at + kNameLengthSize + 2 * i, (*key.name)[i]);
        m_nextName += NameSize(key);
    }

    // Writes the data and its data entry; returns the entry's offset.
    std::uint32_t WriteData(const ResourceData& data) {
        const auto entry = static_cast<std::size_t>(m_nextDataEntry);
        m_nextDataEntry += kDataEntrySize;
        Put32(m_bytes, entry + kDataRvaField, m_rva + static_cast<std::uint32_t>(m_nextData));
        Put32(m_bytes, entry + kDataSizeField, static_cast<std::uint32_t>(data.bytes.size()));
        Put32(m_bytes, entry + kDataCodePageField, data.codePage);
        Put32(m_bytes, entry + kDataReservedField, data.reserved);
        std::copy(data.bytes.begin(), data.bytes.end(),
                  m_bytes.begin() + static_cast<std::ptrdiff_t>(m_nextData));
        m_nextData = AlignToData(m_nextData + data.bytes.size());
        return static_cast<std::uint32_t>(entry);
    }

    std::uint32_t m_rva;
    std::string m_bytes;
    std::size_t m_nextTable = 0;
    std::uint64_t m_nextName = 0;
    std::uint64_t m_nextDataEntry = 0;
    std::uint64_t m_nextData = 0;
};

}  // namespace

std::string WriteResourceSection(const ResourceTree& tree, std::uint32_t rva) {
    const Regions regions = MeasureRegions(tree);
    const std::uint64_t size =
        AlignToData(regions.tables + regions.names) + regions.dataEntries + regions.data;
    if (regions.tableTooLong)
        throw KitFailure{kExitRejected, "a resource table would hold more entries of one kind than 65535"};
    if (size > kOffsetMask || size > std::numeric_limits<std::uint32_t>::max() - std::uint64_t{rva}) {
        throw KitFailure{kExitRejected, "the resources would take " + std::to_string(size) +
                                            " bytes, more than a resource section at address " +
                                            std::to_string(rva) + " can hold"};
    }
    return SectionWriter(regions, rva).Write(tree);
}
