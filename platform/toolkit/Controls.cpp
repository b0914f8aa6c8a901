/*
 * Ties the control classes to Qt widgets: a control drives one widget, and a property on that
 * widget leads back to it. Qt events pass through an event filter, which turns them into handler
 * calls, clicks and key presses before the widget sees them. Painting arrives by paintEvent and
 * PaintNow, which lends Paint a canvas for that one call. Containers list their children and lay
 * out the aligned ones in Realign, which a child's setters for size, visibility and alignment call
 * on the parent. Focus marks depend on one program-wide flag, set through NoteInput.
 */
#include "Controls.h"

#include "ControlAccessible.h"
#include "ControlWidget.h"
#include "QtBridge.h"

#include <QAccessible>
#include <QApplication>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QWidget>

#include <algorithm>

namespace {
constexpr const char* kControlProperty = "platformControl";
bool g_keyboardInUse = false;
} // namespace

// ShowsFocus reads this flag, so when it flips the focused widget is repainted to gain or lose its
// mark. Repeated input of the same kind returns early and costs no repaint.
void NoteInput(bool fromKeyboard) {
    if (fromKeyboard == g_keyboardInUse)
        return;
    g_keyboardInUse = fromKeyboard;
    if (QWidget* focused = QApplication::focusWidget())
        focused->update();
}

void ControlWidget::paintEvent(QPaintEvent*) {
    if (m_owner)
        m_owner->PaintNow(this);
}

// The filter has already told the control by the time the event gets here. Accepting it stops Qt
// from offering it to the parent widget, whose own filter would then report the same press for the
// container too.
void ControlWidget::mousePressEvent(QMouseEvent* e) {
    e->accept();
}
void ControlWidget::mouseReleaseEvent(QMouseEvent* e) {
    e->accept();
}
void ControlWidget::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
}

// Returning false lets the widget handle the event as well; a key that the control used is the one
// case that returns true and stops there.
bool ControlEventFilter::eventFilter(QObject*, QEvent* event) {
    TControl* c = m_owner;
    switch (event->type()) {
    case QEvent::Enter:
        c->DispatchMouseEnter();
        break;
    case QEvent::Leave:
        c->DispatchMouseLeave();
        break;
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            c->m_pressed = true;
        if (c->OnMouseDown)
            c->OnMouseDown(c, bridge::ButtonFromQt(e->button()),
                           bridge::ShiftFromQt(e->modifiers(), e->buttons()),
                           e->position().toPoint().x(), e->position().toPoint().y());
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A click needs the left button pressed on this control and released inside it, so
        // dragging out before letting go cancels it.
        const bool click = e->button() == Qt::LeftButton && c->m_pressed && c->m_widget &&
                           c->m_widget->rect().contains(e->position().toPoint());
        // Cleared before Click runs, so a handler that opens a modal window leaves no press
        // pending.
        if (e->button() == Qt::LeftButton)
            c->m_pressed = false;
        if (click)
            c->Click();
        if (c->OnMouseUp)
            c->OnMouseUp(c, bridge::ButtonFromQt(e->button()),
                         bridge::ShiftFromQt(e->modifiers(), e->buttons()),
                         e->position().toPoint().x(), e->position().toPoint().y());
        break;
    }
    // Qt sends press, release, double-click, release. The second press comes as this event and
    // does not set m_pressed, so a double-click gives one OnClick and one OnDblClick, but
    // OnMouseUp twice.
    case QEvent::MouseButtonDblClick:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton && c->OnDblClick)
            c->OnDblClick(c);
        break;
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (c->OnMouseMove)
            c->OnMouseMove(c, bridge::ShiftFromQt(e->modifiers(), e->buttons()),
                           e->position().toPoint().x(), e->position().toPoint().y());
        break;
    }
    case QEvent::Resize:
        c->Resized();
        break;
    case QEvent::KeyPress: {
        auto* e = static_cast<QKeyEvent*>(event);
        // The keypad flag is masked out so that the keypad's Enter works like Return; with Ctrl,
        // Alt or Shift held the key is left to others.
        return (e->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && c->PressKey(e->key());
    }
    case QEvent::FocusIn:
    case QEvent::FocusOut:
        // The focus mark is part of the control's own painting.
        c->Invalidate();
        break;
    default:
        break;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------

TControl::TControl(TWinControl* parent, QWidget* widget) : m_parent(parent), m_widget(widget) {
    if (parent) {
        widget->setParent(parent->Widget());
        parent->AddChild(this);
    }
    widget->setMouseTracking(true);
    widget->setProperty(kControlProperty, QVariant::fromValue(static_cast<void*>(this)));
    InstallControlAccessibility();
    m_filter = new ControlEventFilter(this);
    // The widget owns the filter, so the filter goes with it when Qt deletes the widget first.
    m_filter->setParent(widget);
    widget->installEventFilter(m_filter);
    // Qt keeps a child hidden when it is added to a parent already on screen, so it is shown
    // explicitly. A control without a parent stays hidden until someone shows it.
    if (parent)
        widget->show();
}

// Leaving the parent comes first, so that no Realign can reach this control while it is taken
// apart. The widget may be gone already, deleted along with its parent widget, and then nothing is
// left to do.
TControl::~TControl() {
    if (m_parent)
        m_parent->RemoveChild(this);
    if (m_widget) {
        if (auto* cw = dynamic_cast<ControlWidget*>(m_widget.data()))
            cw->Detach();
        // No event may reach this half-destroyed control while the widget goes.
        m_widget->removeEventFilter(m_filter);
        delete m_filter;
        delete m_widget.data();
    }
}

QWidget* TControl::Widget() const {
    return m_widget.data();
}

// Sends the events of a widget nested in this control through the same filter, so that they count
// as the control's own.
void TControl::ForwardEventsFrom(QWidget* inner) {
    inner->setMouseTracking(true);
    inner->installEventFilter(m_filter);
}

// Position and size live in the widget alone and read as 0 once it is gone. The four setters go
// through SetBounds, which keeps the clamping and the realigning in one place.
int TControl::Left() const {
    return m_widget ? m_widget->x() : 0;
}
int TControl::Top() const {
    return m_widget ? m_widget->y() : 0;
}
int TControl::Width() const {
    return m_widget ? m_widget->width() : 0;
}
int TControl::Height() const {
    return m_widget ? m_widget->height() : 0;
}
void TControl::SetLeft(int v) {
    SetBounds(v, Top(), Width(), Height());
}
void TControl::SetTop(int v) {
    SetBounds(Left(), v, Width(), Height());
}
void TControl::SetWidth(int v) {
    SetBounds(Left(), Top(), v, Height());
}
void TControl::SetHeight(int v) {
    SetBounds(Left(), Top(), Width(), v);
}

void TControl::SetBounds(int left, int top, int width, int height) {
    if (!m_widget)
        return;
    width = std::max(0, width);
    height = std::max(0, height);
    // Compared before the geometry changes, since Width() and Height() read the widget. A mere
    // move does not realign the parent.
    const bool sizeChanged = width != Width() || height != Height();
    m_widget->setGeometry(left, top, width, height);
    if (sizeChanged && m_align != TAlign::alNone && m_parent)
        m_parent->Realign();
}

void TControl::SetVisible(bool v) {
    // The wish is recorded apart from the widget's state, because Realign goes by m_visible: a
    // widget inside a hidden parent is not visible to Qt, yet must keep its place. For a control
    // without a parent just the wish is recorded.
    m_visible = v;
    if (m_widget && m_parent)
        m_widget->setVisible(v);
    if (m_align != TAlign::alNone && m_parent)
        m_parent->Realign();
}

void TControl::SetEnabled(bool v) {
    // Disabling keeps the control receiving mouse notices (enter and leave still reach it), so
    // the widget itself stays enabled and the control decides what a disabled state means.
    if (v == m_enabled)
        return;
    m_enabled = v;
    Invalidate(); // a control may look different while disabled
}

void TControl::SetAlign(TAlign a) {
    m_align = a;
    if (m_parent)
        m_parent->Realign();
}

void TControl::SetCursor(TCursor c) {
    m_cursor = c;
    if (m_widget)
        m_widget->setCursor(bridge::ToQtCursor(c));
}

void TControl::SetColor(TColor c) {
    if (m_color == c)
        return;
    m_color = c;
    Invalidate();
}

void TControl::Invalidate() {
    if (m_widget)
        m_widget->update();
}

void TControl::Repaint() {
    if (m_widget)
        m_widget->repaint();
}

// Starts at w itself and climbs, so a plain widget nested in a control finds the nearest control
// around it; null when there is none. The property holds a TControl pointer as void*, so it must
// be cast back to exactly that type.
TControl* TControl::ControlOf(QWidget* w) {
    for (; w; w = w->parentWidget())
        if (const QVariant v = w->property(kControlProperty); v.isValid())
            return static_cast<TControl*>(v.value<void*>());
    return nullptr;
}

bool TControl::TakesClicks() const {
    return OnClick || OnMouseDown || OnDblClick;
}

void TControl::SetAccessRole(TAccessRole role) {
    m_role = role;
    // Pressable roles become Tab stops without taking the focus on a mouse click. Changing the
    // role later sets the policy anew.
    if (m_widget)
        m_widget->setFocusPolicy(Pressable() ? Qt::TabFocus : Qt::NoFocus);
}

bool TControl::Pressable() const {
    return m_role == TAccessRole::arButton || m_role == TAccessRole::arToggle ||
           m_role == TAccessRole::arLink;
}

void TControl::SetAccessName(const QString& name) {
    if (m_widget && m_widget->accessibleName() != name)
        m_widget->setAccessibleName(name);
}

QString TControl::AccessName() const {
    return m_widget ? m_widget->accessibleName() : QString();
}

void TControl::SetChecked(bool checked) {
    if (checked == m_checked)
        return;
    m_checked = checked;
    if (m_widget && QAccessible::isActive()) {
        QAccessible::State changed;
        // The event's state names which flags changed, not their new values, so checked is set to
        // true even when the control was just unchecked.
        changed.checked = true;
        QAccessibleStateChangeEvent event(m_widget.data(), changed);
        QAccessible::updateAccessibility(&event);
    }
}

void TControl::SetFocus() {
    if (m_widget)
        m_widget->setFocus(Qt::OtherFocusReason);
}

bool TControl::Focused() const {
    return m_widget && m_widget->hasFocus();
}

bool TControl::ShowsFocus() const {
    return g_keyboardInUse && Focused();
}

// Returns true when the key was used. Space, Return and Enter use it up even on a disabled
// control, where Click does nothing.
bool TControl::PressKey(int qtKey) {
    if (!Pressable())
        return false;
    switch (qtKey) {
    case Qt::Key_Space:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Click();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Left:
    case Qt::Key_Down:
    case Qt::Key_Right:
        break;
    default:
        return false;
    }
    // The arrows walk the pressable neighbours that are shown, round from the last to the first.
    if (!m_parent)
        return true;
    std::vector<TControl*> row;
    for (TControl* c : m_parent->Controls())
        if (c->Pressable() && c->m_widget && c->m_widget->isVisible())
            row.push_back(c);
    const auto at = std::find(row.begin(), row.end(), this);
    if (at == row.end())
        return true;
    const bool back = qtKey == Qt::Key_Up || qtKey == Qt::Key_Left;
    const std::ptrdiff_t n = std::ssize(row), i = at - row.begin();
    // Adding n - 1 steps back without a negative remainder: with 3 controls, back from index 0
    // gives (0 + 2) % 3 = 2, and forward from 2 gives (2 + 1) % 3 = 0.
    row[std::size_t((i + (back ? n - 1 : 1)) % n)]->m_widget->setFocus(Qt::TabFocusReason);
    return true;
}

TPoint TControl::ClientToScreen(TPoint p) const {
    if (!m_widget)
        return p;
    const QPoint q = m_widget->mapToGlobal(QPoint(p.X, p.Y));
    return {q.x(), q.y()};
}

TCanvas& TControl::Canvas() {
    Q_ASSERT(m_canvas); // only valid while painting
    return *m_canvas;
}

// The canvas lives on this stack frame, so m_canvas is set for the length of Paint and cleared
// again; Canvas() must not be called at other times.
void TControl::PaintNow(QWidget* device) {
    TCanvas canvas(device, device->width(), device->height());
    m_canvas = &canvas;
    Paint();
    m_canvas = nullptr;
}

// Unless a control handles it, the notice climbs from parent to parent, so a container can react
// to the mouse over its children.
void TControl::MouseEnter(TMessage& msg) {
    if (m_parent)
        m_parent->MouseEnter(msg);
}

void TControl::MouseLeave(TMessage& msg) {
    if (m_parent)
        m_parent->MouseLeave(msg);
}

// Mouse and keyboard clicks both come through here, so one check covers a disabled control.
// OnMouseDown, OnMouseUp and OnMouseMove do not pass it.
void TControl::Click() {
    if (m_enabled && OnClick)
        OnClick(this);
}

void TControl::DispatchMouseEnter() {
    TMessage msg{CM_MOUSEENTER, 0, 0, 0};
    MouseEnter(msg);
}

void TControl::DispatchMouseLeave() {
    TMessage msg{CM_MOUSELEAVE, 0, 0, 0};
    MouseLeave(msg);
}

// ---------------------------------------------------------------------------------------------

TGraphicControl::TGraphicControl(TWinControl* parent)
    : TControl(parent, new ControlWidget(this, nullptr)) {
    Widget()->setFocusPolicy(Qt::NoFocus);
}

// ---------------------------------------------------------------------------------------------

TWinControl::TWinControl(TWinControl* parent)
    : TControl(parent, new ControlWidget(this, nullptr)) {}

TWinControl::TWinControl(TWinControl* parent, QWidget* widget) : TControl(parent, widget) {}

TWinControl::~TWinControl() {
    // Children that outlive their container lose their parent link, never a dangling one.
    for (TControl* c : m_controls)
        c->m_parent = nullptr;
}

bool TWinControl::ContainsFocus() const {
    const QWidget* w = Widget();
    const QWidget* f = QApplication::focusWidget();
    return w && f && (f == w || w->isAncestorOf(f));
}

bool TWinControl::FocusFirst() {
    QWidget* w = Widget();
    if (!w)
        return false;
    // The focus chain is a ring through the whole window, so widgets outside this container are
    // skipped and the walk ends on coming back to it. False means that nothing inside could take
    // the focus.
    for (QWidget* n = w->nextInFocusChain(); n && n != w; n = n->nextInFocusChain()) {
        if (w->isAncestorOf(n) && n->isVisible() && n->isEnabled() &&
            (n->focusPolicy() & Qt::TabFocus)) {
            n->setFocus(Qt::TabFocusReason);
            return true;
        }
    }
    return false;
}

void TWinControl::RemoveChild(TControl* c) {
    m_controls.erase(std::remove(m_controls.begin(), m_controls.end(), c), m_controls.end());
}

void TWinControl::Paint() {
    TCanvas& cv = Canvas();
    cv.Brush.Color = Color();
    cv.FillRect({0, 0, Width(), Height()});
}

// Each pass cuts its strips from what the earlier ones left. In a 100 by 80 container, a top child
// 20 high gets the full width, a left child 30 wide then starts at y 20 and is 60 high, and the
// client child gets 70 by 60 at (30, 20). Children of the same alignment go in list order, and
// hidden ones take no room.
void TWinControl::Realign() {
    int left = 0, top = 0, right = Width(), bottom = Height();
    // Sets the geometry on the widget directly: SetBounds would call Realign on this container
    // again for every child whose size changed.
    auto place = [](TControl* c, int l, int t, int w, int h) {
        if (c->m_widget)
            c->m_widget->setGeometry(l, t, std::max(0, w), std::max(0, h));
    };
    for (TAlign pass :
         {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        for (TControl* c : m_controls) {
            if (c->m_align != pass || !c->m_visible)
                continue;
            switch (pass) {
            case TAlign::alTop:
                place(c, left, top, right - left, c->Height());
                top += c->Height();
                break;
            case TAlign::alBottom:
                place(c, left, bottom - c->Height(), right - left, c->Height());
                bottom -= c->Height();
                break;
            case TAlign::alLeft:
                place(c, left, top, c->Width(), bottom - top);
                left += c->Width();
                break;
            case TAlign::alRight:
                place(c, right - c->Width(), top, c->Width(), bottom - top);
                right -= c->Width();
                break;
            case TAlign::alClient:
                // The client area is not used up, so several client children get the same
                // rectangle; the pages of a page control rely on that.
                place(c, left, top, right - left, bottom - top);
                break;
            case TAlign::alNone:
                break;
            }
        }
    }
}

// No control claims to be opaque: with that hint, repainting a parent skips its children here.
TPanel::TPanel(TWinControl* parent) : TWinControl(parent) {}

// ---------------------------------------------------------------------------------------------

TLabel::TLabel(TWinControl* parent) : TGraphicControl(parent) {
    SetColor(clBlack);
    SetAccessRole(TAccessRole::arLabel);
}

void TLabel::SetCaption(const QString& caption) {
    if (caption == m_caption)
        return;
    m_caption = caption;
    SetAccessName(caption);
    AdjustSize();
    Invalidate();
}

void TLabel::SetFont(const TFont& font) {
    m_font = font;
    AdjustSize();
    Invalidate();
}

void TLabel::SetTransparent(bool t) {
    m_transparent = t;
    Invalidate();
}

void TLabel::SetAutoSize(bool a) {
    m_autoSize = a;
    AdjustSize();
}

// Runs outside painting, when Canvas() is not valid, so the text is measured on a canvas with no
// device. The top left corner stays put while the size follows the text.
void TLabel::AdjustSize() {
    if (!m_autoSize)
        return;
    TCanvas measure(nullptr, 0, 0);
    measure.Font = m_font;
    SetBounds(Left(), Top(), measure.TextWidth(m_caption), measure.TextHeight(m_caption));
}

void TLabel::Paint() {
    TCanvas& cv = Canvas();
    if (!m_transparent) {
        cv.Brush.Color = Color();
        cv.FillRect({0, 0, Width(), Height()});
    }
    cv.Font = m_font;
    cv.Brush.Style = TBrushStyle::bsClear;
    cv.TextOut(0, 0, m_caption);
    // A label that is a link shows the keyboard on it by an underline in its colour.
    if (ShowsFocus()) {
        cv.Pen.Color = m_font.Color;
        cv.Pen.Width = 1;
        cv.MoveTo(0, Height() - 1);
        cv.LineTo(Width(), Height() - 1);
    }
}

// ---------------------------------------------------------------------------------------------

TImage::TImage(TWinControl* parent) : TGraphicControl(parent) {}
TImage::~TImage() = default;

// A change of size starts a new bitmap and drops the old drawing; at the same size the caller
// draws over what is there. Invalidate may come before the drawing because it only schedules the
// repaint.
TCanvas& TImage::PictureCanvas() {
    if (!m_picture || m_picture->Width() != Width() || m_picture->Height() != Height()) {
        m_picture = std::make_unique<TBitmap>(Width(), Height());
    }
    Invalidate();
    return m_picture->Canvas();
}

void TImage::Paint() {
    TCanvas& cv = Canvas();
    if (m_picture)
        cv.Draw(0, 0, *m_picture);
    if (ShowsFocus()) {
        cv.Brush.Style = TBrushStyle::bsClear;
        cv.Pen.Color = m_focusColor;
        cv.Rectangle(0, 0, Width(), Height());
    }
}

// ---------------------------------------------------------------------------------------------

TShape::TShape(TWinControl* parent) : TGraphicControl(parent) {}

void TShape::SetBrushColor(TColor c) {
    if (c != m_brush) {
        m_brush = c;
        Invalidate();
    }
}

void TShape::SetPenColor(TColor c) {
    if (c != m_pen) {
        m_pen = c;
        Invalidate();
    }
}

void TShape::Paint() {
    TCanvas& cv = Canvas();
    cv.Brush.Color = m_brush;
    cv.Pen.Color = m_pen;
    cv.Rectangle(0, 0, Width(), Height());
}

// ---------------------------------------------------------------------------------------------

TBevel::TBevel(TWinControl* parent) : TGraphicControl(parent) {}

void TBevel::Paint() {
    // System colours: the top bit set, the colour's index in the lowest byte.
    constexpr TColor buttonHighlight = TColor(0x80000014u), buttonShadow = TColor(0x80000010u);
    TCanvas& cv = Canvas();
    const int w = Width(), h = Height();
    cv.Pen.Width = 1;
    cv.Pen.Color = buttonHighlight;
    cv.MoveTo(0, h - 1);
    cv.LineTo(0, 0);
    cv.LineTo(w - 1, 0);
    cv.Pen.Color = buttonShadow;
    cv.LineTo(w - 1, h - 1);
    // Runs on to -1 so that column 0 is covered even if a line leaves out its end point. The
    // shadow is drawn last and so takes the bottom left corner from the highlight.
    cv.LineTo(-1, h - 1);
}

// ---------------------------------------------------------------------------------------------

TTabSheet::TTabSheet(TPageControl* pageControl) : TWinControl(pageControl) {
    SetAlign(TAlign::alClient);
    pageControl->AddPage(this);
}

TPageControl::TPageControl(TWinControl* parent) : TWinControl(parent) {}

// The first page added becomes the active one and stays visible; later ones start hidden.
void TPageControl::AddPage(TTabSheet* page) {
    if (!m_active)
        m_active = page;
    else
        page->Hide();
}

void TPageControl::SetActivePage(TTabSheet* page) {
    if (page == m_active)
        return;
    if (m_active)
        m_active->Hide();
    m_active = page;
    if (page)
        page->Show();
    // Realign passes over hidden pages, so the new page may still have the size from when it was
    // last shown; this fits it to the present one. A null page leaves none shown.
    Realign();
}
