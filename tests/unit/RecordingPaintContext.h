/*
 * Both draw calls append to one list in call order, copying the text they are handed into owned
 * strings, so a test can inspect the entries after the caller's buffers are gone. The list is not
 * cleared between paints.
 */
#pragma once

#include <string>
#include <vector>

#include "toolkit/core/render/PaintContext.h"

// Records what controls paint instead of drawing it: which image descriptors and texts, in
// which order, where and clipped to what.
class RecordingPaintContext : public IPaintContext {
public:
    enum class Kind { Image, Text };
    struct Call {
        Kind kind;
        RECT rect;
        RECT clip;
        std::u16string content;
        uint32_t colour = 0;
        uint32_t style = 0;
        int font = -1;
    };

    bool DrawImage(const RECT& item, const RECT& clip, std::u16string_view descriptor) override {
        // The remaining fields keep their defaults, so an image entry has colour 0, style 0 and
        // font -1.
        calls.push_back({Kind::Image, item, clip, std::u16string(descriptor)});
        return true;
    }
    void DrawText(const RECT& rect, const RECT& clip, std::u16string_view text, uint32_t colour,
                  uint32_t style, int font) override {
        calls.push_back({Kind::Text, rect, clip, std::u16string(text), colour, style, font});
    }

    std::vector<std::u16string> Contents() const {
        std::vector<std::u16string> contents;
        for (const Call& call : calls) contents.push_back(call.content);
        return contents;
    }

    std::vector<Call> calls;
};
