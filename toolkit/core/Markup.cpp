#include "Markup.h"

#include <algorithm>
#include <iterator>

#include "Utf8.h"

namespace {

constexpr uint32_t kRootIndex = 1;
// Offsets are 32-bit; no document comes anywhere near this (layouts are at most 4 MiB).
constexpr size_t kMaxTextLength = 0xFFFFFFF0u;

const char16_t kEmpty[] = u"";

// The failure reasons, word for word: other tools and the tests compare them.
constexpr std::u16string_view kExpectedStartTag = u"Expected start tag";
constexpr std::u16string_view kErrorParsingElementName = u"Error parsing element name";
constexpr std::u16string_view kExpectedStartTagClosing = u"Expected start-tag closing";
constexpr std::u16string_view kUnmatchedClosingTag = u"Unmatched closing tag";
constexpr std::u16string_view kErrorParsingAttributes = u"Error while parsing attributes";
constexpr std::u16string_view kExpectedAttributeValue = u"Expected attribute value";
constexpr std::u16string_view kErrorParsingAttributeString = u"Error while parsing attribute string";
constexpr std::u16string_view kExpectedEndTagStart = u"Expected end-tag start";
constexpr std::u16string_view kUnsupportedEncoding = u"Unsupported encoding";
constexpr std::u16string_view kTextTooLarge = u"File too large";

// 0x01..0x20 in one comparison (0 is the end of the text, not whitespace).
inline bool IsWhitespace(char16_t c) {
    return static_cast<char16_t>(c - 1) < 0x20;
}

inline void SkipWhitespace(char16_t*& p) {
    while (IsWhitespace(*p)) ++p;
}

// Code units beyond ASCII that are not letters or digits, so they end a name: Latin-1
// punctuation and symbols, general punctuation, arrows, mathematical and technical symbols,
// box drawing and shapes, CJK punctuation, private use, the surrogate halves (a name is read
// unit by unit), compatibility and small forms, the byte-order mark, full-width punctuation
// and the specials. Everything else counts as a letter of some script.
struct CodeRange {
    char16_t first;
    char16_t last;
};
constexpr CodeRange kNonNameRanges[] = {
    {0x0080, 0x00A9}, {0x00AB, 0x00B1}, {0x00B4, 0x00B4}, {0x00B6, 0x00B8}, {0x00BB, 0x00BF},
    {0x00D7, 0x00D7}, {0x00F7, 0x00F7}, {0x2000, 0x206F}, {0x2190, 0x23FF}, {0x2500, 0x27BF},
    {0x3000, 0x3004}, {0x3008, 0x3020}, {0x3030, 0x3030}, {0x303D, 0x303F}, {0xD800, 0xF8FF},
    {0xFE30, 0xFE6F}, {0xFEFF, 0xFEFF}, {0xFF01, 0xFF0F}, {0xFF1A, 0xFF20}, {0xFF3B, 0xFF40},
    {0xFF5B, 0xFF65}, {0xFFF0, 0xFFFF},
};

bool IsNameCharBeyondAscii(char16_t c) {
    const CodeRange* range =
        std::upper_bound(std::begin(kNonNameRanges), std::end(kNonNameRanges), c,
                         [](char16_t unit, const CodeRange& r) { return unit < r.first; });
    if (range == std::begin(kNonNameRanges)) return true;
    --range;
    return c > range->last;
}

struct AsciiNameTable {
    bool isName[128] = {};
    constexpr AsciiNameTable() {
        for (int c = '0'; c <= '9'; ++c) isName[c] = true;
        for (int c = 'A'; c <= 'Z'; ++c) isName[c] = true;
        for (int c = 'a'; c <= 'z'; ++c) isName[c] = true;
        isName[static_cast<int>('_')] = true;
        isName[static_cast<int>(':')] = true;
    }
};
constexpr AsciiNameTable kAsciiName;

inline bool IsNameChar(char16_t c) {
    return c < 0x80 ? kAsciiName.isName[c] : IsNameCharBeyondAscii(c);
}

inline void SkipName(char16_t*& p) {
    while (IsNameChar(*p)) ++p;
}

// Whether the zero-terminated text at p begins with prefix (which holds no NUL).
inline bool StartsWith(const char16_t* p, std::u16string_view prefix) {
    for (char16_t c : prefix) {
        if (*p++ != c) return false;
    }
    return true;
}

// After an "&" (already passed): writes the character an entity stands for and steps over
// the entity, or writes the "&" itself and leaves the text after it to be read as it is.
inline void ReplaceEntity(char16_t*& p, char16_t*& dest) {
    if (p[0] == 'a' && p[1] == 'm' && p[2] == 'p' && p[3] == ';') {
        *dest++ = '&';
        p += 4;
    } else if (p[0] == 'l' && p[1] == 't' && p[2] == ';') {
        *dest++ = '<';
        p += 3;
    } else if (p[0] == 'g' && p[1] == 't' && p[2] == ';') {
        *dest++ = '>';
        p += 3;
    } else if (p[0] == 'q' && p[1] == 'u' && p[2] == 'o' && p[3] == 't' && p[4] == ';') {
        *dest++ = '"';
        p += 5;
    } else if (p[0] == 'a' && p[1] == 'p' && p[2] == 'o' && p[3] == 's' && p[4] == ';') {
        *dest++ = '\'';
        p += 5;
    } else {
        *dest++ = '&';
    }
}

// Where the scan of a value or a text stops: at its end character, an "&", or the end of the
// document.
template <char16_t End>
struct DataStops {
    bool stops[128] = {};
    constexpr DataStops() {
        stops[0] = true;
        stops[static_cast<int>(u'&')] = true;
        stops[static_cast<int>(End)] = true;
    }
};
template <char16_t End>
constexpr DataStops<End> kDataStops;

template <char16_t End>
inline bool StopsData(char16_t c) {
    return c < 0x80 && kDataStops<End>.stops[c];
}

// Reads a value (End '"') or a text (End '<') up to End or the end of the document, replacing
// entities in place: `dest` trails `p` and ends at the end of the replaced text.
template <char16_t End>
inline void ReadData(char16_t*& p, char16_t*& dest, bool preserveWhitespace) {
    if (preserveWhitespace) {
        // Nothing moves before the first entity, and most values have none: just scan, four
        // code units a round.
        for (;;) {
            if (StopsData<End>(p[0])) break;
            if (StopsData<End>(p[1])) {
                p += 1;
                break;
            }
            if (StopsData<End>(p[2])) {
                p += 2;
                break;
            }
            if (StopsData<End>(p[3])) {
                p += 3;
                break;
            }
            p += 4;
        }
        dest = p;
        if (*p != '&') return;
    }
    for (char16_t c = *p; c != 0 && c != End; c = *p) {
        if (c == '&') {
            ++p;
            ReplaceEntity(p, dest);
        } else {
            *dest++ = c;
            ++p;
            if (c == ' ' && !preserveWhitespace) SkipWhitespace(p);
        }
    }
}

}  // namespace

// ---- CMarkupNode ----------------------------------------------------------------------------

const MarkupElement* CMarkupNode::Element() const {
    if (m_owner == nullptr || m_index == 0 || m_index >= m_owner->m_elements.size()) return nullptr;
    return &m_owner->m_elements[m_index];
}

bool CMarkupNode::IsValid() const {
    return Element() != nullptr;
}

CMarkupNode CMarkupNode::GetParent() const {
    const MarkupElement* element = Element();
    return element ? CMarkupNode(m_owner, element->parent) : CMarkupNode();
}

CMarkupNode CMarkupNode::GetSibling() const {
    const MarkupElement* element = Element();
    return element ? CMarkupNode(m_owner, element->next) : CMarkupNode();
}

CMarkupNode CMarkupNode::GetChild() const {
    const MarkupElement* element = Element();
    return element ? CMarkupNode(m_owner, element->child) : CMarkupNode();
}

CMarkupNode CMarkupNode::GetChild(std::u16string_view name) const {
    const MarkupElement* element = Element();
    if (element == nullptr) return {};
    const char16_t* text = m_owner->m_text.get();
    for (uint32_t i = element->child; i != 0; i = m_owner->m_elements[i].next) {
        const MarkupElement& child = m_owner->m_elements[i];
        if (std::u16string_view(text + child.name, child.nameLength) == name) return CMarkupNode(m_owner, i);
    }
    return {};
}

bool CMarkupNode::HasSiblings() const {
    const MarkupElement* element = Element();
    return element && element->next != 0;
}

bool CMarkupNode::HasChildren() const {
    const MarkupElement* element = Element();
    return element && element->child != 0;
}

const char16_t* CMarkupNode::GetName() const {
    const MarkupElement* element = Element();
    return element ? m_owner->m_text.get() + element->name : kEmpty;
}

const char16_t* CMarkupNode::GetValue() const {
    const MarkupElement* element = Element();
    return element ? m_owner->m_text.get() + element->value : kEmpty;
}

bool CMarkupNode::HasAttributes() const {
    return GetAttributeCount() > 0;
}

int CMarkupNode::GetAttributeCount() const {
    const MarkupElement* element = Element();
    return element ? static_cast<int>(element->attributeCount) : 0;
}

const char16_t* CMarkupNode::GetAttributeName(int index) const {
    if (index < 0 || index >= GetAttributeCount()) return kEmpty;
    const MarkupAttribute& attribute =
        m_owner->m_attributes[Element()->firstAttribute + static_cast<uint32_t>(index)];
    return m_owner->m_text.get() + attribute.name;
}

const char16_t* CMarkupNode::GetAttributeValue(int index) const {
    if (index < 0 || index >= GetAttributeCount()) return kEmpty;
    const MarkupAttribute& attribute =
        m_owner->m_attributes[Element()->firstAttribute + static_cast<uint32_t>(index)];
    return m_owner->m_text.get() + attribute.value;
}

const MarkupAttribute* CMarkupNode::FindAttribute(std::u16string_view name) const {
    const MarkupElement* element = Element();
    if (element == nullptr) return nullptr;
    const char16_t* text = m_owner->m_text.get();
    for (uint32_t i = 0; i < element->attributeCount; ++i) {
        const MarkupAttribute& attribute = m_owner->m_attributes[element->firstAttribute + i];
        if (std::u16string_view(text + attribute.name, attribute.nameLength) == name) return &attribute;
    }
    return nullptr;
}

const char16_t* CMarkupNode::GetAttributeValue(std::u16string_view name) const {
    const MarkupAttribute* attribute = FindAttribute(name);
    return attribute ? m_owner->m_text.get() + attribute->value : kEmpty;
}

bool CMarkupNode::HasAttribute(std::u16string_view name) const {
    return FindAttribute(name) != nullptr;
}

// ---- CMarkup --------------------------------------------------------------------------------

CMarkup::CMarkup(const char16_t* text) {
    if (text != nullptr) Load(text);
}

void CMarkup::Release() {
    m_text.reset();
    m_length = 0;
    m_elements.clear();
    m_attributes.clear();
}

CMarkupNode CMarkup::GetRoot() const {
    return m_elements.size() > kRootIndex ? CMarkupNode(this, kRootIndex) : CMarkupNode();
}

bool CMarkup::Load(const char16_t* text) {
    Release();
    const size_t length = text ? std::char_traits<char16_t>::length(text) : 0;
    if (length > kMaxTextLength) return RecordFailure(kTextTooLarge, nullptr);
    m_text = std::make_unique_for_overwrite<char16_t[]>(length + 1);
    if (length != 0) std::char_traits<char16_t>::copy(m_text.get(), text, length);
    m_text[length] = 0;
    return Parse(length);
}

bool CMarkup::LoadFromMem(const uint8_t* bytes, size_t length, int encoding) {
    Release();
    if (bytes == nullptr) length = 0;
    size_t units = 0;
    if (encoding == kMarkupEncodingUtf8) {
        if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            length -= 3;
        }
        if (MaxUtf16UnitsForUtf8(length) > kMaxTextLength) return RecordFailure(kTextTooLarge, nullptr);
        m_text = std::make_unique_for_overwrite<char16_t[]>(MaxUtf16UnitsForUtf8(length) + 1);
        units = DecodeUtf8(bytes, length, m_text.get());
    } else if (encoding == kMarkupEncodingUtf16) {
        bool bigEndian = false;
        if (length >= 2 &&
            ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
            bigEndian = bytes[0] == 0xFE;
            bytes += 2;
            length -= 2;
        }
        units = length / 2;
        if (units > kMaxTextLength) return RecordFailure(kTextTooLarge, nullptr);
        m_text = std::make_unique_for_overwrite<char16_t[]>(units + 1);
        for (size_t i = 0; i < units; ++i) {
            const unsigned first = bytes[2 * i];
            const unsigned second = bytes[2 * i + 1];
            m_text[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
        }
    } else {
        return RecordFailure(kUnsupportedEncoding, nullptr);
    }
    m_text[units] = 0;
    return Parse(units);
}

bool CMarkup::RecordFailure(std::u16string_view reason, const char16_t* location) {
    m_errorMessage.assign(reason.substr(0, kMarkupMaxErrorMessage));
    m_errorLocation.clear();
    for (size_t i = 0; location != nullptr && i < kMarkupMaxErrorLocation && location[i] != 0; ++i) {
        m_errorLocation += location[i];
    }
    Release();
    return false;
}

bool CMarkup::Parse(size_t length) {
    m_length = length;
    m_errorMessage.clear();
    m_errorLocation.clear();
    m_elements.clear();
    m_attributes.clear();
    m_elements.reserve(length / 64 + 2);
    m_elements.push_back({});  // index 0: "no element"

    char16_t* const base = m_text.get();
    char16_t* p = base;
    const auto offset = [base](const char16_t* at) { return static_cast<uint32_t>(at - base); };

    enum class State {
        Content,          // where an element may start, inside `parent` (0: the document level)
        StartTag,         // at an element's name, just after "<"
        Attributes,       // after the name
        StartTagClosing,  // after the attributes: "/>" or ">"
        Text,             // after ">": the text before the first child or the end tag
        EndTag,           // at "</", which must close `parent`
    };
    State state = State::Content;
    uint32_t parent = 0;    // the open element whose content is being read
    uint32_t previous = 0;  // the last element completed inside `parent`, to link the next one
    uint32_t current = 0;   // the element whose tag or text is being read

    for (;;) {
        switch (state) {
            case State::Content:
                SkipWhitespace(p);
                if (*p == 0) {
                    if (parent <= kRootIndex) return true;
                    return RecordFailure(kExpectedStartTag, p);
                }
                if (*p != '<') return RecordFailure(kExpectedStartTag, p);
                if (p[1] == '/') {
                    state = State::EndTag;
                    break;
                }
                *p++ = 0;  // ends the text before it, if any
                SkipWhitespace(p);
                if (*p == '!' || *p == '?') {
                    // "<?" runs to "?>", "<!" to "->"; the search starts at the "!" or "?" itself.
                    const char16_t close = *p == '!' ? u'-' : u'?';
                    while (*p != 0 && !(p[0] == close && p[1] == '>')) ++p;
                    if (*p != 0) p += 2;
                    break;
                }
                state = State::StartTag;
                break;

            case State::StartTag: {
                current = static_cast<uint32_t>(m_elements.size());
                MarkupElement& element = m_elements.emplace_back();  // filled in place: this is hot
                element.name = offset(p);
                element.parent = parent;
                element.firstAttribute = static_cast<uint32_t>(m_attributes.size());
                element.value = static_cast<uint32_t>(m_length);  // until its text is read
                SkipName(p);
                element.nameLength = offset(p) - element.name;
                if (previous != 0) {
                    m_elements[previous].next = current;
                } else if (parent != 0) {
                    m_elements[parent].child = current;
                }
                if (*p == 0) return RecordFailure(kErrorParsingElementName, p);
                state = State::Attributes;
                break;
            }

            case State::Attributes: {
                state = State::StartTagClosing;
                if (p[0] == '>' || (p[0] == '/' && p[1] == '>')) break;
                ++p;  // the character after the name separates it from the attributes, whatever it is
                SkipWhitespace(p);
                uint32_t count = 0;
                MarkupAttribute beyondLimit;  // where attributes past the limit are read, then dropped
                while (*p != 0 && *p != '>' && *p != '/') {
                    MarkupAttribute& attribute =
                        count < kMarkupMaxAttributes ? m_attributes.emplace_back() : beyondLimit;
                    attribute.name = offset(p);
                    SkipName(p);
                    attribute.nameLength = offset(p) - attribute.name;
                    SkipWhitespace(p);
                    if (*p != '=') return RecordFailure(kErrorParsingAttributes, p);
                    ++p;
                    base[attribute.name + attribute.nameLength] = 0;
                    SkipWhitespace(p);
                    if (*p != '"') return RecordFailure(kExpectedAttributeValue, p);
                    ++p;
                    char16_t* dest = p;
                    attribute.value = offset(p);
                    ReadData<u'"'>(p, dest, m_preserveWhitespace);
                    if (*p == 0) return RecordFailure(kErrorParsingAttributeString, p);
                    attribute.valueLength = offset(dest) - attribute.value;
                    *dest = 0;  // at the closing quote at the latest, which is stepped over next
                    if (count < kMarkupMaxAttributes) ++count;
                    ++p;  // the closing quote
                    SkipWhitespace(p);
                }
                m_elements[current].attributeCount = count;
                break;
            }

            case State::StartTagClosing: {
                SkipWhitespace(p);
                const MarkupElement& element = m_elements[current];
                if (p[0] == '/' && p[1] == '>') {
                    p += 2;  // an empty element: its text stays the "" at the end of the buffer
                    base[element.name + element.nameLength] = 0;
                    previous = current;
                    state = State::Content;
                    break;
                }
                if (*p != '>') return RecordFailure(kExpectedStartTagClosing, p);
                ++p;
                base[element.name + element.nameLength] = 0;
                state = State::Text;
                break;
            }

            case State::Text: {
                MarkupElement& element = m_elements[current];
                char16_t* dest = p;
                element.value = offset(p);
                ReadData<u'<'>(p, dest, m_preserveWhitespace);
                element.valueLength = offset(dest) - element.value;
                // The text ends at dest. When nothing was replaced, dest is the "<" itself (which is
                // overwritten as it is stepped over) or the end of the document.
                if (dest != p) *dest = 0;
                if (*p == 0) {
                    if (element.parent <= kRootIndex) return true;
                    return RecordFailure(kExpectedEndTagStart, p);
                }
                // At "<": the element's children follow, or its end tag.
                parent = current;
                previous = 0;
                state = State::Content;
                break;
            }

            case State::EndTag: {
                *p = 0;  // ends the text before it, if any
                p += 2;
                SkipWhitespace(p);
                // An end tag at the document level closes nothing.
                if (parent == 0) return RecordFailure(kUnmatchedClosingTag, p);
                const MarkupElement& open = m_elements[parent];
                const std::u16string_view name(base + open.name, open.nameLength);
                if (!StartsWith(p, name)) return RecordFailure(kUnmatchedClosingTag, p);
                p += name.size();
                SkipWhitespace(p);
                if (*p != '>') return RecordFailure(kUnmatchedClosingTag, p);
                ++p;
                previous = parent;
                parent = open.parent;
                state = State::Content;
                break;
            }
        }
    }
}
