#include "tools/kit/TrailerImage.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "app/PeHeaderView.h"
#include "app/TrailerRules.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/PrintableText.h"
#include "tools/kit/WholeFile.h"

namespace fs = std::filesystem;

namespace {

// The PE format puts a certificate table on an 8-byte boundary; padding the file to one
// keeps a later signature right behind the trailer.
constexpr size_t kCertificateAlignment = 8;

[[noreturn]] void Fail(int exitCode, const fs::path& path, const std::string& what) {
    throw KitFailure{exitCode, PrintableText(path.string()) + ": " + what};
}

std::string Pe32ProblemText(const PeHeaderView& view) {
    using Problem = PeHeaderView::Pe32Problem;
    switch (view.FindPe32Problem()) {
        case Problem::None:
            break;
        case Problem::NoDosSignature:
            return "it does not begin with \"MZ\"";
        case Problem::NtHeadersOutside:
            return "its e_lfanew (offset 0x3C) does not point at PE headers inside the file";
        case Problem::NoNtSignature:
            return "there is no \"PE\\0\\0\" signature at its e_lfanew";
        case Problem::NotPe32Magic: {
            const uint16_t magic = *view.OptionalHeaderMagic();
            char text[96];
            std::snprintf(text, sizeof text, "its optional header magic is 0x%X%s, not 0x%X", magic,
                          magic == PeHeaderView::kPe32PlusMagic ? " (a 64-bit PE32+ image)" : "",
                          PeHeaderView::kPe32Magic);
            return text;
        }
    }
    return {};
}

// Behind the last section the launcher's trailer, ours or an older one, is a run of
// non-zero bytes no longer than the launcher's window, then zero bytes only (its terminator
// and the padding). Anything else there (a symbol table, an installer's payload) belongs
// to someone else.
bool LooksLikeTrailer(std::span<const std::byte> tail) {
    const auto textEnd = std::find(tail.begin(), tail.end(), std::byte{0});
    if (static_cast<size_t>(textEnd - tail.begin()) > kTrailerWindowSize) return false;
    return std::all_of(textEnd, tail.end(), [](std::byte b) { return b == std::byte{0}; });
}

}  // namespace

TrailerImage TrailerImage::Load(const fs::path& path) {
    const std::vector<std::uint8_t> read = ReadWholeFile(path, "executable", kLargestKitInput);
    // Taken after the read, which has made sure that this is a regular file.
    const FileMode mode = FileModeOf(path);
    std::string bytes(read.begin(), read.end());

    const PeHeaderView view(std::as_bytes(std::span(bytes)));
    if (!view.IsPe32()) Fail(kExitBadInput, path, "not a PE32 image: " + Pe32ProblemText(view));

    const uint16_t sections = view.SectionCount().value_or(0);
    if (sections == 0)
        Fail(kExitBadInput, path, "the image has no sections, so the launcher finds no trailer in it");
    const std::optional<uint64_t> lastEnd = view.SectionRawDataEnd(static_cast<uint16_t>(sections - 1));
    if (!lastEnd) {
        Fail(kExitBadInput, path,
             "its section table (" + std::to_string(sections) +
                 " entries at e_lfanew + 248, where the launcher reads it) runs past the end of the file");
    }
    if (*lastEnd > std::numeric_limits<uint32_t>::max()) {
        Fail(kExitBadInput, path,
             "its last section's raw data would end beyond 4 GiB (" + std::to_string(*lastEnd) + ")");
    }
    // The launcher's rule, which agrees with the checks above.
    const uint32_t offset = *view.TrailerOffset();
    return TrailerImage(path, std::move(bytes), mode, offset);
}

std::span<const std::byte> TrailerImage::Bytes() const {
    return std::as_bytes(std::span(m_bytes));
}

std::span<const std::byte> TrailerImage::Tail() const {
    if (m_offset >= m_bytes.size()) return {};
    return Bytes().subspan(m_offset);
}

std::string TrailerImage::TrailerText() const {
    return TrailerTextFrom(Tail());
}

void TrailerImage::CheckTrailerReplaceable(std::string_view action) const {
    const PeHeaderView view(Bytes());
    const std::string act(action);

    if (const uint32_t certificates = view.CertificateTableSize().value_or(0); certificates != 0) {
        Fail(kExitRejected, m_path,
             "it is signed (a certificate table of " + std::to_string(certificates) +
                 " bytes): its signature would no longer cover the file; " + act +
                 " the unsigned build, then sign it");
    }
    if (const uint16_t size = view.OptionalHeaderSize().value_or(0);
        size != PeHeaderView::kPe32OptionalHeaderSize) {
        Fail(kExitRejected, m_path,
             "its optional header is " + std::to_string(size) +
                 " bytes, not 224: the launcher looks for the section table at e_lfanew + 248 and would read "
                 "the wrong entry");
    }
    if (m_offset > m_bytes.size()) {
        Fail(kExitBadInput, m_path,
             "its last section's raw data ends at offset " + std::to_string(m_offset) +
                 ", past the end of the file (" + std::to_string(m_bytes.size()) +
                 " bytes): the file is cut short");
    }
    const uint16_t sections = *view.SectionCount();
    for (uint16_t index = 0; index + 1 < sections; ++index) {
        const uint64_t end = *view.SectionRawDataEnd(index);
        if (end > m_offset) {
            Fail(kExitRejected, m_path,
                 "section " + std::to_string(index + 1) + " of " + std::to_string(sections) +
                     " ends at offset " + std::to_string(end) + ", behind the end of the last section (" +
                     std::to_string(m_offset) + ") where the launcher reads the trailer: to " + act +
                     " there would overwrite it");
        }
    }
    if (!LooksLikeTrailer(Tail())) {
        Fail(kExitRejected, m_path,
             "the " + std::to_string(Tail().size()) + " bytes behind its last section at offset " +
                 std::to_string(m_offset) +
                 " are not a URL trailer (a symbol table or other appended data?); refusing to overwrite "
                 "them");
    }
}

std::string AppendTrailer(std::string bytes, std::string_view text) {
    bytes.append(text);
    bytes += '\0';
    bytes.append((kCertificateAlignment - bytes.size() % kCertificateAlignment) % kCertificateAlignment,
                 '\0');
    return bytes;
}

std::string TrailerImage::WithTrailer(std::string_view text) const {
    return AppendTrailer(WithoutTrailer(), text);
}

std::string TrailerImage::WithoutTrailer() const {
    return m_bytes.substr(0, std::min<size_t>(m_offset, m_bytes.size()));
}
