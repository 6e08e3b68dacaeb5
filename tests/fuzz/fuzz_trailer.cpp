// Whole files as the launcher and the kit meet them: the PE headers the trailer offset is
// computed from, the trailer text at that offset, its pieces, and the kit's reading and
// stamping of the same file. What the launcher would read must agree with what the kit
// reports, and a file the kit stamps must read back as exactly the text it stamped.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/PeHeaderView.h"
#include "app/TrailerRules.h"
#include "tests/fuzz/FuzzCheck.h"
#include "tests/fuzz/MemoryFile.h"
#include "toolkit/core/text/Utf8.h"
#include "tools/kit/KitCommand.h"
#include "tools/kit/TrailerImage.h"
#include "tools/kit/TrailerReport.h"

namespace {

constexpr std::string_view kStampedText = "http://game.example/Client/login|http://game.example/";

std::span<const std::byte> AsBytes(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

std::string WithoutSeparators(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (c != kTrailerSeparator) kept += c;
    }
    return kept;
}

void CheckTextRules(std::span<const std::byte> bytesAtOffset) {
    const std::string text = TrailerTextFrom(bytesAtOffset);
    FUZZ_CHECK(text.size() <= kTrailerWindowSize && text.size() <= bytesAtOffset.size());
    FUZZ_CHECK(text.find('\0') == std::string::npos);
    FUZZ_CHECK(std::string_view(reinterpret_cast<const char*>(bytesAtOffset.data()), text.size()) == text);

    const std::vector<std::string> pieces = SplitString(text, std::string_view(&kTrailerSeparator, 1));
    std::string joined;
    for (const std::string& piece : pieces) {
        FUZZ_CHECK(!piece.empty() && piece.find(kTrailerSeparator) == std::string::npos);
        joined += piece;
    }
    FUZZ_CHECK(joined == WithoutSeparators(text));

    const bool hasSeparator = text.find(kTrailerSeparator) != std::string::npos;
    for (int piece = -1; piece <= static_cast<int>(pieces.size()); ++piece) {
        const std::optional<std::string> chosen = ChooseTrailerPiece(text, piece);
        const bool exists = hasSeparator && piece >= 0 && piece < static_cast<int>(pieces.size());
        FUZZ_CHECK(chosen.has_value() == exists);
        if (!chosen) continue;
        FUZZ_CHECK(*chosen == pieces[static_cast<size_t>(piece)]);
        if (const std::optional<std::u16string> decoded = DecodeTrailerPieceAsUtf8(*chosen)) {
            FUZZ_CHECK(Utf16ToUtf8(*decoded) == *chosen);
        }
    }

    const TrailerReport report = MakeTrailerReport(0, text);
    FUZZ_CHECK(nlohmann::json::accept(TrailerReportJson(report)));
}

// The kit's view of the file: it must read the trailer where the launcher reads it, and
// whatever it stamps must come back unchanged.
void CheckKit(std::span<const std::byte> file, const std::optional<uint32_t>& launcherOffset) {
    static MemoryFile memory("fuzz_trailer");
    std::optional<TrailerImage> image;
    try {
        image = TrailerImage::Load(memory.Write(file));
    } catch (const KitFailure& failure) {
        FUZZ_CHECK(failure.exitCode != kExitOk && !failure.message.empty());
        return;
    }
    FUZZ_CHECK(launcherOffset && image->TrailerOffset() == *launcherOffset);
    FUZZ_CHECK(image->TrailerText() == TrailerTextFrom(image->Tail()));
    try {
        image->CheckTrailerReplaceable("stamp");
    } catch (const KitFailure& failure) {
        FUZZ_CHECK(failure.exitCode != kExitOk && !failure.message.empty());
        return;
    }

    const std::string stamped = image->WithTrailer(kStampedText);
    FUZZ_CHECK(stamped.size() % 8 == 0);
    FUZZ_CHECK(image->WithoutTrailer().size() == image->TrailerOffset());
    const PeHeaderView stampedView(AsBytes(stamped));
    FUZZ_CHECK(stampedView.TrailerOffset() == image->TrailerOffset());
    FUZZ_CHECK(TrailerTextFrom(AsBytes(stamped).subspan(image->TrailerOffset())) == kStampedText);

    // Stamping the stamped file again changes nothing.
    std::optional<TrailerImage> again;
    try {
        again = TrailerImage::Load(memory.Write(AsBytes(stamped)));
        again->CheckTrailerReplaceable("stamp");
    } catch (const KitFailure& failure) {
        std::fprintf(stderr, "a stamped file is refused: %s\n", failure.message.c_str());
        FUZZ_CHECK(!"a file the kit stamped can be stamped again");
    }
    FUZZ_CHECK(again->TrailerText() == kStampedText);
    FUZZ_CHECK(again->WithTrailer(kStampedText) == stamped);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::span<const std::byte> file = std::as_bytes(std::span(data, size));
    const PeHeaderView view(file);
    view.FindPe32Problem();
    view.CertificateTableSize();
    const std::optional<uint16_t> sections = view.SectionCount();
    const std::optional<uint32_t> offset = view.TrailerOffset();
    if (offset) {
        FUZZ_CHECK(sections && *sections > 0);
        FUZZ_CHECK(view.SectionRawDataEnd(static_cast<uint16_t>(*sections - 1)) == uint64_t{*offset});
    }

    // The launcher reads nothing at or past the end of its file.
    CheckTextRules(offset && *offset < size ? file.subspan(*offset) : std::span<const std::byte>());
    // The text rules on the whole input too: most inputs are no image, but all are bytes.
    CheckTextRules(file);
    CheckKit(file, offset);
    return 0;
}
