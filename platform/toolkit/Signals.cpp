#include "Signals.h"

#include "Progress.h"

#include <QApplication>
#include <QDialog>
#include <QSessionManager>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <QWidget>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The write end is all the signal handler touches: write() is async-signal-safe, and the
// notifier on the read end brings the request to the user-interface thread.
int g_pipe[2] = {-1, -1};
std::function<void()> g_action;
bool g_requested = false;

extern "C" void OnSignal(int signal) {
    const int saved = errno;
    const unsigned char byte = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

// Cancels the questions and dialogs that are up, then runs the action from the main loop: ending
// the program inside a nested loop would pull the window out from under the code that waits.
void EndWhenInMainLoop() {
    // A long load or save runs to its end first, under its bar or before it shows.
    QWidget* modal = TProgress::Running() > 0 ? nullptr : QApplication::activeModalWidget();
    if (modal) {
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }
    // Come back once the operation, or the dialog's own loop, has ended.
    if (modal || TProgress::Running() > 0 || QThread::currentThread()->loopLevel() > 1) {
        QTimer::singleShot(20, qApp, EndWhenInMainLoop);
        return;
    }
    if (g_action)
        g_action();
}

void Drain(QSocketDescriptor fd) {
    unsigned char bytes[64];
    while (::read(int(fd), bytes, sizeof bytes) > 0) {
    }
    g_requested = true;
    QTimer::singleShot(0, qApp, EndWhenInMainLoop);
}

void Install() {
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, Drain);
    struct sigaction sa = {};
    sa.sa_handler = OnSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(s, &sa, nullptr);
    // The session asks whether we may end; we keep what must be kept and end on our own, so no
    // window is asked to close and nothing asks the user.
    if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        QObject::connect(app, &QGuiApplication::commitDataRequest, app, [](QSessionManager&) {
            g_requested = true;
            QTimer::singleShot(0, qApp, EndWhenInMainLoop);
        });
}

} // namespace

namespace Signals {

void WhenAskedToEnd(std::function<void()> action) {
    g_action = std::move(action);
    g_requested = false;
    if (g_pipe[0] < 0)
        Install();
}

bool EndRequested() {
    return g_requested;
}

} // namespace Signals
