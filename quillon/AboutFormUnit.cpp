#include "AboutFormUnit.h"

#include "BvutilsCalls.h"
#include "USEVelaRes.h"
#include "Version.h"

namespace {

void Bar(TShape& s, int l, int t, int w, int h) {
    s.SetBounds(l, t, w, h);
    s.SetBrushColor(clBlue);
    s.SetPenColor(clBlue);
}

} // namespace

TAboutForm::TAboutForm() {
    SetToolFrame();
    SetClientSize(347, 163);
    CenterOnScreen();
    // Not shown on the borderless window; screen readers announce it.
    SetCaption(QStringLiteral("关于 Quillon"));

    Bevel1.SetBounds(0, 0, 347, 163);
    Prog.SetAutoSize(false);
    Prog.SetTransparent(false);
    Prog.SetFont(TFont::Of(QStringLiteral("Vela TNG Monitors"), 48, clWhite));
    Prog.SetCaption(QStringLiteral("Quillon"));
    Prog.SetBounds(80, 32, 164, 67);
    // The version takes the width its text needs here: the face drawn for the design's is wider.
    VersionCaption.SetFont(TFont::Of(QStringLiteral("Vela TNG Monitors"), 21, clYellow));
    VersionCaption.SetCaption(QStringLiteral("V0.00 Beta"));
    VersionCaption.SetLeft(240);
    VersionCaption.SetTop(88);
    VelaButton1.SetBounds(248, 130, 90, 29);
    VelaButton1.SetBStyle(TBStyle::stRound);
    VelaButton1.SetHColor(0xFF8000);
    VelaButton1.SetFont(TFont::Of(QStringLiteral("宋体"), 19, clWhite));
    VelaButton1.SetCaption(QStringLiteral("确定"));
    Bar(Shape1, 2, 24, 47, 137);
    Bar(Shape2, 56, 2, 289, 7);
    Label1.SetFont(TFont::Of(QStringLiteral("MS Sans Serif"), 11, 0xFFFF00, fsUnderline));
    Label1.SetCursor(TCursor::crHandPoint);
    Label1.SetCaption(QStringLiteral("www.brenvik.example"));
    Label1.SetLeft(96);
    Label1.SetTop(96);
    VelaJoiner1.SetBounds(2, 2, 64, 25);
    VelaJoiner1.SetJStyle(TJStyle::stDownRight);
    VelaJoiner1.SetColor(clBlue);

    VelaButton1.OnClick = [this](TObject*) { VelaButton1Click(); };
    Label1.OnClick = [this](TObject*) { Label1Click(); };
    Label1.SetAccessRole(TAccessRole::arLink);
    // Enter and Escape both close it, as its one button does.
    DefaultControl = &VelaButton1;
    CancelControl = &VelaButton1;
    FormCreate();
}

TAboutForm::~TAboutForm() = default;

void TAboutForm::FormCreate() {
    VersionCaption.SetCaption(QString::fromLatin1(QuillonVersion));
}

void TAboutForm::VelaButton1Click() {
    PlayEffect(QStringLiteral("WARNING"), true);
    SetModalResult(TModalResult::mrOk);
}

void TAboutForm::Label1Click() {
    // The library knows the address; what it answers is not our concern.
    GoBVURL(nullptr);
}
