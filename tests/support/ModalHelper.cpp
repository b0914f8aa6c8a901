/*
 * Lets a test answer a dialog whose exec call would otherwise block it. The public functions wrap
 * what to do as an action, and AnswerNextModal queues it and starts a timer; the dialog's own
 * event loop then fires the timer, and Poll hands the dialog to the oldest action. An answer
 * therefore has to be queued before the dialog opens. Queue, counters and last description are
 * shared by the whole process until ResetAnswers.
 */
#include "ModalHelper.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <deque>

namespace testsupport {

namespace {

struct Pending {
    ModalAction action;
    QElapsedTimer waited;
};

std::deque<Pending> g_queue;
// A QPointer turns null when the dialog is destroyed, so a later dialog at the same address is not
// taken for the one already answered.
QPointer<QWidget> g_lastAnswered;
SeenDialog g_seen;
int g_missed = 0;
QTimer* g_timer = nullptr;

SeenDialog Describe(QWidget* w) {
    SeenDialog d;
    d.title = w->windowTitle();
    d.className = QString::fromLatin1(w->metaObject()->className());
    for (auto* l : w->findChildren<QLabel*>())
        if (!l->text().isEmpty())
            d.labels << l->text();
    for (auto* b : w->findChildren<QAbstractButton*>()) {
        d.buttons << b->text();
        if (auto* pb = qobject_cast<QPushButton*>(b); pb && pb->isDefault())
            d.defaultButton = pb->text();
    }
    return d;
}

void Poll() {
    if (g_queue.empty()) {
        g_timer->stop();
        return;
    }
    QWidget* modal = QApplication::activeModalWidget();
    if (modal && modal != g_lastAnswered && modal->isVisible()) {
        // Moved into a local and taken off the queue first, so the action stays alive whatever it
        // does to the queue.
        Pending p = std::move(g_queue.front());
        g_queue.pop_front();
        g_lastAnswered = modal;
        // Described before the action runs, since the action may close the dialog.
        g_seen = Describe(modal);
        p.action(modal);
        return;
    }
    // The clock starts when an answer is queued, not when it reaches the front: of two queued
    // together with no dialog, the second is dropped one poll after the first.
    if (g_queue.front().waited.elapsed() > 10000) {
        // Nothing came: drop the answer so the test can report it instead of hanging.
        g_queue.pop_front();
        ++g_missed;
    }
}

void Start() {
    if (!g_timer) {
        g_timer = new QTimer(qApp);
        g_timer->setInterval(10);
        QObject::connect(g_timer, &QTimer::timeout, &Poll);
    }
    if (!g_timer->isActive())
        g_timer->start();
}

} // namespace

void AnswerNextModal(ModalAction action) {
    Pending p{std::move(action), {}};
    p.waited.start();
    g_queue.push_back(std::move(p));
    Start();
}

void PressOnNextModal(const QString& text) {
    AnswerNextModal([text](QWidget* dialog) {
        for (auto* b : dialog->findChildren<QAbstractButton*>()) {
            if (b->text() == text && b->isVisible()) {
                b->click();
                return;
            }
        }
        qWarning("modal helper: no button '%s' on '%s'", qPrintable(text),
                 qPrintable(dialog->windowTitle()));
        // A missing button counts as a missed answer too, and rejecting the dialog lets the
        // blocked caller go on.
        ++g_missed;
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
    });
}

void EscapeNextModal() {
    AnswerNextModal([](QWidget* dialog) { QTest::keyClick(dialog, Qt::Key_Escape); });
}

void ChooseFileInNextModal(const QString& path) {
    AnswerNextModal([path](QWidget* dialog) {
        auto* fd = qobject_cast<QFileDialog*>(dialog);
        // Typed into the file-name field, as a person would: selecting a file programmatically
        // races with the dialog listing its folder.
        auto* field = fd ? fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")) : nullptr;
        if (!field) {
            ++g_missed;
            if (auto* d = qobject_cast<QDialog*>(dialog))
                d->reject();
            return;
        }
        field->setText(path);
        // QFileDialog makes accept protected; through QDialog it is public, and the virtual call
        // still runs the file dialog's version.
        static_cast<QDialog*>(fd)->accept();
    });
}

void CancelNextModal() {
    AnswerNextModal([](QWidget* dialog) {
        if (auto* d = qobject_cast<QDialog*>(dialog))
            d->reject();
        else
            dialog->close();
    });
}

SeenDialog LastSeenDialog() {
    return g_seen;
}
int PendingAnswers() {
    return static_cast<int>(g_queue.size());
}
int MissedAnswers() {
    return g_missed;
}
void ResetAnswers() {
    // The timer may still be running; its next poll finds the queue empty and stops it.
    g_queue.clear();
    g_missed = 0;
    g_seen = {};
}

} // namespace testsupport
