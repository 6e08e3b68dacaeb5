#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "toolkit/core/controls/ControlUI.h"
#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/image/ImageCache.h"
#include "toolkit/core/render/Surface.h"
#include "toolkit/core/text/TextRenderer.h"
#include "toolkit/core/window/HitTest.h"
#include "toolkit/core/window/NotifyUI.h"
#include "toolkit/core/window/UIEvent.h"

// The window's text colours when a control leaves its own at 0.
inline constexpr uint32_t kDefaultTextColour = 0xFF000000;
inline constexpr uint32_t kDefaultDisabledTextColour = 0xFFA7A6AA;
// A font's face name is cut to what a LOGFONT holds.
inline constexpr int kMaxFontFaceLength = 31;
// The widest a control's tooltip is shown, in pixels.
inline constexpr int kToolTipMaxWidth = 300;

// The portable half of a window's manager: its control tree and name table, the window
// settings a layout gives, its fonts and images, layout and painting, notifications and
// input routing, and the hit test. The Win32 CPaintManagerUI derives from it, adds the
// native window and acts in the hooks below.
class CPaintManagerCore {
public:
    CPaintManagerCore();
    // Images come from imageSource instead of the skin package (tests, the kit's folders).
    explicit CPaintManagerCore(ImageByteSource imageSource);
    // A derived manager whose controls reach back into it (hosted ActiveX controls) calls
    // DestroyTree in its own destructor, while it is still whole.
    virtual ~CPaintManagerCore();
    CPaintManagerCore(const CPaintManagerCore&) = delete;
    CPaintManagerCore& operator=(const CPaintManagerCore&) = delete;

    // --- The control tree --------------------------------------------------------------------
    // Makes root the window's tree: every control gets this manager, every named control
    // enters the name table, and the tree is laid out at the next paint. A tree it replaces
    // is destroyed, after the input event or notification being handled, if any, is done
    // with it. Refuses a null root (false).
    bool AttachDialog(std::unique_ptr<CControlUI> root);
    CControlUI* GetRoot() const { return m_root.get(); }
    void DestroyTree();
    // Binds control and everything inside it to this manager under parent and enters their
    // names (a name already taken keeps its first control).
    void InitControls(CControlUI& control, CControlUI* parent);
    // The control of that exact name (letter case included, hidden controls too), or null.
    CControlUI* FindControl(std::u16string_view name) const;
    // The topmost visible control under a point in client coordinates, or null.
    CControlUI* FindControlAt(POINT point) const;

    // A control the platform makes for an element of the layout vocabulary in place of the
    // portable one (the Win32 side hosts real ActiveX controls); null: the portable control.
    virtual std::unique_ptr<CControlUI> CreatePlatformControl(std::u16string_view elementName);

    // --- Window settings ---------------------------------------------------------------------
    SIZE GetInitSize() const { return m_initSize; }
    // The layout's window size; the window is resized to it at once (OnInitSizeChanged).
    void SetInitSize(int cx, int cy);
    const RECT& GetSizeBox() const { return m_sizeBox; }
    void SetSizeBox(const RECT& sizeBox) { m_sizeBox = sizeBox; }
    const RECT& GetCaptionRect() const { return m_captionRect; }
    void SetCaptionRect(const RECT& caption) { m_captionRect = caption; }
    SIZE GetRoundCorner() const { return m_roundCorner; }
    void SetRoundCorner(int cx, int cy) { m_roundCorner = SIZE{cx, cy}; }
    // A transparent background makes the window per-pixel transparent, and every image of it
    // alpha-blended.
    bool IsBackgroundTransparent() const { return m_backgroundTransparent; }
    void SetBackgroundTransparent(bool transparent);

    // --- Fonts and text colours -------------------------------------------------------------
    // Fonts declared so far are handed to a renderer set later, in their order.
    void SetTextRenderer(std::unique_ptr<ITextRenderer> renderer);
    ITextRenderer* GetTextRenderer() const { return m_textRenderer.get(); }
    // Appends a font to the window's list (the face cut to kMaxFontFaceLength); its index.
    int AddFont(FontSpec font);
    int GetFontCount() const { return static_cast<int>(m_fonts.size()); }
    const FontSpec* GetFontSpec(int index) const;
    // The line height of a font of the window (-1: the default font); 0 without a renderer.
    int GetLineHeight(int font) const;
    uint32_t GetDefaultFontColor() const { return m_defaultFontColor; }
    void SetDefaultFontColor(uint32_t colour) { m_defaultFontColor = colour; }
    uint32_t GetDefaultDisabledColor() const { return m_defaultDisabledColor; }
    void SetDefaultDisabledColor(uint32_t colour) { m_defaultDisabledColor = colour; }

    // --- Images ------------------------------------------------------------------------------
    const TImageInfo* GetImageEx(std::u16string_view name, std::u16string_view resourceType = {},
                                 uint32_t mask = 0);
    const TImageInfo* GetImage(std::u16string_view name) const;
    // Registers a ready bitmap under a name; null when refused (see ImageCache::AddImage).
    const TImageInfo* AddImage(std::u16string_view name, ImageBitmap bitmap, int width, int height,
                               bool alpha);
    ImageCache& GetImageCache() { return m_images; }

    // --- Layout and painting -----------------------------------------------------------------
    SIZE GetClientSize() const { return m_clientSize; }
    // A changed client size lays the tree out again at the next paint.
    void SetClientSize(SIZE size);
    void NeedUpdate();
    bool IsUpdateNeeded() const { return m_updateNeeded; }
    // Gives the root the whole client rectangle when the tree or the client size changed.
    void LayoutIfNeeded();
    // Lays out if needed, then paints every control meeting paintRect into surface, whose
    // pixel (0, 0) is the client area's top-left corner.
    void Paint(Surface& surface, const RECT& paintRect);
    // The same, as a window paints its frame: paintRect (within surface) first cleared to
    // background, 0xAARRGGBB premultiplied (0 for a transparent window). The clearing is left
    // out where the first image drawn covers the whole area regardless (see PendingClear).
    void PaintCleared(Surface& surface, const RECT& paintRect, uint32_t background);
    void Invalidate(const RECT& rect) { OnInvalidate(rect); }
    void Invalidate() { OnInvalidate(RECT{0, 0, m_clientSize.cx, m_clientSize.cy}); }

    // --- Notifications -----------------------------------------------------------------------
    bool AddNotifier(INotifyUI* notifier);
    bool RemoveNotifier(INotifyUI* notifier);
    void SendNotify(CControlUI* sender, std::u16string_view type, uintptr_t wParam = 0, intptr_t lParam = 0);

    // --- Input, in client coordinates ------------------------------------------------------
    // The pointer moved: the control under it becomes the hover control (leave and enter
    // events), then the control holding the capture, or else the hover control, sees the move.
    void HandleMouseMove(POINT point);
    // The pointer left the window.
    void HandleMouseLeave();
    // Left button down or double click: the control under the point takes the focus (when
    // enabled) and the capture. False when no control is there.
    bool HandleButtonDown(POINT point);
    bool HandleDoubleClick(POINT point);
    // Left button up: goes to the control that took the press. False when none did.
    bool HandleButtonUp(POINT point);
    // The window lost the mouse capture to someone else: the pressed control is released
    // without a click.
    void HandleCaptureLost();
    // A key went down: goes to the focused control. False when none has the focus.
    bool HandleKeyDown(uint32_t virtualKey);
    // The cursor the control under the point asks for.
    CursorShape QueryCursor(POINT point);
    void SetFocus(CControlUI* control);
    CControlUI* GetFocus() const { return m_focus; }
    CControlUI* GetHoverControl() const { return m_hover; }
    CControlUI* GetCapturedControl() const { return m_captured; }

    // --- Hit test ----------------------------------------------------------------------------
    HitTestCode HitTest(POINT point, SIZE clientSize, bool maximized);

protected:
    // The layout asked for a window size (Window "size"): the Win32 side resizes the window,
    // keeping its position, z-order and activation.
    virtual void OnInitSizeChanged(SIZE size) { (void)size; }
    // Part of the client area needs repainting.
    virtual void OnInvalidate(const RECT& rect) { (void)rect; }
    // A control took the mouse capture (true) or gave it back (false).
    virtual void OnMouseCaptureChanged(bool captured) { (void)captured; }

private:
    // Keeps a tree replaced while its controls are still handling an event alive until the
    // outermost event is done.
    class DispatchScope;

    void SendEvent(CControlUI* control, UIEventType type, POINT point, uint32_t virtualKey = 0);
    bool PressAt(POINT point, UIEventType type);
    void ForgetInputTargets();

    std::unique_ptr<CControlUI> m_root;
    std::map<std::u16string, CControlUI*, std::less<>> m_names;
    std::vector<std::unique_ptr<CControlUI>> m_retiredRoots;
    int m_dispatchDepth = 0;

    SIZE m_initSize{0, 0};
    RECT m_sizeBox{0, 0, 0, 0};
    RECT m_captionRect{0, 0, 0, 0};
    SIZE m_roundCorner{0, 0};
    bool m_backgroundTransparent = false;

    std::unique_ptr<ITextRenderer> m_textRenderer;
    std::vector<FontSpec> m_fonts;
    uint32_t m_defaultFontColor = kDefaultTextColour;
    uint32_t m_defaultDisabledColor = kDefaultDisabledTextColour;

    ImageCache m_images;

    SIZE m_clientSize{0, 0};
    bool m_updateNeeded = false;

    std::vector<INotifyUI*> m_notifiers;

    CControlUI* m_hover = nullptr;
    CControlUI* m_captured = nullptr;
    CControlUI* m_focus = nullptr;
    POINT m_lastMousePoint{0, 0};
};
