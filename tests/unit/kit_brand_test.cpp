// microclient-kit brand and inspect, run as an operator runs them, on a small real launcher
// image (tests/fixtures/brand): what brand writes is read back with the kit's own readers and
// its headers checked field by field; what it refuses leaves every file as it was.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/unit/EncodedTestImage.h"
#include "tests/unit/KitProcess.h"
#include "tests/unit/TinyLauncher.h"
#include "tests/unit/TinyPe32.h"
#include "tools/kit/BaseRelocations.h"
#include "tools/kit/IconFile.h"
#include "tools/kit/IconFromPicture.h"
#include "tools/kit/IconGroup.h"
#include "tools/kit/LauncherResources.h"
#include "tools/kit/PeChecksum.h"
#include "tools/kit/SkinPackageWriter.h"

namespace {

using namespace kit_test;
using little_endian::AsBytes;
using little_endian::Put32;
using nlohmann::json;
namespace fs = std::filesystem;

const std::string kLogin = "https://play.example/Client/login";
const std::string kService = "https://play.example/";

const std::string kOtherSettings =
    "<microClient><loginFrameSize value=\"800,500\"/><clientName value=\"Harrowgate\"/></microClient>";

std::string Text(const std::vector<std::uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// A 64 x 64 picture of four quarters: clear at the top left, then red, green and blue.
std::vector<std::uint8_t> QuartersPng(int width = 64, int height = 64) {
    RgbaPixels pixels(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool right = x >= width / 2;
            const bool bottom = y >= height / 2;
            pixels.Set(x, y,
                       !right && !bottom ? 0x00000000u
                       : !bottom         ? 0xFFFF0000u
                       : right           ? 0xFF0000FFu
                                         : 0xFF00FF00u);
        }
    }
    return EncodeTestImage(pixels);
}

std::string PackedSkin(const fs::path& folder, const ScratchFolder& scratch) {
    const fs::path package = scratch / "packed-skin.zip";
    const KitResult packed = RunKit({"skin", "pack", folder.string(), "-o", package.string()});
    EXPECT_EQ(packed.exitCode, 0) << packed.err;
    const std::string bytes = ReadFile(package);
    fs::remove(package);
    return bytes;
}

PeLayout LayoutOf(const std::string& image) {
    return PeLayout::Read("image", AsBytes(image));
}

// The tree without the resources brand was asked to replace; with the icon's group, its
// pictures go too.
ResourceTree Without(ResourceTree tree, const std::vector<LauncherResource>& replaced) {
    for (const LauncherResource& resource : replaced) {
        tree.Remove(resource.type, resource.name);
        if (resource.type == IconGroupResource().type) {
            std::erase_if(tree.types, [](const ResourceType& type) {
                return type.key == ResourceKey::Id(kIconResourceType);
            });
        }
    }
    return tree;
}

// Everything brand promises of the image it writes from `before`: the sections before the
// resource section as they were, the base relocations moved up to where it began, the
// resource section last with its sizes and its directory entry right, the image size, the
// initialized-data size, the checksum as it was kept or left out, the trailer behind it, and
// the resources not replaced byte for byte.
void ExpectRebuilt(const std::string& before, const std::string& after,
                   const std::vector<LauncherResource>& replaced, const std::optional<std::string>& trailer) {
    const PeLayout old = LayoutOf(before);
    const PeLayout now = LayoutOf(after);
    ASSERT_EQ(now.Sections().size(), old.Sections().size());
    const std::size_t resourceIndex =
        *old.SectionHolding(old.DataDirectory(PeLayout::kResourceDirectory)->rva);
    const PeSection& oldResource = old.Sections()[resourceIndex];
    EXPECT_EQ(now.FileAlignment(), old.FileAlignment());
    EXPECT_EQ(now.SectionAlignment(), old.SectionAlignment());

    for (std::size_t index = 0; index < resourceIndex; ++index) {
        const PeSection& section = old.Sections()[index];
        EXPECT_EQ(after.substr(section.headerOffset, PeLayout::kSectionHeaderSize),
                  before.substr(section.headerOffset, PeLayout::kSectionHeaderSize))
            << section.name;
        EXPECT_EQ(after.substr(section.pointerToRawData, section.sizeOfRawData),
                  before.substr(section.pointerToRawData, section.sizeOfRawData))
            << section.name;
    }
    std::uint64_t nextAddress = oldResource.virtualAddress;
    std::uint64_t nextRaw = oldResource.pointerToRawData;
    if (resourceIndex + 1 < old.Sections().size()) {
        const PeSection& oldRelocations = old.Sections()[resourceIndex + 1];
        const PeSection& relocations = now.Sections()[resourceIndex];
        EXPECT_EQ(relocations.name, ".reloc");
        EXPECT_EQ(relocations.virtualAddress, oldResource.virtualAddress);
        EXPECT_EQ(relocations.pointerToRawData, oldResource.pointerToRawData);
        EXPECT_EQ(relocations.virtualSize, oldRelocations.virtualSize);
        EXPECT_EQ(after.substr(relocations.pointerToRawData, relocations.sizeOfRawData),
                  before.substr(oldRelocations.pointerToRawData, oldRelocations.sizeOfRawData));
        const PeDataDirectory directory = *now.DataDirectory(PeLayout::kBaseRelocationDirectory);
        EXPECT_EQ(directory.rva, relocations.virtualAddress);
        EXPECT_EQ(directory.size, old.DataDirectory(PeLayout::kBaseRelocationDirectory)->size);
        nextAddress = AlignUp(relocations.MemoryEnd(), now.SectionAlignment());
        nextRaw = relocations.RawEnd();
    }

    const PeSection& resource = now.Sections().back();
    EXPECT_EQ(resource.name, ".rsrc");
    EXPECT_EQ(resource.characteristics, oldResource.characteristics);
    EXPECT_EQ(resource.virtualAddress, nextAddress);
    EXPECT_EQ(resource.pointerToRawData, nextRaw);
    EXPECT_EQ(resource.sizeOfRawData, AlignUp(resource.virtualSize, now.FileAlignment()));
    const PeDataDirectory directory = *now.DataDirectory(PeLayout::kResourceDirectory);
    EXPECT_EQ(directory.rva, resource.virtualAddress);
    EXPECT_EQ(directory.size, resource.virtualSize);
    EXPECT_EQ(now.SizeOfImage(), AlignUp(resource.MemoryEnd(), now.SectionAlignment()));
    EXPECT_EQ(now.SizeOfInitializedData(),
              old.SizeOfInitializedData() - oldResource.sizeOfRawData + resource.sizeOfRawData);
    if (old.CheckSum() == 0) {
        EXPECT_EQ(now.CheckSum(), 0u) << "no checksum where there was none";
    } else {
        EXPECT_EQ(now.CheckSum(),
                  PeChecksum(AsBytes(after), now.OptionalHeaderOffset() + PeLayout::kCheckSumField));
    }

    ScratchFolder scratch;
    WriteFile(scratch / "after.exe", after);
    WriteFile(scratch / "before.exe", before);
    const LauncherImage image = LauncherImage::Load(scratch / "after.exe");
    EXPECT_EQ(image.File().TrailerOffset(), resource.RawEnd()) << "the launcher finds the trailer behind it";
    if (trailer) {
        EXPECT_EQ(image.File().TrailerText(), *trailer);
        EXPECT_EQ(after.size() % 8, 0u);
    } else {
        EXPECT_EQ(after.size(), resource.RawEnd()) << "no trailer where there was none";
    }
    EXPECT_EQ(Without(image.Resources(), replaced),
              Without(LauncherImage::Load(scratch / "before.exe").Resources(), replaced));
}

struct RebuildCase {
    const char* what;
    std::function<std::string(const ScratchFolder&)> before;  // the EXE
    std::vector<std::string> args;                            // besides EXE and -o OUT; "@NAME": a file
    std::vector<LauncherResource> replaced;
    std::optional<std::string> trailer;
};

std::string StampedTinyLauncher() {
    return AppendTrailer(tiny_launcher::Image(), kLogin + "|" + kService);
}

std::string WithoutChecksum(std::string image) {
    Put32(image, LayoutOf(image).OptionalHeaderOffset() + PeLayout::kCheckSumField, 0);
    return image;
}

std::string Branded(const std::string& exe, const std::vector<std::string>& args,
                    const ScratchFolder& folder) {
    WriteFile(folder / "start.exe", exe);
    std::vector<std::string> command{"brand", (folder / "start.exe").string(), "-o",
                                     (folder / "grown.exe").string()};
    command.insert(command.end(), args.begin(), args.end());
    const KitResult result = RunKit(command);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return ReadFile(folder / "grown.exe");
}

const std::vector<RebuildCase> kRebuilds = {
    {"nothing given", [](const ScratchFolder&) { return tiny_launcher::Image(); }, {}, {}, std::nullopt},
    {"other settings",
     [](const ScratchFolder&) { return tiny_launcher::Image(); },
     {"--settings", "@settings.xml"},
     {SettingsResource()},
     std::nullopt},
    {"a larger skin: the section grows",
     [](const ScratchFolder&) { return tiny_launcher::Image(); },
     {"--skin", tiny_launcher::ShippedFile("skin").string()},
     {SkinResource()},
     std::nullopt},
    {"a smaller skin: the section shrinks",
     [](const ScratchFolder& folder) {
         return Branded(tiny_launcher::Image(), {"--skin", tiny_launcher::ShippedFile("skin").string()},
                        folder);
     },
     {"--skin", tiny_launcher::SkinFolder().string()},
     {SkinResource()},
     std::nullopt},
    {"an icon, in an image without a checksum",
     [](const ScratchFolder&) { return WithoutChecksum(tiny_launcher::Image()); },
     {"--icon", "@icon.png"},
     {IconGroupResource()},
     std::nullopt},
    {"the trailer kept",
     [](const ScratchFolder&) { return StampedTinyLauncher(); },
     {"--settings", "@settings.xml"},
     {SettingsResource()},
     kLogin + "|" + kService},
    {"the trailer stamped",
     [](const ScratchFolder&) { return tiny_launcher::Image(); },
     {"--login", "http://new/login", "--service", "http://new/"},
     {},
     "http://new/login|http://new/"},
    {"an image branded before: the resource section is last already",
     [](const ScratchFolder& folder) { return Branded(StampedTinyLauncher(), {}, folder); },
     {"--settings", "@settings.xml", "--skin", tiny_launcher::ShippedFile("skin").string(), "--icon",
      "@icon.png"},
     {SettingsResource(), SkinResource(), IconGroupResource()},
     kLogin + "|" + kService},
};

void PrintTo(const RebuildCase& c, std::ostream* os) {
    *os << c.what;
}

class BrandRebuildTest : public testing::TestWithParam<RebuildCase> {};

TEST_P(BrandRebuildTest, WritesASoundImage) {
    const RebuildCase& c = GetParam();
    const ScratchFolder folder;
    WriteFile(folder / "settings.xml", kOtherSettings);
    WriteFile(folder / "icon.png", Text(QuartersPng()));
    const std::string before = c.before(folder);
    WriteFile(folder / "launcher.exe", before);
    std::vector<std::string> args{"brand", (folder / "launcher.exe").string(), "-o",
                                  (folder / "out.exe").string()};
    for (const std::string& arg : c.args)
        args.push_back(arg[0] == '@' ? (folder / arg.substr(1)).string() : arg);

    const KitResult result = RunKit(args);
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_NE(result.out.find("out.exe: branded"), std::string::npos) << result.out;
    EXPECT_EQ(ReadFile(folder / "launcher.exe"), before) << "EXE is left as it was";
    const std::string after = ReadFile(folder / "out.exe");
    ExpectRebuilt(before, after, c.replaced, c.trailer);

    const LauncherImage image = LauncherImage::Load(folder / "out.exe");
    for (const LauncherResource& resource : c.replaced) {
        const std::vector<std::uint8_t> bytes = *LauncherResourceBytes(image.Resources(), resource);
        if (resource.name == SettingsResource().name) {
            EXPECT_EQ(Text(bytes), kOtherSettings);
        }
        if (resource.name == SkinResource().name) {
            const fs::path skin =
                c.args[std::find(c.args.begin(), c.args.end(), "--skin") - c.args.begin() + 1];
            EXPECT_EQ(Text(bytes), PackedSkin(skin, folder)) << "the folder packed as `skin pack` packs it";
        }
        const ResourceName* stored = image.Resources().Find(resource.type, resource.name);
        ASSERT_EQ(stored->languages.size(), 1u);
        EXPECT_EQ(stored->languages[0].key, ResourceKey::Id(kLauncherLanguage));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrandRebuildTest, testing::ValuesIn(kRebuilds),
                         [](const testing::TestParamInfo<RebuildCase>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

TEST(Brand, EachPartGivenAsTheLauncherHoldsItGivesTheSameResources) {
    const ScratchFolder folder;
    const fs::path exe = folder / "launcher.exe";
    const std::string before = StampedTinyLauncher();
    WriteFile(exe, before);
    const fs::path parts = folder / "parts";
    const KitResult extracted = RunKit({"inspect", exe.string(), "--extract", parts.string()});
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;

    for (const fs::path& skin : {parts / "skin.zip", parts / "skin"}) {
        const fs::path out = folder / "out.exe";
        const KitResult branded = RunKit({"brand", exe.string(), "-o", out.string(), "--settings",
                                          (parts / "settings.xml").string(), "--skin", skin.string(),
                                          "--icon", (parts / "icon.ico").string()});
        ASSERT_EQ(branded.exitCode, 0) << branded.err;
        const std::string after = ReadFile(out);
        EXPECT_EQ(LauncherImage::Load(out).Resources(), LauncherImage::Load(exe).Resources()) << skin;
        EXPECT_EQ(LauncherImage::Load(out).File().Tail().size(),
                  LauncherImage::Load(exe).File().Tail().size());

        // Branded once more with the same parts: the same bytes.
        const KitResult again = RunKit({"brand", out.string(), "-o", out.string(), "--settings",
                                        (parts / "settings.xml").string(), "--skin", skin.string(), "--icon",
                                        (parts / "icon.ico").string()});
        ASSERT_EQ(again.exitCode, 0) << again.err;
        EXPECT_EQ(ReadFile(out), after) << "OUT equal to EXE is replaced by the same image";
    }
    EXPECT_EQ(ReadFile(exe), before);
}

TEST(Brand, MakesAPngIntoTheIconSizesTheLauncherUses) {
    const ScratchFolder folder;
    WriteFile(folder / "launcher.exe", tiny_launcher::Image());
    WriteFile(folder / "icon.png", Text(QuartersPng()));
    const KitResult branded =
        RunKit({"brand", (folder / "launcher.exe").string(), "-o", (folder / "out.exe").string(), "--icon",
                (folder / "icon.png").string()});
    ASSERT_EQ(branded.exitCode, 0) << branded.err;
    const KitResult inspected =
        RunKit({"inspect", (folder / "out.exe").string(), "--extract", (folder / "parts").string()});
    ASSERT_EQ(inspected.exitCode, 0) << inspected.err;
    const json images = json::parse(inspected.out)["icon"]["images"];
    ASSERT_EQ(images.size(), 4u) << inspected.out;
    for (std::size_t index = 0; index < 4; ++index) {
        const int size = kIconPictureSizes[index];
        EXPECT_EQ(images[index]["width"], size);
        EXPECT_EQ(images[index]["height"], size);
        EXPECT_EQ(images[index]["bitCount"], 32);
        EXPECT_EQ(images[index]["format"], size == 256 ? "png" : "dib");
        // A DIB: its header, four bytes a pixel, one bit a pixel of AND mask in 32-bit rows.
        if (size < 256) {
            EXPECT_EQ(images[index]["bytes"], 40 + size * size * 4 + (size + 31) / 32 * 4 * size);
        }
    }
    // The 16-pixel picture's AND mask, rows bottom-up: its top row shows the screen through
    // the clear quarter and nowhere else.
    std::string problem;
    const std::vector<IconImage> pictures = *ReadIconGroup(
        LauncherImage::Load(folder / "out.exe").Resources(), IconGroupResource().name, problem);
    const std::vector<std::uint8_t>& dib = pictures[0].bytes;
    const std::size_t mask = 40 + 16 * 16 * 4;
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + mask + 15 * 4, dib.begin() + mask + 16 * 4),
              (std::vector<std::uint8_t>{0xFF, 0x00, 0x00, 0x00}));
    EXPECT_EQ(std::vector<std::uint8_t>(dib.begin() + mask, dib.begin() + mask + 4),
              (std::vector<std::uint8_t>{0x00, 0x00, 0x00, 0x00}));

    // Each picture reads as the system reads it: the clear quarter through its alpha (and
    // its AND mask), the others in their colours.
    for (const int size : {16, 32, 48, 256}) {
        const ImageBitmap picture = ReadIconFile(folder / "parts" / "icon.ico", size);
        ASSERT_EQ(picture.Width(), size);
        const auto at = [&](int x, int y) { return picture.Bits()[y * size + x]; };
        EXPECT_EQ(at(0, 0), 0u) << size;
        EXPECT_EQ(at(size - 1, 0), 0xFFFF0000u) << size;
        EXPECT_EQ(at(0, size - 1), 0xFF00FF00u) << size;
        EXPECT_EQ(at(size - 1, size - 1), 0xFF0000FFu) << size;
    }
}

// --- refusals ---------------------------------------------------------------------------------

// The tiny launcher with one change made to its bytes.
std::string TinyLauncherWith(const std::function<void(std::string&, const PeLayout&)>& change) {
    std::string image = tiny_launcher::Image();
    change(image, LayoutOf(image));
    return image;
}

std::size_t ResourceSectionStart(const PeLayout& layout) {
    return layout.Sections().at(5).pointerToRawData;
}

// The first address the code holds, as a base relocation names it.
std::size_t FirstRelocatedField(const std::string& image, const PeLayout& layout) {
    const PeDataDirectory directory = *layout.DataDirectory(PeLayout::kBaseRelocationDirectory);
    const std::vector<BaseRelocation> relocations =
        ReadBaseRelocations("image", *layout.RawBytesAt(AsBytes(image), directory.rva, directory.size));
    return tiny_launcher::FileOffsetOf(layout, relocations.at(0).rva);
}

// One refused command. In `args` "@NAME" stands for the file NAME in the folder and "OUT" for
// the path brand was asked to write; the folder holds launcher.exe (the tiny launcher unless
// `prepare` writes another) and whatever `prepare` adds.
struct Refusal {
    const char* what;
    std::function<void(const ScratchFolder&)> prepare;
    std::vector<std::string> args;
    int exitCode;
    const char* says;
};

void WriteExe(const ScratchFolder& folder, const std::string& bytes) {
    WriteFile(folder / "launcher.exe", bytes);
}

void CopyTinySkin(const ScratchFolder& folder, const std::vector<std::string>& leaveOut) {
    fs::create_directory(folder / "skin");
    for (const auto& file : fs::directory_iterator(tiny_launcher::SkinFolder())) {
        if (std::find(leaveOut.begin(), leaveOut.end(), file.path().filename()) == leaveOut.end())
            fs::copy_file(file.path(), folder / "skin" / file.path().filename());
    }
}

const std::vector<Refusal> kRefusals = {
    // The executable.
    {"EXE missing",
     [](const ScratchFolder& f) { fs::remove(f / "launcher.exe"); },
     {"@launcher.exe"},
     2,
     "cannot open executable"},
    {"EXE no PE image",
     [](const ScratchFolder& f) { WriteExe(f, "#!/bin/sh\nexit 0\n"); },
     {"@launcher.exe"},
     2,
     "not a PE32 image"},
    {"EXE without resources",
     [](const ScratchFolder& f) { WriteExe(f, tiny_pe32::Image()); },
     {"@launcher.exe"},
     2,
     "holds no resources"},
    {"EXE signed",
     [](const ScratchFolder& f) {
         WriteExe(f, TinyLauncherWith([](std::string& image, const PeLayout& layout) {
                      Put32(image,
                            tiny_launcher::DataDirectoryField(layout, PeLayout::kCertificateDirectory) + 4,
                            8);
                  }));
     },
     {"@launcher.exe", "--settings", "@settings.xml"},
     1,
     "brand the unsigned build, then sign it"},
    {"EXE with data behind its last section",
     [](const ScratchFolder& f) { WriteExe(f, tiny_launcher::Image() + std::string(4, '\0') + "symbols"); },
     {"@launcher.exe"},
     1,
     "are not a URL trailer"},
    {"EXE whose resource section is followed by another section than the relocations",
     [](const ScratchFolder& f) {
         WriteExe(f, TinyLauncherWith([](std::string& image, const PeLayout& layout) {
                      const std::size_t field =
                          tiny_launcher::DataDirectoryField(layout, PeLayout::kBaseRelocationDirectory);
                      Put32(image, field, 0);
                      Put32(image, field + 4, 0);
                  }));
     },
     {"@launcher.exe"},
     1,
     "section 7 of 7 ('.reloc') lies behind the resource section"},
    {"EXE whose code holds an address in the resource section",
     [](const ScratchFolder& f) {
         WriteExe(f, TinyLauncherWith([](std::string& image, const PeLayout& layout) {
                      Put32(image, FirstRelocatedField(image, layout),
                            layout.ImageBase() + layout.Sections().at(5).virtualAddress + 16);
                  }));
     },
     {"@launcher.exe"},
     1,
     "the code holds the address"},
    {"EXE with a section whose data begins inside the headers",
     [](const ScratchFolder& f) {
         WriteExe(f, TinyLauncherWith([](std::string& image, const PeLayout& layout) {
                      Put32(image, layout.Sections().at(0).headerOffset + 20, 0x100);
                  }));
     },
     {"@launcher.exe"},
     1,
     "section 1 of 7 ('.text')'s raw data begins inside the headers"},
    {"EXE with a damaged resource section",
     [](const ScratchFolder& f) {
         WriteExe(f, TinyLauncherWith([](std::string& image, const PeLayout& layout) {
                      Put32(image, ResourceSectionStart(layout) + 12, 0xFFFF0000u);
                  }));
     },
     {"@launcher.exe"},
     2,
     "a damaged resource section"},
    {"EXE without the launcher's settings",
     [](const ScratchFolder& f) {
         WriteExe(f, TinyLauncherWith([](std::string& image, const PeLayout&) {
                      const std::string name("\x03\0X\0M\0L\0", 8);
                      image.replace(image.find(name), name.size(), std::string("\x03\0X\0M\0M\0", 8));
                  }));
     },
     {"@launcher.exe"},
     2,
     "lacks the launcher's settings (\"XML\" 104): not a launcher"},
    {"OUT a folder",
     [](const ScratchFolder& f) { fs::create_directory(f / "out"); },
     {"@launcher.exe", "-o", "@out"},
     2,
     "not a regular file"},
    // The settings.
    {"settings missing",
     [](const ScratchFolder&) {},
     {"@launcher.exe", "--settings", "@nothing.xml"},
     2,
     "cannot open settings file"},
    {"settings empty",
     [](const ScratchFolder& f) { WriteFile(f / "settings.xml", ""); },
     {"@launcher.exe", "--settings", "@settings.xml"},
     1,
     "is empty; the launcher would run with every default"},
    {"settings the reader rejects",
     [](const ScratchFolder& f) {
         WriteFile(f / "settings.xml", "<microClient><clientName value=\"x\"></microClient>");
     },
     {"@launcher.exe", "--settings", "@settings.xml"},
     1,
     "rejected: Unmatched closing tag"},
    {"settings the launcher takes nothing from",
     [](const ScratchFolder& f) {
         WriteFile(f / "settings.xml", "<microClient><title value=\"x\"/></microClient>");
     },
     {"@launcher.exe", "--settings", "@settings.xml"},
     1,
     "holds no setting"},
    // The skin.
    {"skin missing",
     [](const ScratchFolder&) {},
     {"@launcher.exe", "--skin", "@nothing"},
     2,
     "cannot open skin package"},
    {"skin without a launcher layout",
     [](const ScratchFolder& f) { CopyTinySkin(f, {"loginWebWnd.xml"}); },
     {"@launcher.exe", "--skin", "@skin"},
     1,
     "loginWebWnd.xml: error"},
    {"skin missing an image",
     [](const ScratchFolder& f) { CopyTinySkin(f, {"face.png"}); },
     {"@launcher.exe", "--skin", "@skin"},
     1,
     "login.xml: missing image face.png"},
    {"skin folder holding a link",
     [](const ScratchFolder& f) {
         CopyTinySkin(f, {"face.png"});
         fs::create_symlink(tiny_launcher::SkinFolder() / "face.png", f / "skin" / "face.png");
     },
     {"@launcher.exe", "--skin", "@skin"},
     2,
     "is a symbolic link"},
    {"skin package that is no ZIP",
     [](const ScratchFolder& f) { WriteFile(f / "skin.zip", "not a zip"); },
     {"@launcher.exe", "--skin", "@skin.zip"},
     1,
     "has the faults listed above"},
    // The icon.
    {"icon missing",
     [](const ScratchFolder&) {},
     {"@launcher.exe", "--icon", "@nothing.ico"},
     2,
     "cannot open icon"},
    {"icon that is no icon",
     [](const ScratchFolder& f) { WriteFile(f / "icon.ico", "GIF89a"); },
     {"@launcher.exe", "--icon", "@icon.ico"},
     2,
     "not an icon file"},
    {"icon PNG that does not decode",
     [](const ScratchFolder& f) {
         WriteFile(f / "icon.png", std::string("\x89PNG\r\n\x1a\n", 8) + "broken");
     },
     {"@launcher.exe", "--icon", "@icon.png"},
     2,
     "the PNG cannot be decoded"},
    {"icon PNG that is not square",
     [](const ScratchFolder& f) { WriteFile(f / "icon.png", Text(QuartersPng(64, 32))); },
     {"@launcher.exe", "--icon", "@icon.png"},
     1,
     "is 64 x 32 pixels"},
    {"icon file without a square picture",
     [](const ScratchFolder& f) {
         WriteFile(f / "icon.ico", IconFileBytes({IconImage{64, 32, 0, 0, 1, 32, QuartersPng(64, 32)}}));
     },
     {"@launcher.exe", "--icon", "@icon.ico"},
     1,
     "has no square picture"},
    // The addresses.
    {"login address holding the separator",
     [](const ScratchFolder&) {},
     {"@launcher.exe", "--login", "http://a/|b", "--service", "http://b/"},
     1,
     "--login holds \"|\""},
    {"empty service address",
     [](const ScratchFolder&) {},
     {"@launcher.exe", "--login", "http://a/", "--service", ""},
     1,
     "--service is empty"},
    {"addresses too long",
     [](const ScratchFolder&) {},
     {"@launcher.exe", "--login", "http://a/" + std::string(250, 'a'), "--service", "http://b/"},
     1,
     "at most 255 fit"},
    {"login address without the service address",
     [](const ScratchFolder&) {},
     {"@launcher.exe", "--login", "http://a/"},
     2,
     "--login requires --service"},
};

void PrintTo(const Refusal& c, std::ostream* os) {
    *os << c.what;
}

class BrandRefusalTest : public testing::TestWithParam<Refusal> {};

TEST_P(BrandRefusalTest, WritesNothingAndLeavesEveryFileAsItWas) {
    const Refusal& c = GetParam();
    const ScratchFolder folder;
    WriteExe(folder, tiny_launcher::Image());
    WriteFile(folder / "settings.xml", kOtherSettings);
    c.prepare(folder);
    const std::optional<std::string> exeBefore =
        fs::exists(folder / "launcher.exe") ? std::optional(ReadFile(folder / "launcher.exe")) : std::nullopt;
    const std::vector<std::string> namesBefore = folder.Names();

    std::vector<std::string> args{"brand"};
    bool outGiven = false;
    for (const std::string& arg : c.args) {
        args.push_back(arg[0] == '@' ? (folder / arg.substr(1)).string() : arg);
        outGiven = outGiven || arg == "-o";
    }
    if (!outGiven) args.insert(args.end(), {"-o", (folder / "out.exe").string()});
    const KitResult result = RunKit(args);

    EXPECT_EQ(result.exitCode, c.exitCode) << result.out << result.err;
    // What is wrong (`skin check` lists a skin's faults on stdout), and always on stderr the file.
    EXPECT_NE((result.out + result.err).find(c.says), std::string::npos) << result.out << result.err;
    EXPECT_FALSE(result.err.empty());
    EXPECT_EQ(folder.Names(), namesBefore) << "no OUT, no temporary file";
    if (exeBefore) {
        EXPECT_EQ(ReadFile(folder / "launcher.exe"), *exeBefore);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, BrandRefusalTest, testing::ValuesIn(kRefusals),
                         [](const testing::TestParamInfo<Refusal>& info) {
                             std::string name;
                             for (const char ch : std::string(info.param.what))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// --- inspect ----------------------------------------------------------------------------------

TEST(Inspect, ShowsWhatTheLauncherWillShowAndExtractsItsParts) {
    const ScratchFolder folder;
    const fs::path exe = folder / "launcher.exe";
    WriteFile(exe, StampedTinyLauncher());
    const fs::path parts = folder / "parts";
    const KitResult result = RunKit({"inspect", exe.string(), "--extract", parts.string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "one JSON object on one line";
    const json report = json::parse(result.out);

    const KitResult settings =
        RunKit({"settings", tiny_launcher::FixtureFile("tiny-launcher-settings.xml").string()});
    EXPECT_EQ(report["settings"], json::parse(settings.out));
    const KitResult trailer = RunKit({"trailer", "show", exe.string()});
    EXPECT_EQ(report["trailer"], json::parse(trailer.out));
    EXPECT_EQ(report["signed"], false);
    EXPECT_EQ(report["icon"], json::parse(R"({"images": [
                                  {"width": 32, "height": 32, "bitCount": 32, "format": "dib", "bytes": 4264},
                                  {"width": 16, "height": 16, "bitCount": 32, "format": "dib", "bytes": 1128}]})"));
    json entries = json::array();
    for (const char* name : {"face.png", "login.xml", "loginWebWnd.xml", "playGameWindow.xml"}) {
        const fs::path file = tiny_launcher::SkinFolder() / name;
        entries.push_back({{"name", name}, {"size", fs::file_size(file)}});
        EXPECT_EQ(ReadFile(parts / "skin" / name), ReadFile(file)) << name;
    }
    EXPECT_EQ(report["skin"]["entries"], entries);
    EXPECT_EQ(report["skin"]["bytes"], fs::file_size(parts / "skin.zip"));

    EXPECT_EQ(ReadFile(parts / "settings.xml"),
              ReadFile(tiny_launcher::FixtureFile("tiny-launcher-settings.xml")));
    EXPECT_EQ(ReadFile(parts / "icon.ico"), ReadFile(tiny_launcher::FixtureFile("tiny-launcher.ico")))
        << "an icon file another program wrote comes back byte for byte";
    EXPECT_EQ(ReadFile(parts / "skin.zip"), PackedSkin(tiny_launcher::SkinFolder(), folder));
}

TEST(Inspect, SaysWhenALauncherIsSigned) {
    const ScratchFolder folder;
    WriteFile(folder / "launcher.exe", TinyLauncherWith([](std::string& image, const PeLayout& layout) {
                  Put32(image, tiny_launcher::DataDirectoryField(layout, PeLayout::kCertificateDirectory) + 4,
                        8);
              }));
    const KitResult result = RunKit({"inspect", (folder / "launcher.exe").string()});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(json::parse(result.out)["signed"], true);
}

TEST(Inspect, ExtractsIntoANewOrEmptyFolderOnly) {
    const ScratchFolder folder;
    WriteFile(folder / "launcher.exe", tiny_launcher::Image());
    fs::create_directory(folder / "empty");
    fs::create_directory(folder / "used");
    WriteFile(folder / "used" / "notes.txt", "mine");
    WriteFile(folder / "file", "mine");

    EXPECT_EQ(
        RunKit({"inspect", (folder / "launcher.exe").string(), "--extract", (folder / "empty").string()})
            .exitCode,
        0);
    EXPECT_TRUE(fs::exists(folder / "empty" / "skin" / "login.xml"));
    for (const char* taken : {"used", "file"}) {
        const KitResult result =
            RunKit({"inspect", (folder / "launcher.exe").string(), "--extract", (folder / taken).string()});
        EXPECT_EQ(result.exitCode, 2) << taken;
        EXPECT_NE(result.err.find("not an empty folder"), std::string::npos) << result.err;
    }
    EXPECT_EQ(ReadFile(folder / "used" / "notes.txt"), "mine");
    EXPECT_EQ(fs::directory_iterator(folder / "used")->path().filename(), "notes.txt");
    EXPECT_EQ(ReadFile(folder / "file"), "mine");
}

TEST(Inspect, RefusesToExtractAnEntryThatIsNoPlainFileName) {
    // A package the kit would never pack, given to brand as it is: its extra entry climbs out.
    std::vector<SkinPackageFile> files;
    for (const char* name : {"face.png", "login.xml", "loginWebWnd.xml", "playGameWindow.xml"}) {
        const std::string bytes = ReadFile(tiny_launcher::SkinFolder() / name);
        files.push_back({name, std::vector<std::uint8_t>(bytes.begin(), bytes.end())});
    }
    files.push_back({"../escaped.png", files[0].bytes});
    const ScratchFolder folder;
    WriteFile(folder / "launcher.exe", tiny_launcher::Image());
    WriteFile(folder / "skin.zip", WriteSkinPackage(files));
    const KitResult branded =
        RunKit({"brand", (folder / "launcher.exe").string(), "-o", (folder / "out.exe").string(), "--skin",
                (folder / "skin.zip").string()});
    ASSERT_EQ(branded.exitCode, 0) << branded.err;

    const KitResult result = RunKit(
        {"inspect", (folder / "out.exe").string(), "--extract", (folder / "parts" / "deeper").string()});
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find("'../escaped.png' is no plain file name"), std::string::npos) << result.err;
    EXPECT_FALSE(fs::exists(folder / "parts")) << "nothing is written";
    EXPECT_FALSE(fs::exists(folder / "escaped.png"));
}

}  // namespace
