#pragma once
// The standard dialogs: the modal message box with the program's captions and buttons
// (DialogTexts.h), and the open and save file dialogs that remember their last file and filter.

#include "Forms.h"

#include <QString>
#include <QStringList>

#include <initializer_list>
#include <vector>

enum class TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum class TMsgDlgBtn { mbYes, mbNo, mbOK, mbCancel };

// Shows a modal message box centred on the screen. The caption follows the kind (warning, error,
// information, confirmation); the buttons read yes, no, OK, cancel in that order, all in the
// program's words (DialogTexts.h).
// `defaultButton` is the one Enter presses; `escapeButton` is the answer to Esc and to closing the
// box.
TModalResult MessageDlg(const QString& message, TMsgDlgType type,
                        std::initializer_list<TMsgDlgBtn> buttons, TMsgDlgBtn defaultButton,
                        TMsgDlgBtn escapeButton);

// The same box with its top-left corner at (x, y) on the screen.
TModalResult MessageDlgPos(const QString& message, TMsgDlgType type,
                           std::initializer_list<TMsgDlgBtn> buttons, TMsgDlgBtn defaultButton,
                           TMsgDlgBtn escapeButton, int x, int y);

enum TOpenOption : unsigned {
    ofFileMustExist = 1,
    ofHideReadOnly = 2,
    ofOverwritePrompt = 4,
};

// A file dialog. `Filter` is "description|patterns|description|patterns..." with patterns
// separated by ';'; `FilterIndex` counts from 1. Both dialogs open again where they were left.
class TFileDialog {
public:
    QString Filter;
    int FilterIndex = 1;
    QString FileName;
    QString Title;
    unsigned Options = 0;

    // Shows the dialog modally; true when a file was chosen (then FileName and FilterIndex hold
    // it).
    bool Execute();

protected:
    explicit TFileDialog(bool save) : m_save(save) {}

private:
    bool m_save;
};

class TOpenDialog : public TFileDialog {
public:
    TOpenDialog() : TFileDialog(false) {}
};

class TSaveDialog : public TFileDialog {
public:
    TSaveDialog() : TFileDialog(true) {}
};

// The filter list as the dialog shows it: each description, with the patterns it selects.
struct TFileFilter {
    QString description;
    QStringList patterns;
};
std::vector<TFileFilter> ParseFileFilter(const QString& filter);
