#include "WindowService.h"

#include "Desktop.h"
#include "DeviceContext.h"
#include "DialogTemplate.h"
#include "QtBridge.h"
#include "WindowRecord.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGroupBox>
#include <QKeyEvent>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <future>
#include <map>
#include <unordered_map>

#include <unistd.h>

namespace winservice {

namespace {

// ---- State

struct Item {
    TMsg Msg;
    bool Quit = false;
    std::shared_ptr<std::promise<LRESULT>> Reply; // a message sent from another thread
};

struct Queue {
    std::mutex Lock;
    std::condition_variable Ready;
    std::deque<Item> Items;
};

// The tables live as long as the process and are never torn down: windows may still be alive
// while a host's exit runs, and loading the library does no work.
std::mutex g_lock;
uintptr_t g_nextHandle = 0x10000;
std::map<QString, TWndClass>& Classes() { // by lower-case name
    static auto* classes = new std::map<QString, TWndClass>;
    return *classes;
}
std::unordered_map<HWND, std::shared_ptr<Window>>& Windows() {
    static auto* windows = new std::unordered_map<HWND, std::shared_ptr<Window>>;
    return *windows;
}
std::map<std::thread::id, std::shared_ptr<Queue>>& Queues() {
    static auto* queues = new std::map<std::thread::id, std::shared_ptr<Queue>>;
    return *queues;
}

std::shared_ptr<Queue> QueueOf(std::thread::id thread) {
    std::lock_guard guard(g_lock);
    auto& q = Queues()[thread];
    if (!q)
        q = std::make_shared<Queue>();
    return q;
}

void Push(std::thread::id thread, Item item) {
    const auto q = QueueOf(thread);
    {
        std::lock_guard guard(q->Lock);
        q->Items.push_back(std::move(item));
    }
    q->Ready.notify_all();
}

// Posting to the GUI thread and the end of the library's own GUI thread exclude each other, so
// that nothing is posted to an application object on its way out.
std::mutex g_postLock;
bool g_guiEnding = false; // under g_postLock

// Queues `work` for the GUI thread; false when there is none, or the library's own is ending.
// Work still queued when the application object goes is dropped unrun.
bool Post(std::function<void()> work) {
    std::lock_guard guard(g_postLock);
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || g_guiEnding)
        return false;
    QMetaObject::invokeMethod(app, std::move(work), Qt::QueuedConnection);
    return true;
}

// Runs `work` on the GUI thread later; never waits.
void Later(std::function<void()> work) {
    Post(std::move(work));
}

// ---- Delivering messages

LRESULT CallProc(const std::shared_ptr<Window>& w, uint32_t msg, WPARAM wp, LPARAM lp) {
    if (!w->Alive || !w->Proc)
        return 0;
    if (msg == WM_PAINT) {
        std::lock_guard guard(g_lock);
        w->PaintQueued = false;
    }
    const LRESULT r = w->Proc(w->Handle, msg, wp, lp);
    if (w->Type == Kind::Dialog && r == 0 && msg == WM_PAINT) {
        // A dialog's default painting: its face, validated.
        TPaintStruct ps;
        BeginPaint(w->Handle, ps);
        EndPaint(w->Handle, ps);
    }
    return r;
}

// Raises a message for the window on its owner's thread without waiting: from the GUI thread's
// own events, which must not run a procedure inside a widget's event handler.
void Raise(const std::shared_ptr<Window>& w, uint32_t msg, WPARAM wp, LPARAM lp) {
    if (!w || !w->Proc)
        return;
    if (w->OwnerIsGui)
        Later([w, msg, wp, lp] { CallProc(w, msg, wp, lp); });
    else
        Push(w->Owner, Item{{w->Handle, msg, wp, lp}, false, nullptr});
}

void RequestPaint(const std::shared_ptr<Window>& w);

// ---- Widgets

// Frame sizes of a captioned window: the window system decides the real ones, which become known
// only once the window is shown, so outer sizes are converted with the classic ones.
constexpr int FrameBorder = 3;
int CaptionHeight(uint32_t exStyle) {
    return exStyle & WS_EX_TOOLWINDOW ? 18 : 23;
}
bool HasCaption(const Window& w) {
    return (w.Style & WS_CAPTION) == WS_CAPTION && !(w.Style & WS_CHILD);
}
QSize ClientSizeOf(const Window& w, int width, int height) {
    if (!HasCaption(w))
        return {std::max(0, width), std::max(0, height)};
    return {std::max(0, width - 2 * FrameBorder),
            std::max(0, height - 2 * FrameBorder - CaptionHeight(w.ExStyle))};
}

void ResizeSurface(Window& w, const QSize& size) {
    std::lock_guard guard(w.SurfaceLock);
    if (w.Surface.size() == size)
        return;
    QImage fresh(size, QImage::Format_RGB32);
    fresh.fill(w.Class.HasBackground ? bridge::ToQColor(w.Class.Background) : Qt::white);
    if (!w.Surface.isNull()) {
        QPainter p(&fresh);
        p.drawImage(0, 0, w.Surface);
    }
    w.Dc.reset();
    w.Surface = std::move(fresh);
    if (w.DcDepth > 0)
        w.Dc = std::make_unique<TCanvas>(&w.Surface, w.Surface.width(), w.Surface.height());
}

// A window of ours: shows its surface and turns the window system's events into messages.
class SurfaceWidget : public QWidget {
public:
    SurfaceWidget(std::shared_ptr<Window> w, QWidget* parent, Qt::WindowFlags flags)
        : QWidget(parent, flags), m_w(std::move(w)) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        m_repaint.setSingleShot(true);
        m_repaint.setInterval(5);
        connect(&m_repaint, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        std::unique_lock guard(m_w->SurfaceLock, std::try_to_lock);
        if (!guard.owns_lock()) {
            // Someone is drawing on it right now; their release asks for this paint again.
            m_repaint.start();
            return;
        }
        QPainter p(this);
        p.drawImage(0, 0, m_w->Surface);
    }
    void moveEvent(QMoveEvent* e) override {
        if (isWindow())
            Raise(m_w, WM_MOVE, 0,
                  static_cast<LPARAM>((e->pos().x() & 0xFFFF) | ((e->pos().y() & 0xFFFF) << 16)));
    }
    void resizeEvent(QResizeEvent* e) override { ResizeSurface(*m_w, e->size()); }
    void closeEvent(QCloseEvent* e) override {
        // The window procedure decides; WM_CLOSE's default destroys the window.
        e->ignore();
        Raise(m_w, WM_CLOSE, 0, 0);
    }
    void keyPressEvent(QKeyEvent* e) override {
        if (m_w->Type != Kind::Dialog)
            return QWidget::keyPressEvent(e);
        if (e->key() == Qt::Key_Escape) {
            Raise(m_w, WM_COMMAND, MakeWParam(IDCANCEL, BN_CLICKED), 0);
        } else if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            int id = IDOK;
            HWND control = nullptr;
            {
                std::lock_guard guard(g_lock);
                for (const auto& [h, c] : Windows())
                    if (c->Parent == m_w->Handle && c->Type == Kind::Button &&
                        (c->Style & 0xF) == BS_DEFPUSHBUTTON) {
                        id = c->Id;
                        control = h;
                    }
            }
            Raise(m_w, WM_COMMAND, MakeWParam(static_cast<uint16_t>(id), BN_CLICKED),
                  reinterpret_cast<LPARAM>(control));
        } else {
            QWidget::keyPressEvent(e);
        }
    }
    void mouseReleaseEvent(QMouseEvent* e) override {
        // An owner-drawn button is still a button.
        if (m_w->Type == Kind::Button && rect().contains(e->position().toPoint()))
            Clicked(m_w);
    }

public:
    static void Clicked(const std::shared_ptr<Window>& control) {
        if (const auto parent = Find(control->Parent))
            Raise(parent, WM_COMMAND, MakeWParam(static_cast<uint16_t>(control->Id), BN_CLICKED),
                  reinterpret_cast<LPARAM>(control->Handle));
    }

private:
    std::shared_ptr<Window> m_w;
    // The widget's own, so that it ends with the widget, on the GUI thread.
    QTimer m_repaint;
};

Qt::WindowFlags TopLevelFlags(const Window& w) {
    Qt::WindowFlags f = w.ExStyle & WS_EX_TOOLWINDOW ? Qt::Tool : Qt::Window;
    if (w.ExStyle & WS_EX_TOPMOST)
        f |= Qt::WindowStaysOnTopHint;
    if (HasCaption(w)) {
        f |= Qt::CustomizeWindowHint | Qt::WindowTitleHint;
        if (w.Style & WS_SYSMENU)
            f |= Qt::WindowCloseButtonHint;
    } else {
        f |= Qt::FramelessWindowHint;
    }
    return f;
}

QWidget* MakeButton(const std::shared_ptr<Window>& w, const QString& text, QWidget* parent) {
    switch (w->Style & 0xF) {
    case BS_AUTOCHECKBOX: {
        auto* box = new QCheckBox(text, parent);
        QObject::connect(box, &QCheckBox::clicked, box, [w] { SurfaceWidget::Clicked(w); });
        return box;
    }
    case BS_GROUPBOX:
        return new QGroupBox(text, parent);
    case BS_OWNERDRAW:
        return new SurfaceWidget(w, parent, Qt::Widget);
    default: {
        auto* button = new QPushButton(text, parent);
        button->setDefault((w->Style & 0xF) == BS_DEFPUSHBUTTON);
        QObject::connect(button, &QPushButton::clicked, button, [w] { SurfaceWidget::Clicked(w); });
        return button;
    }
    }
}

// Creates the widget of a new window (GUI thread).
void MakeWidget(const std::shared_ptr<Window>& w, const QString& text, const QRect& r,
                QWidget* parentWidget) {
    QWidget* widget = nullptr;
    if (w->Style & WS_CHILD) {
        widget = w->Type == Kind::Button ? MakeButton(w, text, parentWidget)
                                         : new SurfaceWidget(w, parentWidget, Qt::Widget);
        widget->setGeometry(r);
    } else {
        widget = new SurfaceWidget(w, parentWidget, TopLevelFlags(*w));
        widget->setWindowTitle(text);
        widget->setFixedSize(ClientSizeOf(*w, r.width(), r.height()));
        widget->move(r.topLeft());
    }
    widget->setCursor(bridge::ToQtCursor(w->Class.Cursor));
    w->Widget = widget;
    if (w->Type != Kind::Button || (w->Style & 0xF) == BS_OWNERDRAW)
        ResizeSurface(*w, widget->size());
}

void DropWidget(const std::shared_ptr<Window>& w) {
    // At once rather than later, so that nothing of the window is left for the GUI thread to do
    // once the call returns (a C host may end the process right after).
    RunOnGuiThread([w] { delete w->Widget.data(); });
}

std::shared_ptr<Window> NewRecord(Kind type, uint32_t style, uint32_t exStyle, HWND parent,
                                  int id) {
    auto w = std::make_shared<Window>();
    w->Type = type;
    w->Style = style;
    w->ExStyle = exStyle;
    w->Parent = parent;
    w->Id = id;
    w->Owner = std::this_thread::get_id();
    w->OwnerIsGui = IsGuiThread();
    std::lock_guard guard(g_lock);
    g_nextHandle += 4;
    w->Handle = reinterpret_cast<HWND>(g_nextHandle);
    return w;
}

void Publish(const std::shared_ptr<Window>& w) {
    std::lock_guard guard(g_lock);
    Windows()[w->Handle] = w;
}

bool Initialised(const std::shared_ptr<Window>& w, const QString& text, const QRect& r) {
    const auto parent = Find(w->Parent);
    if ((w->Style & WS_CHILD) && (!parent || parent->Type == Kind::Foreign))
        return false;
    bool made = false;
    RunOnGuiThread([&] {
        QWidget* parentWidget = parent ? parent->Widget.data() : nullptr;
        if ((w->Style & WS_CHILD) && !parentWidget)
            return;
        MakeWidget(w, text, r, parentWidget);
        made = true;
    });
    if (!made)
        return false;
    Publish(w);
    if (w->Style & WS_VISIBLE)
        ShowWindow(w->Handle, SW_SHOW);
    return true;
}

// Removes the window and its children from the table, children first told of their end.
void Destroy(const std::shared_ptr<Window>& w) {
    CallProc(w, WM_DESTROY, 0, 0);
    std::vector<std::shared_ptr<Window>> children;
    {
        std::lock_guard guard(g_lock);
        for (const auto& [h, c] : Windows())
            if (c->Parent == w->Handle && (c->Style & WS_CHILD))
                children.push_back(c);
    }
    for (const auto& c : children)
        Destroy(c);
    w->Alive = false;
    std::lock_guard guard(g_lock);
    Windows().erase(w->Handle);
}

void WakeOwner(const std::shared_ptr<Window>& w) {
    const auto q = QueueOf(w->Owner);
    q->Ready.notify_all();
}

void RequestPaint(const std::shared_ptr<Window>& w) {
    if (w->Type == Kind::Button) {
        if ((w->Style & 0xF) == BS_OWNERDRAW) {
            if (const auto parent = Find(w->Parent)) {
                {
                    std::lock_guard guard(g_lock);
                    w->DrawItem = {
                        w->Id, w->Handle, {0, 0, w->Surface.width(), w->Surface.height()}};
                }
                Raise(parent, WM_DRAWITEM, static_cast<WPARAM>(w->Id),
                      reinterpret_cast<LPARAM>(&w->DrawItem));
            }
        }
        SurfaceChanged(w);
        return;
    }
    {
        std::lock_guard guard(g_lock);
        if (w->PaintQueued)
            return;
        w->PaintQueued = true;
    }
    Raise(w, WM_PAINT, 0, 0);
}

bool OnOwnerThread(const Window& w) {
    return w.Owner == std::this_thread::get_id();
}

std::once_flag g_startOnce;
std::atomic<bool> g_ownsGui{false};
std::atomic<bool> g_ended{false};
std::thread* g_guiThread = nullptr; // the library's own GUI thread; never freed
std::atomic<std::thread::id> g_ownGuiThreadId;

// The widgets of our windows that are windows of their own (their children go with them). GUI
// thread only.
std::vector<QPointer<QWidget>> TopLevelWidgets() {
    std::vector<QPointer<QWidget>> widgets;
    std::lock_guard guard(g_lock);
    for (const auto& [h, w] : Windows())
        if (w->Type != Kind::Foreign && w->Widget && w->Widget->isWindow())
            widgets.push_back(w->Widget);
    return widgets;
}

// The GUI thread of a host without a Qt application object: it makes one and runs its loop until
// the host ends (EndOwnGuiThread); then our windows and the application object go, here on the
// thread that made them and that their timers belong to.
void StartOwnGuiThread() {
    std::promise<void> ready;
    auto started = ready.get_future();
    g_guiThread = new std::thread([&ready] {
        g_ownGuiThreadId = std::this_thread::get_id();
        // The application object is the host's: it goes by the host program's own name.
        static int argc = 1;
        static char* argv[] = {program_invocation_name, nullptr};
        QApplication app(argc, argv);
        app.setQuitOnLastWindowClosed(false);
        bridge::InstallFontSubstitutes();
        ready.set_value();
        app.exec();
        for (const QPointer<QWidget>& widget : TopLevelWidgets())
            delete widget.data(); // null once an owner window took it along
    });
    started.wait();
    g_ownsGui = true;
}

// At the host's exit: the library's GUI thread ends its loop, its windows and its application
// object, and is waited for, so that it never runs while the process's static objects are being
// torn down. Whatever other threads still ask of it from then on is not done.
void EndOwnGuiThread() {
    if (!g_guiThread || g_guiThread->get_id() == std::this_thread::get_id() ||
        g_ended.exchange(true))
        return;
    {
        std::lock_guard guard(g_postLock);
        g_guiEnding = true;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [] { QCoreApplication::exit(); }, Qt::QueuedConnection);
    }
    g_guiThread->join();
}

// Ends the library's own GUI thread with the end of the host's main thread: its thread-local
// objects end first when it exits the process.
struct MainThreadEnd {
    ~MainThreadEnd() { EndOwnGuiThread(); }
};

} // namespace

std::shared_ptr<Window> Find(HWND wnd) {
    if (!wnd)
        return nullptr;
    std::lock_guard guard(g_lock);
    const auto it = Windows().find(wnd);
    return it == Windows().end() ? nullptr : it->second;
}

QRect TakeInvalid(const std::shared_ptr<Window>& w, bool& erase) {
    std::lock_guard guard(g_lock);
    erase = std::exchange(w->Erase, false);
    return std::exchange(w->Invalid, QRect());
}

void SurfaceChanged(const std::shared_ptr<Window>& w) {
    Later([w] {
        if (QWidget* widget = w->Widget)
            widget->update();
    });
}

HWND CreateWindowRecord(Kind type, const TWndClass& cls, uint32_t exStyle, const QString& text,
                        uint32_t style, const QRect& r, HWND parent, int id) {
    const auto w = NewRecord(type, style, exStyle, parent, id);
    w->Class = cls;
    w->Proc = cls.WndProc;
    return Initialised(w, text, r) ? w->Handle : nullptr;
}

HWND CreateDialogWindow(const TDialogTemplate& dialog, HWND owner, WNDPROC proc) {
    if (!EnsureGuiThread() || !proc)
        return nullptr;
    const auto w = NewRecord(Kind::Dialog, dialog.Style & ~WS_VISIBLE, dialog.ExStyle, owner, 0);
    w->Class.Name = QStringLiteral("#dialog");
    w->Class.WndProc = proc;
    w->Proc = proc;
    std::vector<std::shared_ptr<Window>> items;
    for (const TDialogItem& item : dialog.Items) {
        if (item.Class.compare(QStringLiteral("button"), Qt::CaseInsensitive) != 0)
            return nullptr;
        items.push_back(NewRecord(Kind::Button, item.Style | WS_CHILD, 0, w->Handle, item.Id));
    }
    const auto ownerRecord = Find(owner);
    RunOnGuiThread([&] {
        TFont font;
        font.Name = dialog.FontFace;
        font.SetSize(dialog.FontPoints);
        const TDialogUnits units = DialogUnitsOf(dialog.FontFace, dialog.FontPoints);
        QWidget* ownerWidget = ownerRecord ? ownerRecord->Widget.data() : nullptr;
        const TRect client = units.ToPixels(dialog.X, dialog.Y, dialog.Cx, dialog.Cy);
        // Placed from the owner's client area; the dialog usually centres itself at once.
        const QPoint origin = ownerWidget ? ownerWidget->mapToGlobal(QPoint(0, 0)) : QPoint();
        QRect outer(origin + QPoint(client.Left, client.Top),
                    QSize(client.Width(), client.Height()));
        if (HasCaption(*w))
            outer.adjust(0, 0, 2 * FrameBorder, 2 * FrameBorder + CaptionHeight(w->ExStyle));
        MakeWidget(w, dialog.Caption, outer, ownerWidget);
        w->Widget->setFont(bridge::ToQFont(font));
        w->Widget->setWindowModality(ownerWidget ? Qt::WindowModal : Qt::ApplicationModal);
        for (size_t i = 0; i < items.size(); ++i) {
            const TDialogItem& item = dialog.Items[i];
            const TRect r = units.ToPixels(item.X, item.Y, item.Cx, item.Cy);
            MakeWidget(items[i], item.Text, bridge::ToQRect(r), w->Widget);
            items[i]->Widget->setFocusPolicy(item.Style & WS_TABSTOP ? Qt::StrongFocus
                                                                     : Qt::NoFocus);
            items[i]->Widget->show();
        }
    });
    Publish(w);
    for (const auto& item : items)
        Publish(item);
    return w->Handle;
}

} // namespace winservice

using namespace winservice;

namespace {

// Runs `work(record, widget)` on the GUI thread for a window that has its widget; its answer, or
// false for no such window.
template <typename F> bool WithWidget(HWND wnd, F work) {
    const auto w = Find(wnd);
    bool answer = false;
    if (w)
        RunOnGuiThread([&] {
            if (QWidget* widget = w->Widget)
                answer = work(*w, widget);
        });
    return answer;
}

} // namespace

// ---- The GUI thread

bool EnsureGuiThread() {
    // Every caller passes through here, not only the first: the application object is published
    // at the start of its constructor, and a second thread that saw it then would use it half
    // made. Whoever comes while the library's own one is being made waits until it is whole.
    std::call_once(g_startOnce, [] {
        if (!QCoreApplication::instance())
            StartOwnGuiThread();
    });
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

void SettleAfterHostCall() {
    if (!g_ownsGui)
        return;
    // What the call left queued for the GUI thread is done before the host goes on.
    RunOnGuiThread([] { QCoreApplication::sendPostedEvents(); });
    // When the process exits from its main thread, that thread's own objects end before any exit
    // handler runs, also before those of Qt's statics that the GUI thread first uses after the
    // call, which would otherwise find it still running.
    if (gettid() == getpid()) {
        static thread_local const MainThreadEnd mainThreadEnd;
    }
    // Otherwise: registered anew after each call, as exit handlers run newest first, so this one
    // runs before the teardown of anything the call brought into being.
    std::atexit(EndOwnGuiThread);
}

bool IsGuiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    // Asked by a C host's thread, Qt would adopt that thread, for good, only to answer.
    const std::thread::id own = g_ownGuiThreadId;
    if (own != std::thread::id())
        return own == std::this_thread::get_id();
    return app->thread() == QThread::currentThread();
}

void RunOnGuiThread(const std::function<void()>& work) {
    if (IsGuiThread()) {
        work();
        return;
    }
    // The promise travels with the queued call alone: run, it says so; dropped unrun (the GUI
    // thread ended first), it ends the wait all the same.
    auto done = std::make_shared<std::promise<void>>();
    auto finished = done->get_future();
    if (Post([&work, done = std::move(done)] {
            work();
            done->set_value();
        }))
        finished.wait();
}

void PostToGuiThread(std::function<void()> work) {
    Later(std::move(work));
}

// ---- Classes and windows

bool RegisterClass(const TWndClass& wndClass) {
    if (!wndClass.WndProc || wndClass.Name.isEmpty())
        return false;
    std::lock_guard guard(g_lock);
    return Classes().try_emplace(wndClass.Name.toLower(), wndClass).second;
}

HWND CreateWindowEx(uint32_t exStyle, const QString& className, const QString& text, uint32_t style,
                    int x, int y, int width, int height, HWND parent, int id) {
    if (!EnsureGuiThread())
        return nullptr;
    const QRect r(x, y, std::max(0, width), std::max(0, height));
    if (className.compare(QStringLiteral("Button"), Qt::CaseInsensitive) == 0) {
        TWndClass button;
        button.Name = className;
        return CreateWindowRecord(Kind::Button, button, exStyle, text, style | WS_CHILD, r, parent,
                                  id);
    }
    TWndClass cls;
    {
        std::lock_guard guard(g_lock);
        const auto it = Classes().find(className.toLower());
        if (it == Classes().end())
            return nullptr;
        cls = it->second;
    }
    return CreateWindowRecord(Kind::ClassWindow, cls, exStyle, text, style, r, parent, id);
}

bool DestroyWindow(HWND wnd) {
    const auto w = Find(wnd);
    if (!w || w->Type == Kind::Foreign || !OnOwnerThread(*w))
        return false;
    Destroy(w);
    DropWidget(w);
    WakeOwner(w);
    return true;
}

bool IsWindow(HWND wnd) {
    return Find(wnd) != nullptr;
}

HWND GetParent(HWND wnd) {
    const auto w = Find(wnd);
    return w && Find(w->Parent) ? w->Parent : nullptr;
}

HWND GetDlgItem(HWND parent, int id) {
    std::lock_guard guard(g_lock);
    for (const auto& [h, c] : Windows())
        if (c->Parent == parent && (c->Style & WS_CHILD) && c->Id == id)
            return h;
    return nullptr;
}

int GetDlgCtrlID(HWND wnd) {
    const auto w = Find(wnd);
    return w && (w->Style & WS_CHILD) ? w->Id : 0;
}

LRESULT DefWindowProc(HWND wnd, uint32_t message, WPARAM, LPARAM) {
    const auto w = Find(wnd);
    if (!w)
        return 0;
    if (message == WM_CLOSE) {
        DestroyWindow(wnd);
    } else if (message == WM_PAINT) {
        TPaintStruct ps;
        BeginPaint(wnd, ps);
        EndPaint(wnd, ps);
    }
    return 0;
}

bool ShowWindow(HWND wnd, int command) {
    const auto w = Find(wnd);
    if (!w)
        return false;
    bool wasVisible = false;
    RunOnGuiThread([&] {
        if (QWidget* widget = w->Widget) {
            wasVisible = widget->isVisible();
            widget->setVisible(command != SW_HIDE);
        }
    });
    if (command == SW_HIDE)
        w->Style &= ~WS_VISIBLE;
    else
        w->Style |= WS_VISIBLE;
    if (command != SW_HIDE && !wasVisible) {
        // Shown: it and its children paint (an owner-drawn child through its parent).
        InvalidateRect(wnd, nullptr, true);
        std::vector<HWND> children;
        {
            std::lock_guard guard(g_lock);
            for (const auto& [h, c] : Windows())
                if (c->Parent == wnd && (c->Style & WS_CHILD))
                    children.push_back(h);
        }
        for (HWND child : children)
            InvalidateRect(child, nullptr, true);
    }
    return wasVisible;
}

bool IsWindowVisible(HWND wnd) {
    return WithWidget(wnd, [](Window&, QWidget* widget) { return widget->isVisible(); });
}

bool SetForegroundWindow(HWND wnd) {
    return WithWidget(wnd, [](Window&, QWidget* widget) {
        if (!widget->isWindow())
            return false;
        widget->show();
        widget->raise();
        widget->activateWindow();
        return true;
    });
}

bool SetFocus(HWND wnd) {
    return WithWidget(wnd, [](Window&, QWidget* widget) {
        widget->setFocus(Qt::OtherFocusReason);
        return true;
    });
}

bool SetWindowText(HWND wnd, const QString& text) {
    return WithWidget(wnd, [&](Window&, QWidget* widget) {
        if (auto* b = qobject_cast<QAbstractButton*>(widget))
            b->setText(text);
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            g->setTitle(text);
        else
            widget->setWindowTitle(text);
        return true;
    });
}

QString GetWindowText(HWND wnd) {
    QString text;
    WithWidget(wnd, [&](Window&, QWidget* widget) {
        if (auto* b = qobject_cast<QAbstractButton*>(widget))
            text = b->text();
        else if (auto* g = qobject_cast<QGroupBox*>(widget))
            text = g->title();
        else
            text = widget->windowTitle();
        return true;
    });
    return text;
}

bool GetWindowRect(HWND wnd, TRect& rect) {
    return WithWidget(wnd, [&](Window& w, QWidget* widget) {
        if (!widget->isWindow()) {
            rect = bridge::FromQRect(QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size()));
            return true;
        }
        QRect outer = widget->frameGeometry();
        if (HasCaption(w) && outer.size() == widget->size())
            // Not shown yet, or no window manager: the classic frame.
            outer.adjust(-FrameBorder, -FrameBorder - CaptionHeight(w.ExStyle), FrameBorder,
                         FrameBorder);
        rect = bridge::FromQRect(outer);
        return true;
    });
}

bool GetClientRect(HWND wnd, TRect& rect) {
    return WithWidget(wnd, [&](Window&, QWidget* widget) {
        rect = {0, 0, widget->width(), widget->height()};
        return true;
    });
}

bool SetWindowPos(HWND wnd, HWND, int x, int y, int width, int height, uint32_t flags) {
    return WithWidget(wnd, [&](Window& w, QWidget* widget) {
        if (!(flags & SWP_NOSIZE)) {
            if (widget->isWindow())
                widget->setFixedSize(ClientSizeOf(w, width, height));
            else
                widget->resize(std::max(0, width), std::max(0, height));
        }
        if (!(flags & SWP_NOMOVE))
            widget->move(x, y);
        return true;
    });
}

bool MoveWindow(HWND wnd, int x, int y, int width, int height) {
    return SetWindowPos(wnd, nullptr, x, y, width, height, SWP_NOZORDER);
}

uint32_t GetWindowLong(HWND wnd, int index) {
    const auto w = Find(wnd);
    if (!w)
        return 0;
    std::lock_guard guard(g_lock);
    return index == GWL_EXSTYLE ? w->ExStyle : index == GWL_STYLE ? w->Style : 0;
}

uint32_t SetWindowLong(HWND wnd, int index, uint32_t value) {
    const auto w = Find(wnd);
    if (!w || (index != GWL_EXSTYLE && index != GWL_STYLE))
        return 0;
    std::lock_guard guard(g_lock);
    uint32_t& field = index == GWL_EXSTYLE ? w->ExStyle : w->Style;
    return std::exchange(field, value);
}

bool HasLayeredWindows() {
    if (!EnsureGuiThread())
        return false;
    // X11 carries a window's opacity to the compositor. The others (the offscreen system, a
    // Wayland compositor, bare frame buffers) give a client no say in it.
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

bool SetLayeredWindowAttributes(HWND wnd, TColor, uint8_t alpha, uint32_t flags) {
    if (!(GetWindowLong(wnd, GWL_EXSTYLE) & WS_EX_LAYERED) || !HasLayeredWindows())
        return false;
    return WithWidget(wnd, [&](Window&, QWidget* widget) {
        if (!widget->isWindow())
            return false;
        if (flags & LWA_ALPHA)
            widget->setWindowOpacity(alpha / 255.0);
        return true;
    });
}

// ---- Painting requests

bool InvalidateRect(HWND wnd, const TRect* rect, bool erase) {
    const auto w = Find(wnd);
    if (!w)
        return false;
    {
        std::lock_guard guard(g_lock);
        const QRect whole(QPoint(0, 0), w->Surface.size());
        const QRect part = rect ? bridge::ToQRect(*rect) : whole;
        w->Invalid |= part & whole;
        w->Erase = w->Erase || erase;
    }
    RequestPaint(w);
    return true;
}

bool ValidateRect(HWND wnd, const TRect*) {
    const auto w = Find(wnd);
    if (!w)
        return false;
    std::lock_guard guard(g_lock);
    w->Invalid = QRect();
    w->Erase = false;
    return true;
}

bool UpdateWindow(HWND wnd) {
    const auto w = Find(wnd);
    if (!w || !OnOwnerThread(*w))
        return false;
    bool invalid = false;
    {
        std::lock_guard guard(g_lock);
        invalid = !w->Invalid.isEmpty();
    }
    if (invalid)
        CallProc(w, WM_PAINT, 0, 0);
    return true;
}

// ---- Messages

namespace {

LRESULT ButtonMessage(const std::shared_ptr<Window>& w, uint32_t message, WPARAM wParam,
                      LPARAM lParam) {
    LRESULT result = 0;
    RunOnGuiThread([&] {
        QWidget* widget = w->Widget;
        if (!widget)
            return;
        auto* box = qobject_cast<QCheckBox*>(widget);
        switch (message) {
        case BM_GETCHECK:
            result = box && box->isChecked() ? BST_CHECKED : BST_UNCHECKED;
            break;
        case BM_SETCHECK:
            if (box)
                box->setChecked(wParam == BST_CHECKED);
            break;
        case BM_CLICK:
            if (auto* b = qobject_cast<QAbstractButton*>(widget))
                b->click();
            break;
        case WM_SETFONT:
            if (const auto* font = reinterpret_cast<const TFont*>(wParam))
                widget->setFont(bridge::ToQFont(*font));
            break;
        default:
            break;
        }
    });
    (void)lParam;
    return result;
}

} // namespace

LRESULT SendMessage(HWND wnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const auto w = Find(wnd);
    if (!w)
        return 0;
    if (w->Type == Kind::Button && (w->Style & 0xF) != BS_OWNERDRAW)
        return ButtonMessage(w, message, wParam, lParam);
    if (w->Type == Kind::Foreign)
        return 0;
    if (OnOwnerThread(*w))
        return CallProc(w, message, wParam, lParam);
    if (IsGuiThread()) {
        Raise(w, message, wParam, lParam);
        return 0;
    }
    auto reply = std::make_shared<std::promise<LRESULT>>();
    auto answer = reply->get_future();
    if (w->OwnerIsGui)
        Later([w, message, wParam, lParam, reply] {
            reply->set_value(CallProc(w, message, wParam, lParam));
        });
    else
        Push(w->Owner, Item{{wnd, message, wParam, lParam}, false, reply});
    return answer.get();
}

bool PostMessage(HWND wnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const auto w = Find(wnd);
    if (!w || w->Type == Kind::Foreign)
        return false;
    if (w->Type == Kind::Button && (w->Style & 0xF) != BS_OWNERDRAW) {
        Later([w, message, wParam, lParam] { ButtonMessage(w, message, wParam, lParam); });
        return true;
    }
    Raise(w, message, wParam, lParam);
    return true;
}

void PostQuitMessage(int exitCode) {
    Push(std::this_thread::get_id(),
         Item{{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0}, true, nullptr});
}

namespace {

bool IsFor(HWND filter, HWND wnd) {
    for (HWND h = wnd; h; h = GetParent(h))
        if (h == filter)
            return true;
    return false;
}

} // namespace

int GetMessage(TMsg& msg, HWND filter) {
    const auto q = QueueOf(std::this_thread::get_id());
    if (IsGuiThread()) {
        // The GUI thread's messages are Qt's events: run one batch, then let the caller look.
        {
            std::lock_guard guard(q->Lock);
            if (!q->Items.empty() && q->Items.front().Quit) {
                msg = q->Items.front().Msg;
                q->Items.pop_front();
                return 0;
            }
        }
        if (filter && !IsWindow(filter))
            return -1;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        msg = TMsg{};
        return 1;
    }
    for (;;) {
        if (filter && !IsWindow(filter))
            return -1;
        Item item;
        {
            std::unique_lock guard(q->Lock);
            auto it = q->Items.begin();
            while (it != q->Items.end() && !(it->Quit || !filter || IsFor(filter, it->Msg.Wnd)))
                ++it;
            if (it == q->Items.end()) {
                // Woken by every new message and by the end of a window of this thread.
                q->Ready.wait_for(guard, std::chrono::milliseconds(200));
                continue;
            }
            item = std::move(*it);
            q->Items.erase(it);
        }
        if (item.Quit) {
            msg = item.Msg;
            return 0;
        }
        if (item.Reply) {
            // Sent from another thread: answered here, never handed to the caller.
            item.Reply->set_value(DispatchMessage(item.Msg));
            continue;
        }
        msg = item.Msg;
        return 1;
    }
}

void TranslateMessage(const TMsg&) {
    // Characters come from the window system already translated.
}

LRESULT DispatchMessage(const TMsg& msg) {
    const auto w = Find(msg.Wnd);
    return w ? CallProc(w, msg.Message, msg.WParam, msg.LParam) : 0;
}

// ---- The desktop

TRect WorkArea() {
    TRect area{0, 0, 1024, 768};
    if (EnsureGuiThread())
        RunOnGuiThread([&] { area = DesktopWorkArea(); });
    return area;
}

namespace {
QSize ScreenSize() {
    QSize size(1024, 768);
    if (EnsureGuiThread())
        RunOnGuiThread([&] {
            if (QScreen* s = QGuiApplication::primaryScreen())
                size = s->geometry().size();
        });
    return size;
}
} // namespace

int ScreenWidth() {
    return ScreenSize().width();
}

int ScreenHeight() {
    return ScreenSize().height();
}

// ---- Qt hosts and tests

HWND WindowHandleOf(QWidget* widget) {
    if (!widget)
        return nullptr;
    {
        std::lock_guard guard(g_lock);
        for (const auto& [h, w] : Windows())
            if (w->Widget == widget)
                return h;
    }
    const auto w = NewRecord(Kind::Foreign, widget->isWindow() ? 0 : WS_CHILD, 0, nullptr, 0);
    w->Widget = widget;
    Publish(w);
    QObject::connect(widget, &QObject::destroyed, [w] {
        w->Alive = false;
        std::lock_guard guard(g_lock);
        Windows().erase(w->Handle);
    });
    return w->Handle;
}

QWidget* WidgetOf(HWND wnd) {
    const auto w = Find(wnd);
    return w ? w->Widget.data() : nullptr;
}
