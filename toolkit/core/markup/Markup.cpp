#include "toolkit/core/markup/Markup.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <new>

#include "toolkit/core/markup/MarkupByteClasses.h"
#include "toolkit/core/markup/MarkupScan.h"
#include "toolkit/core/text/Utf8.h"

using namespace markup_scan;
using markup_classes::BlockMasks;
using markup_classes::kBlockBytes;
using markup_classes::MaskWord;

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

// The reader's one buffer, in three parts:
//   - the strings it keeps, in UTF-16. Every name, value and text is a run of the document
//     followed by a byte (or unit) that belongs to none of them (a separator, "=", a quote,
//     "<", or the end), so they take at most one code unit for each unit of the document
//     with their NULs; in front of them the "" that empty elements share, and behind them
//     what the widening writes past the last one;
//   - the masks of the document's bytes (MarkupByteClasses.h), one pair a block;
//   - the document in UTF-8, on a block boundary so that a byte's place in its block is the
//     low bits of its address, then its NUL and zeros as far as the scans and the masks read.
// A UTF-16 document takes three bytes a unit at most in UTF-8.
constexpr size_t kWideningOverrun = 16;  // sixteen units stored a step

struct BufferLayout {
    size_t stringUnits;
    size_t blocks;
    size_t bytes;  // the whole buffer

    BufferLayout(size_t documentUnits, size_t documentBytes) {
        // Only a 32-bit build could be asked for more than it can count; it could not hold the
        // document's copy either.
        if (documentUnits > SIZE_MAX / 16) throw std::bad_alloc();
        stringUnits = (documentUnits + 2 + kWideningOverrun + 3) / 4 * 4;
        blocks = markup_classes::BlockCount(documentBytes);
        bytes = MasksAt() + blocks * sizeof(BlockMasks) + kBlockBytes + DocumentBytes();
    }
    size_t MasksAt() const { return stringUnits * sizeof(char16_t); }
    size_t DocumentBytes() const { return blocks * kBlockBytes + kScanOverrun + 1; }
};

// The document's bytes in the buffer: on the first block boundary that leaves room for the
// masks after the strings. The masks end where the bytes start.
uint8_t* DocumentBytesOf(unsigned char* buffer, const BufferLayout& layout) {
    const std::uintptr_t after =
        reinterpret_cast<std::uintptr_t>(buffer + layout.MasksAt()) + layout.blocks * sizeof(BlockMasks);
    return reinterpret_cast<uint8_t*>((after + kBlockBytes - 1) / kBlockBytes * kBlockBytes);
}

BlockMasks* MasksBefore(uint8_t* bytes, size_t blocks) {
    return reinterpret_cast<BlockMasks*>(bytes - blocks * sizeof(BlockMasks));
}

// The document's bytes as the reader reads them: where they start and end (the terminating
// NUL), their masks, and what an encoded surrogate stands for (a UTF-16 document comes in
// with its unpaired surrogates kept).
struct Document {
    const uint8_t* bytes;
    const uint8_t* end;
    const BlockMasks* masks;
    EncodedSurrogates surrogates;
};

// The masks of the block that the reading is in, held while it stays there.
struct Block {
    size_t index = SIZE_MAX;
    BlockMasks masks{0, 0};
};

// The first byte at or after p that stops a value or a text (nameStop false) or ends a name;
// the NUL does both, so the search ends there at the latest. Inside one block it is a shift
// and a count of zeros: p's place in the block is the low bits of its address.
MC_MARKUP_HOT const uint8_t* NextStop(const Document& document, Block& block, const uint8_t* p,
                                      bool nameStop) {
    size_t index = static_cast<size_t>(p - document.bytes) / kBlockBytes;
    if (index != block.index) {
        block.index = index;
        block.masks = document.masks[index];
    }
    const MaskWord bits = (nameStop ? block.masks.nameStops : block.masks.stops) >>
                          (reinterpret_cast<std::uintptr_t>(p) % kBlockBytes);
    if (bits != 0) return p + std::countr_zero(bits);
    for (;;) {
        block.index = ++index;
        block.masks = document.masks[index];
        const MaskWord next = nameStop ? block.masks.nameStops : block.masks.stops;
        if (next != 0) return document.bytes + index * kBlockBytes + std::countr_zero(next);
    }
}

// A name, a value or a text read: where reading stopped in the document, and where its
// UTF-16 copy ends in the reader's buffer.
struct Read {
    const uint8_t* stop;
    char16_t* end;
};

// The one character at p, beyond ASCII, decoded at out; returns the byte after it. Only a
// character beyond U+FFFF takes two code units.
inline const uint8_t* DecodeCharacter(const uint8_t* p, char16_t* out, const Document& document,
                                      bool& twoUnits) {
    twoUnits = DecodeUtf8Character(p, document.end, out, document.surrogates) != out + 1;
    return p;
}

#if defined(__SSE2__)

// The n ASCII bytes at p as code units at out, sixteen a step, each step storing all sixteen.
MC_MARKUP_HOT char16_t* Widen(const uint8_t* p, size_t n, char16_t* out) {
    const __m128i zero = _mm_setzero_si128();
    for (size_t i = 0;; i += 16) {
        const __m128i bytes = LoadBytes(p + i);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 8), _mm_unpackhi_epi8(bytes, zero));
        if (i + 16 >= n) return out + n;
    }
}

// Whether the bytes at p begin with the n code units at name, all of them ASCII; false says
// nothing. Both are readable for sixteen units.
inline bool StartsWithAsciiName(const uint8_t* p, const char16_t* name, size_t n) {
    if (n > 16) return false;
    const __m128i bytes = LoadBytes(p);
    const __m128i zero = _mm_setzero_si128();
    const __m128i same =
        _mm_packs_epi16(_mm_cmpeq_epi16(_mm_unpacklo_epi8(bytes, zero),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(name))),
                        _mm_cmpeq_epi16(_mm_unpackhi_epi8(bytes, zero),
                                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(name + 8))));
    const unsigned wanted = (1u << n) - 1;
    return (ByteMask(same) & ~ByteMask(bytes) & wanted) == wanted;
}

#else

inline char16_t* Widen(const uint8_t* p, size_t n, char16_t* out) {
    for (size_t i = 0; i < n; ++i) out[i] = p[i];
    return out + n;
}

inline bool StartsWithAsciiName(const uint8_t*, const char16_t*, size_t) {
    return false;
}

#endif

// A name from p on, copied to out: ASCII letters, digits, "_" and ":", and the characters
// beyond ASCII that are letters of some script.
MC_MARKUP_HOT Read ReadName(const uint8_t* p, char16_t* out, const Document& document, Block& block) {
    for (;;) {
        const uint8_t* const stop = NextStop(document, block, p, true);
        out = Widen(p, static_cast<size_t>(stop - p), out);
        if (*stop < 0x80) return Read{stop, out};
        bool twoUnits = false;
        const uint8_t* const next = DecodeCharacter(stop, out, document, twoUnits);
        if (twoUnits || !IsNameCharBeyondAscii(*out)) return Read{stop, out};
        p = next;
        ++out;
    }
}

// Of eight bytes read as one number, those of an entity's name with its ";", the name, and
// the character it stands for.
struct EntityName {
    uint64_t mask;
    uint64_t bytes;
    uint8_t length;
    char16_t replacement;
};

constexpr EntityName Entity(const char (&name)[6], uint8_t length, char16_t replacement) {
    uint8_t mask[8] = {};
    uint8_t bytes[8] = {};
    for (int i = 0; i < length; ++i) {
        mask[i] = 0xFF;
        bytes[i] = static_cast<uint8_t>(name[i]);
    }
    return EntityName{std::bit_cast<uint64_t>(mask), std::bit_cast<uint64_t>(bytes), length, replacement};
}

// The skin's image descriptors are full of "&apos;", so that one comes first.
constexpr EntityName kEntities[] = {
    Entity("apos;", 5, '\''),  Entity("amp;\0", 4, '&'),  Entity("quot;", 5, '"'),
    Entity("lt;\0\0", 3, '<'), Entity("gt;\0\0", 3, '>'),
};

// After an "&": writes the character an entity stands for at out and returns where the text
// goes on, past the entity; any other "&" stands for itself and the text after it is read as
// it is. The document ends in a NUL and carries more bytes behind it, so reading eight is
// always in bounds, and a NUL matches no name.
MC_MARKUP_HOT const uint8_t* ReplaceEntity(const uint8_t* p, char16_t* out) {
    const uint64_t bytes = EightBytes(p);
    for (const EntityName& entity : kEntities) {
        if ((bytes & entity.mask) == entity.bytes) {
            *out = entity.replacement;
            return p + entity.length;
        }
    }
    *out = '&';
    return p;
}

// A value (end '"') or a text (end '<') from p on, copied to out with its entities replaced;
// whitespace kept as written. The runs between stops are copied as they are.
MC_MARKUP_HOT Read ReadPreservedData(const uint8_t* p, char16_t* out, const Document& document, Block& block,
                                     uint8_t end) {
    for (;;) {
        const uint8_t* const stop = NextStop(document, block, p, false);
        out = Widen(p, static_cast<size_t>(stop - p), out);
        if (*stop == '&') {
            p = ReplaceEntity(stop + 1, out++);
        } else if (*stop == end || *stop == 0) {
            return Read{stop, out};
        } else if (*stop >= 0x80) {
            p = stop;  // a character beyond ASCII
            out = DecodeUtf8Character(p, document.end, out, document.surrogates);
        } else {
            *out++ = *stop;  // a "<" in a value, a quote in a text
            p = stop + 1;
        }
    }
}

// The same with whitespace collapsed: a space takes the whitespace after it with it.
Read ReadCollapsedData(const uint8_t* p, char16_t* out, const Document& document, uint8_t end) {
    for (uint8_t c = *p; c != 0 && c != end; c = *p) {
        if (c == '&') {
            p = ReplaceEntity(p + 1, out++);
        } else if (c >= 0x80) {
            out = DecodeUtf8Character(p, document.end, out, document.surrogates);
        } else {
            *out++ = c;
            ++p;
            if (c == ' ') p = SkipWhitespace(p);
        }
    }
    return Read{p, out};
}

MC_MARKUP_HOT Read ReadData(const uint8_t* p, char16_t* out, const Document& document, Block& block,
                            uint8_t end, bool preserveWhitespace) {
    return preserveWhitespace ? ReadPreservedData(p, out, document, block, end)
                              : ReadCollapsedData(p, out, document, end);
}

// Where the name of an end tag ends when the bytes at p spell the n code units of the open
// element's name, else null.
const uint8_t* EndOfName(const uint8_t* p, const char16_t* name, size_t n, const Document& document) {
    if (StartsWithAsciiName(p, name, n)) return p + n;
    for (size_t i = 0; i < n; ++i) {
        if (*p < 0x80) {
            if (*p != name[i]) return nullptr;  // a NUL, the end, differs from every letter
            ++p;
            continue;
        }
        char16_t units[2];
        bool twoUnits = false;
        p = DecodeCharacter(p, units, document, twoUnits);
        if (twoUnits || units[0] != name[i]) return nullptr;
    }
    return p;
}

// A failure's location: the next kMarkupMaxErrorLocation code units from `at` up to the end of
// the document, decoded into `units`; from the second unit on when `at` is a character of two
// units and the failure was found at its second. A unit takes at least one byte of a character
// of three, so these many bytes hold all of them.
constexpr size_t kLocationBytes = 3 * (kMarkupMaxErrorLocation + 1);

std::u16string_view LocationText(const uint8_t* at, const Document& document, size_t skippedUnits,
                                 char16_t (&units)[kLocationBytes]) {
    const size_t bytes = std::min(kLocationBytes, static_cast<size_t>(document.end - at));
    const std::u16string_view decoded =
        std::u16string_view(units, DecodeUtf8(at, bytes, units, document.surrogates)).substr(skippedUnits);
    return decoded.substr(0, std::min(decoded.find(u'\0'), kMarkupMaxErrorLocation));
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
    const char16_t* text = m_owner->Strings();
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
    return element ? m_owner->Strings() + element->name : kEmpty;
}

const char16_t* CMarkupNode::GetValue() const {
    const MarkupElement* element = Element();
    return element ? m_owner->Strings() + element->value : kEmpty;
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
    return m_owner->Strings() + attribute.name;
}

const char16_t* CMarkupNode::GetAttributeValue(int index) const {
    if (index < 0 || index >= GetAttributeCount()) return kEmpty;
    const MarkupAttribute& attribute =
        m_owner->m_attributes[Element()->firstAttribute + static_cast<uint32_t>(index)];
    return m_owner->Strings() + attribute.value;
}

const MarkupAttribute* CMarkupNode::FindAttribute(std::u16string_view name) const {
    const MarkupElement* element = Element();
    if (element == nullptr) return nullptr;
    const char16_t* text = m_owner->Strings();
    for (uint32_t i = 0; i < element->attributeCount; ++i) {
        const MarkupAttribute& attribute = m_owner->m_attributes[element->firstAttribute + i];
        if (std::u16string_view(text + attribute.name, attribute.nameLength) == name) return &attribute;
    }
    return nullptr;
}

const char16_t* CMarkupNode::GetAttributeValue(std::u16string_view name) const {
    const MarkupAttribute* attribute = FindAttribute(name);
    return attribute ? m_owner->Strings() + attribute->value : kEmpty;
}

bool CMarkupNode::HasAttribute(std::u16string_view name) const {
    return FindAttribute(name) != nullptr;
}

// ---- CMarkup --------------------------------------------------------------------------------

CMarkup::CMarkup(const char16_t* text) {
    if (text != nullptr) Load(text);
}

void CMarkup::Release() {
    m_buffer.reset();
    m_elements.clear();
    m_attributes.clear();
}

CMarkupNode CMarkup::GetRoot() const {
    return m_elements.size() > kRootIndex ? CMarkupNode(this, kRootIndex) : CMarkupNode();
}

const char16_t* CMarkup::Strings() const {
    return reinterpret_cast<const char16_t*>(m_buffer.get());
}

uint8_t* CMarkup::AllocateBuffer(size_t documentUnits, size_t documentBytes) {
    const BufferLayout layout(documentUnits, documentBytes);
    m_buffer = std::make_unique_for_overwrite<unsigned char[]>(layout.bytes);
    return DocumentBytesOf(m_buffer.get(), layout);
}

bool CMarkup::Load(const char16_t* text) {
    Release();
    const size_t length = text ? std::char_traits<char16_t>::length(text) : 0;
    if (length > kMaxTextLength) return RecordFailure(kTextTooLarge);
    uint8_t* const bytes = AllocateBuffer(length, 3 * length);
    return Parse(bytes, EncodeUtf8(text, length, bytes, EncodedSurrogates::Kept), EncodedSurrogates::Kept);
}

bool CMarkup::LoadFromMem(const uint8_t* bytes, size_t length, int encoding) {
    Release();
    if (bytes == nullptr) length = 0;
    if (encoding == kMarkupEncodingUtf8) {
        if (length >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
            bytes += 3;
            length -= 3;
        }
        if (MaxUtf16UnitsForUtf8(length) > kMaxTextLength) return RecordFailure(kTextTooLarge);
        uint8_t* const copy = AllocateBuffer(MaxUtf16UnitsForUtf8(length), length);
        if (length != 0) std::memcpy(copy, bytes, length);
        return Parse(copy, length, EncodedSurrogates::Replaced);
    }
    if (encoding == kMarkupEncodingUtf16) {
        bool bigEndian = false;
        if (length >= 2 &&
            ((bytes[0] == 0xFF && bytes[1] == 0xFE) || (bytes[0] == 0xFE && bytes[1] == 0xFF))) {
            bigEndian = bytes[0] == 0xFE;
            bytes += 2;
            length -= 2;
        }
        const size_t units = length / 2;
        if (units > kMaxTextLength) return RecordFailure(kTextTooLarge);
        uint8_t* const copy = AllocateBuffer(units, 3 * units);
        // The units go where the strings will be, which the parse writes only once they are
        // encoded.
        char16_t* const text = reinterpret_cast<char16_t*>(m_buffer.get());
        for (size_t i = 0; i < units; ++i) {
            const unsigned first = bytes[2 * i];
            const unsigned second = bytes[2 * i + 1];
            text[i] = static_cast<char16_t>(bigEndian ? (first << 8 | second) : (second << 8 | first));
        }
        return Parse(copy, EncodeUtf8(text, units, copy, EncodedSurrogates::Kept), EncodedSurrogates::Kept);
    }
    return RecordFailure(kUnsupportedEncoding);
}

bool CMarkup::RecordFailure(std::u16string_view reason, std::u16string_view location) {
    m_errorMessage.assign(reason.substr(0, kMarkupMaxErrorMessage));
    m_errorLocation.assign(location);
    Release();
    return false;
}

bool CMarkup::Parse(uint8_t* bytes, size_t length, EncodedSurrogates surrogates) {
    // The terminating NUL, and zeros where the masks and the scans look beyond it.
    const size_t blocks = markup_classes::BlockCount(length);
    std::fill(bytes + length, bytes + blocks * kBlockBytes + kScanOverrun + 1, uint8_t{0});
    BlockMasks* const masks = MasksBefore(bytes, blocks);
    markup_classes::ClassifyBytes(bytes, blocks, masks);
    const Document document{bytes, bytes + length, masks, surrogates};
    Block block;

    m_errorMessage.clear();
    m_errorLocation.clear();
    m_elements.clear();
    m_attributes.clear();
    m_elements.reserve(length / 64 + 2);
    m_elements.push_back({});  // index 0: "no element"

    char16_t* const base = reinterpret_cast<char16_t*>(m_buffer.get());
    base[0] = 0;  // the text of every empty element
    char16_t* out = base + 1;
    const uint8_t* p = bytes;
    const auto offset = [base](const char16_t* at) { return static_cast<uint32_t>(at - base); };
    const auto fail = [this, &document](std::u16string_view reason, const uint8_t* at,
                                        size_t skippedUnits = 0) {
        char16_t units[kLocationBytes];
        return RecordFailure(reason, LocationText(at, document, skippedUnits, units));
    };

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
                p = SkipWhitespace(p);
                if (*p == 0) {
                    if (parent <= kRootIndex) return true;
                    return fail(kExpectedStartTag, p);
                }
                if (*p != '<') return fail(kExpectedStartTag, p);
                if (p[1] == '/') {
                    state = State::EndTag;
                    break;
                }
                p = SkipWhitespace(p + 1);
                if (*p == '!' || *p == '?') {
                    // "<?" runs to "?>", "<!" to "->"; the search starts at the "!" or "?" itself.
                    const uint8_t close = *p == '!' ? '-' : '?';
                    p = FindByte(p, close);
                    while (*p != 0 && p[1] != '>') p = FindByte(p + 1, close);
                    if (*p != 0) p += 2;
                    break;
                }
                state = State::StartTag;
                break;

            case State::StartTag: {
                current = static_cast<uint32_t>(m_elements.size());
                MarkupElement& element = m_elements.emplace_back();  // filled in place: this is hot
                element.name = offset(out);
                element.parent = parent;
                element.firstAttribute = static_cast<uint32_t>(m_attributes.size());
                element.value = 0;  // until its text is read
                const Read name = ReadName(p, out, document, block);
                p = name.stop;
                element.nameLength = offset(name.end) - element.name;
                *name.end = 0;
                out = name.end + 1;
                if (previous != 0) {
                    m_elements[previous].next = current;
                } else if (parent != 0) {
                    m_elements[parent].child = current;
                }
                if (*p == 0) return fail(kErrorParsingElementName, p);
                state = State::Attributes;
                break;
            }

            case State::Attributes: {
                state = State::StartTagClosing;
                if (p[0] == '>' || (p[0] == '/' && p[1] == '>')) break;
                // The character after the name separates it from the attributes, whatever it is.
                // Of a character beyond U+FFFF only the first unit does: the attributes would
                // start at its second, which is no name and no "=".
                if (*p >= 0x80) {
                    char16_t units[2];
                    bool twoUnits = false;
                    const uint8_t* const next = DecodeCharacter(p, units, document, twoUnits);
                    if (twoUnits) return fail(kErrorParsingAttributes, p, 1);
                    p = next;
                } else {
                    ++p;
                }
                p = SkipWhitespace(p);
                uint32_t count = 0;
                MarkupAttribute beyondLimit;  // where attributes past the limit are read, then dropped
                while (*p != 0 && *p != '>' && *p != '/') {
                    MarkupAttribute& attribute =
                        count < kMarkupMaxAttributes ? m_attributes.emplace_back() : beyondLimit;
                    attribute.name = offset(out);
                    const Read name = ReadName(p, out, document, block);
                    attribute.nameLength = offset(name.end) - attribute.name;
                    *name.end = 0;
                    out = name.end + 1;
                    p = SkipWhitespace(name.stop);
                    if (*p != '=') return fail(kErrorParsingAttributes, p);
                    p = SkipWhitespace(p + 1);
                    if (*p != '"') return fail(kExpectedAttributeValue, p);
                    ++p;
                    attribute.value = offset(out);
                    const Read value = ReadData(p, out, document, block, '"', m_preserveWhitespace);
                    p = value.stop;
                    if (*p == 0) return fail(kErrorParsingAttributeString, p);
                    attribute.valueLength = offset(value.end) - attribute.value;
                    *value.end = 0;
                    out = value.end + 1;
                    if (count < kMarkupMaxAttributes) ++count;
                    p = SkipWhitespace(p + 1);  // past the closing quote
                }
                m_elements[current].attributeCount = count;
                break;
            }

            case State::StartTagClosing:
                p = SkipWhitespace(p);
                if (p[0] == '/' && p[1] == '>') {
                    p += 2;  // an empty element: its text stays the "" in front of the strings
                    previous = current;
                    state = State::Content;
                    break;
                }
                if (*p != '>') return fail(kExpectedStartTagClosing, p);
                ++p;
                state = State::Text;
                break;

            case State::Text: {
                MarkupElement& element = m_elements[current];
                element.value = offset(out);
                const Read text = ReadData(p, out, document, block, '<', m_preserveWhitespace);
                p = text.stop;
                element.valueLength = offset(text.end) - element.value;
                *text.end = 0;
                out = text.end + 1;
                if (*p == 0) {
                    if (element.parent <= kRootIndex) return true;
                    return fail(kExpectedEndTagStart, p);
                }
                // At "<": the element's children follow, or its end tag.
                parent = current;
                previous = 0;
                state = State::Content;
                break;
            }

            case State::EndTag: {
                p = SkipWhitespace(p + 2);
                // An end tag at the document level closes nothing.
                if (parent == 0) return fail(kUnmatchedClosingTag, p);
                const MarkupElement& open = m_elements[parent];
                const uint8_t* const nameEnd = EndOfName(p, base + open.name, open.nameLength, document);
                if (nameEnd == nullptr) return fail(kUnmatchedClosingTag, p);
                p = SkipWhitespace(nameEnd);
                if (*p != '>') return fail(kUnmatchedClosingTag, p);
                ++p;
                previous = parent;
                parent = open.parent;
                state = State::Content;
                break;
            }
        }
    }
}
