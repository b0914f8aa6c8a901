/*
 * Wraps the process's QApplication: events go out under a guard, forms are kept in a list, and
 * errors end in one message box. The constructor publishes the object for Application() first,
 * then creates the Qt application or borrows one that exists. RegisterForm makes the first form
 * the main one and hooks its close, which posts the exit that ends Run; the main form therefore
 * has to be registered and shown before Run is called. Exceptions thrown in event handlers and in
 * Guarded steps both reach ShowException.
 */
#include "Application.h"

#include "DialogTexts.h"
#include "Exception.h"
#include "Forms.h"
#include "QtBridge.h"
#include "WidgetAccess.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace {
TApplication* g_application = nullptr;
}

TApplication* Application() {
    return g_application;
}

class TApplication::GuardedApp : public QApplication {
public:
    GuardedApp(int& argc, char** argv, TApplication* owner)
        : QApplication(argc, argv), m_owner(owner) {}
    // When a handler throws, the event counts as not handled and the loop goes on; what does not
    // derive from std::exception passes through.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const std::exception& e) {
            m_owner->ShowException(e);
        }
        return false;
    }

private:
    TApplication* m_owner;
};

TApplication::TApplication(int& argc, char** argv) : m_argc(&argc), m_argv(argv) {
    g_application = this;
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        // Tests create the Qt application themselves; we run on theirs.
        m_qapp.reset(existing);
        m_ownsQApp = false;
    } else {
        m_qapp = std::make_unique<GuardedApp>(argc, argv, this);
    }
    m_qapp->setQuitOnLastWindowClosed(false);
    bridge::InstallFontSubstitutes();
}

TApplication::~TApplication() {
    // A borrowed application belongs to whoever created it, so the pointer is let go before m_qapp
    // would delete it.
    if (!m_ownsQApp)
        (void)m_qapp.release();
    if (g_application == this)
        g_application = nullptr;
}

QByteArray TApplication::ParamBytes(int index) const {
    return index >= 0 && index < *m_argc && m_argv[index] ? QByteArray(m_argv[index])
                                                          : QByteArray();
}

QString TApplication::ExeDir() const {
    return QCoreApplication::applicationDirPath();
}

void TApplication::RegisterForm(TForm& form) {
    m_forms.push_back(&form);
    // The form may already be half destroyed when this runs, so its address is compared and never
    // followed. With m_mainForm cleared, the next form to register becomes the main one.
    QObject::connect(WidgetAccess::Of(form), &QObject::destroyed, m_qapp.get(), [this, f = &form] {
        m_forms.erase(std::remove(m_forms.begin(), m_forms.end(), f), m_forms.end());
        if (m_mainForm == f)
            m_mainForm = nullptr;
    });
    if (m_mainForm)
        return;
    m_mainForm = &form;
    // Closing the main window ends the message loop, whatever other windows are still open (a
    // quit request would be refused by any window that does not close at once).
    form.AfterClose.push_back([] {
        QMetaObject::invokeMethod(
            qApp, [] { QCoreApplication::exit(0); }, Qt::QueuedConnection);
    });
}

int TApplication::Run() {
    // Without a showing main form no close could come to end the loop, so it is not entered.
    if (!m_mainForm || !m_mainForm->IsShowing())
        return 0;
    return m_qapp->exec();
}

void TApplication::PaintShownWindows(int maxMs) {
    QElapsedTimer waited;
    waited.start();
    const auto allExposed = [] {
        const QWidgetList windows = QApplication::topLevelWidgets();
        return std::all_of(windows.begin(), windows.end(), [](QWidget* w) {
            return !w->isVisible() || (w->windowHandle() && w->windowHandle()->isExposed());
        });
    };
    // The timer wakes the wait should the window system never show them (a minimised start).
    QTimer wake;
    wake.start(maxMs);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    while (!allExposed() && waited.elapsed() < maxMs)
        QApplication::processEvents(QEventLoop::ExcludeUserInputEvents |
                                    QEventLoop::WaitForMoreEvents);
    // repaint draws at once, where update would wait for a loop that the caller may be about to
    // hold.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            w->repaint();
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

bool TApplication::Guarded(const std::function<void()>& step) {
    try {
        step();
        return true;
    } catch (const std::exception& e) {
        ShowException(e);
        return false;
    }
}

QString TApplication::WithFullStop(const QString& message) {
    static const QString stops = QStringLiteral(".。!?！？");
    // An empty message stays empty; "Disk full" becomes "Disk full.", while "Disk full!" is kept.
    if (message.isEmpty() || stops.contains(message.back()))
        return message;
    return message + QLatin1Char('.');
}

void TApplication::MessageBox(const QString& text) {
    QMessageBox box(QMessageBox::NoIcon, m_title, text);
    box.addButton(DialogTexts().OK, QMessageBox::AcceptRole);
    // The box needs its size before its centre can be worked out.
    box.adjustSize();
    if (QScreen* s = QGuiApplication::primaryScreen())
        box.move(s->availableGeometry().center() - box.rect().center());
    box.exec();
}

void TApplication::ShowException(const std::exception& e) {
    // EAbort ends a command silently: neither OnException nor a box hears of it.
    if (dynamic_cast<const EAbort*>(&e))
        return;
    const auto* ours = dynamic_cast<const Exception*>(&e);
    const QString message = WithFullStop(ours ? ours->Message() : QString::fromUtf8(e.what()));
    if (OnException)
        OnException(message);
    QMessageBox box(QMessageBox::Critical, m_title, message);
    box.addButton(DialogTexts().OK, QMessageBox::AcceptRole);
    box.exec();
}
