#pragma once
// Answers modal dialogs that the code under test shows for real. Each answer is queued before the
// call that opens the dialog; a timer waits for the next modal window (one that is not already
// being answered) and acts on it.

#include <QString>
#include <QStringList>

#include <functional>

class QWidget;

namespace testsupport {

using ModalAction = std::function<void(QWidget* dialog)>;

// Queues an action for the next modal window that appears.
void AnswerNextModal(ModalAction action);

// Presses the button whose text is `text` (mnemonic ampersands included) on the next modal window,
// and records the dialog's window title and visible label texts for the test to inspect.
void PressOnNextModal(const QString& text);

// Sends Esc to the next modal window.
void EscapeNextModal();

// Accepts the next modal file dialog with `path` as the chosen file; or cancels it.
void ChooseFileInNextModal(const QString& path);
void CancelNextModal();

// What the last answered modal window showed: its title, its label texts and its button texts.
struct SeenDialog {
    QString title;
    QStringList labels;
    QStringList buttons;
    QString defaultButton;
    QString className;
};
SeenDialog LastSeenDialog();

// Answers still queued (a test that expected a dialog and got none checks this is 0), and
// answers that found no dialog before their time ran out.
int PendingAnswers();
int MissedAnswers();
void ResetAnswers();

} // namespace testsupport
