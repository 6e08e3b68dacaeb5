/*
 * Provides a slow reference parser for the markup dialect, and the means to compare it with the
 * real reader. Bytes are decoded to UTF-16, a state machine turns the text into a flat list of
 * elements or a failure, and the result of a CMarkup is walked into the same form, so that a test
 * needs just one ==. The parser keeps its position and result in members that are never reset, so
 * each document takes a new instance. The text is held as a view and must outlive the parse.
 */
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/markup/MarkupScan.h"
#include "toolkit/core/text/Utf8.h"

// The markup dialect of toolkit/core/markup/Markup.h read the plainest way there is: the
// document decoded to UTF-16 first, then one code unit at a time, every string built as it is
// read. No vectors, no masks, no copy in place: the tests compare the reader with it on
// documents it was not written for, so that a fault in how the reader skips ahead shows as a
// difference. What both give is a reading: the elements in document order with their depth,
// or the reason and location of the failure.
namespace plain_markup {

struct Element {
    // 0 for the root. As the list is flat, order and depth together are what describe the tree.
    int depth = 0;
    std::u16string name;
    // Only the text before the first child or the end tag; empty for an element that closes
    // itself.
    std::u16string value;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;

    bool operator==(const Element&) const = default;
};

// A loaded reading has no reason or location, and a failed one has no elements, so how far a
// parser got before failing does not affect the comparison.
struct Reading {
    bool loaded = false;
    std::u16string reason;
    std::u16string location;
    std::vector<Element> elements;

    bool operator==(const Reading&) const = default;
};

class Reader {
public:
    // The text is cut at its first NUL, or kept whole if there is none, so that a 0 from At can
    // mean only the end.
    explicit Reader(std::u16string_view text, bool preserveWhitespace)
        : m_text(text.substr(0, text.find(u'\0'))), m_preserve(preserveWhitespace) {}

    // Call it once per instance. Each state consumes its part of the text and names the next
    // state, and every failure reports the position reached at that moment.
    Reading Read() {
        enum class State { Content, StartTag, Attributes, StartTagClosing, Text, EndTag };
        State state = State::Content;
        std::vector<size_t> open;  // indices of the open elements, outermost first
        size_t current = 0;
        for (;;) {
            switch (state) {
                case State::Content:
                    SkipWhitespace();
                    if (At() == 0) {
                        // The document may end with nothing open, or with the root as the
                        // innermost open element: a missing end tag is forgiven for the root but
                        // not for a deeper element. An empty document therefore loads with no
                        // elements.
                        if (open.empty() || open.back() == 0) return Loaded();
                        return Failed(u"Expected start tag");
                    }
                    if (At() != u'<') return Failed(u"Expected start tag");
                    if (At(1) == u'/') {
                        state = State::EndTag;
                        break;
                    }
                    ++m_at;
                    SkipWhitespace();
                    if (At() == u'!' || At() == u'?') {
                        // A section opened with an exclamation mark ends at a hyphen followed by a
                        // closing bracket, so a bracket alone does not end it. One opened with a
                        // question mark ends at a question mark and a bracket.
                        const char16_t close = At() == u'!' ? u'-' : u'?';
                        while (At() != 0 && !(At() == close && At(1) == u'>')) ++m_at;
                        // Without an end marker the position stays at the end of the text, and the
                        // Content state then decides whether that is acceptable.
                        if (At() != 0) m_at += 2;
                        break;
                    }
                    state = State::StartTag;
                    break;

                case State::StartTag:
                    // An index rather than a pointer, because the list may move as it grows.
                    current = m_reading.elements.size();
                    m_reading.elements.push_back(Element{static_cast<int>(open.size()), Name(), u"", {}});
                    // Only the end of the document is an error here; an empty name followed by
                    // anything else is accepted.
                    if (At() == 0) return Failed(u"Error parsing element name");
                    state = State::Attributes;
                    break;

                case State::Attributes: {
                    // Set beforehand because both ways out of this state, with and without
                    // attributes, lead there.
                    state = State::StartTagClosing;
                    if (At() == u'>' || (At() == u'/' && At(1) == u'>')) break;
                    ++m_at;  // the separator, whatever it is
                    SkipWhitespace();
                    // A lone slash ends the list too; the next state then fails if no closing
                    // bracket follows it.
                    while (At() != 0 && At() != u'>' && At() != u'/') {
                        std::u16string name = Name();
                        SkipWhitespace();
                        if (At() != u'=') return Failed(u"Error while parsing attributes");
                        ++m_at;
                        SkipWhitespace();
                        if (At() != u'"') return Failed(u"Expected attribute value");
                        ++m_at;
                        // An escaped quote does not end the value, since the end is looked for in
                        // the raw text.
                        std::u16string value = Data(u'"');
                        if (At() == 0) return Failed(u"Error while parsing attribute string");
                        ++m_at;
                        std::vector<std::pair<std::u16string, std::u16string>>& attributes =
                            m_reading.elements[current].attributes;
                        // Attributes past the limit are dropped but still parsed, so a syntax
                        // error among them fails the document all the same.
                        if (attributes.size() < kMarkupMaxAttributes) attributes.emplace_back(name, value);
                        SkipWhitespace();
                    }
                    break;
                }

                case State::StartTagClosing:
                    SkipWhitespace();
                    if (At() == u'/' && At(1) == u'>') {
                        // Not entered in the open list, so what follows is a sibling and no end
                        // tag is expected.
                        m_at += 2;
                        state = State::Content;
                        break;
                    }
                    if (At() != u'>') return Failed(u"Expected start-tag closing");
                    ++m_at;
                    state = State::Text;
                    break;

                case State::Text:
                    m_reading.elements[current].value = Data(u'<');
                    if (At() == 0) {
                        // The current element is not in the open list yet. An unclosed child of
                        // the root therefore still loads, while an unclosed grandchild fails.
                        if (open.empty() || open.back() == 0) return Loaded();
                        return Failed(u"Expected end-tag start");
                    }
                    // Entered only now, so that the depth taken in StartTag counts the ancestors
                    // alone. Text after a child is not collected: the Content state accepts
                    // nothing but whitespace and tags.
                    open.push_back(current);
                    state = State::Content;
                    break;

                case State::EndTag: {
                    m_at += 2;
                    SkipWhitespace();
                    if (open.empty()) return Failed(u"Unmatched closing tag");
                    const std::u16string& name = m_reading.elements[open.back()].name;
                    // Compares only as many units as the open name has. An end tag ab for an
                    // element a passes here and fails below, where b stands in place of the
                    // bracket.
                    if (m_text.substr(m_at, name.size()) != name) return Failed(u"Unmatched closing tag");
                    m_at += name.size();
                    SkipWhitespace();
                    if (At() != u'>') return Failed(u"Unmatched closing tag");
                    ++m_at;
                    open.pop_back();
                    state = State::Content;
                    break;
                }
            }
        }
    }

private:
    // Gives 0 past the end, so looking ahead needs no bounds check.
    char16_t At(size_t ahead = 0) const { return m_at + ahead < m_text.size() ? m_text[m_at + ahead] : 0; }

    // Counts all control characters as whitespace but not 0, which is what stops SkipWhitespace at
    // the end.
    static bool IsWhitespace(char16_t c) { return c >= 1 && c <= 0x20; }
    static bool IsNameChar(char16_t c) {
        // Beyond ASCII the answer comes from markup_scan. Within it, a hyphen or a dot ends a
        // name.
        if (c >= 0x80) return markup_scan::IsNameCharBeyondAscii(c);
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
               c == u'_' || c == u':';
    }

    void SkipWhitespace() {
        while (IsWhitespace(At())) ++m_at;
    }

    // May return an empty string; the callers decide whether that is an error.
    std::u16string Name() {
        std::u16string name;
        while (IsNameChar(At())) name += m_text[m_at++];
        return name;
    }

    // A value or a text up to `end` or the end of the document, entities replaced.
    std::u16string Data(char16_t end) {
        // The names leave out the ampersand, already consumed when they are compared, but include
        // the semicolon, without which there is no match.
        static const std::pair<std::u16string_view, char16_t> kEntities[] = {
            {u"apos;", u'\''}, {u"amp;", u'&'}, {u"quot;", u'"'}, {u"lt;", u'<'}, {u"gt;", u'>'}};
        std::u16string data;
        while (At() != 0 && At() != end) {
            const char16_t c = m_text[m_at++];
            if (c == u'&') {
                // An unknown entity keeps its ampersand and the rest is read as ordinary text. A
                // replacement is not read again, so an escaped ampersand followed by lt; does not
                // turn into a bracket.
                data += u'&';
                for (const auto& [name, replacement] : kEntities) {
                    if (m_text.substr(m_at, name.size()) == name) {
                        data.back() = replacement;
                        m_at += name.size();
                        break;
                    }
                }
                continue;
            }
            data += c;
            // Only a space swallows the whitespace after it. Space, tab, newline become one space,
            // while tab, space, space become tab, space.
            if (c == u' ' && !m_preserve) SkipWhitespace();
        }
        return data;
    }

    Reading Loaded() {
        m_reading.loaded = true;
        return m_reading;
    }

    Reading Failed(std::u16string_view reason) {
        return Reading{
            false, std::u16string(reason), std::u16string(m_text.substr(m_at, kMarkupMaxErrorLocation)), {}};
    }

    std::u16string_view m_text;
    size_t m_at = 0;
    bool m_preserve;
    Reading m_reading;
};

// LoadFromMem's decoding, written out again: a UTF-8 mark skipped when whole, a UTF-16 one
// deciding the byte order.
inline std::u16string DecodeDocument(std::string_view bytes, int encoding) {
    if (encoding == kMarkupEncodingUtf8) {
        // A mark cut short is not removed and gets decoded with the rest.
        if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
        return Utf8ToUtf16(bytes);
    }
    // Without a mark the bytes are taken as little-endian.
    bool bigEndian = false;
    if (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF") {
        bigEndian = bytes[0] == '\xFE';
        bytes.remove_prefix(2);
    }
    std::u16string text;
    // An odd byte at the end is dropped: 5 bytes give 2 units.
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        // The cast keeps bytes from 0x80 up from turning negative where char is signed. The bytes
        // 0x41, 0x00 give 0x0041 in little-endian order and 0x4100 in big-endian.
        const unsigned first = static_cast<uint8_t>(bytes[i]);
        const unsigned second = static_cast<uint8_t>(bytes[i + 1]);
        text += static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
    }
    return text;
}

inline Reading ReadPlainly(std::u16string_view text, bool preserveWhitespace) {
    return Reader(text, preserveWhitespace).Read();
}

// The same reading taken from the reader under test, walked without recursion.
inline Reading ReadingOf(const CMarkup& reader, bool loaded) {
    Reading reading;
    reading.loaded = loaded;
    if (!loaded) {
        reading.reason = reader.GetLastErrorMessage().Str();
        reading.location = reader.GetLastErrorLocation().Str();
        return reading;
    }
    int depth = 0;
    CMarkupNode node = reader.GetRoot();
    while (node.IsValid()) {
        Element element{depth, node.GetName(), node.GetValue(), {}};
        for (int i = 0; i < node.GetAttributeCount(); ++i) {
            element.attributes.emplace_back(node.GetAttributeName(i), node.GetAttributeValue(i));
        }
        reading.elements.push_back(std::move(element));
        // Children come before siblings, which gives document order.
        if (node.HasChildren()) {
            node = node.GetChild();
            ++depth;
            continue;
        }
        // Climbs until some ancestor has a sibling, lowering the depth with each step. The walk
        // relies on the parent of the root being an invalid node, which ends this loop and the
        // outer one.
        while (node.IsValid() && !node.HasSiblings()) {
            node = node.GetParent();
            --depth;
        }
        if (node.IsValid()) node = node.GetSibling();
    }
    return reading;
}

}  // namespace plain_markup
