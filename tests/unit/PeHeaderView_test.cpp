/*
 * Checks a reader of 32-bit PE headers on a good image, on damaged copies of it and on cut ones.
 * Each edit case changes a fresh copy before a view is made over it, then compares the problem
 * found, the offset where the sections end and the certificate table size. The last test cuts the
 * image at successive lengths to find where the offset becomes available.
 */
#include "app/PeHeaderView.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "tests/unit/TinyPe32.h"

namespace {

using namespace tiny_pe32;
using Problem = PeHeaderView::Pe32Problem;

// The view gets a span over the caller's bytes, not a copy, so callers keep the string in a named
// variable that outlives the view.
PeHeaderView ViewOf(const std::string& image) {
    return PeHeaderView(std::as_bytes(std::span(image)));
}

TEST(PeHeaderView, ReadsTheRealImage) {
    const std::string image = Image();
    const PeHeaderView view = ViewOf(image);
    EXPECT_TRUE(view.IsPe32());
    EXPECT_EQ(view.SectionCount(), kSectionCount);
    EXPECT_EQ(view.OptionalHeaderSize(), PeHeaderView::kPe32OptionalHeaderSize);
    // The last section ends with the file, so nothing trails it.
    EXPECT_EQ(view.TrailerOffset(), image.size());
    EXPECT_EQ(view.CertificateTableSize(), 0u);
}

struct EditCase {
    const char* what;
    std::function<void(std::string&)> edit;
    Problem problem;
    // The trailer offset relative to the unedited file's size; nothing: no offset at all.
    std::optional<int64_t> offsetFromEnd;
    uint32_t certificates = 0;
};

// The trailer offset is the sum of these two fields. 0xFFFFFE00 + 0x1FF is 0xFFFFFFFF, the last
// value that fits in 32 bits; one more byte of size leaves no offset.
void LastSectionSpan(std::string& image, uint32_t pointer, uint32_t size) {
    const size_t last = SectionHeader(image, kSectionCount - 1);
    PutU32(image, last + kPointerToRawData, pointer);
    PutU32(image, last + kSizeOfRawData, size);
}

// Offsets rest on the unedited image being 3584 bytes long with a last section of 512 bytes: with
// one section fewer, the entry before it counts and the offset drops by 512. The fixed 248 is 4
// bytes of signature, 20 of file header and 224 of PE32 optional header.
const EditCase kEditCases[] = {
    {"no MZ", [](std::string& i) { i[0] = 'X'; }, Problem::NoDosSignature, 0},
    {"e_lfanew at the end of the file",
     [](std::string& i) { PutU32(i, 0x3C, static_cast<uint32_t>(i.size())); }, Problem::NtHeadersOutside,
     std::nullopt},
    {"negative e_lfanew", [](std::string& i) { PutU32(i, 0x3C, 0xFFFFFFF0); }, Problem::NtHeadersOutside,
     std::nullopt},
    {"no PE signature", [](std::string& i) { i[NtHeaders(i)] = 'X'; }, Problem::NoNtSignature, 0},
    {"PE32+ magic", [](std::string& i) { PutU16(i, NtHeaders(i) + kOptionalHeaderMagic, 0x20B); },
     Problem::NotPe32Magic, 0},
    {"no sections", [](std::string& i) { PutU16(i, NtHeaders(i) + kNumberOfSections, 0); }, Problem::None,
     std::nullopt},
    {"section count beyond the file",
     [](std::string& i) { PutU16(i, NtHeaders(i) + kNumberOfSections, 0xFFFF); }, Problem::None,
     std::nullopt},
    {"the table is read at e_lfanew + 248 whatever SizeOfOptionalHeader says",
     [](std::string& i) { PutU16(i, NtHeaders(i) + kSizeOfOptionalHeader, 240); }, Problem::None, 0},
    {"the last entry counts, not the furthest one",
     [](std::string& i) { PutU16(i, NtHeaders(i) + kNumberOfSections, kSectionCount - 1); }, Problem::None,
     -512},
    {"last section ends at the last 32-bit offset",
     [](std::string& i) { LastSectionSpan(i, 0xFFFFFE00, 0x1FF); }, Problem::None,
     int64_t{0xFFFFFFFF} - 3584},
    {"last section ends beyond 4 GiB", [](std::string& i) { LastSectionSpan(i, 0xFFFFFE00, 0x200); },
     Problem::None, std::nullopt},
    {"signed", [](std::string& i) { PutU32(i, NtHeaders(i) + kCertificateTableSize, 0x1238); }, Problem::None,
     0, 0x1238},
    {"a certificate size beyond NumberOfRvaAndSizes is no directory",
     [](std::string& i) {
         // The certificate table is directory entry 4, so a count of 4 covers only entries 0 to 3
         // and the size written next is ignored.
         PutU32(i, NtHeaders(i) + kNumberOfRvaAndSizes, 4);
         PutU32(i, NtHeaders(i) + kCertificateTableSize, 0x1238);
     },
     Problem::None, 0},
};

// GoogleTest finds this by argument type and shows the case's words instead of its raw bytes.
void PrintTo(const EditCase& c, std::ostream* os) {
    *os << c.what;
}

class PeHeaderEditTest : public testing::TestWithParam<EditCase> {};

TEST_P(PeHeaderEditTest, ReadsOnlyWhatIsThere) {
    const EditCase& c = GetParam();
    std::string image = Image();
    // Taken before the edit, because expected offsets are relative to the unedited file.
    const int64_t size = static_cast<int64_t>(image.size());
    c.edit(image);
    const PeHeaderView view = ViewOf(image);
    EXPECT_EQ(view.FindPe32Problem(), c.problem);
    // The columns after the problem apply only to images accepted as PE32.
    if (c.problem != Problem::None) return;
    // Must hold before the offset is dereferenced below.
    ASSERT_EQ(view.TrailerOffset().has_value(), c.offsetFromEnd.has_value());
    if (c.offsetFromEnd) {
        EXPECT_EQ(int64_t{*view.TrailerOffset()}, size + *c.offsetFromEnd);
    }
    EXPECT_EQ(view.CertificateTableSize(), c.certificates);
}

INSTANTIATE_TEST_SUITE_P(Cases, PeHeaderEditTest, testing::ValuesIn(kEditCases));

// The kit feeds the reader whatever file it is given: cut anywhere, the headers must give
// nothing rather than read past the end (each prefix is its own allocation, so the
// sanitizer build catches a read one byte too far).
TEST(PeHeaderView, ACutImageGivesNothingAndNeverReadsPastTheCut) {
    const std::string image = Image();
    // The offset needs the last entry's size and pointer fields. The pointer comes second and is
    // four bytes long, so this is the shortest length that holds both.
    const size_t lastEntryEnd = SectionHeader(image, kSectionCount - 1) + kPointerToRawData + 4;
    // Goes one byte past that boundary, so lengths just below, at and above it are checked.
    for (size_t length = 0; length <= lastEntryEnd + 1; ++length) {
        const std::vector<std::byte> prefix(reinterpret_cast<const std::byte*>(image.data()),
                                            reinterpret_cast<const std::byte*>(image.data()) + length);
        const PeHeaderView view{std::span(prefix)};
        // The results are not compared; these calls are made so that each reader runs on the cut
        // data.
        view.FindPe32Problem();
        view.SectionCount();
        view.OptionalHeaderSize();
        view.CertificateTableSize();
        EXPECT_EQ(view.TrailerOffset().has_value(), length >= lastEntryEnd) << "cut at " << length;
    }
}

}  // namespace
