/*
 * Edits a working copy of the font and theme colours held in the controls themselves. FormShow
 * loads the settings into the swatches and the font dialog, the picking handlers change just
 * those, and VelaButton1Click copies them back before it calls the theme callback. The Swatches
 * table pairs each swatch with its setting, so loading and saving walk the same list. Layout and
 * wiring happen once in the constructor, while colours are applied at show time.
 */
#include "ConfigurationFormUnit.h"

#include "Settings.h"
#include "USEVelaRes.h"

namespace {

// Each swatch and the theme colour it edits, in the order of the colours.
struct Swatch {
    // A pointer to member, because the table is shared and exists apart from any form;
    // this->*s.rect finds the swatch of the form at hand.
    TVelaRect TConfigurationForm::*rect;
    // Points at the live setting, so a write through it takes effect for the whole program at
    // once.
    TColor* color;
};
// A row here gets a colour loaded and stored; its position, click handler and spoken name come
// from the separate swatches table in the constructor, so a new colour needs both.
const std::array<Swatch, 4> Swatches = {{
    {&TConfigurationForm::C1, &InterfaceColor1},
    {&TConfigurationForm::c2, &InterfaceColor2},
    {&TConfigurationForm::bnc, &ButtonNormalColor},
    {&TConfigurationForm::bhc, &ButtonHighlightColor},
}};

} // namespace

TConfigurationForm::TConfigurationForm(std::function<void()> applyTheme)
    : m_applyTheme(std::move(applyTheme)) {
    SetToolFrame();
    SetClientSize(391, 225);
    CenterOnScreen();
    // Not shown on the borderless window; screen readers announce it.
    SetCaption(QStringLiteral("配置"));

    VelaJoiner1.SetBounds(0, 0, 89, 25);
    VelaJoiner1.SetJStyle(TJStyle::stDownRight);
    VelaRect5.SetBounds(0, 24, 71, 177);
    VelaJoiner2.SetBounds(0, 200, 89, 25);
    VelaJoiner2.SetJStyle(TJStyle::stUpRight);
    VelaRect6.SetBounds(88, 0, 313, 7);
    VelaRect7.SetBounds(88, 218, 305, 7);
    Bevel1.SetBounds(88, 40, 297, 33);
    Bevel2.SetBounds(88, 104, 177, 105);

    struct LabelRow {
        TLabel* label;
        int left, top, pixels;
        const char16_t* caption;
    };
    const LabelRow labels[] = {
        {&Label1, 88, 16, 14, u"编辑字体"},
        {&Label3, 88, 80, 14, u"颜色"},
        {&Label2, 136, 83, 13, u"在需要改变的颜色上点击"},
        {&Label10, 144, 112, 13, u"颜色1"},
        {&Label9, 200, 112, 13, u"颜色2"},
        {&Label5, 96, 136, 13, u"界面"},
        {&Label7, 144, 160, 13, u"标准"},
        {&Label8, 200, 160, 13, u"鼠标指示"},
        {&sdfds, 96, 184, 13, u"按钮"},
    };
    for (const LabelRow& r : labels) {
        r.label->SetFont(TFont::Of(QStringLiteral("宋体"), r.pixels, clWhite));
        r.label->SetCaption(QString::fromUtf16(r.caption));
        r.label->SetLeft(r.left);
        r.label->SetTop(r.top);
    }
    EfontName.SetAutoSize(false);
    EfontName.SetFont(TFont::Of(QStringLiteral("Vela TNG Monitors"), 13, clWhite));
    EfontName.SetBounds(96, 48, 201, 18);

    struct ButtonRow {
        TVelaButton* button;
        int left, top, width, height, pixels;
        const char16_t* caption;
        void (TConfigurationForm::*click)();
    };
    const ButtonRow buttons[] = {
        {&VelaButton3, 312, 48, 65, 17, 13, u"选择", &TConfigurationForm::VelaButton3Click},
        {&VelaButton2, 304, 155, 81, 25, 14, u"取消", &TConfigurationForm::VelaButton2Click},
        {&VelaButton1, 304, 184, 81, 25, 14, u"确定", &TConfigurationForm::VelaButton1Click},
    };
    for (const ButtonRow& r : buttons) {
        r.button->SetBounds(r.left, r.top, r.width, r.height);
        r.button->SetBStyle(TBStyle::stRound);
        r.button->SetFont(TFont::Of(QStringLiteral("宋体"), r.pixels, clWhite));
        r.button->SetCaption(QString::fromUtf16(r.caption));
        // The member pointer is copied into the lambda because r refers into a local table that is
        // gone when the constructor returns.
        r.button->OnClick = [this, click = r.click](TObject*) { (this->*click)(); };
    }

    // A swatch is a button to the keyboard, named by its row and column heads.
    struct SwatchRow {
        TVelaRect* rect;
        int left, top;
        const TLabel& row;
        const TLabel& column;
        void (TConfigurationForm::*click)();
    };
    const SwatchRow swatches[] = {
        {&C1, 144, 136, Label5, Label10, &TConfigurationForm::C1Click},
        {&c2, 200, 136, Label5, Label9, &TConfigurationForm::c2Click},
        {&bnc, 144, 184, sdfds, Label7, &TConfigurationForm::bncClick},
        {&bhc, 200, 184, sdfds, Label8, &TConfigurationForm::bhcClick},
    };
    for (const SwatchRow& r : swatches) {
        r.rect->SetBounds(r.left, r.top, 33, 17);
        r.rect->OnClick = [this, click = r.click](TObject*) { (this->*click)(); };
        r.rect->SetAccessRole(TAccessRole::arButton);
        // Reads captions that the label loop above has set, so that loop must run first. C1
        // becomes "界面 颜色1": row head, space, column head.
        r.rect->SetAccessName(r.row.Caption() + u' ' + r.column.Caption());
    }
    DefaultControl = &VelaButton1;
    CancelControl = &VelaButton2;

    OnShow = [this](TObject*) { FormShow(); };
}

TConfigurationForm::~TConfigurationForm() = default;

void TConfigurationForm::FormShow() {
    // The dialog's font is filled even if the user never opens it, because OK stores that font
    // unconditionally; without this, OK alone would replace the editor font with the dialog's
    // initial one.
    FontDialog.Font.Name = EditorFont;
    FontDialog.Font.SetSize(EditorFontSize);
    FontDialog.Font.Style = EditorFontStyle;
    EfontName.SetCaption(EditorFont);
    for (const Swatch& s : Swatches)
        (this->*s.rect).SetColor(*s.color);
    for (TVelaButton* b : {&VelaButton1, &VelaButton2, &VelaButton3})
        ApplyButtonTheme(*b);
    VelaJoiner1.SetColor(InterfaceColor1);
    VelaJoiner2.SetColor(InterfaceColor1);
    for (TVelaRect* bar : {&VelaRect5, &VelaRect6, &VelaRect7})
        bar->SetColor(InterfaceColor1);
}

// Shared by the four swatch handlers. The new colour stays in the swatch until OK, and cancelling
// the colour dialog leaves the swatch as it was.
void TConfigurationForm::PickColor(TVelaRect& swatch) {
    PlayEffect(QStringLiteral("EXEC"), false);
    // The dialog opens on the colour last picked in it, not on the swatch's.
    if (ColorDialog.Execute())
        swatch.SetColor(ColorDialog.Color);
}

void TConfigurationForm::C1Click() {
    PickColor(C1);
}
void TConfigurationForm::c2Click() {
    PickColor(c2);
}
void TConfigurationForm::bncClick() {
    PickColor(bnc);
}
void TConfigurationForm::bhcClick() {
    PickColor(bhc);
}

void TConfigurationForm::VelaButton3Click() {
    PlayEffect(QStringLiteral("EXEC"), false);
    // Only the face is shown; size and style wait in the dialog's font until OK.
    if (FontDialog.Execute())
        EfontName.SetCaption(FontDialog.Font.Name);
}

// The settings are written first, since the callback takes no arguments and has to find the new
// values in them. The window closes last, so the theme is already applied when ShowModal returns.
void TConfigurationForm::VelaButton1Click() {
    PlayEffect(QStringLiteral("EXEC"), true);
    for (const Swatch& s : Swatches)
        *s.color = (this->*s.rect).Color();
    EditorFont = FontDialog.Font.Name;
    EditorFontStyle = FontDialog.Font.Style;
    EditorFontSize = FontDialog.Font.Size();
    // Must hold a callable: an empty std::function throws here, after the settings have already
    // been changed.
    m_applyTheme();
    SetModalResult(TModalResult::mrOk);
}

// Nothing has to be undone, as the picks so far live in this form's controls and go away with it.
void TConfigurationForm::VelaButton2Click() {
    PlayEffect(QStringLiteral("WARNING"), true);
    SetModalResult(TModalResult::mrCancel);
}

// The modal result is ignored because the OK handler has done all the work before the form closes.
void ShowConfiguration(std::function<void()> applyTheme) {
    TConfigurationForm form(std::move(applyTheme));
    form.ShowModal();
}
