#pragma once

#include <cstddef>
#include <cstdint>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/markup/Markup.h"
#include "toolkit/core/text/DuiString.h"

// The launcher's settings: window sizes, button places, the hand-off keyword and the client
// name, read once at start-up from the "XML" resource 104 and read-only from then on.
//
// The resource is UTF-8 (a byte-order mark is skipped), read with our CMarkup. Its root's
// direct children are the settings: a child whose first attribute is named exactly "value"
// sets the key named like the element to that attribute's text, in document order, so the
// last of two equal keys wins. Anything else (other keys, other first attributes, deeper
// elements) is passed over, and a document the reader rejects sets nothing at all.
class CMicroClientConfig {
public:
    CMicroClientConfig() = default;

    // Stores one value by key; the keys are compared exactly. An unknown key does nothing.
    void SetConfigValue(const CDuiString& name, const CDuiString& value);

    const SIZE& GetLoginFrameSize() const { return loginFrameSize; }
    const RECT& GetLoginWebRect() const { return loginWebRect; }
    const RECT& GetCloseRect() const { return closeRect; }
    const RECT& GetMiniRect() const { return miniRect; }
    const CDuiString& GetPlayGamekeyWord() const { return playGamekeyWord; }
    const CDuiString& GetClientName() const { return clientName; }

private:
    // The launcher itself never reads loginURL (the login page's address comes from the URL
    // trailer); only the kit shows it, when it prints what a settings file holds.
    friend const CDuiString& InspectLoginURL(const CMicroClientConfig& config);

    CDuiString loginURL;
    CDuiString playGamekeyWord;
    CDuiString clientName;
    RECT closeRect{};
    RECT miniRect{};
    RECT loginWebRect{};
    SIZE loginFrameSize{};
};

// The one settings record of the process (static storage, constructed before the entry
// point runs).
CMicroClientConfig& GetConfig();

// For microclient-kit only; see the friend declaration above.
const CDuiString& InspectLoginURL(const CMicroClientConfig& config);

// Reads settings bytes into the reader the way the launcher reads its resource: UTF-8 with an
// optional byte-order mark. False when the reader rejects them (its last error tells why);
// the reader is then empty.
bool LoadConfigBytes(CMarkup& reader, const uint8_t* bytes, size_t length);

// Applies the settings of the reader's document to config. False when the reader holds no
// document or the document has no root element; true after walking the root's children,
// whatever they held.
bool ParseConfig(CMarkup& reader, CMicroClientConfig& config);

// Read four (left, top, right, bottom) and two (cx, cy) integers into every field. Each is
// read like wcstol in base 10 (leading whitespace, an optional sign, decimal digits,
// saturating at the 32-bit limits; with no digit it is 0 and the position does not move);
// between two numbers exactly one character is skipped, whatever it is; once the end is
// reached, every further number is 0; trailing text is ignored.
void ParseRect(const CDuiString& text, RECT& rect);
void ParseSize(const CDuiString& text, SIZE& size);
