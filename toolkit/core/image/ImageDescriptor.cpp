/*
 * Reads key='value' pairs from two texts, first the descriptor and then the modifying one, and
 * hands out one set of draw attributes per image. Next pulls pairs from the current PairReader and
 * lets Apply record them in m_attributes, so a later pair overrides an earlier one. Callers repeat
 * Next until it returns false.
 */
#include "toolkit/core/image/ImageDescriptor.h"

#include <cstdint>

#include "toolkit/core/markup/AttributeValues.h"

namespace {

constexpr char16_t kQuote = u'\'';
constexpr char16_t kEquals = u'=';
constexpr char16_t kPairSeparator = u' ';
constexpr std::u16string_view kFileKey = u"file";
constexpr std::u16string_view kResourceKey = u"res";  // the same key under its resource-script name

bool IsWhitespace(char16_t ch) {
    return ch == u' ' || (ch >= u'\t' && ch <= u'\r');
}

// Clamping comes before the narrowing, so a parsed 300 becomes 255 instead of wrapping to 44.
uint8_t ReadFade(std::u16string_view value) {
    const int32_t fade = ParseInteger(value);
    return static_cast<uint8_t>(fade < 0 ? 0 : (fade > 255 ? 255 : fade));
}

}  // namespace

ImageDescriptorReader::ImageDescriptorReader(std::u16string_view descriptor, std::u16string_view modify)
    : m_texts{PairReader(descriptor), PairReader(modify)} {
    // A descriptor without pairs is itself the file name: "a.png" has no equals sign, so its
    // reader stops at once and the whole text stays in file.
    m_attributes.file = descriptor;
}

bool ImageDescriptorReader::Next(ImageDrawAttributes& draw) {
    std::u16string_view key;
    std::u16string_view value;
    while (m_text < 2) {
        if (!m_texts[m_text].Next(key, value)) {
            ++m_text;
            continue;
        }
        // An empty value leaves the attribute as it was, whether default or set by an earlier
        // pair.
        if (value.empty()) continue;
        // Attributes carry over to the next image: "file='a.png' fade='100' file='b.png'" yields
        // a.png and then b.png, both with fade 100. The first file pair only replaces the initial
        // name, because m_namedByPair is not yet set.
        if ((key == kFileKey || key == kResourceKey) && m_namedByPair) {
            // The image read so far is drawn before the next one is named.
            draw = m_attributes;
            m_attributes.file = value;
            return true;
        }
        Apply(key, value);
    }
    // No further file pair follows the last image, so it is handed out here, once; even an empty
    // descriptor yields this one set.
    if (m_finished) return false;
    m_finished = true;
    draw = m_attributes;
    return true;
}

void ImageDescriptorReader::Apply(std::u16string_view key, std::u16string_view value) {
    ImageDrawAttributes& a = m_attributes;
    if (key == kFileKey || key == kResourceKey) {
        a.file = value;
        m_namedByPair = true;
    } else if (key == u"restype") {
        a.resourceType = value;
    } else if (key == u"dest") {
        a.dest = ParseRectValue(value);
    } else if (key == u"source") {
        a.source = ParseRectValue(value);
    } else if (key == u"corner") {
        a.corner = ParseRectValue(value);
    } else if (key == u"mask") {
        a.mask = ParseColour(value);
    } else if (key == u"fade") {
        a.fade = ReadFade(value);
    } else if (key == u"hole") {
        a.hole = ParseBoolean(value);
    } else if (key == u"xtiled") {
        a.xTiled = ParseBoolean(value);
    } else if (key == u"ytiled") {
        a.yTiled = ParseBoolean(value);
    }
}

bool ImageDescriptorReader::PairReader::Next(std::u16string_view& key, std::u16string_view& value) {
    if (m_stopped || m_pos >= m_text.size()) return false;
    SkipWhitespace();
    const size_t keyStart = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] != kEquals && !IsWhitespace(m_text[m_pos])) ++m_pos;
    key = m_text.substr(keyStart, m_pos - keyStart);
    SkipWhitespace();
    // A malformed pair ends this text for good, but pairs already read keep their effect and the
    // other text has its own reader.
    if (!Take(kEquals)) return Stop();
    SkipWhitespace();
    if (!Take(kQuote)) return Stop();
    const size_t valueStart = m_pos;
    // The value runs to the next quote with no escape, so it can hold spaces and equals signs but
    // not a quote.
    const size_t closing = m_text.find(kQuote, valueStart);
    if (closing == std::u16string_view::npos) return Stop();
    value = m_text.substr(valueStart, closing - valueStart);
    m_pos = closing + 1;
    // Pairs are separated by a space; anything glued to a closing quote ends the reading,
    // though the pair just read still counts.
    if (m_pos < m_text.size() && m_text[m_pos] != kPairSeparator) m_stopped = true;
    return true;
}

void ImageDescriptorReader::PairReader::SkipWhitespace() {
    while (m_pos < m_text.size() && IsWhitespace(m_text[m_pos])) ++m_pos;
}

bool ImageDescriptorReader::PairReader::Take(char16_t expected) {
    if (m_pos >= m_text.size() || m_text[m_pos] != expected) return false;
    ++m_pos;
    return true;
}

bool ImageDescriptorReader::PairReader::Stop() {
    m_stopped = true;
    return false;
}
