#pragma once

#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/render/PaintContext.h"
#include "toolkit/core/render/PendingClear.h"
#include "toolkit/core/render/Surface.h"
#include "toolkit/core/text/TextRenderer.h"

// Paints a window's controls into its surface: images through the render engine and the
// window's image cache, text through the window's text renderer (none: no text). clear, when
// given, is the clearing the paint owes its area before the first thing drawn.
class CSurfacePaintContext final : public IPaintContext {
public:
    CSurfacePaintContext(Surface& target, ImageCache& images, ITextRenderer* text,
                         PendingClear* clear = nullptr)
        : m_target(target), m_images(images), m_text(text), m_clear(clear) {}

    bool DrawImage(const RECT& item, const RECT& clip, std::u16string_view descriptor) override;
    void DrawText(const RECT& rect, const RECT& clip, std::u16string_view text, uint32_t colour,
                  uint32_t style, int font) override;

private:
    Surface& m_target;
    ImageCache& m_images;
    ITextRenderer* m_text;
    PendingClear* m_clear;
};
