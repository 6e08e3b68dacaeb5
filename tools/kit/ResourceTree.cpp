#include "tools/kit/ResourceTree.h"

#include <algorithm>

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/PrintableText.h"

namespace {

char16_t FoldedToCapital(char16_t unit) {
    return unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit;
}

std::u16string Folded(std::u16string_view name) {
    std::u16string folded(name);
    std::transform(folded.begin(), folded.end(), folded.begin(), FoldedToCapital);
    return folded;
}

template <typename Entries>
auto FindEntry(Entries& entries, const ResourceKey& key) {
    return std::find_if(entries.begin(), entries.end(),
                        [&](const auto& entry) { return entry.key.Matches(key); });
}

}  // namespace

bool ResourceKey::Matches(const ResourceKey& wanted) const {
    if (name.has_value() != wanted.name.has_value()) return false;
    if (!name) return id == wanted.id;
    return Folded(*name) == Folded(*wanted.name);
}

std::string ResourceKey::Shown() const {
    if (!name) return std::to_string(id);
    return "\"" + PrintableText(Utf16ToUtf8(*name)) + "\"";
}

std::strong_ordering LoaderOrder(const ResourceKey& a, const ResourceKey& b) {
    if (a.name.has_value() != b.name.has_value())
        return a.name ? std::strong_ordering::less : std::strong_ordering::greater;
    if (!a.name) return a.id <=> b.id;
    return Folded(*a.name) <=> Folded(*b.name);
}

const ResourceType* ResourceTree::FindType(const ResourceKey& type) const {
    const auto found = FindEntry(types, type);
    return found == types.end() ? nullptr : &*found;
}

const ResourceName* ResourceTree::Find(const ResourceKey& type, const ResourceKey& name) const {
    const ResourceType* found = FindType(type);
    if (!found) return nullptr;
    const auto entry = FindEntry(found->names, name);
    return entry == found->names.end() ? nullptr : &*entry;
}

void ResourceTree::Replace(const ResourceKey& type, const ResourceKey& name, std::uint32_t language,
                           std::vector<std::uint8_t> bytes) {
    auto typeEntry = FindEntry(types, type);
    if (typeEntry == types.end()) typeEntry = types.insert(types.end(), ResourceType{type, {}, {}});
    auto nameEntry = FindEntry(typeEntry->names, name);
    if (nameEntry == typeEntry->names.end())
        nameEntry = typeEntry->names.insert(typeEntry->names.end(), ResourceName{name, {}, {}});

    ResourceData data;
    const auto kept = FindEntry(nameEntry->languages, ResourceKey::Id(language));
    if (kept != nameEntry->languages.end()) data = kept->data;
    data.bytes = std::move(bytes);
    nameEntry->languages = {ResourceLanguage{ResourceKey::Id(language), std::move(data)}};
}

void ResourceTree::Remove(const ResourceKey& type, const ResourceKey& name) {
    const auto typeEntry = FindEntry(types, type);
    if (typeEntry == types.end()) return;
    std::erase_if(typeEntry->names, [&](const ResourceName& entry) { return entry.key.Matches(name); });
    if (typeEntry->names.empty()) types.erase(typeEntry);
}
