// Damaged launchers as brand and inspect meet them: the PE headers, the resource section and
// the base relocations read, the checks brand makes before it writes, and the image it writes.
// Whatever brand accepts it must write as a sound image: one that reads back with the
// resources it was given, that brand accepts again and rewrites to the same bytes, whose
// headers and checksum agree with its sections, and behind which the launcher finds the
// trailer.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/MemoryFile.h"
#include "tools/kit/IconGroup.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/LauncherImage.h"
#include "tools/kit/LauncherResources.h"
#include "tools/kit/LittleEndian.h"
#include "tools/kit/PeChecksum.h"
#include "tools/kit/ResourceSectionReader.h"
#include "tools/kit/ResourceSectionWriter.h"

namespace {

constexpr char kSettings[] = "<microClient><clientName value=\"fuzz\"/></microClient>";
constexpr char kTrailer[] = "http://game.example/Client/login|http://game.example/";

std::optional<LauncherImage> Load(MemoryFile& file, std::span<const std::byte> bytes) {
    try {
        return LauncherImage::Load(file.Write(bytes));
    } catch (const KitFailure& failure) {
        FUZZ_CHECK(failure.exitCode != kExitOk && !failure.message.empty());
        return std::nullopt;
    }
}

bool Rebuildable(const LauncherImage& image) {
    try {
        image.CheckRebuildable();
        return true;
    } catch (const KitFailure& failure) {
        FUZZ_CHECK(failure.exitCode != kExitOk && !failure.message.empty());
        return false;
    }
}

// The tree as the reader gives it back: every table in the loader's order.
template <typename Entries>
void SortForLoader(Entries& entries) {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return LoaderOrder(a.key, b.key) < 0; });
}

ResourceTree InLoaderOrder(ResourceTree tree) {
    SortForLoader(tree.types);
    for (ResourceType& type : tree.types) {
        SortForLoader(type.names);
        for (ResourceName& name : type.names) SortForLoader(name.languages);
    }
    return tree;
}

// What the reader reads, the writer writes back so that it reads the same, at any address.
void CheckTreeRoundTrip(const ResourceTree& tree, std::uint32_t rva) {
    std::string section;
    try {
        section = WriteResourceSection(tree, rva);
    } catch (const KitFailure&) {
        return;  // would not fit the address space from there
    }
    FUZZ_CHECK(section.size() % 8 == 0);
    const ResourceTree read = ReadResourceSection("section", {little_endian::AsBytes(section), rva});
    FUZZ_CHECK(read == InLoaderOrder(tree));
}

void CheckRebuilt(MemoryFile& file, const LauncherImage& image, const ResourceTree& resources) {
    const std::string rebuilt = image.Rebuilt(resources, std::string(kTrailer));
    const std::span<const std::byte> bytes = little_endian::AsBytes(rebuilt);
    std::optional<LauncherImage> again = Load(file, bytes);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(again->Resources() == InLoaderOrder(resources));
    FUZZ_CHECK(again->File().TrailerText() == kTrailer);
    FUZZ_CHECK(rebuilt.size() % 8 == 0);

    const PeLayout& layout = again->Layout();
    const PeSection& last = layout.Sections().back();
    FUZZ_CHECK(&again->ResourceSection() == &last);
    FUZZ_CHECK(again->File().TrailerOffset() == last.RawEnd());
    const PeDataDirectory directory = *layout.DataDirectory(PeLayout::kResourceDirectory);
    FUZZ_CHECK(directory.rva == last.virtualAddress && directory.size == last.virtualSize);
    FUZZ_CHECK(last.sizeOfRawData == AlignUp(last.virtualSize, layout.FileAlignment()));
    FUZZ_CHECK(layout.SizeOfImage() == AlignUp(last.MemoryEnd(), layout.SectionAlignment()));
    FUZZ_CHECK(layout.FileAlignment() == image.Layout().FileAlignment());
    if (image.Layout().CheckSum() != 0) {
        FUZZ_CHECK(layout.CheckSum() ==
                   PeChecksum(bytes, layout.OptionalHeaderOffset() + PeLayout::kCheckSumField));
    }
    // The sections before the resource section keep their data.
    for (std::size_t index = 0; index < image.Layout().Sections().size(); ++index) {
        const PeSection& section = image.Layout().Sections()[index];
        if (&section == &image.ResourceSection()) break;
        const std::span<const std::byte> before =
            image.File().Bytes().subspan(section.pointerToRawData, section.sizeOfRawData);
        FUZZ_CHECK(std::equal(before.begin(), before.end(), bytes.begin() + section.pointerToRawData));
    }

    // A branded image can be branded again, and the same resources give the same bytes.
    FUZZ_CHECK(Rebuildable(*again));
    FUZZ_CHECK(again->Rebuilt(again->Resources(), std::string(kTrailer)) == rebuilt);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static MemoryFile file("fuzz_brand");
    const std::span<const std::byte> input = std::as_bytes(std::span(data, size));
    std::optional<LauncherImage> image = Load(file, input);
    if (!image) return 0;

    // What inspect reads.
    const ResourceTree& resources = image->Resources();
    std::string problem;
    if (const auto icon = ReadIconGroup(resources, IconGroupResource().name, problem)) IconFileBytes(*icon);
    LauncherResourceBytes(resources, SettingsResource());
    LauncherResourceBytes(resources, SkinResource());
    CheckTreeRoundTrip(resources, image->ResourceSection().virtualAddress);

    if (!Rebuildable(*image)) return 0;
    ResourceTree branded = resources;
    const LauncherResource settings = SettingsResource();
    branded.Replace(settings.type, settings.name, kLauncherLanguage,
                    std::vector<std::uint8_t>(std::begin(kSettings), std::end(kSettings) - 1));
    try {
        ReplaceIconGroup(branded, IconGroupResource().name, kLauncherLanguage,
                         {IconImage{16, 16, 0, 0, 1, 32, std::vector<std::uint8_t>(64, 0x5A)}});
    } catch (const KitFailure& failure) {
        FUZZ_CHECK(failure.exitCode == kExitRejected);
        branded = resources;
    }
    try {
        CheckRebuilt(file, *image, branded);
    } catch (const KitFailure& failure) {
        // Only an image that would outgrow the address space may be refused at this point.
        FUZZ_CHECK(failure.exitCode == kExitRejected);
    }
    return 0;
}
