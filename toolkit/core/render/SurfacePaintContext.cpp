#include "toolkit/core/render/SurfacePaintContext.h"

#include "toolkit/core/controls/CoordinateMath.h"
#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/render/RenderEngine.h"

bool CSurfacePaintContext::DrawImage(const RECT& item, const RECT& clip, std::u16string_view descriptor) {
    return CRenderEngine::DrawImageString(m_target, m_images, item, clip, descriptor, {}, m_clear);
}

void CSurfacePaintContext::DrawText(const RECT& rect, const RECT& clip, std::u16string_view text,
                                    uint32_t colour, uint32_t style, int font) {
    if (!m_text || m_target.IsEmpty()) return;
    if (m_clear) m_clear->ClearNow(m_target);
    const RECT visible = ClipRect(clip, RECT{0, 0, m_target.width, m_target.height});
    if (!HasArea(visible)) return;
    // The renderer clips to the rectangle it is given, so it draws into a view of just the
    // visible part, with the text rectangle moved along.
    Surface view{m_target.Row(visible.top) + visible.left, visible.right - visible.left,
                 visible.bottom - visible.top, m_target.stride};
    const RECT shifted = MakeRect(int64_t{rect.left} - visible.left, int64_t{rect.top} - visible.top,
                                  int64_t{rect.right} - visible.left, int64_t{rect.bottom} - visible.top);
    m_text->DrawText(view, shifted, text, colour, style, font);
}
