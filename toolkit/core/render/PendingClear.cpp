#include "toolkit/core/render/PendingClear.h"

#include "toolkit/core/render/RectClipping.h"
#include "toolkit/core/render/RowCompositing.h"

void PendingClear::ClearNow(Surface& target) {
    if (!m_pending) return;
    m_pending = false;
    const RECT area = ClipRect(m_area, RECT{0, 0, target.width, target.height});
    if (!HasArea(area)) return;
    for (int32_t y = area.top; y < area.bottom; ++y) {
        FillRow(target.Row(y) + area.left, m_background, static_cast<size_t>(RectWidth(area)));
    }
}
