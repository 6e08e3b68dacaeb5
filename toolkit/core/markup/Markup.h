#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/text/DuiString.h"

// The toolkit's XML reader: the small dialect that our settings resource and skin layouts are
// written in, nothing more.
//
//   - Whitespace is any code unit of 0x20 or less.
//   - "<?" ... "?>" and "<!" ... "->" (the first "->" after the "!", so an ordinary comment
//     works as long as it holds no "->" before its end) are skipped wherever an element may
//     start.
//   - Names are letters, digits, "_" and ":"; case-sensitive.
//   - Attributes are name="value", double quotes only, optional whitespace around "=". Every
//     attribute of a tag is checked, only the first kMarkupMaxAttributes are kept.
//   - "&amp;" "&lt;" "&gt;" "&quot;" "&apos;" are replaced in values and text; any other "&"
//     stays as written, and there are no numeric references.
//   - An element is "<name .../>" or "<name ...>" content "</name>"; its text may stand only
//     before its first child.
//   - The first element is the root. A document may end before the root is closed: among the
//     root's children or inside the text of one of them (or of the root itself) the end is
//     accepted; anywhere deeper it is an error. An end tag with no element open is an error.
//   - The one character after an element name (unless it starts ">" or "/>") separates the
//     name from the attributes and is stepped over unread, as whitespace would be.
//   - A failure records its reason and the text from the character where it was found: the
//     one that is not what the syntax needs there, or the end of the text.
//
// Parsing is one loop over named states with the open elements linked through their parent
// index, so nesting depth costs heap, never stack. The reader reads a copy of the document in
// UTF-8 (a UTF-16 text is encoded first, its unpaired surrogates kept), whose bytes a first
// pass has classified (MarkupByteClasses.h), and writes every name, value and text it keeps,
// widened to UTF-16 with its entities replaced, one after the other into its own buffer, each
// terminated there, so the accessors hand out pointers into that buffer at no cost.

// Encodings of LoadFromMem (the same codes that the archive reader's LoadFromFile will take).
inline constexpr int kMarkupEncodingUtf8 = 0;
inline constexpr int kMarkupEncodingUtf16 = 1;  // little-endian; a FF FE or FE FF mark decides

inline constexpr int kMarkupMaxAttributes = 64;
inline constexpr size_t kMarkupMaxErrorMessage = 99;
inline constexpr size_t kMarkupMaxErrorLocation = 49;

class CMarkup;
enum class EncodedSurrogates;  // toolkit/core/text/Utf8.h

// A view of one element of a CMarkup. Cheap to copy. Every text it returns is a
// zero-terminated pointer into the reader's buffer, never null (an invalid node or a missing
// attribute gives ""), and stays valid until the reader loads another text or is released.
class CMarkupNode {
public:
    CMarkupNode() = default;

    bool IsValid() const;

    CMarkupNode GetParent() const;
    CMarkupNode GetSibling() const;
    CMarkupNode GetChild() const;
    CMarkupNode GetChild(std::u16string_view name) const;  // first child of that name
    bool HasSiblings() const;
    bool HasChildren() const;

    const char16_t* GetName() const;
    // The element's text: what stands between its start tag and its first child or its end
    // tag, entities replaced, whitespace as written. "" for an empty element.
    const char16_t* GetValue() const;

    bool HasAttributes() const;
    bool HasAttribute(std::u16string_view name) const;
    int GetAttributeCount() const;
    const char16_t* GetAttributeName(int index) const;   // "" when out of range
    const char16_t* GetAttributeValue(int index) const;  // "" when out of range
    // Value of the first attribute of that name (exact comparison), or "".
    const char16_t* GetAttributeValue(std::u16string_view name) const;

private:
    friend class CMarkup;
    CMarkupNode(const CMarkup* owner, uint32_t index) : m_owner(owner), m_index(index) {}
    const struct MarkupElement* Element() const;
    const struct MarkupAttribute* FindAttribute(std::u16string_view name) const;

    const CMarkup* m_owner = nullptr;
    uint32_t m_index = 0;
};

// Where an element's strings and links are: offsets into the text buffer, indices into the
// element and attribute arrays. Index 0 of the element array is never an element, so 0 also
// means "none" in the links; the root is element 1.
struct MarkupElement {
    uint32_t name;
    uint32_t nameLength;
    uint32_t value;
    uint32_t valueLength;
    uint32_t parent;
    uint32_t child;
    uint32_t next;
    uint32_t firstAttribute;
    uint32_t attributeCount;
};

struct MarkupAttribute {
    uint32_t name;
    uint32_t nameLength;
    uint32_t value;
    uint32_t valueLength;
};

class CMarkup {
public:
    // With a text, loads it as Load does. Whitespace in values and text is kept as written.
    explicit CMarkup(const char16_t* text = nullptr);
    CMarkup(const CMarkup&) = delete;
    CMarkup& operator=(const CMarkup&) = delete;

    // Reads a document from bytes. kMarkupEncodingUtf8: a leading EF BB BF is skipped when
    // there are at least 3 bytes and the rest is decoded as MultiByteToWideChar(CP_UTF8)
    // would. kMarkupEncodingUtf16: a leading FF FE (or FE FF, big-endian) is skipped. A NUL in
    // the text ends the document there. On failure the reader is left empty, the reason is
    // in GetLastErrorMessage/GetLastErrorLocation, and the result is false.
    bool LoadFromMem(const uint8_t* bytes, size_t length, int encoding);

    // Reads a zero-terminated UTF-16 document (the dialog builder's layout text that starts
    // with "<"). A null text reads as an empty document. Failure as for LoadFromMem.
    bool Load(const char16_t* text);

    // Reads a layout entry of the kept-open skin package and parses it. When the entry
    // cannot be read, the archive's reason becomes the last error, with the entry name as
    // its location.
    bool LoadFromFile(const char16_t* entryName, int encoding);

    void Release();

    // True while a document is loaded (also an empty one, which has no root).
    bool IsValid() const { return m_buffer != nullptr; }

    // SetPreserveWhitespace(false) makes the next loads collapse every run of whitespace that
    // starts with a space, in values and text, into that one space. The default keeps
    // whitespace exactly as written.
    void SetPreserveWhitespace(bool preserve = true) { m_preserveWhitespace = preserve; }

    // The first element of the document; invalid when none is loaded or it has no element.
    CMarkupNode GetRoot() const;

    // The last failure: its reason (at most 99 characters) and the next 49 code units of text
    // at the point where it was found. Both empty after a successful load.
    CDuiString GetLastErrorMessage() const { return CDuiString(m_errorMessage); }
    CDuiString GetLastErrorLocation() const { return CDuiString(m_errorLocation); }

private:
    friend class CMarkupNode;

    uint8_t* AllocateBuffer(size_t documentUnits, size_t documentBytes);
    const char16_t* Strings() const;
    bool Parse(uint8_t* bytes, size_t length, EncodedSurrogates surrogates);
    bool RecordFailure(std::u16string_view reason, std::u16string_view location = {});

    // The strings, each terminated, then the document's bytes and their classes (Markup.cpp).
    std::unique_ptr<unsigned char[]> m_buffer;
    std::vector<MarkupElement> m_elements;
    std::vector<MarkupAttribute> m_attributes;
    bool m_preserveWhitespace = true;
    std::u16string m_errorMessage;
    std::u16string m_errorLocation;
};
