// The main window: composition, layout after resizes, the window buttons, placement, start-up
// and the close sequence, driven through the real form offscreen.

#include "AboutFormUnit.h"
#include "Application.h"
#include "Exception.h"
#include "InternalProc.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "NamedMutex.h"
#include "POPMenuUnit.h"
#include "ProgramFunction.h"
#include "Quillon.h"
#include "Registry.h"
#include "Settings.h"
#include "TestSupport.h"

#include "ControlWidgets.h"
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSettings>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace testsupport;

// Every test gets a newly built form that is still hidden. Most of them call Show first; the
// others check the state before showing, or write files that are read only when the window is
// shown. Input goes to the real widgets, and results are read from the controls, from grabbed
// pixels or from the files a close leaves behind.
class TestMainForm : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

    // Waiting for exposure matters for what follows: sizes, positions and pixels mean little until
    // the window is really on the screen.
    void Show() {
        form->ShowForm();
        QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*form)));
    }
    // The grab renders the window with all its children, so its pixels are in the window's own
    // coordinates.
    QImage Grab() { return WidgetOf(*form)->grab().toImage(); }
    // The rectangle is relative to the control's parent, not to the window.
    static QRect Geometry(TControl& c) { return WidgetOf(c)->geometry(); }

private slots:
    // Settings and both stored files are cleared before the form is built, so nothing an earlier
    // test saved can reach the new one. The form is left hidden on purpose.
    void init() {
        ResetAnswers();
        ResetSettingsToDefaults();
        QFile::remove(TFormPlacement::DefaultIniFile());
        QFile::remove(SettingsFilePath());
        form = std::make_unique<TMainForm>();
    }
    // Answers to dialogs are prepared ahead of time, so a dialog that never came would go
    // unnoticed inside a test. Checking the counts here catches it after every test.
    void cleanup() {
        QCOMPARE(PendingAnswers(), 0);
        QCOMPARE(MissedAnswers(), 0);
        form.reset();
    }

    // The first half looks at the form before it is shown, the second at what showing changes. The
    // panel goes from 144 to 0, and five of the ten menu buttons are visible at the top level.
    void startsUntitledAtTheTopLevelWithThePanelClosedOnShow() {
        QCOMPARE(Application()->Title(), QStringLiteral("Quillon 0.9.0 RC1"));
        QCOMPARE(form->Document.FileName, QStringLiteral("无标题"));
        QCOMPARE(form->Caption(), QStringLiteral("无标题 - Quillon 0.9.0 RC1"));
        QCOMPARE(form->FnameLab.Caption(), QStringLiteral("无标题"));
        QVERIFY(!form->AreaTesto.Modified());
        QCOMPARE(form->Menu.Level, 0);
        QCOMPARE(form->DialogContainer.Height(), 144); // designed open until shown
        Show();
        QCOMPARE(form->DialogContainer.Height(), 0);
        QCOMPARE(form->ClientWidth(), 559);
        QCOMPARE(form->ClientHeight(), 374);
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(form->MenuButton(k).Visible(), k <= 5);
        QTRY_VERIFY(form->AreaTesto.Focused());
    }

    void startupCreatesTheThreeWindowsInOrder() {
        // The form built by init has to go first, or it would be counted among the program's
        // forms.
        form.reset();
        QVERIFY(!TNamedMutex::Exists(QStringLiteral("BV2KQuillon")));
        auto program = StartProgram(*Application());
        QVERIFY(TNamedMutex::Exists(QStringLiteral("BV2KQuillon")));
        const auto& forms = Application()->Forms();
        QCOMPARE(forms.size(), size_t(3));
        QVERIFY(dynamic_cast<TMainForm*>(forms[0]));
        QVERIFY(dynamic_cast<TPOPMenu*>(forms[1]));
        QVERIFY(dynamic_cast<TAboutForm*>(forms[2]));
        // The main form must be created first, as it is the one the application takes as its main
        // window.
        QCOMPARE(Application()->MainForm(), forms[0]);
        QCOMPARE(Application()->Title(), QStringLiteral("Quillon 0.9.0 RC1"));
        for (TForm* f : forms)
            QVERIFY(!f->IsShowing());
        // The other two entries must be the very objects the main form holds, not second copies of
        // the same classes.
        QCOMPARE(forms[1], program->MainForm->POPMenu.get());
        QCOMPARE(forms[2], program->MainForm->AboutForm.get());
        QCOMPARE(program->MainForm->AboutForm->VersionCaption.Caption(),
                 QStringLiteral("0.9.0 RC1"));
        // Releasing the program has to take every form off the application's list and give up the
        // named mutex, or a later start would seem to find a running copy.
        program.reset();
        QVERIFY(Application()->Forms().empty());
        QVERIFY(!TNamedMutex::Exists(QStringLiteral("BV2KQuillon")));
    }

    void aboutFormShowsModallyAndClosesWithOk() {
        TAboutForm& about = *form->AboutForm;
        // The click is prepared first because the menu command returns only after the modal form
        // has closed. The checks below therefore see its final state.
        AnswerNextModal([&](QWidget* dialog) {
            QCOMPARE(dialog, WidgetOf(about));
            QTest::mouseClick(WidgetOf(about.VelaButton1), Qt::LeftButton);
        });
        // The command is run by its place in the menu: the second entry of level 40.
        EnterMenuLevel(form->Menu, 40);
        form->RunMenuCommand(2);
        QVERIFY(!about.IsShowing());
        QCOMPARE(about.ModalResult, TModalResult::mrOk);
        QCOMPARE(about.VersionCaption.Caption(), QStringLiteral("0.9.0 RC1"));
        QCOMPARE(WidgetOf(about)->size(), QSize(347, 163));
    }

    void popupMenuRunsAnEditCommandAndHides() {
        TPOPMenu& popup = *form->POPMenu;
        form->AreaTesto.SetText(QStringLiteral("abc"));
        popup.ShowForm();
        QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(popup)));
        // A real mouse click is used, so the button's own handling runs, and with it both the edit
        // command and the hiding.
        QTest::mouseClick(WidgetOf(popup.Selectallbutton), Qt::LeftButton);
        QCOMPARE(form->AreaTesto.SelLength(), 3);
        QVERIFY(!popup.IsShowing());
        QCOMPARE(popup.Selectallbutton.Top(), 120);
        QCOMPARE(popup.Undobutton.Caption(), QStringLiteral("撤销"));
    }

    void regionsAndFrameFollowTheWindowSize_data() {
        // The designed height of 374 is below the 385 at which dragging stops, so the first row
        // also covers a window lower than the minimum row.
        QTest::addColumn<int>("w");
        QTest::addColumn<int>("h");
        QTest::addRow("designed") << 559 << 374;
        QTest::addRow("minimum") << 400 << 385;
        QTest::addRow("wide") << 790 << 420;
        QTest::addRow("tall") << 480 << 590;
    }
    void regionsAndFrameFollowTheWindowSize() {
        QFETCH(int, w);
        QFETCH(int, h);
        Show();
        WidgetOf(*form)->resize(w, h);
        // The width is waited for because the resize reaches the form as an event. Once it has
        // arrived, the height and the layout are expected to be complete.
        QTRY_COMPARE(form->Width(), w);
        QCOMPARE(form->Height(), h);

        // Top 89, bottom 25 and left 97 are fixed, and the pages take the rest. In the wide row,
        // 790 by 420, the pages start at (97, 89) and measure 693 by 306.
        QCOMPARE(Geometry(form->Panelboh), QRect(0, 0, w, 89));
        QCOMPARE(Geometry(form->Panel2), QRect(0, h - 25, w, 25));
        QCOMPARE(Geometry(form->Panel3), QRect(0, 89, 97, h - 89 - 25));
        QCOMPARE(Geometry(form->Pages), QRect(97, 89, w - 97, h - 89 - 25));
        // The text fills its parent completely, which is why its rectangle starts at 0, 0 while
        // the size is that of the pages.
        QCOMPARE(Geometry(form->AreaTesto), QRect(0, 0, w - 97, h - 89 - 25));

        // Window buttons side by side, ending 3 px from the right edge; the name 10 px from it.
        QCOMPARE(form->Closebutt.Left() + form->Closebutt.Width(), w - 3);
        // Each window button starts 15 px left of the next, so the three stay together when the
        // right edge moves.
        QCOMPARE(form->MaxNormButt.Left() + 15, form->Closebutt.Left());
        QCOMPARE(form->MinimButt.Left() + 15, form->MaxNormButt.Left());
        QCOMPARE(form->TText.Left() + form->TText.Width(), w - 10);
        for (TShape* bar : {&form->Hline1, &form->Hline2, &form->Hline3, &form->Hline4,
                            &form->Hline5, &form->hline6})
            QCOMPARE(bar->Width(), w);
        QCOMPARE(form->Vline1.Height(), h);

        // Real pixels: the bars reach the right edge, the tall bar reaches the lower frame.
        const QImage img = Grab();
        // The last column, w - 1, is sampled because a bar that kept its old width would leave
        // just that column unpainted.
        QCOMPARE(PixelAt(img, w - 1, 64 + 3), InterfaceColor1);          // Hline1
        QCOMPARE(PixelAt(img, w - 1, 53 + 3), InterfaceColor2);          // Hline2
        QCOMPARE(PixelAt(img, w - 1, h - 25 + 18 + 3), InterfaceColor1); // Hline4
        // At h - 30 the point is 5 px above the bottom panel, which starts at h - 25. A tall bar
        // that did not grow with the window would be missing there.
        QCOMPARE(PixelAt(img, 8 + 40, h - 30), InterfaceColor1); // Vline1 above the lower joiner
        QCOMPARE(PixelAt(img, w - 60, 40), clBlack);             // inside the title area
    }

    void maximumSizeIsTheWorkAreaPlusSeven() {
        Show();
        // The limit is checked after a resize and with a wait, since it is the widget's own
        // maximum that counts and not a value held by the form.
        WidgetOf(*form)->resize(500, 400);
        const TRect wa = DesktopWorkArea();
        QTRY_COMPARE(WidgetOf(*form)->maximumWidth(), wa.Width() + 7);
        QCOMPARE(WidgetOf(*form)->maximumHeight(), wa.Height() + 7);
    }

    void draggingTheBorderStopsAtTheMinimumSize() {
        Show();
        QWidget* w = WidgetOf(*form);
        // The point is 2 px inside the corner, (557, 372) at the designed size, so it lies within
        // the border that resizes the window.
        const QPoint corner(w->width() - 2, w->height() - 2);
        // The press lands on the lower frame; the form's border takes it before the control.
        QWidget* target = w->childAt(corner);
        QVERIFY(target);
        // Mouse events are sent to the child that lies under the point, so the position has to be
        // turned into that child's coordinates.
        const QPoint local = target->mapFrom(w, corner);
        QTest::mousePress(target, Qt::LeftButton, {}, local);
        QTest::mouseMove(target, local - QPoint(400, 300));
        QTest::mouseRelease(target, Qt::LeftButton, {}, local - QPoint(400, 300));
        // The drag asks for 159 by 74 from 559 by 374. The width stops at 400, and the height even
        // grows to 385, because the minimum is above the designed height.
        QTRY_COMPARE(w->width(), 400);
        QCOMPARE(w->height(), 385);
    }

    void draggingTheHandleMovesTheWindow() {
        Show();
        QWidget* w = WidgetOf(*form);
        const QPoint before = w->pos();
        QWidget* handle = WidgetOf(form->Image1);
        QTest::mousePress(handle, Qt::LeftButton, {}, QPoint(30, 30));
        QTest::mouseMove(handle, QPoint(30 + 25, 30 + 15));
        QTest::mouseRelease(handle, Qt::LeftButton, {}, QPoint(30 + 25, 30 + 15));
        // The window must move by exactly the pointer's way, 25 right and 15 down from where it
        // was.
        QTRY_COMPARE(w->pos(), before + QPoint(25, 15));
        // Elsewhere on the frame a drag moves nothing.
        const QPoint after = w->pos();
        // The same gesture on the name is the counter-test: only the handle may start a move.
        QWidget* name = WidgetOf(form->TText);
        QTest::mousePress(name, Qt::LeftButton, {}, QPoint(5, 5));
        QTest::mouseMove(name, QPoint(50, 50));
        QTest::mouseRelease(name, Qt::LeftButton, {}, QPoint(50, 50));
        QCOMPARE(w->pos(), after);
    }

    void maximiseButtonFollowsTheRecordedState() {
        Show();
        // The captions are single characters: "5" while the window is normal and "6" while it is
        // maximised.
        QCOMPARE(form->MaxNormButt.Caption(), QStringLiteral("5"));
        QTest::mouseClick(WidgetOf(form->MaxNormButt), Qt::LeftButton);
        QTRY_COMPARE(form->WindowState(), TWindowState::wsMaximized);
        QCOMPARE(form->MaxNormButt.Caption(), QStringLiteral("6"));
        QTest::mouseClick(WidgetOf(form->MaxNormButt), Qt::LeftButton);
        QTRY_COMPARE(form->WindowState(), TWindowState::wsNormal);
        QCOMPARE(form->MaxNormButt.Caption(), QStringLiteral("5"));

        // Minimised and restored by the system: the button still acts on the real state.
        WidgetOf(*form)->showMinimized();
        QTRY_COMPARE(form->WindowState(), TWindowState::wsMinimized);
        WidgetOf(*form)->showNormal();
        QTRY_COMPARE(form->WindowState(), TWindowState::wsNormal);
        // After the minimise and restore, one click must maximise. A button that had recorded the
        // wrong state would need a second click, or restore a window that is already normal.
        QTest::mouseClick(WidgetOf(form->MaxNormButt), Qt::LeftButton);
        QTRY_COMPARE(form->WindowState(), TWindowState::wsMaximized);
    }

    void placementIsRememberedBetweenRuns() {
        Show();
        WidgetOf(*form)->setGeometry(120, 90, 640, 480);
        QTRY_COMPARE(WidgetOf(*form)->geometry(), QRect(120, 90, 640, 480));
        // Closing stores the placement, and a second form stands for the next run. It takes the
        // stored rectangle when it is shown.
        form->Close();
        QTRY_VERIFY(!form->IsShowing());
        form = std::make_unique<TMainForm>();
        Show();
        QCOMPARE(WidgetOf(*form)->geometry(), QRect(120, 90, 640, 480));
    }

    // Whatever a careless hand leaves in the file, the window comes back on a screen, at least
    // its minimum size (or its designed one, where that is smaller), and no arithmetic on the
    // stored numbers overflows.
    void storedPlacementIsBroughtBack_data() {
        // The numbers are kept as text so that a row can hold values that fit into no int.
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("top");
        QTest::addColumn<QString>("width");
        QTest::addColumn<QString>("height");
        QTest::addColumn<QSize>("size");
        QTest::addRow("off every screen") << "9000"
                                          << "-4000"
                                          << "600"
                                          << "400" << QSize(600, 400);
        // 2147483000 plus the width of 1000 is 2147484000, past the largest int of 2147483647. A
        // right edge worked out in plain int would overflow.
        QTest::addRow("near the end of int") << "2147483000"
                                             << "0"
                                             << "1000"
                                             << "700" << QSize(1000, 700);
        QTest::addRow("beyond int") << "-99999999999"
                                    << "99999999999"
                                    << "640"
                                    << "480" << QSize(640, 480);
        // The designed height is below the smallest the user may drag the window to: a window
        // never touched comes back as it was, not a little taller each start.
        QTest::addRow("the designed size") << "100"
                                           << "100"
                                           << "559"
                                           << "374" << QSize(559, 374);
        // The width rises to the minimum of 400, which is less than the designed 559. The height
        // rises only to the designed 374, since that is below the minimum of 385.
        QTest::addRow("one pixel") << "100"
                                   << "100"
                                   << "1"
                                   << "1" << QSize(400, 374);
    }
    void storedPlacementIsBroughtBack() {
        QFETCH(QString, left);
        QFETCH(QString, top);
        QFETCH(QString, width);
        QFETCH(QString, height);
        QFETCH(QSize, size);
        {
            // The inner block ends the life of the settings object, which writes the file out.
            // Without it the form could be shown before the values are on disk.
            QSettings ini(TFormPlacement::DefaultIniFile(), QSettings::IniFormat);
            ini.beginGroup("TMainForm");
            ini.setValue("Left", left);
            ini.setValue("Top", top);
            ini.setValue("Width", width);
            ini.setValue("Height", height);
        }
        Show();
        const QRect g = WidgetOf(*form)->geometry();
        const TRect wa = DesktopWorkArea();
        // A small screen may not have room for the row's size, so the expected size is cut to the
        // work area first. The row thus holds on any screen.
        QCOMPARE(g.size(), size.boundedTo(QSize(wa.Width(), wa.Height())));
        // Only the top left corner has to lie in the work area: that is enough to have the window
        // back within reach.
        QVERIFY(QRect(wa.Left, wa.Top, wa.Width(), wa.Height()).contains(g.topLeft()));
    }

    void ctrlHomeAndCtrlEndActOnRelease() {
        Show();
        form->AreaTesto.SetText(QStringLiteral("abc"));
        form->AreaTesto.SetSelStart(1);
        QWidget* editor = ViewOf(form->AreaTesto);
        // Only releases are sent, with no press before them, so the movement cannot come from the
        // editor's own handling of the pressed key.
        QTest::keyRelease(editor, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(form->AreaTesto.SelStart(), 3); // the end of a text without a final line break
        QTest::keyRelease(editor, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(form->AreaTesto.SelStart(), 0);
        form->AreaTesto.SetSelStart(2);
        QTest::keyRelease(editor, Qt::Key_End, Qt::NoModifier);
        // Without Ctrl the release must leave the caret at 2, which shows that the modifier is
        // looked at.
        QCOMPARE(form->AreaTesto.SelStart(), 2);
        // In a text taller than the window the caret comes into view at either end.
        form->AreaTesto.SetText(QStringLiteral("line\n").repeated(2000) + QStringLiteral("end"));
        // An empty rectangle for the character at the caret is taken to mean that it is scrolled
        // out of view.
        const auto caretShown = [&] {
            return !CharRectOf(form->AreaTesto, form->AreaTesto.SelStart()).isEmpty();
        };
        QTest::keyRelease(editor, Qt::Key_End, Qt::ControlModifier);
        // 2000 lines of five characters and the final three make 10003, so the end lies far below
        // the first screenful and the view has to scroll.
        QCOMPARE(form->AreaTesto.SelStart(), form->AreaTesto.TextLength());
        QVERIFY(caretShown());
        QTest::keyRelease(editor, Qt::Key_Home, Qt::ControlModifier);
        QCOMPARE(form->AreaTesto.SelStart(), 0);
        QVERIFY(caretShown());
    }

    void typingRepaintsTheWholeWindow() {
        Show();
        struct PaintCounter : QObject {
            int paints = 0;
            // The filter only counts. Returning false lets the event go on, so the bar is painted
            // as usual.
            bool eventFilter(QObject*, QEvent* e) override {
                paints += e->type() == QEvent::Paint;
                return false;
            }
        } counter;
        WidgetOf(form->Hline3)->installEventFilter(&counter); // far from the text
        form->AreaTesto.SetFocus();
        QTest::keyClick(ViewOf(form->AreaTesto), Qt::Key_X);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("x"));
        // The count must be exactly one: none would mean that only the text was repainted, more
        // that a single key repaints the window several times over.
        QCOMPARE(counter.paints, 1);
        QVERIFY(form->AreaTesto.Modified());
    }

    // The theme is what the window paints: bars and frame in the first colour, their partners
    // and the window buttons in the second, the menu buttons' faces and captions in theirs (the
    // highlight only shows under the pointer); the editor takes the font.
    void themeColoursReachTheirElements() {
        // The five colours all differ, so an element painted in another one's colour cannot pass.
        // They are global settings, and the reset in init puts them back for the next test.
        InterfaceColor1 = 0x0000FF;
        InterfaceColor2 = 0x00FF00;
        ButtonNormalColor = 0x112233;
        ButtonHighlightColor = 0x445566;
        ButtonTextColor = 0x778899;
        EditorFont = QStringLiteral("Liberation Mono");
        EditorFontSize = 14;
        EditorFontStyle = 1;
        form->ApplyTheme();
        Show();
        for (TControl* c :
             std::initializer_list<TControl*>{&form->Vline1, &form->Hline1, &form->Hline4})
            QCOMPARE(CentrePixel(*c), 0x0000FF);
        for (TControl* c :
             std::initializer_list<TControl*>{&form->Shape1, &form->Hline2, &form->Hline3})
            QCOMPARE(CentrePixel(*c), 0x00FF00);
        // The joiners and buttons are searched for the colour anywhere on them, whereas the plain
        // bars above can be judged by their middle pixel.
        QVERIFY(PaintsColour(form->VelaJoiner1, 0x0000FF));
        QVERIFY(PaintsColour(form->VelaJoiner3, 0x00FF00));
        QVERIFY(PaintsColour(form->Closebutt, 0x00FF00));
        // The window buttons' highlight stays yellow: it is not taken from the theme's highlight
        // colour.
        QCOMPARE(form->Closebutt.HColor(), clYellow);
        for (int k = 1; k <= 5; ++k) { // the shown ones
            QVERIFY(PaintsColour(form->MenuButton(k), 0x112233));
            QVERIFY(PaintsColour(form->MenuButton(k), 0x778899));
            QVERIFY(!PaintsColour(form->MenuButton(k), 0x445566));
        }
        // All ten buttons are asked for their highlight, including the hidden ones, which show up
        // only in deeper menu levels and must have the new colour by then.
        for (int k = 1; k <= 10; ++k)
            QCOMPARE(form->MenuButton(k).HColor(), 0x445566);
        QCOMPARE(form->AreaTesto.Font().Name, QStringLiteral("Liberation Mono"));
        QCOMPARE(form->AreaTesto.Font().Size(), 14);
        QCOMPARE(form->AreaTesto.Font().Style, uint8_t(1));
    }

    void closeWithUnsavedChanges_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addRow("cancel keeps the window") << QStringLiteral("取消") << false;
        // An empty answer stands for pressing Escape instead of a button.
        QTest::addRow("escape keeps the window") << QString() << false;
        QTest::addRow("no closes without saving") << QStringLiteral("否(&N)") << true;
    }
    void closeWithUnsavedChanges() {
        // The answer decides whether the window closes; the text and its flag stay either way.
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        Show();
        form->AreaTesto.SetText(QStringLiteral("draft"));
        form->AreaTesto.SetModified(true);
        if (answer.isEmpty())
            EscapeNextModal();
        else
            PressOnNextModal(answer);
        // The question comes up inside this call, so the answer had to be set up before it. What
        // the dialog showed is read back afterwards from the record of the last one seen.
        ExitProgram(*form);
        QCOMPARE(LastSeenDialog().title, QStringLiteral("确认"));
        QVERIFY(LastSeenDialog().labels.contains(QStringLiteral("保存改变吗?")));
        QCOMPARE(LastSeenDialog().defaultButton, QStringLiteral("是(&Y)"));
        QCOMPARE(form->IsShowing(), !closes);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("draft"));
        QVERIFY(form->AreaTesto.Modified());
        // Settings and placement are stored only by a close that happened.
        QCOMPARE(QFile::exists(SettingsFilePath()), closes);
        QCOMPARE(QFile::exists(TFormPlacement::DefaultIniFile()), closes);
    }

    void closeWithYesSavesThenCloses() {
        Show();
        const QString path = QDir::tempPath() + "/closing.txt";
        QFile::remove(path);
        form->AreaTesto.SetText(QStringLiteral("keep me"));
        form->AreaTesto.SetModified(true);
        // Two answers are queued in the order of the dialogs: first the question, then the file
        // dialog, which appears because the document has no name yet.
        PressOnNextModal(QStringLiteral("是(&Y)"));
        ChooseFileInNextModal(path);
        form->Close();
        QVERIFY(!form->IsShowing());
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The file must hold just the seven bytes of the text, with no mark in front and no line
        // break added.
        QCOMPARE(f.readAll(), QByteArray("keep me"));
    }

    void cleanCloseStoresSettingsAndAsksNothing() {
        Show();
        WrapText = true;
        SoundsOn = false;
        form->Close();
        QVERIFY(!form->IsShowing());
        // The values in memory are set back first, so the ones compared below can only have come
        // from the file.
        ResetSettingsToDefaults();
        LoadSettings();
        QCOMPARE(WrapText, true);
        QCOMPARE(SoundsOn, false);
    }

    void aSettingsWriteErrorIsReportedOnceAndTheWindowCloses() {
        Show();
        // A regular file where the settings folder belongs: nothing can be written there.
        const QString folder = QFileInfo(SettingsFilePath()).absolutePath();
        // The folder has to go before a file of the same name can take its place.
        QDir(folder).removeRecursively();
        QFile blocker(folder);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        QStringList reported;
        // The handler keeps the messages in a list and not in one string, so that a second report
        // would show.
        Application()->OnException = [&](const QString& m) { reported << m; };
        PressOnNextModal(QStringLiteral("确定"));
        form->Close();
        // The handler refers to a local variable, so it is taken off before that variable goes out
        // of scope.
        Application()->OnException = nullptr;
        // The blocking file is removed again, or the following tests could not store any settings.
        QFile::remove(folder);
        // One message is expected although several settings are stored: the first that fails,
        // WrapText, ends the writing. The window closes all the same.
        QCOMPARE(reported, QStringList{QStringLiteral("Failed to set data for 'WrapText'.")});
        QVERIFY(!form->IsShowing());
    }

    void errorsReachTheGeneralErrorBox() {
        Show();
        QString reported;
        Application()->OnException = [&](const QString& m) { reported = m; };
        // The button's handler is replaced by one that throws, so the error takes the path of any
        // failure in an event handler.
        form->Closebutt.OnClick = [](TObject*) {
            throw EFCreateError("Cannot create file /nowhere/x");
        };
        PressOnNextModal(QStringLiteral("确定"));
        QTest::mouseClick(WidgetOf(form->Closebutt), Qt::LeftButton);
        Application()->OnException = nullptr;
        // The exception's text has no full stop and the report has one. The last check shows the
        // other case: a text that already ends in a full stop gets no second one.
        QCOMPARE(reported, QStringLiteral("Cannot create file /nowhere/x."));
        QCOMPARE(LastSeenDialog().title, QStringLiteral("Quillon 0.9.0 RC1"));
        QCOMPARE(TApplication::WithFullStop(QStringLiteral("done.")), QStringLiteral("done."));
    }
};

QUILLON_TEST_MAIN_APP(TestMainForm)
#include "tst_mainform.moc"
