/*
 * Builds one EncodingRequest from a list row and a button press. Selecting a row runs
 * PickedChanged, which decides whether the byte order mark button is usable and what it shows. The
 * reopen, convert and line-end buttons then pack their choice and hand it to Choose, which stores
 * it and closes the window. Row numbers serve as indexes into EncodingChoices(), so the list must
 * keep that table's order. If Choose never runs, the request stays empty, and that is how
 * ChooseEncoding reports a cancel.
 */
#include "EncodingFormUnit.h"

#include "Settings.h"
#include "USEVelaRes.h"

namespace {

TFont Face(int pixels, TColor color) {
    return TFont::Of(QStringLiteral("宋体"), pixels, color);
}

} // namespace

TEncodingForm::TEncodingForm(const TextFileFormat& current, bool canReopen)
    : m_current(current), m_bom(current.bom) {
    SetToolFrame();
    SetClientSize(433, 297);
    CenterOnScreen();
    SetCaption(QStringLiteral("编码与换行符"));

    Joiner1.SetBounds(0, 0, 89, 25);
    Joiner1.SetJStyle(TJStyle::stDownRight);
    LeftBar.SetBounds(0, 24, 71, 249);
    Joiner2.SetBounds(0, 272, 89, 25);
    Joiner2.SetJStyle(TJStyle::stUpRight);
    TopBar.SetBounds(88, 0, 345, 7);
    BottomBar.SetBounds(88, 290, 345, 7);
    for (TVelaJoiner* j : {&Joiner1, &Joiner2})
        j->SetColor(InterfaceColor1);
    for (TVelaRect* bar : {&LeftBar, &TopBar, &BottomBar})
        bar->SetColor(InterfaceColor1);

    Title.SetFont(Face(14, clWhite));
    Title.SetCaption(QStringLiteral("编码与换行符"));
    Title.SetLeft(88);
    Title.SetTop(16);
    Current.SetFont(Face(12, 0x00FFC000));
    Current.SetCaption(QStringLiteral("现在:") + FormatCaption(current));
    Current.SetLeft(200);
    Current.SetTop(18);
    Current.SetAccessRole(TAccessRole::arLabel);

    QStringList rows;
    // Row 0 is the fallback when no choice matches the current format; the loop does not stop at a
    // match, so the last matching row wins.
    int currentRow = 0;
    for (const EncodingChoice& c : EncodingChoices()) {
        if (c.Matches(current))
            currentRow = int(rows.size());
        rows << c.Name() + QStringLiteral("  ") + c.script;
    }
    List.SetBounds(88, 40, 185, 241);
    List.SetColor(clBlack);
    List.SetFont(TFont::Of(QStringLiteral("Vela TNG Monitors"), 13, 0x00FFC000));
    List.SetSelectionColors(ButtonNormalColor, ButtonTextColor);
    List.SetAccessName(QStringLiteral("编码"));
    List.SetItems(rows);
    List.SetItemIndex(currentRow);
    // Connected after the items and the first row are set, so the constructor calls PickedChanged
    // itself at its end.
    List.OnChange = [this](TObject*) { PickedChanged(); };

    struct ButtonRow {
        TVelaButton* button;
        int left, top, width, height;
        const char16_t* caption;
        const char16_t* name; // for screen readers, where the caption alone says too little
    };
    const ButtonRow buttons[] = {
        {&ReopenButton, 284, 40, 137, 25, u"重新打开为", u"重新打开为所选编码"},
        {&ConvertButton, 284, 104, 137, 25, u"转换为", u"转换为所选编码"},
        {&BomButton, 284, 160, 137, 19, u"", u"字节顺序标记 (BOM)"},
        {&CrLfButton, 284, 216, 45, 19, u"CRLF", u"换行符改为 CRLF"},
        {&LfButton, 330, 216, 45, 19, u"LF", u"换行符改为 LF"},
        {&CrButton, 376, 216, 45, 19, u"CR", u"换行符改为 CR"},
        {&CancelButton, 340, 256, 81, 25, u"取消", u"取消"},
    };
    for (const ButtonRow& r : buttons) {
        r.button->SetBounds(r.left, r.top, r.width, r.height);
        // Height picks the look: the 25-pixel buttons are round with 14-pixel text, the 19-pixel
        // ones rectangular with 12-pixel text. A new button's height therefore also decides its
        // style and font.
        r.button->SetBStyle(r.height > 20 ? TBStyle::stRound : TBStyle::stRect);
        r.button->SetFont(Face(r.height > 20 ? 14 : 12, clWhite));
        r.button->SetCaption(QString::fromUtf16(r.caption));
        ApplyButtonTheme(*r.button);
        r.button->SetAccessName(QString::fromUtf16(r.name));
    }
    BomButton.SetAccessRole(TAccessRole::arToggle);

    const auto note = [](TLabel& label, int top, const QString& text) {
        label.SetFont(Face(12, 0x00C0C0C0));
        label.SetCaption(text);
        label.SetLeft(284);
        label.SetTop(top);
    };
    note(ReopenNote, 68,
         canReopen ? QStringLiteral("按所选编码重读字节") : QStringLiteral("新文档没有文件可读"));
    note(ConvertNote, 132, QStringLiteral("文字不变,换编码保存"));
    LineEndLabel.SetFont(Face(12, clWhite));
    LineEndLabel.SetCaption(QStringLiteral("换行符"));
    LineEndLabel.SetLeft(284);
    LineEndLabel.SetTop(198);
    ReopenButton.SetEnabled(canReopen);

    // Passes false for the mark whatever BomButton shows; the mark chosen there counts for
    // converting alone. With no row picked the click does nothing and the window stays open.
    ReopenButton.OnClick = [this](TObject*) {
        if (const EncodingChoice* c = Picked())
            Choose({EncodingRequest::Action::Reopen, c->Applied(m_current, false), {}});
    };
    ConvertButton.OnClick = [this](TObject*) {
        if (const EncodingChoice* c = Picked())
            Choose({EncodingRequest::Action::Convert, c->Applied(m_current, m_bom), {}});
    };
    BomButton.OnClick = [this](TObject*) { SetBom(!m_bom); };
    const std::pair<TVelaButton*, LineEnd> ends[] = {
        {&CrLfButton, LineEnd::CrLf}, {&LfButton, LineEnd::Lf}, {&CrButton, LineEnd::Cr}};
    for (const auto& [button, end] : ends)
        button->OnClick = [this, end](TObject*) {
            // The format goes along unchanged, so a row selected in the list has no effect here;
            // the new line end is carried by the third field.
            Choose({EncodingRequest::Action::LineEnds, m_current, end});
        };
    CancelButton.OnClick = [this](TObject*) {
        PlayEffect(QStringLiteral("WARNING"), true);
        SetModalResult(TModalResult::mrCancel);
    };
    CancelControl = &CancelButton;
    PickedChanged();
}

TEncodingForm::~TEncodingForm() = default;

// Gives null when no row is selected or the index is outside the table, so callers must test it.
// The pointer leads into the shared table and is not the caller's to delete.
const EncodingChoice* TEncodingForm::Picked() const {
    const int row = List.ItemIndex();
    const auto& choices = EncodingChoices();
    return row >= 0 && row < int(choices.size()) ? &choices[std::size_t(row)] : nullptr;
}

void TEncodingForm::PickedChanged() {
    const EncodingChoice* c = Picked();
    const bool markable = c && c->HasBom();
    BomButton.SetEnabled(markable);
    // The document's own encoding shows the mark it really has; another markable row keeps the
    // button's last state. Passing over a row without a mark clears that state: with the mark on,
    // going to such a row and then to a different markable one, not the current encoding, arrives
    // with it off.
    SetBom(markable && (c->Matches(m_current) ? m_current.bom : m_bom));
}

// Sets the flag, caption and checked state together, so what is shown and what Convert will use
// cannot drift apart.
void TEncodingForm::SetBom(bool on) {
    m_bom = on;
    BomButton.SetCaption(on ? QStringLiteral("带 BOM") : QStringLiteral("不带 BOM"));
    BomButton.SetChecked(on);
}

void TEncodingForm::Choose(EncodingRequest request) {
    PlayEffect(QStringLiteral("EXEC"), true);
    // Stored before the window closes, because ChooseEncoding looks at the request and not at the
    // modal result.
    m_request = std::move(request);
    SetModalResult(TModalResult::mrOk);
}

std::optional<EncodingRequest> ChooseEncoding(const TextFileFormat& current, bool canReopen) {
    TEncodingForm form(current, canReopen);
    form.ShowModal();
    // Returns a copy, as the form and its request are destroyed on leaving this function.
    return form.Request();
}
