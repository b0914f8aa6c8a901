// The configuration dialog through the real main window: its layout and themed frame, the colour
// and font choosers answered as a user would, and what OK and Cancel leave in the settings and on
// the screen.

#include "Application.h"
#include "ConfigurationFormUnit.h"
#include "ControlWidgets.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "POPMenuUnit.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QColorDialog>
#include <QDirIterator>
#include <QFontDialog>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <map>
#include <memory>
#include <optional>

using namespace testsupport;

namespace {

using Steps = std::function<void(TConfigurationForm&)>;

void Click(TControl& control) {
    QTest::mouseClick(WidgetOf(control), Qt::LeftButton, {},
                      QPoint(control.Width() / 2, control.Height() / 2));
}

// Answers the next colour dialog: picks `pick`, or cancels when there is none. `openedOn` gets the
// colour the dialog showed when it came up.
void AnswerColor(std::optional<TColor> pick, TColor* openedOn = nullptr) {
    AnswerNextModal([pick, openedOn](QWidget* w) {
        auto* dlg = qobject_cast<QColorDialog*>(w);
        QVERIFY(dlg);
        const QColor c = dlg->currentColor();
        if (openedOn)
            *openedOn = RGBColor(c.red(), c.green(), c.blue());
        if (!pick) {
            dlg->reject();
            return;
        }
        dlg->setCurrentColor(QColor(RedOf(*pick), GreenOf(*pick), BlueOf(*pick)));
        dlg->accept();
    });
}

// Answers the next font dialog with `pick`, or cancels it; `openedOn` gets the font it showed.
// With `acceptAsShown` the dialog is confirmed on the font it opened on.
void AnswerFont(std::optional<QFont> pick, QFont* openedOn = nullptr, bool acceptAsShown = false) {
    AnswerNextModal([pick, openedOn, acceptAsShown](QWidget* w) {
        auto* dlg = qobject_cast<QFontDialog*>(w);
        QVERIFY(dlg);
        if (openedOn)
            *openedOn = dlg->currentFont();
        if (!pick && !acceptAsShown) {
            dlg->reject();
            return;
        }
        if (pick)
            dlg->setCurrentFont(*pick);
        dlg->accept();
    });
}

// A font as a user picks it in the dialog: a family, a style row by its name, a size and the
// two effect boxes.
QFont DialogFont(const QString& family, int points, uint8_t style, const QString& styleName = {}) {
    QFont f(family, points);
    f.setStyleName(styleName);
    f.setBold(style & fsBold);
    f.setItalic(style & fsItalic);
    f.setUnderline(style & fsUnderline);
    f.setStrikeOut(style & fsStrikeOut);
    return f;
}

struct Theme {
    TColor c1, c2, normal, highlight, text;
    friend bool operator==(const Theme&, const Theme&) = default;
};
Theme CurrentTheme() {
    return {InterfaceColor1, InterfaceColor2, ButtonNormalColor, ButtonHighlightColor,
            ButtonTextColor};
}

// Every file of the run's settings folder with its bytes.
std::map<QString, QByteArray> SettingsFiles() {
    std::map<QString, QByteArray> files;
    QDirIterator it(ConfigHome(), QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        files[path] = ReadFileBytes(path);
    }
    return files;
}

} // namespace

class TestConfiguration : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

    // Opens the dialog through its command and runs `steps` once it is up. Whatever the steps leave
    // open is cancelled, so that a failed check cannot hang the run.
    void RunDialog(Steps steps) {
        QPointer<QWidget> shown;
        AnswerNextModal([steps, &shown](QWidget* dialog) {
            shown = dialog;
            // Off the helper's timer, so that the dialogs the steps open can be answered too.
            QTimer::singleShot(0, [steps, dialog = QPointer<QWidget>(dialog)] {
                auto* dlg = dynamic_cast<TConfigurationForm*>(ControlOf(dialog));
                QVERIFY(dlg);
                steps(*dlg);
                if (dialog && dlg->IsShowing())
                    dlg->SetModalResult(TModalResult::mrCancel);
            });
        });
        form->RunCommand({menu::Command::ShowConfiguration});
        QVERIFY(shown.isNull()); // a new dialog each time, gone when it closes
    }

    static TVelaRect& SwatchNamed(TConfigurationForm& dlg, const QString& name) {
        const std::map<QString, TVelaRect*> swatches = {
            {"C1", &dlg.C1}, {"c2", &dlg.c2}, {"bnc", &dlg.bnc}, {"bhc", &dlg.bhc}};
        return *swatches.at(name);
    }

private slots:
    void init() { StartMainForm(form); }
    void cleanup() { FinishMainForm(form); }

    void layout_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("bounds"); // width -1: sized to its caption
        QTest::addColumn<int>("fontHeight");
        QTest::addColumn<QString>("caption");
        const auto row = [](const char* name, QRect r, int font = 0, const char* caption = "") {
            QTest::addRow("%s", name) << name << r << font << QString::fromUtf8(caption);
        };
        row("VelaJoiner1", {0, 0, 89, 25});
        row("VelaRect5", {0, 24, 71, 177});
        row("VelaJoiner2", {0, 200, 89, 25});
        row("VelaRect6", {88, 0, 313, 7});
        row("VelaRect7", {88, 218, 305, 7});
        row("Label1", {88, 16, -1, -1}, 14, "编辑字体");
        row("Bevel1", {88, 40, 297, 33});
        row("EfontName", {96, 48, 201, 18}, 13);
        row("VelaButton3", {312, 48, 65, 17}, 13, "选择");
        row("Label3", {88, 80, -1, -1}, 14, "颜色");
        row("Label2", {136, 83, -1, -1}, 13, "在需要改变的颜色上点击");
        row("Bevel2", {88, 104, 177, 105});
        row("Label10", {144, 112, -1, -1}, 13, "颜色1");
        row("Label9", {200, 112, -1, -1}, 13, "颜色2");
        row("Label5", {96, 136, -1, -1}, 13, "界面");
        row("C1", {144, 136, 33, 17});
        row("c2", {200, 136, 33, 17});
        row("Label7", {144, 160, -1, -1}, 13, "标准");
        row("Label8", {200, 160, -1, -1}, 13, "鼠标指示");
        row("sdfds", {96, 184, -1, -1}, 13, "按钮");
        row("bnc", {144, 184, 33, 17});
        row("bhc", {200, 184, 33, 17});
        row("VelaButton2", {304, 155, 81, 25}, 14, "取消");
        row("VelaButton1", {304, 184, 81, 25}, 14, "确定");
    }
    void layout() {
        QFETCH(QString, name);
        QFETCH(QRect, bounds);
        QFETCH(int, fontHeight);
        QFETCH(QString, caption);
        TConfigurationForm dlg([this] { form->ApplyTheme(); });
        const std::map<QString, TControl*> controls = {{"VelaJoiner1", &dlg.VelaJoiner1},
                                                       {"VelaRect5", &dlg.VelaRect5},
                                                       {"VelaJoiner2", &dlg.VelaJoiner2},
                                                       {"VelaRect6", &dlg.VelaRect6},
                                                       {"VelaRect7", &dlg.VelaRect7},
                                                       {"Label1", &dlg.Label1},
                                                       {"Bevel1", &dlg.Bevel1},
                                                       {"EfontName", &dlg.EfontName},
                                                       {"VelaButton3", &dlg.VelaButton3},
                                                       {"Label3", &dlg.Label3},
                                                       {"Label2", &dlg.Label2},
                                                       {"Bevel2", &dlg.Bevel2},
                                                       {"Label10", &dlg.Label10},
                                                       {"Label9", &dlg.Label9},
                                                       {"Label5", &dlg.Label5},
                                                       {"C1", &dlg.C1},
                                                       {"c2", &dlg.c2},
                                                       {"Label7", &dlg.Label7},
                                                       {"Label8", &dlg.Label8},
                                                       {"sdfds", &dlg.sdfds},
                                                       {"bnc", &dlg.bnc},
                                                       {"bhc", &dlg.bhc},
                                                       {"VelaButton2", &dlg.VelaButton2},
                                                       {"VelaButton1", &dlg.VelaButton1}};
        const TControl& c = *controls.at(name);
        QCOMPARE(c.Left(), bounds.left());
        QCOMPARE(c.Top(), bounds.top());
        if (bounds.width() >= 0) {
            QCOMPARE(c.Width(), bounds.width());
            QCOMPARE(c.Height(), bounds.height());
        }
        if (auto* label = dynamic_cast<const TLabel*>(&c)) {
            QCOMPARE(label->Font().Height(), fontHeight);
            QCOMPARE(label->Font().Color, clWhite);
            QCOMPARE(label->Font().Name, name == "EfontName" ? QStringLiteral("Vela TNG Monitors")
                                                             : QStringLiteral("宋体"));
            if (name != "EfontName")
                QCOMPARE(label->Caption(), caption);
        }
        if (auto* button = dynamic_cast<const TVelaButton*>(&c)) {
            QCOMPARE(button->BStyle(), TBStyle::stRound);
            QCOMPARE(button->Font().Height(), fontHeight);
            QCOMPARE(button->Font().Name, QStringLiteral("宋体"));
            QCOMPARE(button->Caption(), caption);
        }
    }

    // A borderless black window whose frame, swatches and buttons are painted in the theme.
    void paintsThemedFrame() {
        InterfaceColor1 = clLime;
        ButtonNormalColor = clRed;
        InterfaceColor2 = clYellow;
        TConfigurationForm dlg([this] { form->ApplyTheme(); });
        dlg.ShowForm();
        QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(dlg)));
        QCOMPARE(dlg.ClientWidth(), 391);
        QCOMPARE(dlg.ClientHeight(), 225);
        QVERIFY(WidgetOf(dlg)->windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(dlg.VelaJoiner1.JStyle(), TJStyle::stDownRight);
        QCOMPARE(dlg.VelaJoiner2.JStyle(), TJStyle::stUpRight);
        const QImage shot = WidgetOf(dlg)->grab().toImage();
        QCOMPARE(shot.size(), QSize(391, 225));
        const auto at = [&](int x, int y) { return PixelAt(shot, x, y); };
        QCOMPARE(at(30, 100), clLime);    // left bar
        QCOMPARE(at(200, 3), clLime);     // top bar
        QCOMPARE(at(200, 221), clLime);   // bottom bar
        QCOMPARE(at(12, 12), clLime);     // top-left elbow
        QCOMPARE(at(12, 212), clLime);    // bottom-left elbow
        QCOMPARE(at(160, 144), clLime);   // swatch C1
        QCOMPARE(at(216, 144), clYellow); // swatch c2
        QCOMPARE(at(160, 192), clRed);    // swatch bnc
        QCOMPARE(at(290, 130), clBlack);  // ground
        QCOMPARE(at(390, 100), clBlack);
        // The OK button is a red pill with a white caption (blended at the glyphs' edges).
        QCOMPARE(at(344, 187), clRed);
        bool caption = false;
        for (int x = 320; x < 370; ++x)
            for (int y = 188; y < 206; ++y) {
                const TColor c = at(x, y);
                caption = caption || (RedOf(c) > 200 && GreenOf(c) > 200 && BlueOf(c) > 200);
            }
        QVERIFY(caption);
    }

    // The dialog shows the settings as they are, and OK at once stores exactly those, font
    // included; the caption colour is shown on its buttons but never written.
    void okAtOnceKeepsWhatItShowed() {
        EditorFont = QStringLiteral("DejaVu Serif");
        EditorFontSize = 13;
        EditorFontStyle = fsBold | fsStrikeOut;
        InterfaceColor1 = 0x123456;
        InterfaceColor2 = 0x234567;
        ButtonNormalColor = 0x345678;
        ButtonHighlightColor = 0x456789;
        ButtonTextColor = clYellow;
        const Theme before = CurrentTheme();
        RunDialog([](TConfigurationForm& dlg) {
            QCOMPARE(dlg.EfontName.Caption(), QStringLiteral("DejaVu Serif"));
            QCOMPARE(dlg.C1.Color(), 0x123456);
            QCOMPARE(dlg.c2.Color(), 0x234567);
            QCOMPARE(dlg.bnc.Color(), 0x345678);
            QCOMPARE(dlg.bhc.Color(), 0x456789);
            for (TVelaButton* b : {&dlg.VelaButton1, &dlg.VelaButton2, &dlg.VelaButton3}) {
                QCOMPARE(b->NColor(), 0x345678);
                QCOMPARE(b->HColor(), 0x456789);
                QCOMPARE(b->Font().Color, clYellow);
            }
            for (TVelaJoiner* j : {&dlg.VelaJoiner1, &dlg.VelaJoiner2})
                QCOMPARE(j->Color(), 0x123456);
            for (TVelaRect* r : {&dlg.VelaRect5, &dlg.VelaRect6, &dlg.VelaRect7})
                QCOMPARE(r->Color(), 0x123456);
            Click(dlg.VelaButton1);
        });
        QVERIFY(CurrentTheme() == before);
        QCOMPARE(EditorFont, QStringLiteral("DejaVu Serif"));
        QCOMPARE(EditorFontSize, 13);
        QCOMPARE(EditorFontStyle, uint8_t(fsBold | fsStrikeOut));
    }

    // The colour dialog opens on black the first time, then on the colour last chosen in it,
    // whatever the swatch shows; a cancelled pick leaves the swatch alone.
    void swatchTakesThePickedColour_data() {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addRow("C1 then c2") << "C1"
                                    << "c2";
        QTest::addRow("c2 then bnc") << "c2"
                                     << "bnc";
        QTest::addRow("bnc then bhc") << "bnc"
                                      << "bhc";
        QTest::addRow("bhc then C1") << "bhc"
                                     << "C1";
    }
    void swatchTakesThePickedColour() {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const TColor picked = 0x2060A0;
        RunDialog([&](TConfigurationForm& dlg) {
            TVelaRect& a = SwatchNamed(dlg, first);
            TVelaRect& b = SwatchNamed(dlg, second);
            const TColor bBefore = b.Color();
            TColor openedOn = -1;
            AnswerColor(picked, &openedOn);
            Click(a);
            QCOMPARE(openedOn, clBlack);
            QCOMPARE(a.Color(), picked);
            QCOMPARE(CentrePixel(a), picked);
            AnswerColor(std::nullopt, &openedOn);
            Click(b);
            QCOMPARE(openedOn, picked);
            QCOMPARE(b.Color(), bBefore);
            Click(dlg.VelaButton2);
        });
    }

    // Each opening is a new dialog: picks of an earlier, cancelled one are gone, and its colour
    // dialog starts on black again.
    void eachOpeningIsFresh() {
        RunDialog([](TConfigurationForm& dlg) {
            AnswerColor(clRed);
            Click(dlg.C1);
            QCOMPARE(dlg.C1.Color(), clRed);
            AnswerFont(DialogFont("DejaVu Sans", 20, fsItalic));
            Click(dlg.VelaButton3);
            Click(dlg.VelaButton2);
        });
        RunDialog([](TConfigurationForm& dlg) {
            QCOMPARE(dlg.C1.Color(), InterfaceColor1);
            QCOMPARE(dlg.EfontName.Caption(), EditorFont);
            TColor openedOn = -1;
            AnswerColor(std::nullopt, &openedOn);
            Click(dlg.C1);
            QCOMPARE(openedOn, clBlack);
            Click(dlg.VelaButton2);
        });
    }

    // A chosen font shows only its face; size and style take effect on OK.
    void chosenFontAppliesOnOk_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("style");
        QTest::addColumn<QString>("styleName");
        QTest::addRow("plain") << "DejaVu Serif" << 14 << 0 << "Book";
        QTest::addRow("bold italic")
            << "DejaVu Sans" << 9 << int(fsBold | fsItalic) << "Bold Oblique";
        QTest::addRow("underline strike-out")
            << "DejaVu Sans Mono" << 22 << int(fsUnderline | fsStrikeOut) << "Book";
        QTest::addRow("every style")
            << "Liberation Serif" << 11 << int(fsBold | fsItalic | fsUnderline | fsStrikeOut)
            << "Bold Italic";
    }
    void chosenFontAppliesOnOk() {
        QFETCH(QString, family);
        QFETCH(int, points);
        QFETCH(int, style);
        QFETCH(QString, styleName);
        RunDialog([&](TConfigurationForm& dlg) {
            QFont openedOn;
            AnswerFont(DialogFont(family, points, uint8_t(style), styleName), &openedOn);
            Click(dlg.VelaButton3);
            QCOMPARE(openedOn.pointSize(), 10); // the editor font's, as the dialog opened
            QVERIFY(!openedOn.bold() && !openedOn.italic());
            QCOMPARE(dlg.EfontName.Caption(), family);
            QCOMPARE(EditorFont, QStringLiteral("Courier New")); // nothing stored yet
            Click(dlg.VelaButton1);
        });
        QCOMPARE(EditorFont, family);
        QCOMPARE(EditorFontSize, points);
        QCOMPARE(int(EditorFontStyle), style);
        const TFont& shown = form->AreaTesto.Font();
        QCOMPARE(shown.Name, family);
        QCOMPARE(shown.Size(), points);
        QCOMPARE(int(shown.Style), style);
    }

    // The font dialog opens on the editor font, plain faces whose plain style is not called
    // "Normal" included, and a face this system draws through a substitute on that substitute;
    // so confirming it unchanged changes nothing.
    void fontDialogOpensOnTheEditorFont_data() {
        QTest::addColumn<QString>("family");
        QTest::addColumn<QString>("shownAs");
        QTest::addColumn<int>("points");
        QTest::addColumn<int>("style");
        QTest::addRow("plain Book face") << "DejaVu Serif"
                                         << "DejaVu Serif" << 12 << 0;
        QTest::addRow("plain Regular face") << "Liberation Sans"
                                            << "Liberation Sans" << 16 << 0;
        QTest::addRow("bold italic") << "Liberation Serif"
                                     << "Liberation Serif" << 10 << int(fsBold | fsItalic);
        QTest::addRow("underlined") << "DejaVu Sans Mono"
                                    << "DejaVu Sans Mono" << 8 << int(fsUnderline);
        QTest::addRow("default face, drawn by its substitute") << "Courier New"
                                                               << "Liberation Mono" << 10 << 0;
    }
    void fontDialogOpensOnTheEditorFont() {
        QFETCH(QString, family);
        QFETCH(QString, shownAs);
        QFETCH(int, points);
        QFETCH(int, style);
        EditorFont = family;
        EditorFontSize = points;
        EditorFontStyle = uint8_t(style);
        RunDialog([&](TConfigurationForm& dlg) {
            QFont openedOn;
            AnswerFont(std::nullopt, &openedOn, true);
            Click(dlg.VelaButton3);
            QCOMPARE(openedOn.family(), shownAs);
            QCOMPARE(openedOn.pointSize(), points);
            Click(dlg.VelaButton1);
        });
        QCOMPARE(EditorFont, family);
        QCOMPARE(EditorFontSize, points);
        QCOMPARE(int(EditorFontStyle), style);
    }

    // OK writes the four colours and the main window takes them at once, on the screen too; the
    // pop-up edit menu keeps its own colours, the caption colour stays and nothing is stored yet.
    void okRecoloursTheMainWindow() {
        TPOPMenu& popup = *form->POPMenu;
        const auto storedBefore = SettingsFiles();
        const TColor c1 = 0x00A000, c2 = 0x0000C0, normal = 0x808000, highlight = 0x008080;
        RunDialog([&](TConfigurationForm& dlg) {
            for (auto [swatch, color] :
                 {std::pair{&dlg.C1, c1}, std::pair{&dlg.c2, c2}, std::pair{&dlg.bnc, normal},
                  std::pair{&dlg.bhc, highlight}}) {
                AnswerColor(color);
                Click(*swatch);
            }
            QCOMPARE(InterfaceColor1, 0xFF0000); // nothing stored before OK
            Click(dlg.VelaButton1);
        });
        QVERIFY(CurrentTheme() == (Theme{c1, c2, normal, highlight, clWhite}));
        QVERIFY(SettingsFiles() == storedBefore); // stored only when the main window closes
        QCOMPARE(form->VelaJoiner1.Color(), c1);
        QCOMPARE(CentrePixel(form->Vline1), c1);
        QCOMPARE(CentrePixel(form->Hline1), c1);
        QCOMPARE(form->VelaJoiner2.Color(), c2);
        QCOMPARE(CentrePixel(form->Hline2), c2);
        QCOMPARE(form->MinimButt.NColor(), c2);
        for (int k = 1; k <= 10; ++k) {
            QCOMPARE(form->MenuButton(k).NColor(), normal);
            QCOMPARE(form->MenuButton(k).HColor(), highlight);
            QCOMPARE(form->MenuButton(k).Font().Color, clWhite);
        }
        QCOMPARE(form->SRReplaceAll.NColor(), normal);
        QCOMPARE(popup.Undobutton.NColor(), 0xFF0000);
        QCOMPARE(popup.Undobutton.HColor(), 0xFF8000);
    }

    // Cancel drops every pick: settings and main window stay as they were.
    void cancelChangesNothing() {
        const Theme before = CurrentTheme();
        const TFont editorBefore = form->AreaTesto.Font();
        RunDialog([](TConfigurationForm& dlg) {
            for (TVelaRect* swatch : {&dlg.C1, &dlg.c2, &dlg.bnc, &dlg.bhc}) {
                AnswerColor(clRed);
                Click(*swatch);
            }
            AnswerFont(DialogFont("DejaVu Serif", 30, fsBold));
            Click(dlg.VelaButton3);
            Click(dlg.VelaButton2);
        });
        QVERIFY(CurrentTheme() == before);
        QCOMPARE(EditorFont, QStringLiteral("Courier New"));
        QCOMPARE(EditorFontSize, 10);
        QCOMPARE(EditorFontStyle, uint8_t(0));
        QVERIFY(form->AreaTesto.Font() == editorBefore);
        QCOMPARE(form->VelaJoiner1.Color(), 0xFF0000);
        QCOMPARE(CentrePixel(form->Vline1), 0xFF0000);
        QCOMPARE(form->MenuButton(1).NColor(), 0xFF0000);
    }

    // Cancelled choosers leave the dialog as it was.
    void cancelledChoosersChangeNothing() {
        RunDialog([](TConfigurationForm& dlg) {
            AnswerColor(std::nullopt);
            Click(dlg.C1);
            QCOMPARE(dlg.C1.Color(), InterfaceColor1);
            AnswerFont(std::nullopt);
            Click(dlg.VelaButton3);
            QCOMPARE(dlg.EfontName.Caption(), EditorFont);
            Click(dlg.VelaButton1);
        });
        QCOMPARE(EditorFont, QStringLiteral("Courier New"));
        QCOMPARE(EditorFontSize, 10);
        QCOMPARE(InterfaceColor1, 0xFF0000);
    }
};

QUILLON_TEST_MAIN_APP(TestConfiguration)
#include "tst_configuration.moc"
