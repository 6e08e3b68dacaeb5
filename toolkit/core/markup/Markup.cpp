#include "toolkit/core/markup/Markup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <iterator>

#include "toolkit/core/markup/MarkupScan.h"
#include "toolkit/core/text/Utf8.h"

using namespace markup_scan;

namespace {

constexpr uint32_t kRootIndex = 1;
// Offsets are 32-bit; no document comes anywhere near this (layouts are at most 4 MiB).
constexpr size_t kMaxTextLength = 0xFFFFFFF0u;

const char16_t kEmpty[] = u"";

// Room for a text of this many code units, its terminating NUL and the units that the scans
// may read beyond it (Parse writes all of those).
std::unique_ptr<char16_t[]> AllocateText(size_t units) {
    return std::make_unique_for_overwrite<char16_t[]>(units + 1 + kScanOverrun);
}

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

// Whether the text at p begins with the name of an open element. The text ends in a 0, which
// no name holds, so a text that ends before the name's length differs from it there.
inline bool StartsWithName(const char16_t* p, std::u16string_view name) {
    return SameUnits(p, name.data(), name.size());
}

// The first four units of an entity's name, as one number (in the text's own byte order, so
// that four units read from the text compare with it directly).
constexpr uint64_t EntityUnits(char16_t a, char16_t b, char16_t c, char16_t d) {
    const char16_t units[4] = {a, b, c, d};
    return std::bit_cast<uint64_t>(units);
}

// The units of an entity name up to the fourth, read as one number. The text ends in a 0 and
// carries more units behind it, so reading four is always in bounds, and a 0 matches no name.
inline uint64_t FourUnits(const char16_t* p) {
    uint64_t units;
    std::memcpy(&units, p, sizeof units);
    return units;
}

// Of four units read as one number, the first three.
inline uint64_t FirstThreeUnits(uint64_t units) {
    return units & EntityUnits(0xFFFF, 0xFFFF, 0xFFFF, 0);
}

// After an "&": writes the character an entity stands for at dest and returns where the
// text goes on, past the entity; any other "&" stands for itself and the text after it is
// read as it is. The skin's image descriptors are full of "&apos;", so that one comes first.
inline char16_t* ReplaceEntity(char16_t* p, char16_t* dest) {
    const uint64_t units = FourUnits(p);
    if (units == EntityUnits('a', 'p', 'o', 's') && p[4] == ';') {
        *dest = '\'';
        return p + 5;
    }
    if (units == EntityUnits('a', 'm', 'p', ';')) {
        *dest = '&';
        return p + 4;
    }
    if (units == EntityUnits('q', 'u', 'o', 't') && p[4] == ';') {
        *dest = '"';
        return p + 5;
    }
    if (FirstThreeUnits(units) == EntityUnits('l', 't', ';', 0)) {
        *dest = '<';
        return p + 3;
    }
    if (FirstThreeUnits(units) == EntityUnits('g', 't', ';', 0)) {
        *dest = '>';
        return p + 3;
    }
    *dest = '&';
    return p;
}

// Whitespace kept as written. Nothing moves before the first entity, and most values have
// none; after it, the text between one entity and the next moves down as a whole, over the
// gap that the replaced entities left.
template <char16_t End>
inline DataRead ReadPreservedData(char16_t* p) {
    DataRead read{FindDataStop<End>(p), nullptr};
    read.end = read.stop;
    while (*read.stop == '&') {
        char16_t* const next = ReplaceEntity(read.stop + 1, read.end);
        read = MoveDownToDataStop<End>(next, read.end + 1);
    }
    return read;
}

// Whitespace collapsed: a space takes the whitespace after it with it.
template <char16_t End>
DataRead ReadCollapsedData(char16_t* p) {
    char16_t* dest = p;
    for (char16_t c = *p; c != 0 && c != End; c = *p) {
        if (c == '&') {
            p = ReplaceEntity(p + 1, dest++);
        } else {
            *dest++ = c;
            ++p;
            if (c == ' ') p = SkipWhitespace(p);
        }
    }
    return DataRead{p, dest};
}

template <char16_t End>
inline DataRead ReadData(char16_t* p, bool preserveWhitespace) {
    return preserveWhitespace ? ReadPreservedData<End>(p) : ReadCollapsedData<End>(p);
}

// An attribute's value, whitespace kept, read as ReadPreservedData reads it; its stops are
// taken from the window that showed its name as far as that reaches, so the value's end is
// known from the loads that found the name's end.
inline DataRead ReadPreservedValue(char16_t* p, const AttributeWindow& window) {
    char16_t* const stop = ValueStopInWindow(window, p);
    DataRead read{stop != nullptr ? stop : FindDataStop<u'"'>(p), nullptr};
    read.end = read.stop;
    while (*read.stop == '&') {
        char16_t* const next = ReplaceEntity(read.stop + 1, read.end);
        char16_t* const nextStop = ValueStopInWindow(window, next);
        read = nextStop != nullptr ? MoveDown(next, nextStop, read.end + 1)
                                   : MoveDownToDataStop<u'"'>(next, read.end + 1);
    }
    return read;
}

inline DataRead ReadValue(char16_t* p, const AttributeWindow& window, bool preserveWhitespace) {
    return preserveWhitespace ? ReadPreservedValue(p, window) : ReadCollapsedData<u'"'>(p);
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
    m_text = AllocateText(length);
    if (length != 0) std::char_traits<char16_t>::copy(m_text.get(), text, length);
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
        m_text = AllocateText(MaxUtf16UnitsForUtf8(length));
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
        m_text = AllocateText(units);
        for (size_t i = 0; i < units; ++i) {
            const unsigned first = bytes[2 * i];
            const unsigned second = bytes[2 * i + 1];
            m_text[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
        }
    } else {
        return RecordFailure(kUnsupportedEncoding, nullptr);
    }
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
    // The terminating NUL, and zeros where the scans look beyond it.
    std::fill_n(m_text.get() + length, 1 + kScanOverrun, u'\0');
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
    // The look at the tag being read, from its name on: its first attributes are read from it.
    AttributeWindow window;

    for (;;) {
        switch (state) {
            case State::Content:
                p = SkipWhitespace(p);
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
                p = SkipWhitespace(p);
                if (*p == '!' || *p == '?') {
                    // "<?" runs to "?>", "<!" to "->"; the search starts at the "!" or "?" itself.
                    const char16_t close = *p == '!' ? u'-' : u'?';
                    p = FindUnit(p, close);
                    while (*p != 0 && p[1] != '>') p = FindUnit(p + 1, close);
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
                window = LookAtAttribute(p);
                p = NameEnd(window, p);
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
                p = SkipWhitespace(p);
                uint32_t count = 0;
                MarkupAttribute beyondLimit;  // where attributes past the limit are read, then dropped
                while (*p != 0 && *p != '>' && *p != '/') {
                    MarkupAttribute& attribute =
                        count < kMarkupMaxAttributes ? m_attributes.emplace_back() : beyondLimit;
                    if (!ShowsAttributeAt(window, p)) window = LookAtAttribute(p);
                    attribute.name = offset(p);
                    p = NameEnd(window, p);
                    attribute.nameLength = offset(p) - attribute.name;
                    p = SkipWhitespace(p);
                    if (*p != '=') return RecordFailure(kErrorParsingAttributes, p);
                    ++p;
                    base[attribute.name + attribute.nameLength] = 0;
                    p = SkipWhitespace(p);
                    if (*p != '"') return RecordFailure(kExpectedAttributeValue, p);
                    ++p;
                    attribute.value = offset(p);
                    const DataRead value = ReadValue(p, window, m_preserveWhitespace);
                    p = value.stop;
                    if (*p == 0) return RecordFailure(kErrorParsingAttributeString, p);
                    attribute.valueLength = offset(value.end) - attribute.value;
                    *value.end = 0;  // at the closing quote at the latest, which is stepped over next
                    if (count < kMarkupMaxAttributes) ++count;
                    ++p;  // the closing quote
                    p = SkipWhitespace(p);
                }
                m_elements[current].attributeCount = count;
                break;
            }

            case State::StartTagClosing: {
                p = SkipWhitespace(p);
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
                element.value = offset(p);
                const DataRead text = ReadData<u'<'>(p, m_preserveWhitespace);
                p = text.stop;
                element.valueLength = offset(text.end) - element.value;
                // When nothing was replaced, the text ends at the "<" itself (which is overwritten
                // as it is stepped over) or at the end of the document.
                if (text.end != p) *text.end = 0;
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
                p = SkipWhitespace(p);
                // An end tag at the document level closes nothing.
                if (parent == 0) return RecordFailure(kUnmatchedClosingTag, p);
                const MarkupElement& open = m_elements[parent];
                const std::u16string_view name(base + open.name, open.nameLength);
                if (!StartsWithName(p, name)) return RecordFailure(kUnmatchedClosingTag, p);
                p += name.size();
                p = SkipWhitespace(p);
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
