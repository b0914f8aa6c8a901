/*
 * Asks for a line, with an optional column, and moves the caret there. GoToLine fills the form
 * with the caret's present place, shows it and passes the parsed answer to GoToLineColumn. The
 * edit's text is the form's only record of the answer: Target parses it afresh, both to enable OK
 * on a change and to give the final result.
 */
#include "GoToLineFormUnit.h"

#include "Settings.h"
#include "TextArea.h"
#include "TextBuffer.h"

namespace {
// The lower and right-hand pieces are placed from these, so a new size moves them along.
constexpr int kWidth = 380, kHeight = 112;
} // namespace

TGoToLineForm::TGoToLineForm(qsizetype lineCount, const QString& current) {
    SetToolFrame();
    SetClientSize(kWidth, kHeight);
    CenterOnScreen();
    // Not shown on the borderless window; screen readers announce it.
    SetCaption(QStringLiteral("转到行"));

    VelaJoiner1.SetBounds(0, 0, 89, 25);
    VelaJoiner1.SetJStyle(TJStyle::stDownRight);
    // 112 - 48 = 64, so the bar runs from 24 to 88 and overlaps each joiner by one pixel, leaving
    // no gap.
    VelaRect1.SetBounds(0, 24, 71, kHeight - 48);
    VelaJoiner2.SetBounds(0, kHeight - 25, 89, 25);
    VelaJoiner2.SetJStyle(TJStyle::stUpRight);
    VelaRect2.SetBounds(88, 0, kWidth - 88, 7);
    VelaRect3.SetBounds(88, kHeight - 7, kWidth - 88, 7);

    Label1.SetFont(TFont::Of(QStringLiteral("宋体"), 14, clWhite));
    Label1.SetCaption(QStringLiteral("转到行"));
    Label1.SetLeft(88);
    Label1.SetTop(14);
    Label2.SetFont(TFont::Of(QStringLiteral("宋体"), 12, clWhite));
    Label2.SetCaption(QStringLiteral("行号或 行号:列号 (1 - %1)").arg(lineCount));
    Label2.SetLeft(88);
    Label2.SetTop(38);
    LineEdit.SetFont(TFont::Of(QStringLiteral("宋体"), 13, clWhite));
    LineEdit.SetBounds(88, 60, 113, 21);
    // Named by the label above it, as the search panel's fields are.
    LineEdit.SetAccessName(Label2.Caption());
    LineEdit.SetText(current);

    const std::pair<TVelaButton*, const char16_t*> buttons[] = {{&CancelButton, u"取消"},
                                                                {&OkButton, u"确定"}};
    // Cancel lands at 44 and OK at 73; OK ends at 98, above the bottom bar that starts at 105.
    int top = 44;
    for (auto [button, caption] : buttons) {
        button->SetBounds(kWidth - 89, top, 81, 25);
        button->SetBStyle(TBStyle::stRound);
        button->SetFont(TFont::Of(QStringLiteral("宋体"), 14, clWhite));
        button->SetCaption(QString::fromUtf16(caption));
        top += 29;
    }
    DefaultControl = &OkButton;
    CancelControl = &CancelButton;

    OkButton.OnClick = [this](TObject*) { OkButtonClick(); };
    CancelButton.OnClick = [this](TObject*) { CancelButtonClick(); };
    LineEdit.OnChange = [this](TObject*) { LineEditChange(); };
    OnShow = [this](TObject*) { FormShow(); };
    // Called by hand once, because the text was set before OnChange was connected and OK needs its
    // first state.
    LineEditChange();
}

TGoToLineForm::~TGoToLineForm() = default;

// Empty when the text does not parse. The line count is not checked here, as the parser sees the
// text alone; placing the result in the document is left to PositionOf, which gets the buffer.
std::optional<LineColumn> TGoToLineForm::Target() const {
    return ParseLineColumn(LineEdit.Text());
}

void TGoToLineForm::FormShow() {
    for (TVelaButton* b : {&OkButton, &CancelButton})
        ApplyButtonTheme(*b);
    for (TVelaJoiner* j : {&VelaJoiner1, &VelaJoiner2})
        j->SetColor(InterfaceColor1);
    for (TVelaRect* bar : {&VelaRect1, &VelaRect2, &VelaRect3})
        bar->SetColor(InterfaceColor1);
    // Typing replaces the place shown; the arrows keep it to change a digit.
    LineEdit.SetFocus();
    LineEdit.SelectAll();
}

void TGoToLineForm::LineEditChange() {
    OkButton.SetEnabled(Target().has_value());
}

void TGoToLineForm::OkButtonClick() {
    SetModalResult(TModalResult::mrOk);
}

void TGoToLineForm::CancelButtonClick() {
    SetModalResult(TModalResult::mrCancel);
}

// Returns true only after the caret was moved; a cancel or text that does not parse leaves the
// area untouched and gives false.
bool GoToLine(TTextArea& area) {
    const TextBuffer& text = area.Buffer();
    const qsizetype start = area.SelStart();
    // Taken before the form is shown, so the edit starts with the place the user is leaving.
    const CaretPlace here = PlaceOf(text, area.CaretPos(), start, start + area.SelLength());
    TGoToLineForm form(text.LineCount(), LineColumnText(here));
    if (form.ShowModal() != TModalResult::mrOk)
        return false;
    const std::optional<LineColumn> where = form.Target();
    if (!where)
        return false;
    GoToLineColumn(area, *where);
    return true;
}

// Works without the dialog for a caller that already has a parsed place.
void GoToLineColumn(TTextArea& area, const LineColumn& where) {
    area.CenterCaretAt(PositionOf(area.Buffer(), where));
}
