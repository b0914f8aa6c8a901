/*
 * Runs top-level windows: a TForm keeps the state and the handlers, and its FormWidget turns Qt
 * events into calls on it. The widget filters the whole application's events, so keys and mouse
 * events meant for child controls pass the key preview, the dialog keys and the sizing border
 * first. A close goes from closeEvent to HandleCloseRequest, whose answer decides whether the
 * window hides. Maximising is done here by geometry, with m_ownMaximized and m_normalBounds
 * holding the way back, while minimising is left to the window system. ShowModal waits in a nested
 * event loop that hideEvent ends.
 */
#include "Forms.h"

#include "ControlWidget.h"
#include "QtBridge.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
constexpr int kBorder = 4; // width of the sizing border of our own frame
}

class FormWidget : public QWidget {
public:
    explicit FormWidget(TForm* owner) : QWidget(nullptr, Qt::Window), m_owner(owner) {
        // Qt sends input straight to the child controls, so the filter sits on the application. It
        // therefore sees other windows' events too, which is why the handlers compare
        // target->window() with this.
        qApp->installEventFilter(this);
        // Drops over child controls that take none (the text view) come up to the window.
        setAcceptDrops(true);
    }
    // Called as the form is destroyed; events that still arrive find a null m_owner and leave the
    // form alone.
    void Detach() { m_owner = nullptr; }
    // Measures from the press the filter saw last, not from where the pointer is now, so the
    // window does not lag behind by the distance already moved.
    void StartManualMove() {
        m_drag = Drag::Move;
        m_dragStart = m_lastPress;
        m_startGeometry = geometry();
    }

    bool sizable = false;
    // Limits only drags by the user. It is not Qt's minimum size until a system resize starts, so
    // code may make the window smaller.
    QSize minTrack{0, 0};
    // Points into ShowModal's stack frame while its loop exists, and is null otherwise.
    QEventLoop* modalLoop = nullptr;

protected:
    void paintEvent(QPaintEvent*) override {
        if (m_owner)
            m_owner->PaintNow(this);
    }

    void closeEvent(QCloseEvent* e) override {
        // Refused unless the query says yes: an error thrown inside the query leaves the window
        // open.
        e->ignore();
        // Qt hides the window after this event returns, so the AfterClose observers run before the
        // hide.
        if (m_owner && m_owner->HandleCloseRequest()) {
            e->accept();
            for (auto& f : m_owner->AfterClose)
                f();
        }
    }

    void changeEvent(QEvent* e) override {
        if (e->type() == QEvent::WindowStateChange && m_owner)
            m_owner->WindowStateChanged();
        if (e->type() == QEvent::ActivationChange && m_owner && !isActiveWindow() &&
            m_owner->OnDeactivate)
            m_owner->OnDeactivate(m_owner);
        QWidget::changeEvent(e);
    }

    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        if (m_owner) {
            // Height goes in the upper 16 bits and width in the lower: 800 by 600 is sent as 600 *
            // 65536 + 800 = 39322400.
            TMessage msg{WM_SIZE, SizeType(), (height() << 16) | (width() & 0xFFFF), 0};
            for (auto& f : m_owner->AfterMessage)
                f(msg);
        }
    }

    void hideEvent(QHideEvent* e) override {
        QWidget::hideEvent(e);
        // Whatever hides the window, be it a modal result, a close or HideForm, ends the modal
        // wait here.
        if (modalLoop)
            modalLoop->quit();
    }

    bool eventFilter(QObject* watched, QEvent* event) override;

    void dragEnterEvent(QDragEnterEvent* e) override { AcceptFileDrag(e); }
    void dragMoveEvent(QDragMoveEvent* e) override { AcceptFileDrag(e); }
    void dropEvent(QDropEvent* e) override {
        const QStringList files = LocalFiles(e->mimeData());
        if (files.isEmpty() || !m_owner || !m_owner->OnDropFiles)
            return;
        e->acceptProposedAction();
        m_owner->OnDropFiles(files);
    }

private:
    static QStringList LocalFiles(const QMimeData* mime) {
        QStringList files;
        if (mime)
            for (const QUrl& url : mime->urls())
                if (url.isLocalFile())
                    files << url.toLocalFile();
        return files;
    }
    // Qt delivers a drop only after the drag was accepted, so enter and move both ask for a
    // handler and at least one local file.
    void AcceptFileDrag(QDropEvent* e) {
        if (m_owner && m_owner->OnDropFiles && !LocalFiles(e->mimeData()).isEmpty())
            e->acceptProposedAction();
        else
            e->ignore();
    }

    int32_t SizeType() const {
        // Tested first because a window we maximised keeps m_ownMaximized while it is minimised.
        if (isMinimized())
            return SIZE_MINIMIZED;
        if (isMaximized() || (m_owner && m_owner->m_ownMaximized))
            return SIZE_MAXIMIZED;
        return SIZE_RESTORED;
    }
    Qt::Edges EdgesAt(QPoint global, QWidget* target) const;
    bool KeyPreview(QWidget* target, QKeyEvent* e);
    bool DialogKey(QWidget* target, QKeyEvent* e);
    bool FrameMouse(QWidget* target, QMouseEvent* e);

    TForm* m_owner;
    // A drag of our own, where the window system does not move or size the window for us.
    enum class Drag { None, Move, Size } m_drag = Drag::None;
    Qt::Edges m_dragEdges;
    QPoint m_dragStart;
    QPoint m_lastPress;
    QRect m_startGeometry;
    // Once set it stays set, so later border drags go straight to our own sizing.
    bool m_resizeRefused = false;
};

Qt::Edges FormWidget::EdgesAt(QPoint global, QWidget* target) const {
    const QRect g = frameGeometry();
    Qt::Edges edges;
    // The contains test matters while a control holds the mouse: without it a pointer far to the
    // left of the window would count as on the left edge.
    if (!sizable || (m_owner && m_owner->Maximized()) || !g.contains(global))
        return edges;
    // Our border lies inside the window: a button that sits on it keeps its clicks.
    if (const TControl* c = TControl::ControlOf(target); c && c != m_owner && c->TakesClicks())
        return edges;
    // With g running from 0 to 799, x of 0 to 3 is the left edge and 796 to 799 the right. Near a
    // corner two edges are set together.
    if (global.x() < g.left() + kBorder)
        edges |= Qt::LeftEdge;
    if (global.x() > g.right() - kBorder)
        edges |= Qt::RightEdge;
    if (global.y() < g.top() + kBorder)
        edges |= Qt::TopEdge;
    if (global.y() > g.bottom() - kBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

bool FormWidget::KeyPreview(QWidget* target, QKeyEvent* e) {
    if (!m_owner || !m_owner->KeyPreview || !target || target->window() != this)
        return false;
    uint16_t key = static_cast<uint16_t>(bridge::VirtualKeyFromQt(e->key(), e->modifiers()));
    const TShiftState shift = bridge::ShiftFromQt(e->modifiers());
    bool consumed = false;
    // The handler swallows a key by setting it to 0, so a key that has no code, already 0, must
    // not be offered: it would look consumed. OnKeyPress still runs after a swallowed key.
    if (m_owner->OnKeyDown && key != 0) {
        m_owner->OnKeyDown(m_owner, key, shift);
        consumed = key == 0;
    }
    // Text of more than one UTF-16 unit is not previewed.
    if (m_owner->OnKeyPress && e->text().size() == 1) {
        char16_t ch = e->text().at(0).unicode();
        m_owner->OnKeyPress(m_owner, ch);
        consumed = consumed || ch == 0;
    }
    return consumed;
}

// Enter on the keypad carries KeypadModifier, so that one is masked out; with Shift, Ctrl or Alt
// held the key is no dialog key. Where nothing is to be pressed, false lets the key go on to the
// focused control.
bool FormWidget::DialogKey(QWidget* target, QKeyEvent* e) {
    if (!m_owner || !target || target->window() != this ||
        (e->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    TControl* press = nullptr;
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
        const TControl* focused = TControl::ControlOf(focusWidget());
        if (!focused || !focused->Pressable())
            press = m_owner->DefaultControl;
    } else if (e->key() == Qt::Key_Escape) {
        press = m_owner->CancelControl;
    }
    if (!press)
        return false;
    press->Press();
    return true;
}

bool FormWidget::FrameMouse(QWidget* target, QMouseEvent* e) {
    if (!target || target->window() != this)
        return false;
    const QPoint global = e->globalPosition().toPoint();
    switch (e->type()) {
    case QEvent::MouseMove:
        if (m_drag == Drag::Move) {
            // Always start position plus whole distance, so rounding or skipped events never add
            // up: left 100, pressed at 500, pointer now at 530 gives 130.
            move(m_startGeometry.topLeft() + (global - m_dragStart));
            return true;
        }
        if (m_drag == Drag::Size) {
            QRect g = m_startGeometry;
            const QPoint d = global - m_dragStart;
            // The right edge stays put and the left stops at the minimum width. QRect's right is
            // left + width - 1, so with right 499 and minimum 300 the left goes no further than
            // 499 - 300 + 1 = 200.
            if (m_dragEdges & Qt::LeftEdge)
                g.setLeft(std::min(g.left() + d.x(), g.right() - minTrack.width() + 1));
            if (m_dragEdges & Qt::RightEdge)
                g.setRight(g.right() + d.x());
            if (m_dragEdges & Qt::TopEdge)
                g.setTop(std::min(g.top() + d.y(), g.bottom() - minTrack.height() + 1));
            if (m_dragEdges & Qt::BottomEdge)
                g.setBottom(g.bottom() + d.y());
            // Holds the right and bottom drags to the minimum, and the size to the maximum. The
            // inner min keeps the lower bound from exceeding the upper, which std::clamp does not
            // allow.
            g.setWidth(
                std::clamp(g.width(), std::min(minTrack.width(), maximumWidth()), maximumWidth()));
            g.setHeight(std::clamp(g.height(), std::min(minTrack.height(), maximumHeight()),
                                   maximumHeight()));
            setGeometry(g);
            return true;
        }
        if (sizable && e->buttons() == Qt::NoButton) {
            const Qt::Edges edges = EdgesAt(global, target);
            // Corners are compared whole and first, since the single-edge tests below would match
            // them too.
            if (edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge))
                setCursor(Qt::SizeFDiagCursor);
            else if (edges == (Qt::RightEdge | Qt::TopEdge) ||
                     edges == (Qt::LeftEdge | Qt::BottomEdge))
                setCursor(Qt::SizeBDiagCursor);
            else if (edges & (Qt::LeftEdge | Qt::RightEdge))
                setCursor(Qt::SizeHorCursor);
            else if (edges & (Qt::TopEdge | Qt::BottomEdge))
                setCursor(Qt::SizeVerCursor);
            else
                unsetCursor();
        }
        return false;
    case QEvent::MouseButtonPress: {
        // Noted for presses anywhere in the window, before the edge test, because StartManualMove
        // needs it for presses off the border.
        m_lastPress = global;
        const Qt::Edges edges = EdgesAt(global, target);
        if (e->button() != Qt::LeftButton || !edges)
            return false;
        // The window system sizes the window where it can (on Wayland nothing else can); the
        // smallest size the user may drag to is then its business, told before it starts. The
        // designed size may lie below it: the window grows to it as the drag begins, as ours does.
        if (QWindow* handle = windowHandle(); handle && !m_resizeRefused) {
            if (handle->startSystemResize(edges)) {
                setMinimumSize(minTrack.boundedTo(maximumSize()));
                return true;
            }
            m_resizeRefused = true; // no window manager: ours from now on
        }
        // Sized by us rather than the window manager: the minimum applies to the user's drag
        // only, so the designed size may start below it.
        m_drag = Drag::Size;
        m_dragEdges = edges;
        m_dragStart = global;
        m_startGeometry = geometry();
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (m_drag != Drag::None) {
            m_drag = Drag::None;
            return true;
        }
        return false;
    default:
        return false;
    }
}

bool FormWidget::eventFilter(QObject* watched, QEvent* event) {
    // The filter also gets events of objects that are not widgets, such as QWindow, for which the
    // cast below would be invalid.
    if (!m_owner || !watched->isWidgetType())
        return false;
    auto* target = static_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::MouseButtonPress)
        NoteInput(event->type() == QEvent::KeyPress);
    switch (event->type()) {
    case QEvent::KeyPress:
        return KeyPreview(target, static_cast<QKeyEvent*>(event)) ||
               DialogKey(target, static_cast<QKeyEvent*>(event));
    case QEvent::MouseMove:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        return FrameMouse(target, static_cast<QMouseEvent*>(event));
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------------------------

TForm::TForm() : TWinControl(nullptr, new FormWidget(this)) {
    SetColor(clBlack);
    // Qt leaves this window out when it decides whether the last window has closed and the program
    // should quit.
    Widget()->setAttribute(Qt::WA_QuitOnClose, false);
}

TForm::~TForm() {
    // Done before the members and the base are torn down, so a late event cannot call into a
    // half-destroyed form.
    if (FW())
        FW()->Detach();
}

FormWidget* TForm::FW() const {
    return static_cast<FormWidget*>(Widget());
}

QString TForm::Caption() const {
    return Widget()->windowTitle();
}
void TForm::SetCaption(const QString& caption) {
    Widget()->setWindowTitle(caption);
}

void TForm::SetClientSize(int width, int height) {
    Widget()->resize(width, height);
}

void TForm::CenterOnScreen() {
    const TRect wa = DesktopWorkArea();
    Widget()->move(wa.Left + (wa.Width() - Width()) / 2, wa.Top + (wa.Height() - Height()) / 2);
}

void TForm::SetThemedFrame() {
    // Changing the flags of a visible window hides it in Qt, so the frame is best chosen before
    // the form is shown.
    Widget()->setWindowFlags(Qt::Window | Qt::FramelessWindowHint | Qt::WindowSystemMenuHint |
                             Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    FW()->sizable = true;
}

void TForm::SetToolFrame() {
    Widget()->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint);
    FW()->sizable = false;
}

bool WindowPositionsAreOurs() {
    return !QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

void TForm::SetMinTrackSize(int width, int height) {
    FW()->minTrack = QSize(width, height);
}

void TForm::SetMaxSize(int width, int height) {
    // Qt enforces this on setGeometry as well, so it also limits the window when SetWindowState
    // maximises it.
    Widget()->setMaximumSize(width, height);
}

bool TForm::Maximized() const {
    return m_ownMaximized || Widget()->isMaximized();
}

namespace {

// The work area of the screen the window is on.
QRect WorkAreaOf(const QWidget* w) {
    const QScreen* s = w->screen() ? w->screen() : QGuiApplication::primaryScreen();
    return s ? s->availableGeometry() : bridge::ToQRect(DesktopWorkArea());
}

} // namespace

TRect TForm::NormalBounds() const {
    // To Qt a window we maximised is an ordinary one, so its normalGeometry would not give the old
    // placement.
    if (m_ownMaximized)
        return m_normalBounds;
    const QWidget* w = Widget();
    return bridge::FromQRect(w->isMaximized() || w->isMinimized() ? w->normalGeometry()
                                                                  : w->geometry());
}

void TForm::SetWindowState(TWindowState state) {
    QWidget* w = Widget();
    // Out of a state the window system holds; a hidden window stays hidden.
    const auto leaveSystemState = [w] {
        if (!(w->windowState() &
              (Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen)))
            return;
        if (w->isVisible())
            w->showNormal();
        else
            w->setWindowState(Qt::WindowNoState);
    };
    switch (state) {
    case TWindowState::wsMinimized:
        // m_ownMaximized is kept, so when the window system brings the window back,
        // WindowStateChanged records it as maximised again.
        w->showMinimized();
        break;
    case TWindowState::wsMaximized:
        // Must come before the flag is set, since NormalBounds then returns m_normalBounds itself.
        if (!m_ownMaximized)
            m_normalBounds = NormalBounds();
        m_ownMaximized = true;
        // Recorded first: the resize below reports the maximised state to the window hooks.
        m_windowState = state;
        leaveSystemState();
        w->setGeometry(WorkAreaOf(w));
        break;
    case TWindowState::wsNormal:
        m_windowState = state;
        // A state change reported during this call still finds m_ownMaximized set and records
        // wsMaximized; the assignment at the end puts wsNormal back.
        leaveSystemState();
        if (m_ownMaximized) {
            // Cleared before the geometry is set, so the resize event reports SIZE_RESTORED.
            m_ownMaximized = false;
            w->setGeometry(bridge::ToQRect(m_normalBounds));
        }
        break;
    }
    // Where the window system answers later, the state change event records it again.
    m_windowState = state;
}

void TForm::WindowStateChanged() {
    const Qt::WindowStates s = Widget()->windowState();
    // Minimised wins over the maximised flags, which can be set at the same time. Full screen
    // counts as maximised.
    if (s & Qt::WindowMinimized)
        m_windowState = TWindowState::wsMinimized;
    else if (s & (Qt::WindowMaximized | Qt::WindowFullScreen) || m_ownMaximized)
        m_windowState = TWindowState::wsMaximized;
    else
        m_windowState = TWindowState::wsNormal;
    TMessage msg{WM_SIZE,
                 m_windowState == TWindowState::wsMinimized   ? SIZE_MINIMIZED
                 : m_windowState == TWindowState::wsMaximized ? SIZE_MAXIMIZED
                                                              : SIZE_RESTORED,
                 (Height() << 16) | (Width() & 0xFFFF), 0};
    for (auto& f : AfterMessage)
        f(msg);
}

void TForm::BeginMoveDrag() {
    // A maximised window stays where it is.
    if (Maximized())
        return;
    QWidget* w = Widget();
    if (w->windowHandle() && w->windowHandle()->startSystemMove())
        return;
    // No window manager to do it: move the window ourselves until the button is released.
    FW()->StartManualMove();
}

void TForm::ShowForm() {
    bridge::BelongToOpener(Widget());
    if (!m_shownOnce) {
        // Set before the observers run, so one that calls ShowForm itself does not start them
        // again.
        m_shownOnce = true;
        for (auto& f : BeforeShow)
            f();
    }
    if (OnShow)
        OnShow(this);
    QWidget* w = Widget();
    // Read only now because the BeforeShow observers and OnShow may have changed it, as restoring
    // a saved maximised placement does.
    switch (m_windowState) {
    case TWindowState::wsMaximized:
        if (m_ownMaximized)
            w->show(); // already on the work area
        else
            w->showMaximized();
        break;
    case TWindowState::wsMinimized:
        w->showMinimized();
        break;
    case TWindowState::wsNormal:
        w->show();
        break;
    }
    w->raise();
    w->activateWindow();
}

void TForm::HideForm() {
    Widget()->hide();
}
void TForm::Activate() {
    Widget()->raise();
    Widget()->activateWindow();
}
bool TForm::IsShowing() const {
    return Widget()->isVisible();
}
bool TForm::Active() const {
    return Widget()->isActiveWindow();
}
void TForm::SetModalResult(TModalResult r) {
    // Stored before hiding, since ShowModal returns it once the hide has ended its loop; mrNone
    // leaves the form open.
    ModalResult = r;
    if (r != TModalResult::mrNone)
        HideForm();
}

TModalResult TForm::ShowModal() {
    ModalResult = TModalResult::mrNone;
    QWidget* w = Widget();
    w->setWindowModality(Qt::ApplicationModal);
    ShowForm();
    // As a Qt dialog starts: on the default button where there is one, else on the first stop.
    if (!w->focusWidget() && !(DefaultControl && (DefaultControl->SetFocus(), true)))
        FocusFirst();
    QEventLoop loop;
    FW()->modalLoop = &loop;
    // A form already hidden again has had its hideEvent before modalLoop was set, so nothing would
    // end the loop.
    if (w->isVisible())
        loop.exec();
    FW()->modalLoop = nullptr;
    w->setWindowModality(Qt::NonModal);
    // Hidden without a result, as by a plain close, counts as cancelled.
    if (ModalResult == TModalResult::mrNone)
        ModalResult = TModalResult::mrCancel;
    return ModalResult;
}

void TForm::Close() {
    Widget()->close();
}

bool TForm::HandleCloseRequest() {
    bool canClose = true;
    if (OnCloseQuery)
        OnCloseQuery(this, canClose);
    if (!canClose)
        return false;
    // These run before OnClose, which can still keep the window open with caNone or caMinimize, so
    // an observer must not take the call as proof that the form goes away.
    for (auto& f : CloseAllowed)
        f();
    TCloseAction action = TCloseAction::caHide;
    if (OnClose)
        OnClose(this, action);
    if (action == TCloseAction::caNone)
        return false;
    if (action == TCloseAction::caMinimize) {
        SetWindowState(TWindowState::wsMinimized);
        return false;
    }
    return true;
}

void TForm::Resized() {
    Realign();
    if (OnResize)
        OnResize(this);
}

// ---------------------------------------------------------------------------------------------

TWindowHook::TWindowHook(TForm& form) : m_form(form) {
    // The form keeps this lambda and nothing takes it out again, so the hook must live for as long
    // as the form sends messages. OnAfterMessage is looked up each time and may be set later.
    m_form.AfterMessage.push_back([this](TMessage& msg) {
        if (OnAfterMessage)
            OnAfterMessage(&m_form, msg);
    });
}
