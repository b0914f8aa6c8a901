#pragma once
// The go-to-line dialog (转到行): a small borderless black window in the themed style, like the
// configuration dialog, with one field that takes a line or a line and a column ("N" or "N:C").
// It opens on the caret's own "line:column", selected, so typing replaces it; OK stays disabled
// while the field holds no such number.

#include "CaretPlace.h"
#include "Controls.h"
#include "Edit.h"
#include "Forms.h"
#include "VelaComponents.h"

class TTextArea;

class TGoToLineForm : public TForm {
public:
    // lineCount: the document's lines, for the hint; current: what the field starts with.
    TGoToLineForm(qsizetype lineCount, const QString& current);
    ~TGoToLineForm() override;

    TVelaJoiner VelaJoiner1{this};
    TVelaRect VelaRect1{this};
    TVelaJoiner VelaJoiner2{this};
    TVelaRect VelaRect2{this};
    TVelaRect VelaRect3{this};
    TLabel Label1{this};
    TLabel Label2{this};
    TEdit LineEdit{this};
    TVelaButton CancelButton{this};
    TVelaButton OkButton{this};

    // What the field holds, when it is a place at all.
    std::optional<LineColumn> Target() const;

    void FormShow();
    void LineEditChange();
    void OkButtonClick();
    void CancelButtonClick();
};

// The go-to-line command: asks for the place and goes there (GoToLineColumn); Cancel and Escape
// leave the caret where it was. Whether it went.
bool GoToLine(TTextArea& area);
// Puts the caret at a line and column (from 1; a line past the end is the last line, a column past
// the line's end is its end) with nothing selected, that line in the middle of the view.
void GoToLineColumn(TTextArea& area, const LineColumn& where);
