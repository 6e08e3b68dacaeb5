#pragma once

#include <cstdint>
#include <string_view>

#include "toolkit/core/controls/Geometry.h"
#include "toolkit/core/render/PaintContext.h"
#include "toolkit/core/text/DuiString.h"
#include "toolkit/core/window/UIEvent.h"

class CContainerUI;
class CPaintManagerCore;

// The largest width and height a stacking parent gives a control unless its layout says
// otherwise.
inline constexpr int kDefaultMaxExtent = 9999;

// One control of a window's tree: its name, where it is, how its parent may size it, its
// text and background, and how it paints and reacts to input.
//
// Layout, painting and the manager's tree walks never recurse on the C++ stack: a skin can
// nest controls as deeply as it likes without taking the launcher down.
class CControlUI {
public:
    CControlUI() = default;
    virtual ~CControlUI() = default;
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    // The class name skins and the hit test know this control by ("ControlUI", "ButtonUI", ...).
    virtual const char16_t* GetClass() const;
    // The container behind this control, or null for a control that holds no children.
    virtual CContainerUI* AsContainer() { return nullptr; }
    const CContainerUI* AsContainer() const { return const_cast<CControlUI*>(this)->AsContainer(); }

    const CDuiString& GetName() const { return m_name; }
    void SetName(std::u16string_view name) { m_name = CDuiString(name); }

    CControlUI* GetParent() const { return m_parent; }
    CPaintManagerCore* GetManager() const { return m_manager; }
    // Binds this one control. The manager's InitControls binds whole subtrees and enters
    // their names.
    void SetManager(CPaintManagerCore* manager, CControlUI* parent);

    // --- Place ---------------------------------------------------------------------------
    const RECT& GetPos() const { return m_rcItem; }
    // Puts the control at rect and lays out everything inside it.
    void SetPos(const RECT& rect);

    // Inputs of the parent's layout. Negative widths and heights are ignored: the old value
    // stays.
    POINT GetFixedXY() const { return m_fixedXY; }
    void SetFixedXY(int x, int y);
    int GetFixedWidth() const { return m_fixedSize.cx; }
    void SetFixedWidth(int width);
    int GetFixedHeight() const { return m_fixedSize.cy; }
    void SetFixedHeight(int height);
    int GetMinWidth() const { return m_minSize.cx; }
    void SetMinWidth(int width);
    int GetMinHeight() const { return m_minSize.cy; }
    void SetMinHeight(int height);
    int GetMaxWidth() const { return m_maxSize.cx; }
    void SetMaxWidth(int width);
    int GetMaxHeight() const { return m_maxSize.cy; }
    void SetMaxHeight(int height);
    // A floating control is placed by its own fixed position and size, not by its parent's
    // stacking, and takes no room from its siblings.
    bool IsFloat() const { return m_float; }
    void SetFloat(bool floating);

    // The size the control wants from a stacking parent: its fixed size, 0 meaning "share
    // the free room".
    virtual SIZE EstimateSize(SIZE available) const;

    // --- State ---------------------------------------------------------------------------
    bool IsVisible() const { return m_visible; }
    virtual void SetVisible(bool visible);
    bool IsEnabled() const { return m_enabled; }
    virtual void SetEnabled(bool enabled);
    bool IsFocused() const { return m_focused; }
    // Asks the window to give this control the keyboard focus.
    void SetFocus();

    // --- Content -------------------------------------------------------------------------
    const CDuiString& GetText() const { return m_text; }
    virtual void SetText(std::u16string_view text);
    const CDuiString& GetToolTip() const { return m_tooltip; }
    void SetToolTip(std::u16string_view tooltip) { m_tooltip = CDuiString(tooltip); }
    // The tip as the tooltip window shows it: every "<n>" becomes a line break (CR LF).
    CDuiString GetToolTipDisplayText() const;
    const CDuiString& GetBkImage() const { return m_bkImage; }
    void SetBkImage(std::u16string_view descriptor);

    // Applies one layout attribute; an attribute the control does not know is ignored.
    virtual void SetAttribute(std::u16string_view name, std::u16string_view value);

    // --- Painting and input ----------------------------------------------------------------
    // Paints this control and everything inside it that meets paintRect: each control its
    // background image, then its state image, then its text, then its children in order,
    // each clipped to its parent's rectangle.
    void DoPaint(IPaintContext& context, const RECT& paintRect);
    virtual void DoEvent(TEventUI& event);

    // Sends the control's "click" when it is visible and enabled; false otherwise.
    virtual bool Activate();

    // Asks the window to repaint the control's rectangle.
    void Invalidate();
    // Asks the window to lay the tree out again at its next paint.
    void NeedUpdate();

protected:
    // Called each time the layout gives the control its rectangle, after GetPos has it.
    virtual void OnPositionChanged() {}

    // The control's own painting, inside clip (already cut to its rectangle and its
    // ancestors').
    virtual void PaintSelf(IPaintContext& context, const RECT& clip);
    virtual void PaintBkImage(IPaintContext& context, const RECT& clip);
    virtual void PaintStatusImage(IPaintContext& context, const RECT& clip) { (void)context, (void)clip; }
    virtual void PaintText(IPaintContext& context, const RECT& clip) { (void)context, (void)clip; }
    // Draws a descriptor over the whole control; an empty descriptor draws nothing. A missing
    // image is simply tried again at the next paint.
    bool DrawImage(IPaintContext& context, const RECT& clip, const CDuiString& descriptor);

private:
    CDuiString m_name;
    CControlUI* m_parent = nullptr;
    CPaintManagerCore* m_manager = nullptr;

    RECT m_rcItem{0, 0, 0, 0};
    POINT m_fixedXY{0, 0};
    SIZE m_fixedSize{0, 0};
    SIZE m_minSize{0, 0};
    SIZE m_maxSize{kDefaultMaxExtent, kDefaultMaxExtent};
    bool m_float = false;

    bool m_visible = true;
    bool m_enabled = true;
    bool m_focused = false;

    CDuiString m_text;
    CDuiString m_tooltip;
    CDuiString m_bkImage;
};
