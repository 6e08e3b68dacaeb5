// The resource section as brand reads and writes it: what the GNU linker wrote comes out again
// byte for byte, tables are written in the order the loader searches them, a damaged section is
// refused with its reason, and a new icon takes over the old one's resource ids.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "tests/unit/TinyLauncher.h"
#include "tests/unit/TinyPe32.h"
#include "tools/kit/IconGroup.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PeChecksum.h"
#include "tools/kit/ResourceSectionReader.h"
#include "tools/kit/ResourceSectionWriter.h"

namespace {

using little_endian::AsBytes;
using little_endian::Put32;
namespace fs = std::filesystem;

// Data entries store addresses, not section offsets, so a section has to be read back with the
// same address it was written for. The damage cases also add to this value to aim a data entry at
// a chosen place.
constexpr std::uint32_t kSectionRva = 0x6000;

std::vector<std::uint8_t> Bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

ResourceTree ReadBack(const std::string& section, std::uint32_t rva = kSectionRva) {
    return ReadResourceSection("section", {AsBytes(section), rva});
}

TEST(ResourceSection, RewritesWhatTheLinkerWroteByteForByte) {
    const std::string image = tiny_launcher::Image();
    const PeLayout layout = PeLayout::Read("tiny-launcher.exe", AsBytes(image));
    // The index is tied to the fixture's section order. The name check after it stops the test if
    // that order ever changes, before other bytes are taken for resources.
    const PeSection& section = layout.Sections().at(5);
    ASSERT_EQ(section.name, ".rsrc");
    // Takes virtualSize bytes, the section's used length, so that padding up to the file alignment
    // does not enter the byte comparison.
    const std::string linked = image.substr(section.pointerToRawData, section.virtualSize);

    const ResourceTree tree = ReadBack(linked, section.virtualAddress);
    ASSERT_EQ(tree.types.size(), 6u) << "XML, ZIPRES, icon, menu, icon group, manifest";
    EXPECT_EQ(WriteResourceSection(tree, section.virtualAddress), linked);
    // At another address only the data entries' addresses change.
    EXPECT_EQ(ReadBack(WriteResourceSection(tree, section.virtualAddress + 0x3000),
                       section.virtualAddress + 0x3000),
              tree);
}

TEST(ResourceSection, ListsEntriesInTheOrderTheLoaderSearchesThem) {
    ResourceTree tree;
    // The types come in neither sorted nor grouped, with ids and names mixed, so the expected
    // order cannot come from insertion order.
    for (const ResourceKey& type : {ResourceKey::Id(24), ResourceKey::Named(u"ZIPRES"), ResourceKey::Id(3),
                                    ResourceKey::Named(u"abc"), ResourceKey::Named(u"XML")}) {
        // Name 7 goes in before name 1, so the second level needs sorting too. The two payloads
        // differ, which lets a later check see that each one stayed with its key.
        tree.Replace(type, ResourceKey::Id(7), 2052, Bytes("data"));
        tree.Replace(type, ResourceKey::Id(1), 0, Bytes("more data"));
    }
    // Payloads of 4 and 9 bytes do not end on a multiple of 8 by themselves, so the size check
    // below needs the writer to pad.
    const std::string section = WriteResourceSection(tree, kSectionRva);
    EXPECT_EQ(section.size() % 8, 0u);
    // The root table: two counts, then the entries.
    EXPECT_EQ(tiny_launcher::GetU32(section, 12), 3u | 2u << 16) << "three named entries, two ids";

    const ResourceTree read = ReadBack(section);
    std::vector<ResourceKey> order;
    for (const ResourceType& type : read.types) order.push_back(type.key);
    // Names come before ids and compare without regard to ASCII case: "abc" precedes "XML",
    // although a plain comparison of code units would put 'X' (0x58) before 'a' (0x61). Ids follow
    // in rising order.
    EXPECT_EQ(order, (std::vector<ResourceKey>{ResourceKey::Named(u"abc"), ResourceKey::Named(u"XML"),
                                               ResourceKey::Named(u"ZIPRES"), ResourceKey::Id(3),
                                               ResourceKey::Id(24)}));
    EXPECT_EQ(read.types[0].names[0].key, ResourceKey::Id(1));
    // The second name is id 7, which was added first; finding "data" here shows that sorting moved
    // the payload along with its key.
    EXPECT_EQ(read.types[0].names[1].languages[0].data.bytes, Bytes("data"));
    ASSERT_NE(read.Find(ResourceKey::Named(u"zipres"), ResourceKey::Id(7)), nullptr)
        << "names are found as the loader finds them, ASCII letters folded";
}

// A section of one resource: type 1, name 1, language 0, the data "abc". Its tables lie at 0,
// 24 and 48 (16 bytes each and one entry of 8), the data entry at 72, the data at 88.
std::string OneResource() {
    ResourceTree tree;
    tree.Replace(ResourceKey::Id(1), ResourceKey::Id(1), 0, Bytes("abc"));
    return WriteResourceSection(tree, kSectionRva);
}

// The section is built when the test calls the function, not while the static table is
// initialised. The last field is a piece of the refusal message, so the wording around it may
// change freely.
struct DamageCase {
    const char* what;
    std::function<std::string()> section;
    const char* says;
};

// Most cases patch one field of OneResource. In each table the low half of the word at +12 counts
// named entries and the high half ids; the first entry's key is at +16 and its target at +20. The
// root's target is therefore at 20, the name table's at 24 + 20 = 44 and the language table's at
// 48 + 20 = 68. The top bit of a target marks a table, a clear one a data entry.
const DamageCase kDamages[] = {
    {"a table listing more entries than the section holds",
     [] {
         std::string s = OneResource();
         // Sets the id count to 9000, which at 8 bytes an entry would need 72000 bytes, in a
         // section of about a hundred.
         Put32(s, 12, 9000u << 16);
         return s;
     },
     "more entries than"},
    {"data where a table of names belongs",
     [] {
         std::string s = OneResource();
         // Offset 72 really holds the data entry, so the target is in range and only its kind is
         // wrong for the root level.
         Put32(s, 20, 72);
         return s;
     },
     "holds data where the loader expects a table of names"},
    {"a table where a data entry belongs",
     [] {
         std::string s = OneResource();
         // Offset 24 is a genuine table, here reached from the language level, where the tree has
         // to end in data.
         Put32(s, 68, 0x80000000u | 24);
         return s;
     },
     "is a table where the loader expects a data entry"},
    {"a table reached twice",
     [] {
         std::string s = OneResource();
         // The top bit with offset 0 leads from the name table back to the root, which has already
         // been read.
         Put32(s, 44, 0x80000000u);
         return s;
     },
     "is reached twice"},
    {"data outside the section",
     [] {
         std::string s = OneResource();
         Put32(s, 72, kSectionRva + 4096);
         return s;
     },
     "lies outside the section"},
    {"an id entry counted as named",
     [] {
         std::string s = OneResource();
         // One named entry and no ids, while the only entry still has the plain id 1 as its key.
         Put32(s, 12, 1);
         return s;
     },
     "where the table's counts say otherwise"},
    {"a key twice in one table",
     [] {
         ResourceTree tree;
         tree.Replace(ResourceKey::Id(1), ResourceKey::Id(1), 0, Bytes("abc"));
         tree.Replace(ResourceKey::Id(2), ResourceKey::Id(1), 0, Bytes("abc"));
         // Two types give the root table two entries, at 16 and 24. The repeated key is patched in
         // after writing, because adding the same type twice to the tree would only extend that
         // type.
         std::string s = WriteResourceSection(tree, kSectionRva);
         Put32(s, 24, 1);  // the second type entry's id
         return s;
     },
     "holds the key 1 twice"},
    {"data entries claiming more than the section",
     [] {
         ResourceTree tree;
         tree.Replace(ResourceKey::Id(1), ResourceKey::Id(1), 0, Bytes("abc"));
         tree.Replace(ResourceKey::Id(1), ResourceKey::Id(2), 0, Bytes("abc"));
         // With two names the root table takes 0 to 24, the name table 24 to 56 and the two
         // language tables 56 to 104, so the data entries lie at 104 and 120.
         std::string s = WriteResourceSection(tree, kSectionRva);
         // Both data entries claim the whole section.
         for (const std::size_t entry : {104u, 120u}) {
             // Address and size, the first two fields of a data entry. Each range fits the section
             // when taken alone; only their sum, twice the section's size, is too much.
             Put32(s, entry, kSectionRva);
             Put32(s, entry + 4, static_cast<std::uint32_t>(s.size()));
         }
         return s;
     },
     "claim more bytes than"},
};

TEST(ResourceSection, RefusesADamagedSectionSayingWhy) {
    // The undamaged section has to read first, otherwise the refusals below would prove nothing
    // about the patches.
    ASSERT_NO_THROW(ReadBack(OneResource()));
    for (const DamageCase& c : kDamages) {
        try {
            ReadBack(c.section());
            ADD_FAILURE() << c.what << ": read without a complaint";
        } catch (const KitFailure& failure) {
            EXPECT_EQ(failure.exitCode, kExitBadInput) << c.what;
            EXPECT_NE(failure.message.find("a damaged resource section"), std::string::npos)
                << failure.message;
            EXPECT_NE(failure.message.find(c.says), std::string::npos) << c.what << ": " << failure.message;
        }
    }
}

TEST(PeChecksum, IsTheLinkersChecksum) {
    for (const std::string& image : {tiny_launcher::Image(), tiny_pe32::Image()}) {
        const PeLayout layout = PeLayout::Read("image", AsBytes(image));
        // A zero field would mean that the linker stored no checksum, leaving nothing to compare
        // with.
        ASSERT_NE(layout.CheckSum(), 0u);
        // The image still contains the stored checksum, so the function is told where that field
        // lies and can keep it out of the sum.
        EXPECT_EQ(PeChecksum(AsBytes(image), layout.OptionalHeaderOffset() + PeLayout::kCheckSumField),
                  layout.CheckSum());
    }
}

// The bytes need not be a real picture, since the group code is only asked to store them and give
// them back. A size of 0 stands for 256, as in icon files, where the field is a single byte.
IconImage Picture(std::uint8_t size, const std::string& bytes) {
    return IconImage{size, size, 0, 0, 1, 32, Bytes(bytes)};
}

// Collects the ids of every single picture in the tree, whichever group it belongs to. The tree
// must hold at least one icon. Sorting makes the result independent of the order in which the tree
// keeps them.
std::vector<std::uint32_t> IconIds(const ResourceTree& tree) {
    std::vector<std::uint32_t> ids;
    for (const ResourceName& name : tree.FindType(ResourceKey::Id(kIconResourceType))->names)
        ids.push_back(name.key.id);
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST(IconGroup, ANewIconTakesTheOldOnesIdsAndLeavesOtherIconsAlone) {
    const ResourceKey ours = ResourceKey::Id(103);
    const ResourceKey other = ResourceKey::Id(200);
    ResourceTree start;
    // The order of these two calls fixes the ids: our group gets 1 and 2, the other gets 3. That
    // puts a foreign id right behind ours, so a group that grows has to step over it.
    ReplaceIconGroup(start, ours, 2052, {Picture(16, "old 1"), Picture(32, "old 2")});
    ReplaceIconGroup(start, other, 2052, {Picture(48, "other")});
    ASSERT_EQ(IconIds(start), (std::vector<std::uint32_t>{1, 2, 3}));

    const struct {
        const char* what;
        std::vector<IconImage> icon;
        // Ids expected in the whole tree, with the other group's 3 always among them. Three
        // pictures reuse 1 and 2 and then take 4; a single picture keeps 1 and frees 2.
        std::vector<std::uint32_t> ids;
    } cases[] = {
        {"as many pictures", {Picture(16, "a"), Picture(64, "b")}, {1, 2, 3}},
        {"more pictures: the next free ids",
         {Picture(16, "a"), Picture(24, "b"), Picture(0, "c")},
         {1, 2, 3, 4}},
        {"fewer pictures: the rest go", {Picture(0, "a")}, {1, 3}},
    };
    for (const auto& c : cases) {
        // Each case works on its own copy, so ids taken or freed by one case do not reach the
        // next.
        ResourceTree tree = start;
        ReplaceIconGroup(tree, ours, 2052, c.icon);
        EXPECT_EQ(IconIds(tree), c.ids) << c.what;
        std::string problem;
        EXPECT_EQ(ReadIconGroup(tree, ours, problem), c.icon) << c.what << ": " << problem;
        EXPECT_EQ(ReadIconGroup(tree, other, problem), (std::vector<IconImage>{Picture(48, "other")}))
            << c.what;
    }

    // The same pictures again: the same tree.
    ResourceTree again = start;
    ReplaceIconGroup(again, ours, 2052, {Picture(16, "old 1"), Picture(32, "old 2")});
    EXPECT_EQ(again, start);
}

}  // namespace
