#pragma once
// Controls: the base of everything placed on a form, windowless graphic controls that paint
// through a TCanvas, containers that align their children, and the stock controls the forms use
// (panels, labels, images, rectangle shapes, a page control with hidden tabs).
//
// Children are stacked in creation order: a later control is drawn over an earlier one and gets
// the mouse first where they overlap. Each control owns its widget; copying is deleted.

#include "Canvas.h"
#include "Font.h"
#include "Types.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;
class QWidget;
class TWinControl;
class TControl;

class TObject {
public:
    virtual ~TObject() = default;
};

// A platform message record: number, two parameters and a result.
struct TMessage {
    uint32_t Msg = 0;
    int32_t WParam = 0;
    int32_t LParam = 0;
    int32_t Result = 0;
};

inline constexpr uint32_t WM_SIZE = 0x0005;
inline constexpr uint32_t CM_MOUSEENTER = 0xB013;
inline constexpr uint32_t CM_MOUSELEAVE = 0xB014;
inline constexpr int32_t SIZE_RESTORED = 0;
inline constexpr int32_t SIZE_MINIMIZED = 1;
inline constexpr int32_t SIZE_MAXIMIZED = 2;

// What a control is to the keyboard and to screen readers. Buttons, toggles and links take a
// place in the Tab order while shown and are pressed by Space, Enter and the readers' action.
enum class TAccessRole { arNone, arLabel, arButton, arToggle, arLink };

using TNotifyEvent = std::function<void(TObject* Sender)>;
using TMouseEvent =
    std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;
using TKeyEvent = std::function<void(TObject* Sender, uint16_t& Key, TShiftState Shift)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char16_t& Key)>;

class TControl : public TObject {
public:
    ~TControl() override;
    TControl(const TControl&) = delete;
    TControl& operator=(const TControl&) = delete;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v);
    void SetHeight(int v);
    void SetBounds(int left, int top, int width, int height);

    bool Visible() const { return m_visible; }
    void SetVisible(bool v);
    void Show() { SetVisible(true); }
    void Hide() { SetVisible(false); }
    bool Enabled() const { return m_enabled; }
    void SetEnabled(bool v);

    TAlign Align() const { return m_align; }
    void SetAlign(TAlign a);
    TCursor Cursor() const { return m_cursor; }
    void SetCursor(TCursor c);
    TColor Color() const { return m_color; }
    void SetColor(TColor c);

    TWinControl* Parent() const { return m_parent; }

    // Marks the control for a later repaint; Repaint paints it now.
    void Invalidate();
    void Repaint();

    TPoint ClientToScreen(TPoint p) const;

    // Whether the control reacts to clicks; the form's sizing border yields to such controls.
    bool TakesClicks() const;

    // ---- Keyboard and screen readers
    // A pressable role gives the control a place in the Tab order (a click still leaves the focus
    // where it was, as the design's windowless controls did) and makes Space and Enter press it,
    // the arrow keys move to its pressable neighbours, and screen readers see it with its name.
    void SetAccessRole(TAccessRole role);
    TAccessRole AccessRole() const { return m_role; }
    bool Pressable() const;
    void SetAccessName(const QString& name);
    QString AccessName() const;
    // The checked state of a toggle, as screen readers report it.
    void SetChecked(bool checked);
    bool Checked() const { return m_checked; }
    void SetFocus();
    bool Focused() const;
    // Whether to draw the focus mark: focused while the keyboard is in use (since the last key,
    // until the next mouse press).
    bool ShowsFocus() const;
    // Presses the control as a click does.
    void Press() { Click(); }

    TNotifyEvent OnClick;
    TNotifyEvent OnDblClick;
    TMouseEvent OnMouseDown;
    TMouseEvent OnMouseUp;
    TMouseMoveEvent OnMouseMove;

protected:
    // Takes ownership of the widget and places it in the parent (null for a top-level window).
    TControl(TWinControl* parent, QWidget* widget);

    // Called while the control paints itself; draw with Canvas().
    virtual void Paint() {}
    TCanvas& Canvas();

    // The mouse entering and leaving the control; the base forwards the notice to the parent.
    virtual void MouseEnter(TMessage& msg);
    virtual void MouseLeave(TMessage& msg);
    virtual void Click();
    virtual void Resized() {}

    QWidget* Widget() const;
    // Mouse events of an inner widget (a scroll area's viewport) count as the control's own.
    void ForwardEventsFrom(QWidget* inner);

private:
    friend class ControlEventFilter;
    // The platform's services and the tests' helper reach the widget through it.
    friend struct WidgetAccess;
    friend class ControlWidget;
    friend class FormWidget;
    friend class TWinControl;
    // The control behind a widget, or behind its nearest parent that has one.
    static TControl* ControlOf(QWidget* widget);
    void PaintNow(QWidget* device);
    void DispatchMouseEnter();
    void DispatchMouseLeave();
    // Space, Enter and the arrows on a pressable control; true when the key was used.
    bool PressKey(int qtKey);

    TWinControl* m_parent;
    QPointer<QWidget> m_widget;
    QObject* m_filter = nullptr;
    TCanvas* m_canvas = nullptr;
    bool m_visible = true;
    bool m_enabled = true;
    bool m_pressed = false;
    TAlign m_align = TAlign::alNone;
    TCursor m_cursor = TCursor::crDefault;
    TColor m_color = clBlack;
    TAccessRole m_role = TAccessRole::arNone;
    bool m_checked = false;
};

// A control without a window of its own in the original design: never focused, painted through
// its canvas.
class TGraphicControl : public TControl {
public:
    explicit TGraphicControl(TWinControl* parent);
};

// A control that holds other controls and aligns them.
class TWinControl : public TControl {
public:
    explicit TWinControl(TWinControl* parent);
    ~TWinControl() override;

    // Lays out the aligned children: tops, then bottoms, then lefts, then rights, then the client.
    void Realign();
    const std::vector<TControl*>& Controls() const { return m_controls; }
    // Whether the focus is on this control or inside it; FocusFirst puts it on the first control
    // inside that takes it, in Tab order, and says whether there was one.
    bool ContainsFocus() const;
    bool FocusFirst();

protected:
    TWinControl(TWinControl* parent, QWidget* widget);
    void Paint() override;
    void Resized() override { Realign(); }

private:
    friend class TControl;
    void AddChild(TControl* c) { m_controls.push_back(c); }
    void RemoveChild(TControl* c);
    std::vector<TControl*> m_controls;
};

// A panel: a container painted in its colour (black by default), without bevels.
class TPanel : public TWinControl {
public:
    explicit TPanel(TWinControl* parent);
};

class TLabel : public TGraphicControl {
public:
    explicit TLabel(TWinControl* parent);
    QString Caption() const { return m_caption; }
    void SetCaption(const QString& caption);
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);
    bool Transparent() const { return m_transparent; }
    void SetTransparent(bool t);
    bool AutoSize() const { return m_autoSize; }
    void SetAutoSize(bool a);

protected:
    void Paint() override;

private:
    void AdjustSize();
    QString m_caption;
    TFont m_font;
    bool m_transparent = false;
    bool m_autoSize = true;
};

// An image control with a picture of its own; drawing on its canvas draws on the picture.
class TImage : public TGraphicControl {
public:
    explicit TImage(TWinControl* parent);
    ~TImage() override;
    // The picture's canvas; the picture is made at the control's size on first use.
    TCanvas& PictureCanvas();
    const TBitmap* Picture() const { return m_picture.get(); }
    // The frame drawn round the picture while it has the keyboard focus.
    void SetFocusColor(TColor c) { m_focusColor = c; }

protected:
    void Paint() override;

private:
    std::unique_ptr<TBitmap> m_picture;
    TColor m_focusColor = clWhite;
};

// A rectangle shape: filled with the brush colour, outlined in the pen colour.
class TShape : public TGraphicControl {
public:
    explicit TShape(TWinControl* parent);
    TColor BrushColor() const { return m_brush; }
    TColor PenColor() const { return m_pen; }
    void SetBrushColor(TColor c);
    void SetPenColor(TColor c);

protected:
    void Paint() override;

private:
    TColor m_brush = clWhite;
    TColor m_pen = clBlack;
};

// A bevel drawn as a raised box: light along the top and left, dark along the bottom and right.
class TBevel : public TGraphicControl {
public:
    explicit TBevel(TWinControl* parent);

protected:
    void Paint() override;
};

class TPageControl;

// One page of a page control.
class TTabSheet : public TWinControl {
public:
    explicit TTabSheet(TPageControl* pageControl);
};

// A page control whose tabs are hidden: it shows one page at a time, filling its area.
class TPageControl : public TWinControl {
public:
    explicit TPageControl(TWinControl* parent);
    TTabSheet* ActivePage() const { return m_active; }
    void SetActivePage(TTabSheet* page);

private:
    friend class TTabSheet;
    void AddPage(TTabSheet* page);
    TTabSheet* m_active = nullptr;
};
