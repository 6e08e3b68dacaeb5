#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/controls/Geometry.h"

// What an image descriptor ("close_n.png", or key='value' pairs such as
// "file='PlayGameBg.png' corner='10,32,10,10' mask='0xffff00ff'") asks to draw.
//
// Keys:
//   file, res    the image name (res is the same key under its resource-script name)
//   restype      the resource type the image is read from; empty: the skin package
//   dest         where in the control to draw, relative to its top-left corner; all 0: the
//                whole control
//   source       the part of the image, right and bottom exclusive; all 0: the whole image
//   corner       nine-grid border widths left, top, right, bottom; all 0: plain stretch
//   mask         a colour ("#" optional, "0x" accepted) whose pixels become transparent
//   fade         constant opacity 0 to 255 applied over the image's own alpha
//   hole         "true": the nine-grid's middle piece is left out
//   xtiled       "true": pieces that would stretch horizontally repeat instead
//   ytiled       "true": pieces that would stretch vertically repeat instead
// Any other key is read and ignored. Values have the layout attributes' syntaxes (number
// lists, colours, booleans, integers).
struct ImageDrawAttributes {
    std::u16string_view file;
    std::u16string_view resourceType;
    RECT dest{0, 0, 0, 0};
    RECT source{0, 0, 0, 0};
    RECT corner{0, 0, 0, 0};
    uint32_t mask = 0;
    uint8_t fade = 255;
    bool hole = false;
    bool xTiled = false;
    bool yTiled = false;
};

// Reads descriptor, then modify (whose pairs override the first's), and hands out every image
// they name, in order. The name starts as the whole descriptor. Pairs are read while text
// remains: whitespace, a key up to "=" or whitespace, whitespace, "=", whitespace, a value in
// single quotes. Anything else ends the reading of that text, and so does a closing quote
// followed by anything but a space. A pair with an empty value is ignored. A file pair after
// the first hands out the image read so far before it names the next one; the other
// attributes carry over. The views in the attributes point into the two texts, which must
// outlive the reader. Reading allocates nothing.
class ImageDescriptorReader {
public:
    ImageDescriptorReader(std::u16string_view descriptor, std::u16string_view modify);

    // The next image to draw; false once every image has been handed out. There is always
    // at least one, whose name may be empty.
    bool Next(ImageDrawAttributes& draw);

private:
    // A cursor over one of the two texts.
    class PairReader {
    public:
        explicit PairReader(std::u16string_view text) : m_text(text) {}
        // The next well-formed key='value' pair; false when the text holds no further one.
        bool Next(std::u16string_view& key, std::u16string_view& value);

    private:
        void SkipWhitespace();
        bool Take(char16_t expected);
        bool Stop();

        std::u16string_view m_text;
        size_t m_pos = 0;
        bool m_stopped = false;
    };

    void Apply(std::u16string_view key, std::u16string_view value);

    PairReader m_texts[2];
    int m_text = 0;
    ImageDrawAttributes m_attributes;
    bool m_namedByPair = false;
    bool m_finished = false;
};
