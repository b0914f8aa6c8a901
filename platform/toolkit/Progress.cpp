#include "Progress.h"

#include "DialogTexts.h"
#include "Exception.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressDialog>

#include <algorithm>

int TProgress::Delay = 500;

namespace {
int g_running = 0;
}

int TProgress::Running() {
    return g_running;
}

class TProgress::Impl {
public:
    QString caption;
    bool cancellable = false;
    int delay = 0;
    QElapsedTimer started;
    QElapsedTimer sinceEvents;
    QPointer<QProgressDialog> dialog;
    bool cancelled = false;
};

TProgress::TProgress(const QString& caption, bool cancellable, int delay)
    : m(std::make_unique<Impl>()) {
    m->caption = caption;
    m->delay = delay < 0 ? Delay : delay;
    m->cancellable = cancellable;
    m->started.start();
    m->sinceEvents.start();
    ++g_running;
}

TProgress::~TProgress() {
    --g_running;
    delete m->dialog.data();
}

void TProgress::Step(qint64 done, qint64 total) {
    // Events cost time too: a few dozen rounds a second keep the window alive.
    if (m->sinceEvents.elapsed() < 30 && !m->cancelled)
        return;
    // Before any window of ours is up (a file loaded at start-up) there is nothing to keep
    // painted, and running events would let the half-built program act.
    const QWidgetList windows = QApplication::topLevelWidgets();
    if (!m->dialog &&
        std::none_of(windows.begin(), windows.end(), [](QWidget* w) { return w->isVisible(); }))
        return;
    m->sinceEvents.restart();
    if (!m->dialog && m->started.elapsed() >= m->delay) {
        auto* dialog =
            new QProgressDialog(m->caption, QString(), 0, 1000, QApplication::activeWindow());
        dialog->setWindowTitle(QApplication::applicationDisplayName());
        dialog->setWindowModality(Qt::ApplicationModal);
        dialog->setMinimumDuration(0);
        dialog->setAutoClose(false);
        dialog->setAutoReset(false);
        if (m->cancellable)
            dialog->setCancelButtonText(DialogTexts().Cancel);
        QObject::connect(dialog, &QProgressDialog::canceled, dialog,
                         [impl = m.get()] { impl->cancelled = true; });
        m->dialog = dialog;
        dialog->show();
    }
    if (m->dialog)
        m->dialog->setValue(total > 0 ? int(std::clamp<qint64>(done * 1000 / total, 0, 1000)) : 0);
    // Until the modal bar stands between the user and the window, no input may reach it: the
    // operation is still running underneath.
    QApplication::processEvents(m->dialog ? QEventLoop::AllEvents
                                          : QEventLoop::ExcludeUserInputEvents);
    if (m->cancelled)
        throw EAbort();
}
