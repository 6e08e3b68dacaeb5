#include "tools/kit/AnsiCodePage.h"

#include <algorithm>
#include <cstdio>
#include <iterator>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>

#include <cerrno>
#endif

#include "toolkit/core/text/Utf8.h"
#include "tools/kit/DecimalArgument.h"
#include "tools/kit/KitCommand.h"

namespace {

struct KnownCodePage {
    unsigned number;
    const char* converterName;
    bool singleByte;
};

constexpr unsigned kUtf8CodePage = 65001;

// Every code page Windows sets as a system's ANSI code page.
constexpr KnownCodePage kAnsiCodePages[] = {
    {874, "CP874", true},   {932, "CP932", false},  {936, "CP936", false},           {949, "CP949", false},
    {950, "CP950", false},  {1250, "CP1250", true}, {1251, "CP1251", true},          {1252, "CP1252", true},
    {1253, "CP1253", true}, {1254, "CP1254", true}, {1255, "CP1255", true},          {1256, "CP1256", true},
    {1257, "CP1257", true}, {1258, "CP1258", true}, {kUtf8CodePage, "UTF-8", false},
};

constexpr const char* kKnownList = "874, 932, 936, 949, 950, 1250 to 1258, or 65001";

#ifdef _WIN32

std::optional<std::string> EncodeIn(const KnownCodePage& page, std::u16string_view name) {
    if (name.empty()) return std::string();
    const bool utf8 = page.number == kUtf8CodePage;
    const DWORD flags = utf8 ? WC_ERR_INVALID_CHARS : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* usedDefaultOut = utf8 ? nullptr : &usedDefault;
    const auto* wide = reinterpret_cast<const wchar_t*>(name.data());
    const int units = static_cast<int>(name.size());
    const int length =
        ::WideCharToMultiByte(page.number, flags, wide, units, nullptr, 0, nullptr, usedDefaultOut);
    if (length <= 0 || usedDefault) return std::nullopt;
    std::string bytes(static_cast<std::size_t>(length), '\0');
    if (::WideCharToMultiByte(page.number, flags, wide, units, bytes.data(), length, nullptr,
                              usedDefaultOut) != length ||
        usedDefault)
        return std::nullopt;
    return bytes;
}

std::optional<std::u16string> DecodeIn(const KnownCodePage& page, std::string_view bytes) {
    if (bytes.empty()) return std::u16string();
    const int length = static_cast<int>(bytes.size());
    const int units =
        ::MultiByteToWideChar(page.number, MB_ERR_INVALID_CHARS, bytes.data(), length, nullptr, 0);
    if (units <= 0) return std::nullopt;
    std::u16string text(static_cast<std::size_t>(units), u'\0');
    if (::MultiByteToWideChar(page.number, MB_ERR_INVALID_CHARS, bytes.data(), length,
                              reinterpret_cast<wchar_t*>(text.data()), units) != units)
        return std::nullopt;
    return text;
}

bool CanConvert(const KnownCodePage& page) {
    return ::IsValidCodePage(page.number) != 0;
}

#else

// One conversion's iconv descriptor, closed with it. A descriptor carries shift state, so
// each conversion takes a fresh one; glibc keeps the tables loaded between them.
class Converter {
public:
    Converter(const char* to, const char* from) : m_descriptor(::iconv_open(to, from)) {}
    ~Converter() {
        if (IsOpen()) ::iconv_close(m_descriptor);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool IsOpen() const { return m_descriptor != reinterpret_cast<iconv_t>(-1); }

    // The whole of input converted; nothing when any of it has no form in the target or is
    // no text in the source.
    std::optional<std::string> Convert(std::string_view input) {
        if (!IsOpen()) return std::nullopt;
        std::string output(input.size() * 2 + 16, '\0');
        char* in = const_cast<char*>(input.data());
        std::size_t inLeft = input.size();
        std::size_t written = 0;
        for (bool flushing = false;;) {
            char* out = output.data() + written;
            std::size_t outLeft = output.size() - written;
            const std::size_t result = flushing ? ::iconv(m_descriptor, nullptr, nullptr, &out, &outLeft)
                                                : ::iconv(m_descriptor, &in, &inLeft, &out, &outLeft);
            written = output.size() - outLeft;
            if (result != static_cast<std::size_t>(-1)) {
                if (flushing) break;
                flushing = true;
                continue;
            }
            if (errno != E2BIG) return std::nullopt;  // EILSEQ or EINVAL: no such character
            output.resize(output.size() * 2);
        }
        output.resize(written);
        return output;
    }

private:
    iconv_t m_descriptor;
};

std::string Utf16LittleEndianBytes(std::u16string_view text) {
    std::string bytes;
    bytes.reserve(text.size() * 2);
    for (char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

std::optional<std::string> EncodeIn(const KnownCodePage& page, std::u16string_view name) {
    // An unpaired surrogate is no character: iconv refuses it, as Windows does.
    return Converter(page.converterName, "UTF-16LE").Convert(Utf16LittleEndianBytes(name));
}

std::optional<std::u16string> DecodeIn(const KnownCodePage& page, std::string_view bytes) {
    const std::optional<std::string> units = Converter("UTF-16LE", page.converterName).Convert(bytes);
    if (!units || units->size() % 2 != 0) return std::nullopt;
    std::u16string text;
    text.reserve(units->size() / 2);
    for (std::size_t at = 0; at < units->size(); at += 2) {
        text += static_cast<char16_t>(static_cast<unsigned char>((*units)[at]) |
                                      (static_cast<unsigned char>((*units)[at + 1]) << 8));
    }
    return text;
}

bool CanConvert(const KnownCodePage& page) {
    return Converter(page.converterName, "UTF-16LE").IsOpen() &&
           Converter("UTF-16LE", page.converterName).IsOpen();
}

#endif

const KnownCodePage* FindCodePage(unsigned number) {
    const auto found = std::find_if(std::begin(kAnsiCodePages), std::end(kAnsiCodePages),
                                    [&](const KnownCodePage& page) { return page.number == number; });
    return found == std::end(kAnsiCodePages) ? nullptr : found;
}

// The one table entry of a code page that was taken.
const KnownCodePage& TakenCodePage(unsigned number) {
    return *FindCodePage(number);
}

std::string CodePointText(char32_t codePoint) {
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(codePoint));
    return text;
}

}  // namespace

AnsiCodePage AnsiCodePage::FromNumber(unsigned number, const char* option) {
    const KnownCodePage* page = FindCodePage(number);
    if (!page) {
        throw KitFailure{kExitBadInput, std::string(option) + " " + std::to_string(number) +
                                            ": no Windows system has that ANSI code page; give one of " +
                                            kKnownList};
    }
    if (!CanConvert(*page)) {
        throw KitFailure{kExitBadInput, std::string(option) + " " + std::to_string(number) +
                                            ": this system cannot convert text to and from " +
                                            page->converterName};
    }
    return AnsiCodePage(number);
}

AnsiCodePage AnsiCodePage::FromArgument(const std::string& text, const char* option) {
    const int number = ParseDecimalArgument(text, option);
    if (number < 0) {
        throw KitFailure{kExitBadInput, std::string(option) + " " + text +
                                            ": no Windows system has that ANSI code page; give one of " +
                                            kKnownList};
    }
    return FromNumber(static_cast<unsigned>(number), option);
}

std::optional<std::string> AnsiCodePage::Encode(std::u16string_view name) const {
    const KnownCodePage& page = TakenCodePage(m_number);
    std::optional<std::string> bytes = EncodeIn(page, name);
    // A single-byte code page that spelled a character with more than one byte decomposed it
    // (glibc writes Vietnamese letters as letter and combining accent); Windows does not.
    if (bytes && page.singleByte && bytes->size() != name.size()) return std::nullopt;
    return bytes;
}

std::optional<std::string> AnsiCodePage::DecodeToUtf8(std::string_view bytes) const {
    const std::optional<std::u16string> text = DecodeIn(TakenCodePage(m_number), bytes);
    if (!text) return std::nullopt;
    return Utf16ToUtf8(*text);
}

std::optional<std::string> AnsiCodePage::FirstCharacterWithoutForm(std::u16string_view name) const {
    for (std::size_t at = 0; at < name.size(); ++at) {
        const char16_t unit = name[at];
        const bool pair = unit >= 0xD800 && unit <= 0xDBFF && at + 1 < name.size() &&
                          name[at + 1] >= 0xDC00 && name[at + 1] <= 0xDFFF;
        const std::u16string_view character = name.substr(at, pair ? 2 : 1);
        if (!Encode(character)) {
            const char32_t codePoint =
                pair ? 0x10000 + ((static_cast<char32_t>(unit) - 0xD800) << 10) + (name[at + 1] - 0xDC00)
                     : unit;
            return CodePointText(codePoint);
        }
        if (pair) ++at;
    }
    return std::nullopt;
}

void AddCodePageOption(CLI::App& command, std::string& text) {
    text = std::to_string(AnsiCodePage::kDefaultNumber);
    command
        .add_option("--codepage", text,
                    "the ANSI code page of the players' systems, which the launcher looks entry names up "
                    "in: 874, 932, 936, 949, 950, 1250 to 1258 or 65001 (default: 936, GBK)")
        ->type_name("N");
}
