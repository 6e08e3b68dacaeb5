// The markup reader against a plain one (PlainMarkupReader.h) on documents made to sit
// across the reader's blocks, cut anywhere, and broken at random: names longer than a
// block, entities and characters beyond ASCII split by a block's end, a "<" in a value and a
// quote in a text, ill-formed UTF-8, a NUL. Every reading (the tree, or the failure's reason
// and location) must be the plain reader's, in both encodings and both whitespace modes.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tests/unit/PlainMarkupReader.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/markup/MarkupByteClasses.h"
#include "toolkit/core/text/Utf8.h"

namespace {

using plain_markup::Reading;

std::string Describe(const Reading& reading) {
    if (!reading.loaded)
        return "failed: " + Utf16ToUtf8(reading.reason) + " at [" + Utf16ToUtf8(reading.location) + "]";
    std::string text = "loaded:";
    for (const plain_markup::Element& element : reading.elements) {
        text += "\n" + std::string(static_cast<size_t>(element.depth), ' ') + "<" + Utf16ToUtf8(element.name);
        for (const auto& [name, value] : element.attributes)
            text += " " + Utf16ToUtf8(name) + "=[" + Utf16ToUtf8(value) + "]";
        text += "> [" + Utf16ToUtf8(element.value) + "]";
    }
    return text;
}

std::string Printable(std::string_view bytes) {
    std::string text;
    for (const char c : bytes) {
        const auto byte = static_cast<uint8_t>(c);
        if (byte >= 0x20 && byte < 0x7F) {
            text += c;
        } else {
            static const char kHex[] = "0123456789ABCDEF";
            text += std::string("\\x") + kHex[byte >> 4] + kHex[byte & 15];
        }
    }
    return text;
}

std::string Utf16LittleEndianWithMark(std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (const char16_t unit : text) {
        bytes += static_cast<char>(unit & 0xFF);
        bytes += static_cast<char>(unit >> 8);
    }
    return bytes;
}

// The document through each way in: UTF-8 bytes, UTF-16 bytes, a UTF-16 text, whitespace kept
// and collapsed; each reading must be the plain reader's of the same text.
void ExpectPlainReadings(std::string_view bytes) {
    const std::u16string text = plain_markup::DecodeDocument(bytes, kMarkupEncodingUtf8);
    for (const bool preserve : {true, false}) {
        const Reading expected = plain_markup::ReadPlainly(text, preserve);
        CMarkup reader;
        reader.SetPreserveWhitespace(preserve);
        const bool fromUtf8 = reader.LoadFromMem(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(),
                                                 kMarkupEncodingUtf8);
        const Reading utf8 = plain_markup::ReadingOf(reader, fromUtf8);
        ASSERT_EQ(Describe(utf8), Describe(expected))
            << "UTF-8, preserve " << preserve << ": " << Printable(bytes);

        const std::string utf16 = Utf16LittleEndianWithMark(text);
        const bool fromUtf16 = reader.LoadFromMem(reinterpret_cast<const uint8_t*>(utf16.data()),
                                                  utf16.size(), kMarkupEncodingUtf16);
        ASSERT_EQ(Describe(plain_markup::ReadingOf(reader, fromUtf16)), Describe(expected))
            << "UTF-16, preserve " << preserve << ": " << Printable(bytes);

        const bool fromText = reader.Load(text.c_str());
        ASSERT_EQ(Describe(plain_markup::ReadingOf(reader, fromText)), Describe(expected))
            << "text, preserve " << preserve << ": " << Printable(bytes);
    }
}

// Documents of the dialect with what is hard for the reader in them, at random.
class DocumentMaker {
public:
    explicit DocumentMaker(uint32_t seed) : m_state(seed) {}

    std::string Document() {
        std::string document;
        if (Below(8) == 0) document += "\xEF\xBB\xBF";
        document += std::string(Below(140), ' ');  // moves everything against the blocks
        if (Below(2)) document += "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n";
        if (Below(3) == 0) document += "<!-- a comment -> with an arrow -->";
        Element(document, 0);
        if (Below(4) == 0) document += Pick({"\r\n", "<b/>", "x", "</a>", "<!-- -->"});
        return document;
    }

    // The document broken once or twice: a byte gone, doubled or changed, or the end cut off.
    std::string Broken(std::string document) {
        for (int i = Below(3); i > 0 && !document.empty(); --i) {
            const size_t at = static_cast<size_t>(Below(static_cast<int>(document.size())));
            switch (Below(4)) {
                case 0:
                    document.erase(at, 1);
                    break;
                case 1:
                    document.insert(at, 1, document[at]);
                    break;
                case 2:
                    document[at] =
                        Pick({"<", ">", "\"", "&", "/", "=", " ", "\x80", "\xE4", std::string(1, '\0')})[0];
                    break;
                default:
                    document.resize(at);
                    break;
            }
        }
        return document;
    }

    int Below(int n) {
        m_state = m_state * 1664525u + 1013904223u;
        return static_cast<int>((m_state >> 8) % static_cast<uint32_t>(n));
    }

private:
    std::string Pick(std::initializer_list<std::string> choices) {
        return *(choices.begin() + Below(static_cast<int>(choices.size())));
    }

    // Letters of every width in UTF-8 (é, 中 and a letter of the supplementary planes, which
    // ends a name), a CJK comma (not a letter), and bytes that are not UTF-8 at all.
    std::string NameCharacter() {
        switch (Below(24)) {
            case 0:
                return "\xC3\xA9";
            case 1:
                return "\xE4\xB8\xAD";
            case 2:
                return "\xF0\x9F\x98\x80";
            case 3:
                return "\xE3\x80\x81";
            case 4:
                return "\xFF";
            case 5:
                return Pick({"-", ".", "\xE4\xB8"});
            default:
                return std::string(1, "abcxyzABCXYZ0189_:"[Below(18)]);
        }
    }

    std::string Name() {
        std::string name = std::string(1, "abcXYZ_:"[Below(8)]);
        const int length = Below(5) == 0 ? 40 + Below(90) : Below(8);
        for (int i = 0; i < length; ++i)
            name += Below(6) == 0 ? NameCharacter() : std::string(1, "aZ09_:"[Below(6)]);
        return name;
    }

    std::string DataCharacter(char quote) {
        switch (Below(30)) {
            case 0:
                return Pick({"&apos;", "&amp;", "&quot;", "&lt;", "&gt;"});
            case 1:
                return Pick({"&apos", "&am", "&", "&nbsp;", "&AMP;", "&#65;", "&&amp;"});
            case 2:
                return Pick(
                    {"\xC3\xA9", "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "\xED\xA0\x80", "\xC0\xAF", "\x80"});
            case 3:
                return quote == '"' ? Pick({"<", ">", "'", "="}) : Pick({"\"", ">", "'", "="});
            case 4:
                return Pick({"  ", " \t\r\n ", "\t", " "});
            default:
                return std::string(1, "abc 0,9#='./;"[Below(13)]);
        }
    }

    std::string Data(char end) {
        std::string data;
        const int length = Below(6) == 0 ? 50 + Below(120) : Below(20);
        for (int i = 0; i < length; ++i) data += DataCharacter(end);
        return data;
    }

    std::string Space() {
        return Pick({"", "", " ", "\t", "\r\n\t\t", std::string(static_cast<size_t>(Below(70)), ' ')});
    }

    void Element(std::string& out, int depth) {
        const std::string name = Name();
        out += "<" + name;
        const int attributes = Below(7);
        for (int i = 0; i < attributes; ++i) {
            out += Pick({" ", "\t", "\r\n   ", std::string(static_cast<size_t>(1 + Below(66)), ' ')});
            out += Name() + Space() + "=" + Space() + "\"" + Data('"') + "\"";
        }
        out += Space();
        if (Below(3) == 0 || depth > 4) {
            out += "/>";
            return;
        }
        out += ">" + Data('<');
        for (int i = Below(4); i > 0; --i) {
            if (Below(5) == 0) out += "<!--" + Data('-') + "-->";
            Element(out, depth + 1);
            out += Space();
        }
        out += "</" + Space() + (Below(12) == 0 ? Name() : name) + Space() + ">";
    }

    uint32_t m_state;
};

TEST(MarkupAgainstPlainReader, GeneratedDocuments) {
    for (uint32_t seed = 1; seed <= 1500; ++seed) {
        DocumentMaker maker(seed);
        const std::string document = maker.Document();
        ExpectPlainReadings(document);
        if (HasFatalFailure()) return;
        ExpectPlainReadings(maker.Broken(document));
        if (HasFatalFailure()) return;
    }
}

// One document that holds most of what is hard, read from every position against the reader's
// blocks of 32 and 64 bytes, and cut off after every byte at one of them.
const char kHardDocument[] =
    "<Window size=\"637,523\" bkimage=\"file=&apos;bg.png&apos; corner=&apos;10,32&apos;\">"
    "\r\n\t<Font name=\"\xE6\x96\xB0\xE5\xAE\x8B\xE4\xBD\x93\" size=\"15\"/>"
    "<averyveryveryverylongelementnamethatrunsacrossmorethanoneblockofbytes_0123456789 "
    "attributewithalongnametooooooooooooooooooooooooooooooooooooooooooooooo=\"a &lt; b\"/>"
    "<Label text=\"say &quot;hi&quot; <now> \xF0\x9F\x98\x80 \xE4\xB8\" tip=\"&&amp;&am\">"
    "text with a \"quote\" &gt; and \xC3\xA9 &apos;</Label>"
    "<\xE4\xB8\xAD\xE6\x96\x87 \xE5\x90\x8D=\"\xE5\x80\xBC\"></\xE4\xB8\xAD\xE6\x96\x87 >"
    "</Window>";

void ExpectPlainReadingsAtEveryPlace() {
    for (size_t shift = 0; shift <= 130; ++shift) {
        ExpectPlainReadings(std::string(shift, ' ') + kHardDocument);
        if (testing::Test::HasFatalFailure()) return;
        ExpectPlainReadings(std::string(shift, '\t') + "<!--" + std::string(shift, '-') + "->" +
                            kHardDocument);
        if (testing::Test::HasFatalFailure()) return;
    }
}

TEST(MarkupAgainstPlainReader, EveryPlaceAgainstTheBlocks) {
    ExpectPlainReadingsAtEveryPlace();
}

#if defined(MC_MARKUP_CLASSIFY_WAYS)

// The same with the reader's first pass forced onto each way this processor has.
TEST(MarkupAgainstPlainReader, EveryPlaceAgainstTheBlocksWithEveryClassifyWay) {
    using markup_classes::ClassifyWay;
    for (const ClassifyWay way :
         {ClassifyWay::Portable, ClassifyWay::Sse2, ClassifyWay::Avx2, ClassifyWay::Avx512}) {
        if (!markup_classes::ClassifyWayAvailable(way)) continue;
        SCOPED_TRACE("way " + std::to_string(static_cast<int>(way)));
        const ClassifyWay before = markup_classes::SelectClassifyWay(way);
        ExpectPlainReadingsAtEveryPlace();
        markup_classes::SelectClassifyWay(before);
        if (HasFatalFailure()) return;
    }
}

#endif

TEST(MarkupAgainstPlainReader, CutOffAfterEveryByte) {
    const std::string document = kHardDocument;
    for (size_t length = 0; length <= document.size(); ++length) {
        ExpectPlainReadings(document.substr(0, length));
        if (HasFatalFailure()) return;
    }
}

// Where the one character after an element name is beyond U+FFFF, only its first unit
// separates; the attributes then start at the second, which fails as no name and no "=".
TEST(MarkupAgainstPlainReader, CharactersBeyondTheBasicPlaneWhereTheReaderStepsOneUnit) {
    for (const char* document :
         {"<a\xF0\x9F\x98\x80 x=\"1\"/>", "<a\xF0\x9F\x98\x80", "<a\xE4\xB8\xADx=\"1\"/>", "<a\xF0\x9F\x98/>",
          "<a\x80x=\"1\"/>", "<a \xF0\x9F\x98\x80=\"1\"/>", "<a x=\"\xF0\x9F\x98\x80\"/>"}) {
        ExpectPlainReadings(document);
    }
}

// A failure's location is 49 code units however many bytes they take: characters of three
// bytes, of four (two units each, the last one cut in half), a mix, and ill-formed bytes.
TEST(MarkupAgainstPlainReader, LocationsOfCharactersBeyondAscii) {
    std::string threeBytes;
    std::string fourBytes;
    std::string mixed;
    for (int i = 0; i < 60; ++i) {
        threeBytes += "\xE4\xB8\xAD";
        fourBytes += "\xF0\x9F\x98\x80";
        mixed += i % 3 == 0 ? "\xE4\xB8\xAD" : (i % 3 == 1 ? "\xF0\x9F\x98\x80" : "\xED\xA0\x80");
    }
    for (const std::string& tail : {threeBytes, fourBytes, mixed}) {
        ExpectPlainReadings("<a/>" + tail);
        ExpectPlainReadings("<a x=\"1\"" + tail);
        ExpectPlainReadings("<a\xF0\x9F\x98\x80" + tail);
    }
}

}  // namespace
