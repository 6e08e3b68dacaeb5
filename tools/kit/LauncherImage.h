#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "tools/kit/PeLayout.h"
#include "tools/kit/ResourceTree.h"
#include "tools/kit/TrailerImage.h"

// A launcher executable as `brand` and `inspect` see it: the whole file with its trailer
// (TrailerImage), the headers that place its sections, and its resources as the loader finds
// them. Every failure is a KitFailure naming the file.
class LauncherImage {
public:
    // Fails (bad input) where TrailerImage::Load fails, and for an image whose headers or
    // resource section are damaged or that has no resources at all.
    static LauncherImage Load(const std::filesystem::path& path);

    const TrailerImage& File() const { return m_file; }
    const PeLayout& Layout() const { return m_layout; }
    const ResourceTree& Resources() const { return m_resources; }
    const PeSection& ResourceSection() const { return m_layout.Sections()[m_resourceSection]; }
    bool IsSigned() const;

    // Fails unless Rebuilt can give the image a new resource section without harm. Besides what
    // `trailer stamp` refuses (CheckTrailerReplaceable: a signed image, an unexpected optional
    // header, data behind the last section that is no trailer), it refuses (rejected) an image
    // whose resource directory does not begin its section, where another data directory or any
    // address the code holds (a base relocation's target) lies in the resource section, and
    // where any section but the base-relocation section lies behind the resource section.
    void CheckRebuildable() const;

    // The image with `resources` as its resource section: the sections before it as they are,
    // the base-relocation section (if it lay behind) moved up to where the resource section
    // began, the resource section last, written for its new place; section sizes, SizeOfImage,
    // SizeOfInitializedData and the resource and relocation directories rewritten for it. Then
    // `trailerText` as `trailer stamp` appends it, or nothing for none; last, the header
    // checksum over the whole file when the image had one. Only for an image that passed
    // CheckRebuildable.
    std::string Rebuilt(const ResourceTree& resources, const std::optional<std::string>& trailerText) const;

private:
    LauncherImage(TrailerImage file, PeLayout layout, std::size_t resourceSection, ResourceTree resources)
        : m_file(std::move(file)),
          m_layout(std::move(layout)),
          m_resourceSection(resourceSection),
          m_resources(std::move(resources)) {}

    [[noreturn]] void Refuse(const std::string& why) const;

    TrailerImage m_file;
    PeLayout m_layout;
    std::size_t m_resourceSection;
    ResourceTree m_resources;
};
