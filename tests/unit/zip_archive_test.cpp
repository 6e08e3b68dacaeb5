// The skin package reader: what it reads, how it finds names, where it draws its limits,
// and how it refuses archives and entries that lie.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <random>
#include <span>
#include <string>
#include <vector>

#include "tests/unit/ZipFixtureBuilder.h"
#include "toolkit/core/archive/ZipArchive.h"
#include "toolkit/core/archive/ZipCrc32.h"
#include "toolkit/core/archive/ZipFormat.h"

namespace zf = zip_format;

namespace {

std::string TextOf(std::span<const std::uint8_t> bytes) {
    return {bytes.begin(), bytes.end()};
}

// The expectation cannot end the calling test from here, since this function returns a value. A
// missing fixture is reported and then yields an empty vector, which Open refuses in turn.
std::vector<std::uint8_t> FixtureFile(const std::string& name) {
    std::ifstream file(std::string(MC_FIXTURES_DIR) + "/zip/" + name, std::ios::binary);
    EXPECT_TRUE(file) << "missing fixture " << name;
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Bytes that deflate poorly, so that their compressed size stays close to their size.
std::string NoiseOf(std::size_t size) {
    // The fixed seed gives the same bytes in every run, because the standard prescribes the output
    // sequence of mt19937. A failure can therefore be repeated exactly.
    std::mt19937 generator(20240501);
    std::string noise(size, '\0');
    for (char& ch : noise) ch = static_cast<char>(generator() & 0xFF);
    return noise;
}

// Gives 1024 bytes, the values 0 to 255 in order four times over. Zero bytes, line ends and bytes
// above 0x7F all occur, so any text handling along the way would change the result.
std::string AllByteValues() {
    std::string bytes;
    for (int round = 0; round < 4; ++round) {
        for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
    }
    return bytes;
}

// The byte order mark and the CRLF line ends are part of the data. A reader that strips the mark
// or translates line ends would fail the comparisons against this string.
const std::string kLoginXml =
    "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Window size=\"400,300\" bktrans=\"true\">\r\n"
    "  <VerticalLayout bkimage=\"bg.png\" />\r\n</Window>\r\n";

// Two entries, one of each method, behind a short comment: the base every malformation
// below breaks one field of.
ZipFixture TwoEntryFixture() {
    // The order matters to the tests that break this fixture: index 0 is login.xml, deflated, and
    // index 1 is bg.png, stored with 1024 bytes. The comment is 3 bytes long, which is why lengths
    // of 4 and 2 serve as the wrong ones further down.
    return BuildZipFixture({{"login.xml", kLoginXml, 8}, {"bg.png", AllByteValues(), 0}}, "abc");
}

// Writes the same pair into the central record and the local header, so that the entry is not
// refused merely because the two disagree. The CRC and the data stay as they were; a test that
// wants a CRC fitting the new size has to write it itself.
void SetSizes(ZipFixture& zip, std::size_t entry, std::uint32_t compressed, std::uint32_t size) {
    zip.Put32(zip.centralRecordAt[entry] + zf::central::kCompressedSize, compressed);
    zip.Put32(zip.centralRecordAt[entry] + zf::central::kUncompressedSize, size);
    zip.Put32(zip.localHeaderAt[entry] + zf::local::kCompressedSize, compressed);
    zip.Put32(zip.localHeaderAt[entry] + zf::local::kUncompressedSize, size);
}

// Reads the field as it stands now, so after SetSizes this returns the changed value and not the
// one the fixture was built with.
std::uint32_t CompressedSize(const ZipFixture& zip, std::size_t entry) {
    return zip.Get32(zip.centralRecordAt[entry] + zf::central::kCompressedSize);
}

std::uint32_t Size(const ZipFixture& zip, std::size_t entry) {
    return zip.Get32(zip.centralRecordAt[entry] + zf::central::kUncompressedSize);
}

// Changes both headers together, because a local method that differs from the central one is a
// reason for refusal of its own and would hide the one under test.
void SetMethod(ZipFixture& zip, std::size_t entry, std::uint16_t method) {
    zip.Put16(zip.centralRecordAt[entry] + zf::central::kMethod, method);
    zip.Put16(zip.localHeaderAt[entry] + zf::local::kMethod, method);
}

}  // namespace

// ---------------------------------------------------------------------------------------
// Sound archives

TEST(ZipArchiveRead, ReadsStoredAndDeflatedEntriesExactly) {
    struct Case {
        std::string name;
        std::string data;
        std::uint16_t method;
    };
    // Each kind of data appears deflated and stored, apart from the noise. The one-byte text is
    // there because its deflate stream is longer than the text itself: even the shortest form
    // needs 18 bits, so 3 bytes. A compressed size above the uncompressed one must therefore be
    // accepted.
    const std::vector<Case> cases = {
        {"login.xml", kLoginXml, 8},
        {"stored.xml", kLoginXml, 0},
        {"every-byte.bin", AllByteValues(), 8},
        {"every-byte-stored.bin", AllByteValues(), 0},
        {"one.txt", "1", 8},
        {"one-stored.txt", "1", 0},
        {"noise.png", NoiseOf(5000), 8},
    };
    std::vector<ZipFixtureEntry> entries;
    for (const Case& c : cases) entries.push_back({c.name, c.data, c.method});
    // The fixture has to outlive the archive, which keeps reading these bytes in place.
    const ZipFixture zip = BuildZipFixture(entries);

    std::string whyNot;
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View(), &whyNot);
    ASSERT_TRUE(archive) << whyNot;
    // This must stop the test on failure, since the loop below indexes Entries() by the position
    // in cases. It also relies on the archive listing its entries in the order they were added.
    ASSERT_EQ(archive->Entries().size(), cases.size());
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(archive->Entries()[index].name, c.name);
        EXPECT_EQ(archive->Entries()[index].method, c.method);
        EXPECT_EQ(archive->Entries()[index].uncompressedSize, c.data.size());
        // Widening char by char is enough because the names here are plain ASCII.
        const std::u16string request(c.name.begin(), c.name.end());
        // None of the data is empty or above the layout limit, so both limits must give the same
        // bytes.
        for (ZipSizeLimit limit : {ZipSizeLimit::Layout, ZipSizeLimit::None}) {
            const ZipEntryRead read = archive->Read(request, limit);
            ASSERT_EQ(read.status, ZipReadStatus::Ok) << read.detail;
            EXPECT_EQ(read.bytes.size(), c.data.size());
            EXPECT_EQ(TextOf(read.bytes), c.data);
        }
    }
}

TEST(ZipArchiveRead, ReadsEntriesWhoseSizesFollowInADataDescriptor) {
    // The last field of each entry asks for a data descriptor. Both methods are covered, since the
    // sizes in the central directory are what tells the reader where the data ends in either case.
    const ZipFixture zip =
        BuildZipFixture({{"login.xml", kLoginXml, 8, true}, {"bg.png", AllByteValues(), 0, true}});
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);
    EXPECT_EQ(TextOf(archive->Read(u"login.xml", ZipSizeLimit::Layout).bytes), kLoginXml);
    EXPECT_EQ(TextOf(archive->Read(u"bg.png", ZipSizeLimit::None).bytes), AllByteValues());
}

// Archives written by other tools: Info-ZIP puts extra fields into every header (so local
// and central extra lengths differ) and a comment behind the end record; Python writing to
// a pipe leaves the local sizes open and appends data descriptors.
TEST(ZipArchiveRead, ReadsArchivesMadeByOtherTools) {
    // Must equal the login entry in both fixture files byte for byte. Unlike kLoginXml it has no
    // byte order mark and uses bare line feeds.
    const std::string login =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Window size=\"400,300\">\n"
        "  <VerticalLayout name=\"root\" />\n  <VerticalLayout name=\"root\" />\n"
        "  <VerticalLayout name=\"root\" />\n</Window>\n";
    for (const char* fixture : {"infozip-extra-fields.zip", "python-streamed.zip"}) {
        SCOPED_TRACE(fixture);
        // The vector is declared ahead of the archive and so is destroyed after it; the archive
        // reads from it until then.
        const std::vector<std::uint8_t> bytes = FixtureFile(fixture);
        std::string whyNot;
        const std::optional<CZipArchive> archive = CZipArchive::Open(bytes, &whyNot);
        ASSERT_TRUE(archive) << whyNot;
        // Lookup ignores ASCII case, so the capitals in the request need not match the spelling in
        // the fixture.
        const ZipEntryRead layout = archive->Read(u"LOGIN.XML", ZipSizeLimit::Layout);
        ASSERT_TRUE(layout.Ok()) << layout.detail;
        EXPECT_EQ(TextOf(layout.bytes), login);
        const ZipEntryRead tiny = archive->Read(u"tiny.txt", ZipSizeLimit::None);
        ASSERT_TRUE(tiny.Ok()) << tiny.detail;
        EXPECT_EQ(TextOf(tiny.bytes), "x");
    }
}

TEST(ZipArchiveOpen, FindsTheEndRecordBehindAnyComment) {
    // An end record is 22 bytes, with the comment length at offset 20. In the third comment 4
    // signature bytes and 16 dashes put the value 2 exactly there, while 10 bytes follow. A search
    // from the end of the file meets this false record first and must go on, because 2 does not
    // reach the end. The last comment has the greatest permitted length and puts the real record
    // as far back as it can be.
    const std::vector<std::string> comments = {
        "",
        "built by the skin step",
        // A signature inside the comment whose comment length falls short of the end.
        "a false end record: " + std::string("PK\x05\x06", 4) + std::string(16, '-') +
            std::string("\x02\x00", 2) + std::string(10, '-'),
        std::string(zf::kMaxCommentLength, 'c'),
    };
    for (const std::string& comment : comments) {
        // The length identifies the case well enough, and the longest comment would flood the
        // failure output.
        SCOPED_TRACE(comment.size());
        const ZipFixture zip = BuildZipFixture({{"login.xml", kLoginXml, 8}}, comment);
        std::string whyNot;
        const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View(), &whyNot);
        ASSERT_TRUE(archive) << whyNot;
        EXPECT_EQ(TextOf(archive->Read(u"login.xml", ZipSizeLimit::Layout).bytes), kLoginXml);
    }
}

TEST(ZipArchiveOpen, OpensAnArchiveWithoutEntries) {
    // An archive with no entries is valid: Open succeeds, and a lookup reports NotFound instead of
    // an error about the archive.
    const ZipFixture zip = BuildZipFixture({});
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);
    EXPECT_TRUE(archive->Entries().empty());
    EXPECT_EQ(archive->Read(u"login.xml", ZipSizeLimit::Layout).status, ZipReadStatus::NotFound);
}

// ---------------------------------------------------------------------------------------
// Lookup

TEST(ZipArchiveLookup, FoldsAsciiCaseTurnsBackslashesAndMatchesOtherBytesExactly) {
    // The names are raw bytes, among them three that are not ASCII and one with a backslash. None
    // of them may keep the archive from opening, even where a request cannot reach the entry.
    const ZipFixture zip = BuildZipFixture({
        {"playGameWindow.xml", "play"},
        {"login.xml", "login"},
        {"img/close.png", "close"},
        {"caf\xE9.png", "latin-1 name"},
        {"caf\xC3\xA9.xml", "utf-8 name"},
        {"\xB5\xC7\xC2\xBC.xml", "gbk name"},
        {"a\\b.png", "stored backslash"},
    });
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);

    struct Case {
        std::u16string request;
        std::optional<std::string> found;  // the entry's data, or nothing for "not found"
    };
    // A request is compared unit by unit with the stored bytes. U+00E9 equals the byte E9 and
    // finds the first accented name, but it does not equal the pair C3 A9, so the UTF-8 name stays
    // unreachable by its readable form. The request with 10 units keeps its final zero, which must
    // count as a character and not as a terminator.
    const std::vector<Case> cases = {
        {u"playGameWindow.xml", "play"},
        {u"PLAYGAMEWINDOW.XML", "play"},
        {u"playgamewindow.Xml", "play"},
        {u"Login.XML", "login"},
        {u"img/close.png", "close"},
        {u"img\\close.png", "close"},
        {u"IMG\\CLOSE.PNG", "close"},
        // Beyond ASCII only the very byte matches: no folding, no other encoding.
        {u"caf\u00E9.png", "latin-1 name"},
        {u"CAF\u00C9.png", std::nullopt},
        {u"caf\u00E9.xml", std::nullopt},
        {u"\u767B\u5F55.xml", std::nullopt},
        // The request's backslash becomes a slash; a stored one stays what it is.
        {u"a\\b.png", std::nullopt},
        {u"a/b.png", std::nullopt},
        {u"login.xm", std::nullopt},
        {u"login.xml ", std::nullopt},
        {u"/login.xml", std::nullopt},
        {std::u16string(u"login.xml\0", 10), std::nullopt},
        {u"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Units above 0xFF lose their high byte here, which affects only the text of a failure
        // message. The lookup below gets the request unchanged.
        SCOPED_TRACE(std::string(c.request.begin(), c.request.end()));
        const ZipEntryRead read = archive->Read(c.request, ZipSizeLimit::Layout);
        if (c.found) {
            ASSERT_EQ(read.status, ZipReadStatus::Ok) << read.detail;
            EXPECT_EQ(TextOf(read.bytes), *c.found);
        } else {
            EXPECT_EQ(read.status, ZipReadStatus::NotFound);
            // Find and Read must agree on what is missing, so that a caller may use either to test
            // for an entry.
            EXPECT_FALSE(archive->Find(c.request));
        }
    }
}

TEST(ZipArchiveLookup, FirstMatchWins) {
    // The unrelated entry in front moves the first match to index 1, so a lookup that simply
    // returned index 0 would fail.
    const ZipFixture zip = BuildZipFixture(
        {{"other.xml", "other"}, {"Dup.xml", "first"}, {"dup.xml", "second"}, {"DUP.XML", "third"}});
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);
    for (const char16_t* request : {u"Dup.xml", u"dup.xml", u"DUP.XML", u"dUP.xml"}) {
        // An exact spelling gets no preference. The request dup.xml equals the entry at index 2
        // but still yields index 1, because that one comes first when case is ignored.
        EXPECT_EQ(archive->Find(request), 1u);
        EXPECT_EQ(TextOf(archive->Read(request, ZipSizeLimit::Layout).bytes), "first");
    }
}

TEST(ZipArchiveLookup, NamesOf256CharactersOrMoreAreNotFound) {
    // With the 4 characters of the extension these come to 255 and 256, one on each side of the
    // limit. The different letters keep one name from being the beginning of the other, so a
    // lookup that cut names short could not pass by finding the wrong entry.
    const std::string longest = std::string(251, 'n') + ".xml";
    const std::string tooLong = std::string(252, 'm') + ".xml";
    ASSERT_EQ(longest.size(), 255u);
    // The overlong name does not make the archive invalid. It opens, the entry is merely not
    // found, and its neighbour stays readable.
    const ZipFixture zip = BuildZipFixture({{longest, "255"}, {tooLong, "256"}});
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);
    EXPECT_EQ(
        TextOf(archive->Read(std::u16string(longest.begin(), longest.end()), ZipSizeLimit::Layout).bytes),
        "255");
    EXPECT_EQ(archive->Read(std::u16string(tooLong.begin(), tooLong.end()), ZipSizeLimit::Layout).status,
              ZipReadStatus::NotFound);
}

// ---------------------------------------------------------------------------------------
// Limits

TEST(ZipArchiveLimits, LayoutsAreNonEmptyAndAtMost4MiBImagesOnlyNonEmpty) {
    struct Case {
        const char16_t* name;
        ZipSizeLimit limit;
        ZipReadStatus expected;
    };
    // Deflated, the big entries take a few KiB.
    const ZipFixture zip = BuildZipFixture({
        {"empty.xml", "", 8},
        {"empty-stored.xml", "", 0},
        {"at.xml", std::string(kLayoutSizeLimit, 'x'), 8},
        {"over.xml", std::string(kLayoutSizeLimit + 1, 'x'), 8},
    });
    // The layout limit is inclusive: exactly kLayoutSizeLimit bytes are read and one more is
    // TooLarge. Without a limit the larger entry is read too, but an empty entry is refused under
    // both settings, whichever method stored it.
    const std::vector<Case> cases = {
        {u"empty.xml", ZipSizeLimit::Layout, ZipReadStatus::Empty},
        {u"empty-stored.xml", ZipSizeLimit::Layout, ZipReadStatus::Empty},
        {u"at.xml", ZipSizeLimit::Layout, ZipReadStatus::Ok},
        {u"over.xml", ZipSizeLimit::Layout, ZipReadStatus::TooLarge},
        {u"empty.xml", ZipSizeLimit::None, ZipReadStatus::Empty},
        {u"at.xml", ZipSizeLimit::None, ZipReadStatus::Ok},
        {u"over.xml", ZipSizeLimit::None, ZipReadStatus::Ok},
    };
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);
    for (const Case& c : cases) {
        // The name is plain ASCII in char16_t units, so it is narrowed from a pointer range whose
        // length has to be counted first.
        SCOPED_TRACE(std::string(c.name, c.name + std::char_traits<char16_t>::length(c.name)));
        const ZipEntryRead read = archive->Read(c.name, c.limit);
        EXPECT_EQ(read.status, c.expected) << read.detail;
        if (read.Ok()) {
            // Dereferencing the result of Find relies on the successful read just above, which
            // shows that the name exists.
            EXPECT_EQ(read.bytes.size(), archive->Entries()[*archive->Find(c.name)].uncompressedSize);
        } else {
            // A refused read hands out no bytes, so a caller that overlooks the status does not
            // get partial data.
            EXPECT_TRUE(read.bytes.empty());
        }
    }
}

TEST(ZipArchiveLimits, ReasonTextsAreTheToolkits) {
    // The texts are compared character by character, "ziped" included, so any change of wording in
    // the toolkit has to be made here as well.
    const std::vector<std::pair<ZipReadStatus, std::u16string_view>> cases = {
        {ZipReadStatus::Ok, u""},
        {ZipReadStatus::NotFound, u"Could not find ziped file"},
        {ZipReadStatus::Empty, u"File is empty"},
        {ZipReadStatus::TooLarge, u"File too large"},
        {ZipReadStatus::CannotUnzip, u"Could not unzip file"},
        {ZipReadStatus::CannotOpen, u"Error opening zip file"},
    };
    for (const auto& [status, reason] : cases) EXPECT_EQ(ZipReadReason(status), reason);
}

TEST(ZipArchiveLimits, NothingIsAllocatedBeyondWhatTheEntryCanYield) {
    struct Case {
        std::uint16_t method;
        std::uint32_t compressed;
        std::uint64_t largest;
    };
    // Stored data yields exactly its own size. Deflate can expand by at most 1032 to 1, and 1024
    // bytes are allowed on top, so 10 compressed bytes give 10 * 1032 + 1024 = 11344. Both results
    // are capped at kLargestEntrySize. The product for 0xFFFFFFFE does not fit in 32 bits and
    // would wrap to a wrong bound if it were not computed wider. Methods other than these two
    // yield 0.
    const std::vector<Case> cases = {
        {0, 0, 0},
        {0, 1234, 1234},
        {0, kLargestEntrySize + 1, kLargestEntrySize},
        {8, 0, 1024},
        {8, 10, 10 * 1032 + 1024},
        {8, 0xFFFFFFFE, kLargestEntrySize},
        {12, 1000, 0},
        {14, 1000, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CZipArchive::LargestPlausibleSize(c.method, c.compressed), c.largest)
            << "method " << c.method << ", " << c.compressed << " bytes";
    }
}

// Sizes no stream could honour are refused before any buffer is made; without that, the
// first case alone would ask for 4 GiB.
TEST(ZipArchiveLimits, RefusesSizesTheDataCannotYield) {
    struct Case {
        const char* what;
        std::size_t noiseBytes;
        std::uint32_t claimedSize;
        ZipReadStatus asLayout;
        std::string why;  // the refusal must be for this reason, not a later failed inflate
    };
    // As layouts the first two fail the layout limit before anything else is looked at, hence
    // TooLarge. 1 MiB is within that limit, so the third gets as far as the comparison with its
    // data: a stream of 9 bytes, for instance, could yield no more than 9 * 1032 + 1024 = 10312.
    const std::vector<Case> cases = {
        {"4 GiB from 100 KiB", 100 * 1024, 0xFFFFFFF0, ZipReadStatus::TooLarge,
         std::to_string(kLargestEntrySize)},
        {"above the ceiling, within deflate's ratio", 100 * 1024, kLargestEntrySize + 1,
         ZipReadStatus::TooLarge, std::to_string(kLargestEntrySize)},
        {"1 MiB from a few bytes", 4, 1024 * 1024, ZipReadStatus::CannotUnzip, "can yield at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipFixture zip = BuildZipFixture({{"noise.png", NoiseOf(c.noiseBytes), 8}});
        // The true compressed size is kept and both headers get the same claim, so neither the
        // archive's structure nor a disagreement between headers can be what causes the refusal.
        SetSizes(zip, 0, CompressedSize(zip, 0), c.claimedSize);
        const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
        // Opening does not judge whether a claimed size is plausible; that is left to Read, so one
        // such entry does not cost the others.
        ASSERT_TRUE(archive);
        const ZipEntryRead image = archive->Read(u"noise.png", ZipSizeLimit::None);
        EXPECT_EQ(image.status, ZipReadStatus::CannotUnzip);
        EXPECT_NE(image.detail.find(c.why), std::string::npos) << image.detail;
        EXPECT_TRUE(image.bytes.empty());
        EXPECT_EQ(archive->Read(u"noise.png", ZipSizeLimit::Layout).status, c.asLayout);
    }
}

// ---------------------------------------------------------------------------------------
// Archives that cannot be opened

TEST(ZipArchiveOpen, RefusesEveryTruncation) {
    // The first fixture ends in a comment, so its last cuts leave the end record whole with a
    // comment length that reaches too far. The second has no comment, and there even the loss of
    // one byte damages the end record itself.
    for (const ZipFixture& zip : {TwoEntryFixture(), BuildZipFixture({{"login.xml", kLoginXml, 8}})}) {
        for (std::size_t length = 0; length < zip.bytes.size(); ++length) {
            // Copying the prefix gives a buffer that really ends at the cut. A view into the full
            // fixture would let a read past the end find the missing bytes unnoticed.
            const std::vector<std::uint8_t> prefix(zip.bytes.begin(),
                                                   zip.bytes.begin() + static_cast<long>(length));
            std::string whyNot;
            EXPECT_FALSE(CZipArchive::Open(prefix, &whyNot)) << "cut to " << length << " bytes";
            EXPECT_FALSE(whyNot.empty());
        }
    }
}

TEST(ZipArchiveOpen, RefusesArchivesWhoseStructureLies) {
    struct Case {
        const char* what;
        std::function<void(ZipFixture&)> breakIt;
    };
    using namespace zf;
    // Open must refuse all of these for the structure alone. The signature cases raise the value
    // by one, so a check of only some of its bytes could miss them. The two comment lengths sit on
    // either side of the true 3. In the last case the flag promises a descriptor directly behind
    // the first entry's data, where the second local header already starts.
    const std::vector<Case> cases = {
        {"end record signature", [](ZipFixture& z) { z.Put32(z.endRecordAt, 0x06054b51); }},
        {"comment length one more", [](ZipFixture& z) { z.Put16(z.endRecordAt + end::kCommentLength, 4); }},
        {"comment length one less", [](ZipFixture& z) { z.Put16(z.endRecordAt + end::kCommentLength, 2); }},
        {"directory offset one late",
         [](ZipFixture& z) {
             // The size stays the same, so the whole range moves by one byte and no longer begins
             // at the first record's signature.
             z.Put32(z.endRecordAt + end::kCentralDirectoryOffset, z.centralDirectoryAt + 1);
         }},
        {"directory offset one early",
         [](ZipFixture& z) {
             z.Put32(z.endRecordAt + end::kCentralDirectoryOffset, z.centralDirectoryAt - 1);
         }},
        {"directory offset beyond the file",
         [](ZipFixture& z) { z.Put32(z.endRecordAt + end::kCentralDirectoryOffset, 0x7FFFFFF0); }},
        {"directory size one more",
         [](ZipFixture& z) {
             // The entry count still says two, so the directory's stated size must match what its
             // records add up to exactly, and not just be large enough to hold them.
             z.Put32(z.endRecordAt + end::kCentralDirectorySize,
                     z.Get32(z.endRecordAt + end::kCentralDirectorySize) + 1);
         }},
        {"directory size one less",
         [](ZipFixture& z) {
             z.Put32(z.endRecordAt + end::kCentralDirectorySize,
                     z.Get32(z.endRecordAt + end::kCentralDirectorySize) - 1);
         }},
        {"directory size far beyond the file",
         [](ZipFixture& z) { z.Put32(z.endRecordAt + end::kCentralDirectorySize, 0xFFFFFFF0); }},
        {"one entry more than the directory holds",
         [](ZipFixture& z) {
             // Both counts change together, since a difference between them is a separate case
             // below and would otherwise be what gets refused.
             z.Put16(z.endRecordAt + end::kEntriesOnDisk, 3);
             z.Put16(z.endRecordAt + end::kTotalEntries, 3);
         }},
        {"one entry less than the directory holds",
         [](ZipFixture& z) {
             // The one record counted here is sound. The archive must still be refused, because a
             // second record would be left over inside the directory.
             z.Put16(z.endRecordAt + end::kEntriesOnDisk, 1);
             z.Put16(z.endRecordAt + end::kTotalEntries, 1);
         }},
        {"entries on this disk differ from the total",
         [](ZipFixture& z) { z.Put16(z.endRecordAt + end::kEntriesOnDisk, 1); }},
        {"second disk", [](ZipFixture& z) { z.Put16(z.endRecordAt + end::kDiskNumber, 1); }},
        {"ZIP64 entry count",
         [](ZipFixture& z) {
             // 0xFFFF is the marker by which ZIP64 says that the real count is kept elsewhere, so
             // it must not be taken as a count of 65535 entries.
             z.Put16(z.endRecordAt + end::kEntriesOnDisk, 0xFFFF);
             z.Put16(z.endRecordAt + end::kTotalEntries, 0xFFFF);
         }},
        {"ZIP64 directory offset",
         [](ZipFixture& z) { z.Put32(z.endRecordAt + end::kCentralDirectoryOffset, 0xFFFFFFFF); }},
        {"ZIP64 directory size",
         [](ZipFixture& z) { z.Put32(z.endRecordAt + end::kCentralDirectorySize, 0xFFFFFFFF); }},
        {"ZIP64 end locator before the end record",
         [](ZipFixture& z) {
             // Only the signature is filled in, so the locator's mere presence has to be enough
             // for refusal. Inserting it moves the end record back by kZip64EndLocatorSize bytes
             // and leaves z.endRecordAt out of date, so no edit through that offset may follow.
             // The directory lies in front of it and keeps its place.
             std::vector<std::uint8_t> locator(kZip64EndLocatorSize, 0);
             locator[0] = 0x50, locator[1] = 0x4B, locator[2] = 0x06, locator[3] = 0x07;
             z.bytes.insert(z.bytes.begin() + static_cast<long>(z.endRecordAt), locator.begin(),
                            locator.end());
         }},
        {"central record signature", [](ZipFixture& z) { z.Put32(z.centralRecordAt[1], 0x02014b51); }},
        {"central name runs past the directory",
         [](ZipFixture& z) { z.Put16(z.centralRecordAt[1] + central::kNameLength, 0xFFFF); }},
        {"central extra field runs into the next record",
         [](ZipFixture& z) { z.Put16(z.centralRecordAt[0] + central::kExtraLength, 1); }},
        {"ZIP64 compressed size",
         [](ZipFixture& z) { z.Put32(z.centralRecordAt[0] + central::kCompressedSize, 0xFFFFFFFF); }},
        {"ZIP64 size",
         [](ZipFixture& z) { z.Put32(z.centralRecordAt[0] + central::kUncompressedSize, 0xFFFFFFFF); }},
        {"ZIP64 local offset",
         [](ZipFixture& z) { z.Put32(z.centralRecordAt[1] + central::kLocalHeaderOffset, 0xFFFFFFFF); }},
        {"entry on another disk",
         [](ZipFixture& z) { z.Put16(z.centralRecordAt[0] + central::kDiskStart, 1); }},
        {"local offset into the directory",
         [](ZipFixture& z) {
             // The offset is inside the file, but a central record starts there, with a signature
             // other than a local header's.
             z.Put32(z.centralRecordAt[0] + central::kLocalHeaderOffset, z.centralDirectoryAt);
         }},
        {"local offset past the end",
         [](ZipFixture& z) { z.Put32(z.centralRecordAt[1] + central::kLocalHeaderOffset, 0x7FFFFFF0); }},
        {"local offset off a header",
         [](ZipFixture& z) {
             z.Put32(z.centralRecordAt[1] + central::kLocalHeaderOffset, z.localHeaderAt[1] + 1);
         }},
        {"local header signature", [](ZipFixture& z) { z.Put32(z.localHeaderAt[0], 0x04034b51); }},
        {"last entry's data runs into the directory",
         [](ZipFixture& z) {
             // Only the central size changes. A differing local size would not stop Open, as the
             // test of unreadable entries shows, so the refusal has to come from the data reaching
             // one byte into the directory.
             z.Put32(z.centralRecordAt[1] + central::kCompressedSize, CompressedSize(z, 1) + 1);
         }},
        {"compressed size beyond the file",
         [](ZipFixture& z) { z.Put32(z.centralRecordAt[0] + central::kCompressedSize, 0xFFFFFFF0); }},
        {"local extra field runs past the data",
         [](ZipFixture& z) { z.Put16(z.localHeaderAt[1] + local::kExtraLength, 0xFFFF); }},
        {"two entries share one local header",
         [](ZipFixture& z) {
             // The names no longer agree either, but that is noticed only when an entry is read.
             // Open refuses because two entries would claim the same bytes.
             z.Put32(z.centralRecordAt[1] + central::kLocalHeaderOffset, z.localHeaderAt[0]);
         }},
        {"an entry's data runs over the next entry",
         [](ZipFixture& z) {
             // The entries lie back to back, so one byte more already covers the start of the next
             // local header. One byte less is accepted by Open: gaps are allowed, overlaps are
             // not.
             z.Put32(z.centralRecordAt[0] + central::kCompressedSize, CompressedSize(z, 0) + 1);
         }},
        {"an announced data descriptor would lie over the next entry",
         [](ZipFixture& z) { z.Put16(z.localHeaderAt[0] + local::kFlags, kFlagDataDescriptor); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipFixture zip = TwoEntryFixture();
        // The view is taken only after the edit, because a case may insert bytes and so move the
        // fixture's buffer.
        c.breakIt(zip);
        std::string whyNot;
        EXPECT_FALSE(CZipArchive::Open(zip.View(), &whyNot));
        EXPECT_FALSE(whyNot.empty());
    }
}

// ---------------------------------------------------------------------------------------
// Entries that cannot be read; the archive's other entries still can

TEST(ZipArchiveRead, RefusesEntriesThatCannotBeUnzipped) {
    struct Case {
        const char* what;
        std::size_t entry;  // 0 login.xml, deflated; 1 bg.png, stored
        std::function<void(ZipFixture&)> breakIt;
    };
    using namespace zf;
    // Each case leaves the structure sound enough for Open, so Read has to find the fault. The
    // corrupt stream starts with 0xFF, whose low three bits announce a final block of the reserved
    // type 3. The claims of one byte more or less show that the stream must yield exactly the
    // stated size: filling the buffer is not enough, and neither is stopping early.
    const std::vector<Case> cases = {
        {"method 12 (bzip2)", 1, [](ZipFixture& z) { SetMethod(z, 1, 12); }},
        {"method 14 (LZMA)", 1, [](ZipFixture& z) { SetMethod(z, 1, 14); }},
        {"method 1 (shrunk)", 1, [](ZipFixture& z) { SetMethod(z, 1, 1); }},
        {"encrypted", 0,
         [](ZipFixture& z) {
             // Both headers carry the flag, so it is the encryption that is refused and not a
             // difference between them. The next case sets it in the local header alone, which
             // must be enough too.
             z.Put16(z.centralRecordAt[0] + central::kFlags, kFlagEncrypted);
             z.Put16(z.localHeaderAt[0] + local::kFlags, kFlagEncrypted);
         }},
        {"encrypted by the local header only", 0,
         [](ZipFixture& z) { z.Put16(z.localHeaderAt[0] + local::kFlags, kFlagEncrypted); }},
        {"strongly encrypted", 1,
         [](ZipFixture& z) {
             z.Put16(z.centralRecordAt[1] + central::kFlags, kFlagEncrypted | kFlagStrongEncryption);
         }},
        {"local method differs", 0, [](ZipFixture& z) { z.Put16(z.localHeaderAt[0] + local::kMethod, 0); }},
        {"local CRC differs", 0,
         [](ZipFixture& z) {
             // Flipping the lowest bit makes the local CRC differ while the central one still fits
             // the data. A check of the unpacked bytes against the central value alone would miss
             // it.
             z.Put32(z.localHeaderAt[0] + local::kCrc32, z.Get32(z.localHeaderAt[0] + local::kCrc32) ^ 1);
         }},
        {"local compressed size differs", 0,
         [](ZipFixture& z) {
             z.Put32(z.localHeaderAt[0] + local::kCompressedSize, CompressedSize(z, 0) - 1);
         }},
        {"local size differs", 1,
         [](ZipFixture& z) { z.Put32(z.localHeaderAt[1] + local::kUncompressedSize, 7); }},
        {"local name differs in case", 0,
         [](ZipFixture& z) { z.bytes[z.localHeaderAt[0] + local::kFixedSize] = 'L'; }},
        {"local name one byte shorter", 1,
         [](ZipFixture& z) { z.Put16(z.localHeaderAt[1] + local::kNameLength, 5); }},
        {"CRC in both headers wrong", 0,
         [](ZipFixture& z) {
             // With the same wrong value in both headers, comparing them shows nothing, and only
             // the CRC computed over the unpacked bytes can reveal it.
             const std::uint32_t wrong = z.Get32(z.centralRecordAt[0] + central::kCrc32) ^ 0x80000000;
             z.Put32(z.centralRecordAt[0] + central::kCrc32, wrong);
             z.Put32(z.localHeaderAt[0] + local::kCrc32, wrong);
         }},
        {"stored data damaged", 1, [](ZipFixture& z) { z.bytes[z.dataAt[1] + 100] ^= 0x01; }},
        // Even with a CRC that fits the shorter size, the entry says two different things.
        {"stored size less than its compressed size", 1,
         [](ZipFixture& z) {
             // The new size is worked out before SetSizes writes, so it is 1024 - 1 = 1023. The
             // calls to Size below then read 1023 back, and the CRC is taken over just those
             // bytes. What remains is a stored entry with 1024 compressed and 1023 uncompressed
             // bytes, which cannot both be true.
             SetSizes(z, 1, CompressedSize(z, 1), Size(z, 1) - 1);
             const std::string shorter = AllByteValues().substr(0, Size(z, 1));
             z.Put32(z.centralRecordAt[1] + central::kCrc32, Crc32ForFixture(shorter));
             z.Put32(z.localHeaderAt[1] + local::kCrc32, Crc32ForFixture(shorter));
         }},
        {"deflate stream corrupt", 0, [](ZipFixture& z) { z.bytes[z.dataAt[0]] = 0xFF; }},
        {"deflate data damaged", 0, [](ZipFixture& z) { z.bytes[z.dataAt[0] + 20] ^= 0x10; }},
        {"claims one byte more than the stream holds", 0,
         [](ZipFixture& z) { SetSizes(z, 0, CompressedSize(z, 0), Size(z, 0) + 1); }},
        {"claims one byte less than the stream holds", 0,
         [](ZipFixture& z) { SetSizes(z, 0, CompressedSize(z, 0), Size(z, 0) - 1); }},
        {"compressed size cuts the stream", 0,
         [](ZipFixture& z) { SetSizes(z, 0, CompressedSize(z, 0) - 1, Size(z, 0)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ZipFixture zip = TwoEntryFixture();
        c.breakIt(zip);
        std::string whyNot;
        const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View(), &whyNot);
        // A fault inside one entry must not cost the whole archive, so Open has to succeed in all
        // of these cases.
        ASSERT_TRUE(archive) << whyNot;
        const char16_t* broken = c.entry == 0 ? u"login.xml" : u"bg.png";
        const char16_t* sound = c.entry == 0 ? u"bg.png" : u"login.xml";
        // Both limits must report CannotUnzip, since the sizes in these cases are neither empty
        // nor above the layout limit.
        for (ZipSizeLimit limit : {ZipSizeLimit::Layout, ZipSizeLimit::None}) {
            const ZipEntryRead read = archive->Read(broken, limit);
            EXPECT_EQ(read.status, ZipReadStatus::CannotUnzip);
            EXPECT_TRUE(read.bytes.empty());
            EXPECT_FALSE(read.detail.empty());
        }
        // Reading the untouched entry after the failed reads shows that a failure leaves nothing
        // behind in the archive that would affect later reads.
        EXPECT_TRUE(archive->Read(sound, ZipSizeLimit::None).Ok());
    }
}

TEST(ZipArchiveRead, ChecksTheCentralCrcWhenTheLocalHeaderLeavesItOpen) {
    ZipFixture zip = BuildZipFixture({{"login.xml", kLoginXml, 8, true}});
    // The last field above asks for a data descriptor, so the local header holds no CRC to
    // compare. Only the central value remains, and it must be checked against the unpacked bytes.
    zip.Put32(zip.centralRecordAt[0] + zf::central::kCrc32,
              zip.Get32(zip.centralRecordAt[0] + zf::central::kCrc32) + 1);
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);
    EXPECT_EQ(archive->Read(u"login.xml", ZipSizeLimit::Layout).status, ZipReadStatus::CannotUnzip);
}

// The CRC of a large entry takes each path's widest steps, and on the 128-bit one it is split
// in two parts computed side by side: a damaged byte anywhere, in the first lanes, in either
// part or in the very last byte, is still found and reported in the same words.
TEST(ZipArchiveRead, FindsADamagedByteAnywhereInALargeEntryWhicheverCrcPathRuns) {
    const std::string data = NoiseOf(100000);
    // Stored without compression, so byte n of the data is at dataAt[0] + n and a single flipped
    // bit reaches the CRC directly instead of first upsetting an inflate.
    ZipFixture zip = BuildZipFixture({{"big.bin", data, 0}});
    // One archive serves the whole test. The edits below change bytes in place without resizing
    // the buffer, so its view stays valid, and each Read sees the bytes as they are at that
    // moment.
    const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
    ASSERT_TRUE(archive);
    // The selected method is shared by the whole process, so it has to be put back for the tests
    // that follow. The loop uses only EXPECT checks, because an ASSERT would leave the function
    // before the last line restores it.
    const ZipCrc32Method original = SelectedZipCrc32Method();
    for (ZipCrc32Method method : {ZipCrc32Method::Table, ZipCrc32Method::Carryless128,
                                  ZipCrc32Method::Carryless128Avx2, ZipCrc32Method::Carryless256,
                                  ZipCrc32Method::Carryless512}) {
        // Not every machine offers every method, and those it lacks are skipped without failing
        // the test.
        if (!ZipCrc32MethodAvailable(method)) continue;
        SCOPED_TRACE(std::string(ZipCrc32MethodName(method)));
        SelectZipCrc32Method(method);
        // The undamaged entry is read first, so that a path computing wrong values throughout
        // cannot pass for one that finds the damage.
        EXPECT_TRUE(archive->Read(u"big.bin", ZipSizeLimit::None).Ok());
        for (std::size_t at : {std::size_t{0}, std::size_t{20000}, std::size_t{60000}, std::size_t{99990},
                               data.size() - 1}) {
            zip.bytes[zip.dataAt[0] + at] ^= 0x04;
            // The damage is repeated on a copy, from which the fixture's own CRC function computes
            // the value the message must name. A path that notices the damage but reports a wrong
            // CRC therefore still fails.
            std::string damaged = data;
            damaged[at] = static_cast<char>(damaged[at] ^ 0x04);
            const ZipEntryRead read = archive->Read(u"big.bin", ZipSizeLimit::None);
            EXPECT_EQ(read.status, ZipReadStatus::CannotUnzip) << "damaged at " << at;
            EXPECT_EQ(read.detail, "entry 'big.bin': its CRC-32 is " + std::to_string(Crc32ForFixture(damaged)) +
                                       ", the archive says " + std::to_string(Crc32ForFixture(data)))
                << "damaged at " << at;
            // Flipping the same bit again restores the byte. Otherwise the damage would add up
            // from one position to the next and no longer match the copy, which holds a single
            // change.
            zip.bytes[zip.dataAt[0] + at] ^= 0x04;
        }
    }
    SelectZipCrc32Method(original);
}

// The archive reads the caller's bytes in place; if they change after opening, the read
// still stays inside them.
TEST(ZipArchiveRead, StaysInsideBytesChangedAfterOpening) {
    // Open accepts both fields as they are at first, so Read must not rely on that check. An extra
    // length of 0xFFFF would put the start of the data far beyond the end of this small archive.
    const std::vector<std::pair<const char*, std::function<void(ZipFixture&)>>> cases = {
        {"local extra length",
         [](ZipFixture& z) { z.Put16(z.localHeaderAt[1] + zf::local::kExtraLength, 0xFFFF); }},
        {"local signature", [](ZipFixture& z) { z.Put32(z.localHeaderAt[1], 0); }},
    };
    for (const auto& [what, breakIt] : cases) {
        SCOPED_TRACE(what);
        ZipFixture zip = TwoEntryFixture();
        const std::optional<CZipArchive> archive = CZipArchive::Open(zip.View());
        ASSERT_TRUE(archive);
        // The change comes after Open here, the reverse of the tests above. It overwrites bytes
        // without resizing the buffer, so the archive's view still points at valid memory.
        breakIt(zip);
        EXPECT_EQ(archive->Read(u"bg.png", ZipSizeLimit::None).status, ZipReadStatus::CannotUnzip);
    }
}
