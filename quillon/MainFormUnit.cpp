#include "MainFormUnit.h"

#include "AboutFormUnit.h"
#include "BvutilsCalls.h"
#include "ChineseTexts.h"
#include "ConfigurationFormUnit.h"
#include "DocumentNames.h"
#include "EncodingFormUnit.h"
#include "FileName.h"
#include "FormatNames.h"
#include "StartArguments.h"

#include "Application.h"
#include "FileIdentity.h"
#include "GoToLineFormUnit.h"
#include "POPMenuUnit.h"
#include "PrintUnit.h"
#include "Progress.h"
#include "RecoveryUnit.h"
#include "SearchReplace.h"
#include "Settings.h"
#include "TextBuffer.h"
#include "TextFile.h"
#include "USEVelaRes.h"
#include "Version.h"

#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <tuple>

namespace {

// A file named on the command line this large shows its progress bar as soon as the reading
// starts: with the start-up before it, the bar is up within half a second of the launch. A
// smaller one is read before the bar would have time to flash.
constexpr qint64 StartProgressAtOnce = qint64(32) << 20;

TFont SongTi(int pixels, TColor color) {
    return TFont::Of(QStringLiteral("宋体"), pixels, color);
}

void PlaceBar(TShape& bar, int left, int top, int width, int height) {
    bar.SetBounds(left, top, width, height);
}

void PlaceJoiner(TVelaJoiner& j, int left, int top, TJStyle style) {
    j.SetBounds(left, top, 98, 25);
    j.SetJStyle(style);
}

void SetBarColor(TShape& bar, TColor c) {
    bar.SetBrushColor(c);
    bar.SetPenColor(c);
}

// A theme colour dark enough for white text on it; a system colour stays as it is.
TColor Dimmed(TColor c) {
    if (c & 0x80000000u)
        return c;
    const auto part = [c](int shift) { return ((TColor(c) >> shift & 0xFF) * 9 / 20) << shift; };
    return part(0) | part(8) | part(16);
}

} // namespace

TMainForm::TMainForm() {
    SetDialogTexts(ChineseDialogTexts());
    Menu.Buttons = {&VelaButton1, &VelaButton2, &VelaButton3, &VelaButton4, &VelaButton5,
                    &VelaButton6, &VelaButton7, &VelaButton8, &VelaButton9, &VelaButton10};
    SetCaption(QStringLiteral("Quillon"));
    SetThemedFrame();
    SetClientSize(559, 374);
    FormPlacement1.SetMinTrackSize(400, 385);
    CenterOnScreen();
    KeyPreview = true;
    const QString filter = QStringLiteral(
        "文本文件 (*.txt)|*.txt|HTML 文件 (*.htm,*.html)|*.htm;*.html|Pascal 文件 (*.pas)|*.pas|"
        "C and C++ 文件 (*.c;*.h,*.cpp)|*.c;*.h;*.cpp|XML 文件 (*.xml)|*.xml|所有文件 (*.*)|*.*");
    FileApri.Filter = filter;
    FileApri.FilterIndex = 1;
    FileApri.Options = ofFileMustExist | ofHideReadOnly;
    FileSalva.Filter = filter;
    FileSalva.FilterIndex = 1;
    FileSalva.Options = ofHideReadOnly; // no overwrite question of its own, no added extension
    BuildLayout();
    ConnectEvents();
    // Before the document is read: a message box there runs events that may reach for them.
    POPMenu = std::make_unique<TPOPMenu>([this](menu::Command c) { RunCommand({c}); },
                                         [this] {
                                             Activate();
                                             AreaTesto.SetFocus();
                                         });
    AboutForm = std::make_unique<TAboutForm>();
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::BuildLayout() {
    const int W = Width();

    // Top region.
    Panelboh.SetHeight(89);
    Panelboh.SetAlign(TAlign::alTop);
    Shape1.SetBounds(8, 24, 81, 28);
    PlaceJoiner(VelaJoiner2, 8, 35, TJStyle::stUpRight);
    PlaceJoiner(VelaJoiner3, 8, 0, TJStyle::stDownRight);
    Label1.SetTransparent(true);
    Label1.SetFont(SongTi(14, 0x00FFC000));
    Label1.SetCaption(QStringLiteral("移动"));
    Label1.SetLeft(40);
    Label1.SetTop(22);
    PlaceBar(Hline1, 80, 64, W, 7);
    PlaceBar(Hline2, 88, 53, W, 7);
    InfoArea1.SetBounds(104, 30, 65, 17);
    InfoArea1.SetCursor(TCursor::crHandPoint);
    TText.SetAutoSize(false);
    TText.SetTransparent(true);
    TText.SetFont(SongTi(37, clWhite));
    TText.SetCaption(QStringLiteral("Quillon"));
    // Designed 113 wide; a substituted face may need more, and the name must not be cut.
    TText.SetAutoSize(true);
    const int textWidth = std::max(113, TText.Width());
    TText.SetAutoSize(false);
    TText.SetBounds(W - textWidth - 10, 3, textWidth, 52);
    PlaceJoiner(VelaJoiner1, 8, 64, TJStyle::stDownRight);
    PlaceBar(Hline3, 88, 0, W, 7);
    Image1.SetBounds(0, 0, 105, 61);
    Image1.SetCursor(TCursor::crSizeAll);
    FnameLab.SetFont(SongTi(14, clYellow));
    FnameLab.SetCaption(QStringLiteral("文件名"));
    FnameLab.SetLeft(107);
    FnameLab.SetTop(10);
    TFont glyphs;
    glyphs.Name = QStringLiteral("Marlett");
    glyphs.SetHeight(8);
    glyphs.Style = fsBold;
    glyphs.Color = clBlack;
    const std::pair<TVelaButton*, const char*> windowButtons[] = {
        {&MinimButt, "7"}, {&MaxNormButt, "5"}, {&Closebutt, "r"}};
    for (auto [button, caption] : windowButtons) {
        button->SetFont(glyphs);
        button->SetCaption(QString::fromLatin1(caption));
        button->SetBounds(0, -2, 15, 11);
    }
    // Their captions are glyphs, not words: screen readers get the words.
    MinimButt.SetAccessName(QStringLiteral("最小化"));
    MaxNormButt.SetAccessName(QStringLiteral("最大化"));
    Closebutt.SetAccessName(QStringLiteral("关闭"));
    InfoArea2.SetBounds(168, 30, 81, 17);
    InfoArea2.SetCursor(TCursor::crHandPoint);
    FormatLab.SetTransparent(true);
    FormatLab.SetFont(SongTi(12, 0x00FFC000));
    FormatLab.SetTop(32);
    // Opens the encoding chooser, as Alt+E does.
    FormatLab.SetCursor(TCursor::crHandPoint);
    FormatLab.SetAccessRole(TAccessRole::arButton);
    NoticeLab.SetTransparent(true);
    NoticeLab.SetFont(SongTi(12, clRed));
    NoticeLab.SetTop(12);
    NoticeLab.SetCursor(TCursor::crHandPoint);
    NoticeLab.SetVisible(false);
    // A Tab stop while shown, pressed as a link is.
    NoticeLab.SetAccessRole(TAccessRole::arLink);
    for (TLabel* readout : {&PosLab, &ZoomLab}) {
        readout->SetTransparent(true);
        readout->SetFont(FormatLab.Font());
        readout->SetTop(FormatLab.Top());
        readout->SetCursor(TCursor::crHandPoint);
        readout->SetAccessRole(TAccessRole::arLink);
    }
    ZoomLab.SetVisible(false);
    // Sized by PlaceReadouts, which measures the caption once for each caret move.
    AreaTestoSelectionChange();
    PosLab.SetAutoSize(false);

    // Bottom panel: designed open; the show step closes it.
    DialogContainer.SetHeight(kDialogContainerHeight);
    DialogContainer.SetAlign(TAlign::alBottom);
    VelaRect1.SetBounds(8, 24, 81, 89);
    PlaceJoiner(VelaJoiner5, 8, 4, TJStyle::stDownRight);
    PlaceBar(Hline5, 102, 4, W, 6);
    PlaceJoiner(VelaJoiner6, 8, 112, TJStyle::stUpRight);
    PlaceBar(hline6, 102, 131, W, 6);
    Botarea.SetBounds(104, 16, 562, 105);
    BuildSearchPages();

    // Lower frame.
    Panel2.SetHeight(25);
    Panel2.SetAlign(TAlign::alBottom);
    PlaceJoiner(VelaJoiner4, 8, 0, TJStyle::stUpRight);
    PlaceBar(Hline4, 104, 18, W, 7);

    // Menu column.
    Panel3.SetWidth(97);
    Panel3.SetAlign(TAlign::alLeft);
    Vline1.SetBounds(8, -8, 81, Height());
    static constexpr int kTops[] = {8, 31, 54, 77, 100, 123, 144, 167, 190, 229};
    for (int k = 1; k <= 10; ++k) {
        TVelaButton& b = MenuButton(k);
        b.SetBounds(8, kTops[k - 1], 81, 25);
        b.SetBStyle(TBStyle::stRect);
        b.SetFont(SongTi(k == 10 ? 14 : 15, clWhite));
        b.SetCaption(k == 10 ? QStringLiteral("返回") : QStringLiteral("VelaButton%1").arg(k));
    }

    // Text.
    Pages.SetAlign(TAlign::alClient);
    AreaTesto.SetAlign(TAlign::alClient);
    AreaTesto.SetColors(clBlack, clWhite);

    // The design's colours, until the theme is applied.
    ApplyTheme();
    Realign();
}

void TMainForm::BuildSearchPages() {
    const auto label = [](TLabel& l, int left, int top, const char16_t* text) {
        l.SetFont(SongTi(14, clWhite));
        l.SetAutoSize(false);
        l.SetCaption(QString::fromUtf16(text));
        l.SetBounds(left, top, l.Width(), 18);
    };
    // Each field is named for screen readers by the label above it.
    const auto edit = [](TEdit& e, int left, int top, int width, const TLabel& label) {
        e.SetFont(SongTi(13, clWhite));
        e.SetBounds(left, top, width, 21);
        e.SetAccessName(label.Caption());
    };
    const auto button = [](TVelaButton& b, int left, int top, const char16_t* text) {
        b.SetBStyle(TBStyle::stRound);
        b.SetFont(SongTi(14, clWhite));
        b.SetCaption(QString::fromUtf16(text));
        b.SetBounds(left, top, 81, 25);
    };
    label(Label6, 0, 8, u"查找文本");
    Label6.SetWidth(57);
    edit(TTS, 0, 32, 193, Label6);
    button(SearchButton, 0, 64, u"搜索");
    button(SearchCloseBut, 88, 64, u"关闭");
    label(Label11, 0, 4, u"查找文本");
    Label11.SetWidth(57);
    edit(SRtts, 0, 26, 209, Label11);
    label(Label12, 0, 52, u"替换为");
    Label12.SetWidth(60);
    edit(ttr, 0, 73, 209, Label12);
    button(SRSearch, 224, 22, u"搜索");
    button(SRReplace, 312, 23, u"替换");
    button(SRReplaceAll, 224, 61, u"全部替换");
    button(SRClose, 312, 61, u"关闭");

    // Beyond the design. The line: count, brief words and what stopped a search.
    for (TLabel* info : {&SearchInfo, &SRInfo}) {
        info->SetTransparent(true);
        info->SetFont(SongTi(12, 0x00FFC000));
        info->SetLeft(64);
    }
    SearchInfo.SetTop(10);
    SRInfo.SetTop(6);
    // The options in a column right of the controls, short captions that fit there at the
    // window's first width; screen readers hear the options' full names.
    const auto toggle = [](TVelaToggle& t, int left, int top, const char16_t* caption,
                           const char16_t* name) {
        t.SetFont(SongTi(12, clWhite));
        t.SetCaption(QString::fromUtf16(caption));
        t.SetAccessName(QString::fromUtf16(name));
        t.SetBounds(left, top, 52, 18);
    };
    for (auto [page, left, top] : {std::tuple{0, 208, 30}, std::tuple{1, 398, 24}}) {
        TVelaToggle* const t[] = {page ? &SRCaseToggle : &CaseToggle,
                                  page ? &SRWordToggle : &WordToggle,
                                  page ? &SRPatternToggle : &PatternToggle};
        toggle(*t[0], left, top, u"大小写", u"区分大小写");
        toggle(*t[1], left, top + 20, u"全字", u"全字匹配");
        toggle(*t[2], left, top + 40, u"正则", u"正则表达式");
    }
}

void TMainForm::ConnectEvents() {
    Document.OnNameChange = [this](const QString& name) { ShowDocumentName(name); };
    Document.OnFormatChange = [this](const TextFileFormat& f) { ShowDocumentFormat(f); };
    // Every break's line end changed at once (a conversion, its undo or redo): the read-out
    // follows.
    Document.Text.Subscribe([this](const TextChange& c) {
        if (c.lineEnds)
            RefreshLineEnds(Document);
    });
    OnShow = [this](TObject*) { FormShow(); };
    OnCloseQuery = [this](TObject*, bool& canClose) { FormCloseQuery(canClose); };
    OnDropFiles = [this](const QStringList& files) { FormDropFiles(files); };
    OnClose = [this](TObject*, TCloseAction& action) { FormClose(action); };
    OnResize = [this](TObject*) { FormResize(); };
    Image1.OnMouseDown = [this](TObject*, TMouseButton b, TShiftState, int, int) {
        Image1MouseDown(b);
    };
    MinimButt.OnClick = [this](TObject*) { MinimButtClick(); };
    MaxNormButt.OnClick = [this](TObject*) { MaxNormButtClick(); };
    Closebutt.OnClick = [this](TObject*) { ClosebuttClick(); };
    RxWindowHook1.OnAfterMessage = [this](TObject*, TMessage& msg) {
        RxWindowHook1AfterMessage(msg);
    };
    AreaTesto.OnChange = [this](TObject*) { AreaTestoChange(); };
    AreaTesto.OnKeyUp = [this](TObject*, uint16_t& key, TShiftState shift) {
        AreaTestoKeyUp(key, shift);
    };
    AreaTesto.OnMouseUp = [this](TObject*, TMouseButton b, TShiftState, int x, int y) {
        AreaTestoMouseUp(b, x, y);
    };
    AreaTesto.OnMenuRequest = [this](TObject*) { ShowPopupAtCaret(); };
    AreaTesto.OnURLClick = [this](const QString& link, TMouseButton b) {
        AreaTestoURLClick(link, b);
    };
    AreaTesto.OnSelectionChange = [this](TObject*) { AreaTestoSelectionChange(); };
    AreaTesto.OnZoom = [this](TObject*) { AreaTestoZoom(); };
    OnKeyDown = [this](TObject*, uint16_t& key, TShiftState shift) { FormKeyDown(key, shift); };
    OnKeyPress = [this](TObject*, char16_t& key) { FormKeyPress(key); };
    OnDeactivate = [this](TObject*) { FormDeactivate(); };
    InfoArea1.OnClick = [this](TObject*) { InfoArea1Click(); };
    InfoArea2.OnClick = [this](TObject*) { InfoArea2Click(); };
    NoticeLab.OnClick = [this](TObject*) { NoticeLabClick(); };
    FormatLab.OnClick = [this](TObject*) { ChooseFormat(); };
    PosLab.OnClick = [this](TObject*) { PosLabClick(); };
    ZoomLab.OnClick = [this](TObject*) { ZoomLabClick(); };

    using Handler = void (TMainForm::*)();
    const std::pair<TVelaButton*, Handler> panelButtons[] = {
        {&SearchButton, &TMainForm::SearchButtonClick},
        {&SearchCloseBut, &TMainForm::SearchCloseButClick},
        {&SRSearch, &TMainForm::SRSearchClick},
        {&SRReplace, &TMainForm::SRReplaceClick},
        {&SRReplaceAll, &TMainForm::SRReplaceAllClick},
        {&SRClose, &TMainForm::SRCloseClick}};
    for (auto [button, h] : panelButtons)
        button->OnClick = [this, h = h](TObject*) { (this->*h)(); };
    TTS.OnChange = [this](TObject*) {
        TTSChange();
        Finder.SetSearchText(TTS.Text());
    };
    SRtts.OnChange = [this](TObject*) {
        TTSChange();
        Finder.SetSearchText(SRtts.Text());
    };
    for (const OptionToggles& o : FindOptionToggles())
        for (TVelaToggle* t : o.toggles)
            t->OnClick = [this, o, t](TObject*) { FindToggleClick(*o.option, *t); };
    Finder.OnInfoChange = [this] { ShowFindInfo(); };

    static constexpr Handler kClicks[] = {
        &TMainForm::VelaButton1Click, &TMainForm::VelaButton2Click, &TMainForm::VelaButton3Click,
        &TMainForm::VelaButton4Click, &TMainForm::VelaButton5Click, &TMainForm::VelaButton6Click,
        &TMainForm::VelaButton7Click, &TMainForm::VelaButton8Click, &TMainForm::VelaButton9Click,
        &TMainForm::VelaButton10Click};
    for (int k = 1; k <= 10; ++k) {
        MenuButton(k).OnClick = [this, h = kClicks[k - 1]](TObject*) { (this->*h)(); };
        MenuButton(k).OnMouseEnter = [this](TControl*, TCmMouseEnter&) { VelaButton1MouseEnter(); };
    }
}

// ---------------------------------------------------------------------------------------------
// Theme and layout

void TMainForm::ApplyTheme() {
    for (TVelaJoiner* j : {&VelaJoiner1, &VelaJoiner4, &VelaJoiner5, &VelaJoiner6})
        j->SetColor(InterfaceColor1);
    VelaRect1.SetColor(InterfaceColor1);
    Vline1.SetColor(InterfaceColor1);
    for (TShape* bar : {&Hline1, &Hline4, &Hline5, &hline6})
        SetBarColor(*bar, InterfaceColor1);

    for (TVelaJoiner* j : {&VelaJoiner2, &VelaJoiner3})
        j->SetColor(InterfaceColor2);
    for (TShape* bar : {&Hline2, &Hline3, &Shape1})
        SetBarColor(*bar, InterfaceColor2);
    for (TVelaButton* b : {&MinimButt, &MaxNormButt, &Closebutt})
        b->SetNColor(InterfaceColor2);
    for (TImage* indicator : {&InfoArea1, &InfoArea2})
        indicator->SetFocusColor(ButtonHighlightColor);

    std::vector<TVelaButton*> themed(Menu.Buttons.begin(), Menu.Buttons.end());
    themed.insert(themed.end(),
                  {&SearchButton, &SearchCloseBut, &SRSearch, &SRReplace, &SRReplaceAll, &SRClose});
    for (TVelaButton* b : themed)
        ApplyButtonTheme(*b);
    for (const OptionToggles& o : FindOptionToggles())
        for (TVelaToggle* t : o.toggles) {
            t->SetBoxColor(ButtonHighlightColor);
            TFont f = t->Font();
            f.Color = ButtonTextColor;
            t->SetFont(f);
        }
    Finder.SetMarkColor(Dimmed(InterfaceColor2));

    TFont editor;
    editor.Name = EditorFont;
    editor.SetSize(EditorFontSize);
    editor.Style = EditorFontStyle;
    editor.Color = clWhite;
    AreaTesto.SetFont(editor);
}

void TMainForm::LayoutFrame() {
    const int W = Width(), H = Height();
    TText.SetLeft(W - TText.Width() - 10);
    PlaceReadouts();
    for (TShape* bar : {&Hline1, &Hline2, &Hline3, &Hline4, &Hline5, &hline6})
        bar->SetWidth(W);
    Vline1.SetHeight(H);
    Closebutt.SetLeft(W - 18);
    MaxNormButt.SetLeft(W - 33);
    MinimButt.SetLeft(W - 48);
}

// ---------------------------------------------------------------------------------------------
// Life cycle

void TMainForm::FormCreate() {
    Application()->SetTitle(QStringLiteral("Quillon " QUILLON_VERSION));
    // Without the sound library the program says so once and runs on silently.
    Application()->Guarded([] { LoadSoundLibrary(); });
    EnterMenuLevel(Menu, 0);
    // An untitled document unless the first argument names a file we can read (or is +N and the
    // second one does, or it is FILE:N[:C]); a path that does not exist gives no message.
    // The file itself is read once the window shows (OpenStartFile).
    ClearDocument(Document);
    AreaTesto.SetModified(false);
    LayoutFrame();
    Application()->Guarded([] { LoadSettings(); });
    ShowFindOptions();
    AreaTesto.SetModified(false);
    AreaTesto.SetWordWrap(WrapText);
    DrawInfoAreas(InfoArea1, InfoArea2);
}

void TMainForm::OpenStartFile() {
    // The names are taken as the bytes they were given in: they need not be UTF-8.
    const QStringList args = {FileNameFromBytes(Application()->ParamBytes(1)),
                              FileNameFromBytes(Application()->ParamBytes(2))};
    if (args.front().isEmpty())
        return;
    Application()->PaintShownWindows(300);
    OpenFromCommandLine(args);
    AreaTesto.SetModified(false);
}

void TMainForm::OpenFromCommandLine(const QStringList& args) {
    const StartRequest start = ReadStartArguments(
        args, [](const QString& name) { return IdentityOf(name).exists && !IsFolder(name); });
    if (!start.error.isEmpty())
        std::fprintf(stderr, "quillon: %s\n", start.error.toLocal8Bit().constData());
    if (start.file.isEmpty())
        return;
    // The line lands in the middle of the view once the window shows.
    // The user has waited for the program to start already: the progress bar of a file that
    // takes more than a moment shows at once.
    const QString name = AbsoluteFileName(start.file);
    const int delay = IdentityOf(name).size >= StartProgressAtOnce ? 0 : -1;
    if (Application()->Guarded([&] { LoadDocument(Document, name, nullptr, delay); }) &&
        start.line > 0)
        GoToLineColumn(AreaTesto, {start.line, std::max<qint64>(start.column, 1)});
}

void TMainForm::FormShow() {
    ApplyTheme();
    // Our window is the program's only task-bar entry already: there is no hidden owner window.
    Invalidate();
    PlayEffect(QStringLiteral("START"), false);
    ShowDialogContainer(false);
    // Typing goes into the text from the start, never into a field of the closed panel.
    AreaTesto.SetFocus();
}

// A dropped file opens as Open opens one, after the question about unsaved changes; one
// document at a time, so the first file of the drop.
void TMainForm::FormDropFiles(const QStringList& files) {
    const auto file = std::find_if(files.begin(), files.end(),
                                   [](const QString& f) { return !QFileInfo(f).isDir(); });
    if (file == files.end() || (AreaTesto.Modified() && !AskSaveChanges(Document)))
        return;
    LoadDocument(Document, *file);
    AreaTesto.SetFocus();
    AreaTesto.SetModified(false);
}

void TMainForm::FormCloseQuery(bool& canClose) {
    // An end asked for from outside keeps the changes in the journal instead of asking.
    if (AreaTesto.Modified() && !EndingOnRequest())
        canClose = AskSaveChanges(Document);
}

void TMainForm::FormClose(TCloseAction&) {
    // A store that cannot be written is reported once; the window closes all the same.
    Application()->Guarded([] { SaveSettings(); });
    // The sounds play from the library's memory: the last one ends before it goes.
    PlayEffect(QStringLiteral("EXIT"), true);
    FreeSoundLibrary();
}

// ---------------------------------------------------------------------------------------------
// Frame

void TMainForm::FormResize() {
    const TRect wa = DesktopWorkArea();
    SetMaxSize(wa.Width() + 7, wa.Height() + 7);
    AreaTesto.Invalidate();
    LayoutFrame();
}

void TMainForm::Image1MouseDown(TMouseButton) {
    BeginMoveDrag();
}

void TMainForm::MinimButtClick() {
    PlayEffect(QStringLiteral("popup1"), false);
    SetWindowState(TWindowState::wsMinimized);
}

void TMainForm::MaxNormButtClick() {
    PlayEffect(QStringLiteral("popup1"), false);
    if (WindowState() == TWindowState::wsNormal) {
        MaxNormButt.SetCaption(QStringLiteral("6"));
        MaxNormButt.SetAccessName(QStringLiteral("还原"));
        SetWindowState(TWindowState::wsMaximized);
    } else {
        SetWindowState(TWindowState::wsNormal);
        MaxNormButt.SetCaption(QStringLiteral("5"));
        MaxNormButt.SetAccessName(QStringLiteral("最大化"));
    }
}

void TMainForm::ClosebuttClick() {
    ExitProgram(*this);
}

void TMainForm::RxWindowHook1AfterMessage(TMessage& msg) {
    if (msg.Msg == WM_SIZE && msg.WParam == SIZE_MINIMIZED &&
        WindowState() != TWindowState::wsMinimized)
        RecordWindowState(TWindowState::wsMinimized);
}

// ---------------------------------------------------------------------------------------------
// Text area

void TMainForm::AreaTestoChange() {
    Repaint();
}

void TMainForm::AreaTestoKeyUp(uint16_t& key, TShiftState shift) {
    if (!(shift & ssCtrl))
        return;
    if (key == vk::End)
        AreaTesto.SetSelStart(AreaTesto.TextLength()); // the very end, after the last character
    else if (key == vk::Home)
        AreaTesto.SetSelStart(0);
}

void TMainForm::AreaTestoSelectionChange() {
    const qsizetype start = AreaTesto.SelStart();
    const QString caption = PlaceCaption(
        PlaceOf(Document.Text, AreaTesto.CaretPos(), start, start + AreaTesto.SelLength()));
    if (caption == PosLab.Caption())
        return;
    PosLab.SetCaption(caption);
    PlaceReadouts();
}

void TMainForm::AreaTestoZoom() {
    const int zoom = AreaTesto.Zoom();
    ZoomLab.SetCaption(QStringLiteral("%1%").arg(zoom));
    ZoomLab.SetAccessName(QStringLiteral("缩放 %1%, 按下恢复 100%").arg(zoom));
    if (zoom == 100 && ZoomLab.Focused())
        AreaTesto.SetFocus(); // the keyboard does not go away with the read-out
    ZoomLab.SetVisible(zoom != 100);
    PlaceReadouts();
}

void TMainForm::AreaTestoMouseUp(TMouseButton button, int x, int y) {
    if (button != TMouseButton::mbRight)
        return;
    // The menu's corner one pixel left of and above the pointer; it may reach past the screen.
    const TPoint at = AreaTesto.ClientToScreen({x, y});
    POPMenu->SetBounds(at.X - 1, at.Y - 1, POPMenu->Width(), POPMenu->Height());
    POPMenu->ShowForm();
}

void TMainForm::ShowPopupAtCaret() {
    const TPoint at = AreaTesto.ClientToScreen(AreaTesto.CaretPoint());
    POPMenu->SetBounds(at.X, at.Y, POPMenu->Width(), POPMenu->Height());
    POPMenu->ShowForm();
    // Opened by the keyboard, the keyboard is in the menu at once.
    POPMenu->FocusFirst();
}

void TMainForm::AreaTestoURLClick(const QString& link, TMouseButton button) {
    if (button != TMouseButton::mbLeft)
        return;
    PlayEffect(QStringLiteral("EXEC"), false);
    // The desktop's handler opens it on its own; we do not wait for it.
    GoURL(*this, link);
}

// ---------------------------------------------------------------------------------------------
// Keyboard and pointer

void TMainForm::FormKeyDown(uint16_t& key, TShiftState shift) {
    const TShiftState held = shift & (ssShift | ssAlt | ssCtrl | ssMeta);
    if (held == ssCtrl) {
        HandleCtrlShortcut(key);
        key = 0; // the focused control never sees it
        return;
    }
    if (HandleNavigationKey(key, held))
        key = 0;
}

// The keys the design leaves free: the find keys, F6 between the parts of the window, the menu
// key and Shift+F10 for the pop-up menu, Enter in the bottom panel's fields and Escape to close it.
bool TMainForm::HandleNavigationKey(uint16_t key, TShiftState held) {
    if (HandleFindKey(key, held))
        return true;
    if (key == vk::F6 && (held == 0 || held == ssShift)) {
        FocusNextPart(held == 0);
        return true;
    }
    if ((key == vk::Apps && held == 0) || (key == vk::F10 && held == ssShift)) {
        if (!AreaTesto.Focused())
            return false;
        ShowPopupAtCaret();
        return true;
    }
    if (key == 'E' && held == ssAlt) {
        ChooseFormat();
        return true;
    }
    if (HandlePlaceKey(key, held))
        return true;
    if (held != 0 || !DialogContainer.Visible())
        return false;
    // Escape closes the open panel from its fields and from the text, where a found or replaced
    // text has taken the keyboard.
    if (key == vk::Escape && (DialogContainer.ContainsFocus() || AreaTesto.Focused())) {
        ShowDialogContainer(false);
        AreaTesto.SetFocus();
        return true;
    }
    if (key != vk::Return)
        return false;
    if (ttr.Focused())
        SRReplaceClick();
    else
        return false; // a focused button presses itself
    return true;
}

bool TMainForm::HandleFindKey(uint16_t key, TShiftState held) {
    const bool open = DialogContainer.Visible();
    if (held == ssAlt) {
        if (!open)
            return false;
        // The option's toggle on the page shown, pressed as a click presses it.
        const bool replacePage = Botarea.ActivePage() == &SearchReplaceTab;
        const auto options = FindOptionToggles();
        for (std::size_t i = 0; i < options.size(); ++i)
            if (key == "CWX"[i]) {
                options[i].toggles[replacePage ? 1 : 0]->Press();
                return true;
            }
        return false;
    }
    if (held != 0 && held != ssShift)
        return false;
    // The direction is the key's: Shift goes back.
    if (key == vk::F3 || (key == vk::Return && open && (TTS.Focused() || SRtts.Focused()))) {
        FindByKey(held == 0);
        return true;
    }
    return false;
}

void TMainForm::FocusNextPart(bool forward) {
    // The text, the menu column and the open panel, in this order round; a part that cannot take
    // the focus now (a closed panel) is passed over.
    TWinControl* const parts[] = {&AreaTesto, &Panel3, &DialogContainer};
    constexpr int n = int(std::size(parts));
    int current = 0;
    for (int i = 0; i < n; ++i)
        if (parts[i]->ContainsFocus())
            current = i;
    for (int step = 1; step < n; ++step) {
        TWinControl* next = parts[(current + (forward ? step : n - step)) % n];
        if (next == &AreaTesto) {
            AreaTesto.SetFocus();
            return;
        }
        if (next->FocusFirst())
            return;
    }
}

void TMainForm::FormKeyPress(char16_t& key) {
    if (key == 3) // what Ctrl+C types
        key = 0;
}

void TMainForm::FormDeactivate() {
    if (!POPMenu->Active())
        POPMenu->HideForm();
}

void TMainForm::HandleCtrlShortcut(uint16_t key) {
    const uint8_t c = key & 0xFF;
    if (c > 32)
        PlayEffect(QStringLiteral("beep"), false);
    RunCommand({menu::ShortcutCommand(c)});
}

void TMainForm::InfoArea1Click() {
    RunCommand({menu::Command::ToggleWordWrap});
}
void TMainForm::ShowNotice(const QString& caption, const QString& message) {
    m_notice = message;
    NoticeLab.SetCaption(caption);
    PlaceReadouts();
    NoticeLab.Show();
}

void TMainForm::ShowDocumentFormat(const TextFileFormat& format) {
    FormatLab.SetCaption(FormatCaption(format));
    FormatLab.SetAccessName(QStringLiteral("编码与换行符:") + FormatLab.Caption());
    PlaceReadouts();
}

void TMainForm::ChooseFormat() {
    const std::optional<EncodingRequest> request =
        ChooseEncoding(Document.Format, Document.FileName != UntitledName);
    if (request) {
        switch (request->action) {
        case EncodingRequest::Action::Reopen:
            ReopenDocumentAs(Document, request->format);
            break;
        case EncodingRequest::Action::Convert:
            ConvertDocument(Document, request->format);
            break;
        case EncodingRequest::Action::LineEnds:
            ConvertLineEnds(Document, request->lineEnd);
            break;
        }
    }
    AreaTesto.SetFocus();
}

void TMainForm::PlaceReadouts() {
    // Never left of the switch indicators, whatever the width.
    const int right = TText.Left() - 8, leftmost = 256;
    FormatLab.SetLeft(std::max(leftmost, right - FormatLab.Width()));
    NoticeLab.SetLeft(std::max(leftmost, right - NoticeLab.Width()));
    // The caret's place left of the format, cut on its right where the row runs short; the zoom
    // left of that where it fits whole, else on the row above, before the notice.
    const int gap = 12;
    const int edge = FormatLab.Caption().isEmpty() ? right : FormatLab.Left() - gap;
    TCanvas measure(nullptr, 0, 0);
    measure.Font = PosLab.Font();
    const int left = std::max(leftmost, edge - measure.TextWidth(PosLab.Caption()));
    PosLab.SetBounds(left, PosLab.Top(), std::max(0, edge - left), PosLab.Height());
    const bool beside = left - gap - ZoomLab.Width() >= leftmost;
    const int zoomEdge = beside ? left - gap : NoticeLab.Visible() ? NoticeLab.Left() - gap : right;
    ZoomLab.SetTop(beside ? PosLab.Top() : NoticeLab.Top());
    ZoomLab.SetLeft(std::max(leftmost, zoomEdge - ZoomLab.Width()));
}

bool TMainForm::HandlePlaceKey(uint16_t key, TShiftState held) {
    if (key == 'G' && held == ssAlt)
        PosLabClick();
    else if (key == 'Z' && (held == ssAlt || held == (ssAlt | ssShift)))
        AreaTesto.ZoomBy(held == ssAlt ? 1 : -1);
    else
        return false;
    return true;
}

void TMainForm::PosLabClick() {
    const bool went = GoToLine(AreaTesto);
    // Back from the dialog: the keyboard where it was, or in the text where the caret went.
    Activate();
    if (went)
        AreaTesto.SetFocus();
}

void TMainForm::ZoomLabClick() {
    AreaTesto.SetZoom(100);
}

void TMainForm::NoticeLabClick() {
    NoticeLab.Hide();
    MessageDlg(m_notice, TMsgDlgType::mtWarning, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
               TMsgDlgBtn::mbOK);
}

void TMainForm::InfoArea2Click() {
    RunCommand({menu::Command::ToggleSounds});
}

// ---------------------------------------------------------------------------------------------
// Search and replace panel

void TMainForm::ShowPanelPage(TTabSheet& page, TEdit& searchText) {
    const qsizetype selected = AreaTesto.SelLength();
    if (selected > 0 && selected < 30)
        searchText.SetText(AreaTesto.SelText());
    SearchTextChanged = false;
    Botarea.SetActivePage(&page);
    ShowDialogContainer(true);
    Finder.SetSearchText(searchText.Text());
    // Ready to type the text to find, or to take the one shown with Enter.
    searchText.SetFocus();
    searchText.SelectAll();
}

void TMainForm::ShowSearchPanel() {
    ShowPanelPage(SearchTab, TTS);
}
void TMainForm::ShowReplacePanel() {
    ShowPanelPage(SearchReplaceTab, SRtts);
}

qsizetype TMainForm::SearchStart() {
    qsizetype start = AreaTesto.SelLength() != 0 ? AreaTesto.SelStart() + AreaTesto.SelLength() : 0;
    if (SearchTextChanged) {
        SearchTextChanged = false;
        start = 0;
    }
    return start;
}

void TMainForm::InformBelowWindow(const QString& message) {
    // Its top-left corner at the window's lower-left corner; the box moves up onto the work area
    // where that corner lies too low for it.
    MessageDlgPos(message, TMsgDlgType::mtInformation, {TMsgDlgBtn::mbOK}, TMsgDlgBtn::mbOK,
                  TMsgDlgBtn::mbOK, Left(), Top() + Height());
}

void TMainForm::FindNext(const QString& text) {
    // A pattern that does not compile is told on the panel's line, and nothing runs.
    const search::Matcher matcher = TFinder::MatcherFor(text);
    if (!Finder.Usable(matcher))
        return;
    const qsizetype start = SearchStart();
    search::Match found;
    if (!Finder.Guarded(QStringLiteral("正在查找"), [&](const search::Progress& progress) {
            found = matcher.Next(Document.Text, start, progress);
        }))
        return;
    if (!found.Found()) {
        InformBelowWindow(QStringLiteral("未发现搜索的字串!"));
        return;
    }
    AreaTesto.SetFocus();
    AreaTesto.Select(found.pos, found.length);
}

void TMainForm::FindByKey(bool forward) {
    const bool open = DialogContainer.Visible();
    const QString text = !open                                       ? Finder.SearchText()
                         : Botarea.ActivePage() == &SearchReplaceTab ? SRtts.Text()
                                                                     : TTS.Text();
    // Nothing looked for yet: the panel, to type it.
    if (!open && text.isEmpty()) {
        ShowSearchPanel();
        return;
    }
    // A search like any other: an edit of the field before it has been taken into account.
    SearchTextChanged = false;
    if (Finder.FindFromSelection(text, forward) == TFinder::Outcome::NotFound)
        InformBelowWindow(QStringLiteral("未发现搜索的字串!"));
}

std::array<TMainForm::OptionToggles, 3> TMainForm::FindOptionToggles() {
    return {{{&FindMatchCase, {&CaseToggle, &SRCaseToggle}},
             {&FindWholeWord, {&WordToggle, &SRWordToggle}},
             {&FindPattern, {&PatternToggle, &SRPatternToggle}}}};
}

void TMainForm::ShowFindOptions() {
    for (const OptionToggles& o : FindOptionToggles())
        for (TVelaToggle* t : o.toggles)
            t->SetOn(*o.option);
}

void TMainForm::FindToggleClick(bool& option, const TVelaToggle& toggle) {
    option = toggle.On();
    ShowFindOptions();
    Finder.OptionsChanged();
}

void TMainForm::ShowFindInfo() {
    const QString info = Finder.Info();
    SearchInfo.SetCaption(info);
    SRInfo.SetCaption(info);
}

void TMainForm::SearchButtonClick() {
    FindNext(TTS.Text());
}
void TMainForm::SRSearchClick() {
    FindNext(SRtts.Text());
}

void TMainForm::SRReplaceClick() {
    AreaTesto.SetSelText(Finder.ReplacementForSelection(SRtts.Text(), ttr.Text()));
    // As a click on the first slot: at the search level that is "查找", so after a replacement
    // the panel turns to the search page to find the next one.
    RunMenuCommand(1);
}

void TMainForm::SRReplaceAllClick() {
    const search::Matcher matcher = TFinder::MatcherFor(SRtts.Text());
    if (!Finder.Usable(matcher))
        return;
    const qsizetype start = SearchStart();
    TextBuffer& buffer = Document.Text;
    // One undoable step, however many replacements; a cancel while searching changes nothing.
    search::BufferReplaceResult r;
    if (!Finder.Guarded(QStringLiteral("正在全部替换"), [&](const search::Progress& progress) {
            r = search::ReplaceAll(buffer, matcher, ttr.Text(), start, buffer.Length() - start,
                                   progress);
        }))
        return;
    if (r.count > 0) {
        AreaTesto.SetFocus();
        AreaTesto.SetSelStart(r.caret);
    }
    InformBelowWindow(QStringLiteral("完成!"));
}

void TMainForm::SearchCloseButClick() {
    ShowDialogContainer(false);
}
void TMainForm::SRCloseClick() {
    ShowDialogContainer(false);
}
void TMainForm::TTSChange() {
    SearchTextChanged = true;
}

// ---------------------------------------------------------------------------------------------
// Menu column

void TMainForm::VelaButton1Click() {
    RunMenuCommand(1);
}
void TMainForm::VelaButton2Click() {
    RunMenuCommand(2);
}
void TMainForm::VelaButton3Click() {
    RunMenuCommand(3);
}
void TMainForm::VelaButton4Click() {
    RunMenuCommand(4);
}
void TMainForm::VelaButton5Click() {
    RunMenuCommand(5);
}
void TMainForm::VelaButton6Click() {
    RunMenuCommand(6);
}
void TMainForm::VelaButton7Click() {
    RunMenuCommand(7);
}
void TMainForm::VelaButton8Click() {
    RunMenuCommand(8);
}
// No level has nine entries, so the ninth slot is never shown; were it clicked it would go back.
void TMainForm::VelaButton9Click() {
    RunMenuCommand(0);
}
void TMainForm::VelaButton10Click() {
    RunMenuCommand(0);
}

void TMainForm::VelaButton1MouseEnter() {
    PlayEffect(QStringLiteral("popup2"), false);
}

// ---------------------------------------------------------------------------------------------
// Commands

void TMainForm::RunMenuCommand(int slot) {
    PlayEffect(QStringLiteral("EXEC"), false);
    const auto& buttons = Menu.Buttons;
    const auto pressed = std::find_if(buttons.begin(), buttons.end(),
                                      [](const TVelaButton* b) { return b->Focused(); });
    const menu::Action action = menu::ActionOf(menu::CodeOf(slot, Menu.Level));
    RunCommand(action);
    // Pressed from the keyboard, a level change puts the keyboard on the new level's first
    // entry, as a submenu does; so does a command whose button went away, unless it took the
    // keyboard to the panel.
    if (pressed != buttons.end() && !DialogContainer.ContainsFocus() &&
        (action.command == menu::Command::EnterLevel || !(*pressed)->Visible()))
        Panel3.FocusFirst();
}

void TMainForm::ShowDialogContainer(bool open) {
    ::ShowDialogContainer(DialogContainer, Menu, open);
    Finder.SetActive(open);
}

void TMainForm::ShowDocumentName(const QString& name) {
    const QString shown = FileNameForDisplay(name);
    FnameLab.SetCaption(docnames::FileNamePart(shown));
    SetCaption(docnames::Caption(shown, Application()->Title()));
    AreaTesto.SetAccessName(docnames::FileNamePart(shown));
}

void TMainForm::RunCommand(const menu::Action& action) {
    using menu::Command;
    switch (action.command) {
    case Command::EnterLevel:
        EnterMenuLevel(Menu, action.level);
        break;
    case Command::NewDocument:
        NewDocument(Document);
        break;
    case Command::OpenDocument:
        OpenDocument(Document);
        break;
    case Command::SaveDocument:
        SaveDocument(Document);
        break;
    case Command::SaveDocumentAs:
        SaveDocumentAs(Document);
        break;
    case Command::PrintDocument:
        PrintDocument(*this, Document);
        break;
    case Command::PrinterSetup:
        PrinterSetup(*this);
        break;
    case Command::ShowConfiguration:
        ShowConfiguration([this] { ApplyTheme(); });
        break;
    case Command::ExitProgram:
        ExitProgram(*this);
        break;
    case Command::EditUndo:
        EditUndo(AreaTesto);
        break;
    case Command::EditCut:
        EditCut(AreaTesto);
        break;
    case Command::EditCopy:
        EditCopy(AreaTesto);
        break;
    case Command::EditPaste:
        EditPaste(AreaTesto);
        break;
    case Command::EditDelete:
        EditDelete(AreaTesto);
        break;
    case Command::EditSelectAll:
        EditSelectAll(AreaTesto);
        break;
    case Command::ShowSearchPanel:
        ShowSearchPanel();
        break;
    case Command::ShowReplacePanel:
        ShowReplacePanel();
        break;
    case Command::ShowHelp:
        ShowHelp();
        break;
    case Command::ShowAboutForm:
        AboutForm->ShowModal();
        break;
    case Command::BAboutBox:
        // The box runs in a thread of the library's own; this returns at once.
        BAboutBox(0);
        break;
    case Command::InsertDate:
        InsertDate(AreaTesto, action.choice);
        break;
    case Command::ToggleWordWrap:
        ToggleWordWrap(AreaTesto, InfoArea1);
        break;
    case Command::ToggleSounds:
        ToggleSounds(InfoArea2);
        break;
    case Command::None:
        break;
    }
}
