// Keyboard shortcuts, the switches with their indicators, the help page, date insertion and the
// right-click pop-up menu, through the real main window.

#include "Application.h"
#include "Clipboard.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "POPMenuUnit.h"
#include "ProgramFiles.h"
#include "ProgramFunction.h"
#include "Settings.h"
#include "Shell.h"
#include "TestSupport.h"

#include "ControlWidgets.h"
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QScopeGuard>
#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace testsupport;

// Drives the real main window with simulated keys and clicks and checks the editor's text, the
// clipboard, the global switches and the dialogs that appear. Every test gets a newly started form
// from init, which cleanup takes down again. Requests to open a page go to a handler that only
// records them in opened, so no outside program starts. Dialogs block their caller, so a test has
// to say how the next one is answered before it triggers it.
class TestShortcuts : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    // Borrowed from the form, which owns it; valid only between init and cleanup.
    TPOPMenu* popup = nullptr;
    QStringList opened;

    QWidget* Editor() { return ViewOf(form->AreaTesto); }
    // What colour the indicator's caption is drawn in, on its black ground: "yellow" or "green"
    // (the glyphs' edges are blended, so the hue is what counts).
    static QString CaptionColour(const TImage& image) {
        const QImage img = image.Picture()->Image();
        int yellow = 0, green = 0;
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) {
                const QColor c = img.pixelColor(x, y);
                // Skips the black ground and anything with a noticeable share of blue. A remaining
                // pixel is yellow when its red is over half its green: (200,200,0) counts as
                // yellow, (0,128,0) as green.
                if (c.green() > 60 && c.blue() < 20)
                    ++(c.red() > c.green() / 2 ? yellow : green);
            }
        // A single pixel of the other hue, or no coloured pixel at all, gives "mixed", which
        // matches neither expected colour and fails the test.
        return yellow > 0 && green == 0 ? "yellow" : green > 0 && yellow == 0 ? "green" : "mixed";
    }

private slots:
    void init() {
        opened.clear();
        // Returning true reports the page as opened. The handler holds a pointer to this object,
        // so cleanup takes it out again.
        Shell::SetOpenHandler([this](const QString& t) {
            opened << t;
            return true;
        });
        StartMainForm(form);
        popup = form->POPMenu.get();
        form->AreaTesto.SetFocus();
    }
    void cleanup() {
        // Cleared before the form goes, so that it never points to a destroyed menu.
        popup = nullptr;
        FinishMainForm(form);
        Shell::SetOpenHandler(nullptr);
    }

    void ctrlLettersRunTheirCommands_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>(
            "text"); // after the key, from "hello world" with "world" selected
        QTest::addColumn<QString>("clipboard");
        QTest::addRow("ctrl+c copies")
            << int(Qt::Key_C) << int(Qt::ControlModifier) << "hello world"
            << "world";
        QTest::addRow("ctrl+x cuts") << int(Qt::Key_X) << int(Qt::ControlModifier) << "hello "
                                     << "world";
        QTest::addRow("ctrl+v pastes") << int(Qt::Key_V) << int(Qt::ControlModifier) << "hello clip"
                                       << "clip";
        // A letter without a command must change neither the text nor the clipboard, which still
        // holds the "clip" put there beforehand.
        QTest::addRow("ctrl+b does nothing")
            << int(Qt::Key_B) << int(Qt::ControlModifier) << "hello world"
            << "clip";
        QTest::addRow("ctrl+shift+v reaches the text")
            << int(Qt::Key_V) << int(Qt::ControlModifier | Qt::ShiftModifier) << "hello world"
            << "clip";
    }
    void ctrlLettersRunTheirCommands() {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(QString, clipboard);
        // A known content to start from: rows that expect "clip" afterwards show that the key left
        // the clipboard alone.
        Clipboard::SetAsText("clip");
        form->AreaTesto.SetText("hello world");
        // Start 6 and length 5 select "world".
        form->AreaTesto.Select(6, 5);
        QTest::keyClick(Editor(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        if (modifiers == int(Qt::ControlModifier | Qt::ShiftModifier))
            QCOMPARE(form->AreaTesto.Text(), QStringLiteral("hello world")); // the editor's own
        else
            QCOMPARE(form->AreaTesto.Text(), text);
        QCOMPARE(Clipboard::AsText(), clipboard);
    }

    void ctrlZNeverReachesTheText() {
        form->AreaTesto.SetText(QString());
        QTest::keyClicks(Editor(), "typed");
        QTest::keyClick(Editor(), Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("typed")); // undo is the menu's
        // Undoing through the command does change the text. So there was something to undo, and
        // the check above did not pass merely for lack of it.
        EditUndo(form->AreaTesto);
        QVERIFY(form->AreaTesto.Text() != QStringLiteral("typed"));
    }

    void ctrlAIsSaveAsNotSelectAll() {
        form->AreaTesto.SetText("abc");
        // Has to come before the key: the file dialog runs its own event loop, and keyClick does
        // not return until it is closed.
        CancelNextModal();
        QTest::keyClick(Editor(), Qt::Key_A, Qt::ControlModifier);
        QCOMPARE(LastSeenDialog().className, QStringLiteral("QFileDialog"));
        QCOMPARE(form->AreaTesto.SelLength(), 0);
    }

    void functionKeysWithLetterCodesCountAsLetters() {
        // F2 has the code of a lower-case q: Ctrl+F2 is Ctrl+Q.
        QTest::keyClick(Editor(), Qt::Key_F2, Qt::ControlModifier);
        // Ctrl+Q closes the window, so a hidden form is the sign that the key was taken as that
        // letter.
        QVERIFY(!form->IsShowing());
    }

    void shortcutsWorkFromAFieldOfThePanel() {
        form->ShowSearchPanel();
        auto* field = static_cast<QLineEdit*>(WidgetOf(form->TTS));
        field->setFocus();
        Clipboard::SetAsText("pasted");
        form->AreaTesto.SetText("x");
        // Puts the caret behind the "x", which is why the result is "xpasted".
        form->AreaTesto.SetSelStart(1);
        // The key goes to the field, yet the paste must land in the editor and leave the field
        // empty.
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("xpasted"));
        QVERIFY(field->text().isEmpty());
        form->SRtts.SetText("abc");
        QTest::keyClick(field, Qt::Key_R, Qt::ControlModifier);
        QCOMPARE(form->Botarea.ActivePage(), &form->SearchReplaceTab);
    }

    // Each switch is turned once by its key and once by a click on its indicator, and both ways
    // must change the global, the caption and the editor together. Yellow stands for on, green for
    // off.
    void switchesFlipAndShowTheirState() {
        const QString yellow = "yellow", green = "green";
        QCOMPARE(CaptionColour(form->InfoArea1), green);  // word wrap off by default
        QCOMPARE(CaptionColour(form->InfoArea2), yellow); // sounds on by default
        QVERIFY(Editor()->findChild<QScrollBar*>() != nullptr);
        QAbstractScrollArea* ed = ViewOf(form->AreaTesto);
        QCOMPARE(ed->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);

        QTest::keyClick(Editor(), Qt::Key_W, Qt::ControlModifier);
        QVERIFY(WrapText);
        QCOMPARE(CaptionColour(form->InfoArea1), yellow);
        QVERIFY(ViewWraps(form->AreaTesto));
        // Wrapped lines fit the width, so the horizontal bar is switched off with wrapping on.
        QCOMPARE(ed->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);

        QTest::mouseClick(WidgetOf(form->InfoArea1), Qt::LeftButton);
        QVERIFY(!WrapText);
        QCOMPARE(CaptionColour(form->InfoArea1), green);
        QVERIFY(!ViewWraps(form->AreaTesto));

        QTest::keyClick(Editor(), Qt::Key_E, Qt::ControlModifier);
        QVERIFY(!SoundsOn);
        QCOMPARE(CaptionColour(form->InfoArea2), green);
        QTest::mouseClick(WidgetOf(form->InfoArea2), Qt::LeftButton);
        QVERIFY(SoundsOn);
        QCOMPARE(CaptionColour(form->InfoArea2), yellow);
    }

    // The help page is the build's own: whatever a check below does to it is undone on the way
    // out, a failing check included.
    void helpOpensThePageBesideTheProgram() {
        const QString page = ProgramFiles::DocumentDir() + "/Quillon.html";
        const bool existed = QFile::exists(page);
        // Set up before the page is created, because a failed check returns from the function at
        // once and the page still has to be removed.
        const auto restore = qScopeGuard([&] {
            if (!existed)
                QFile::remove(page);
        });
        if (!existed) {
            // An empty page is enough, since the open handler only records the path.
            QFile f(page);
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        EnterMenuLevel(form->Menu, 40);
        QTest::mouseClick(WidgetOf(form->MenuButton(1)), Qt::LeftButton);
        // Comparing the whole list also shows that the page was opened exactly once.
        QCOMPARE(opened, QStringList{page});
    }

    void missingHelpPageIsSaid() {
        const QString page = ProgramFiles::DocumentDir() + "/Quillon.html";
        const QString aside = page + ".aside";
        const bool existed = QFile::exists(page);
        // Puts the page back under its name on every way out, so other tests still find it.
        const auto restore = qScopeGuard([&] {
            if (existed)
                QFile::rename(aside, page);
        });
        if (existed)
            QVERIFY(QFile::rename(page, aside));
        // Has to come before ShowHelp, which returns only after the message box is closed.
        PressOnNextModal(QStringLiteral("确定"));
        ShowHelp();
        QVERIFY(opened.isEmpty());
        QCOMPARE(LastSeenDialog().title, Application()->Title());
        QVERIFY(LastSeenDialog().labels.contains(QStringLiteral("File not found: ") + page));
    }

    void datesGoInFrontOfTheSelection() {
        form->AreaTesto.SetText("word");
        // Cleared here so that the flag checked at the end can only come from inserting the dates.
        form->AreaTesto.SetModified(false);
        // The whole word is selected, so an insertion that replaced the selection would lose it.
        form->AreaTesto.Select(0, 4);
        EnterMenuLevel(form->Menu, 50);
        QTest::mouseClick(WidgetOf(form->MenuButton(1)), Qt::LeftButton);
        // The second stamp must follow the first and still stand before the word.
        QTest::mouseClick(WidgetOf(form->MenuButton(1)), Qt::LeftButton);
        const QString text = form->AreaTesto.Text();
        // Each stamp has 14 characters: eight digits, a space, two digits, any separator and two
        // digits. Nothing separates the two stamps.
        QVERIFY2(QRegularExpression("^\\d{8} \\d\\d.\\d\\d\\d{8} \\d\\d.\\d\\dword$")
                     .match(text)
                     .hasMatch(),
                 qPrintable(text));
        QCOMPARE(form->AreaTesto.SelLength(), 0);
        // The caret ends up right before "word": two stamps and the word make 32 characters, so it
        // stands at 28.
        QCOMPARE(form->AreaTesto.SelStart(), int(text.size()) - 4);
        QVERIFY(form->AreaTesto.Modified());
    }

    void rightClickShowsThePopupMenuAtThePointer() {
        QWidget* viewport = ViewOf(form->AreaTesto)->viewport();
        const QPoint at(40, 30);
        QTest::mouseClick(viewport, Qt::RightButton, {}, at);
        // The menu may appear only after further events have run, so this keeps checking for a
        // while instead of once.
        QTRY_VERIFY(popup->IsShowing());
        QCOMPARE(Editor()->contextMenuPolicy(), Qt::NoContextMenu); // never the editor's own menu
        const QPoint global = viewport->mapToGlobal(at);
        // The menu's corner lies one pixel up and left of the pointer, so a click at (40, 30) puts
        // it at (39, 29) of the viewport, in screen coordinates.
        QCOMPARE(QPoint(popup->Left(), popup->Top()), global - QPoint(1, 1));
        form->AreaTesto.SetText("abc");
        QTest::mouseClick(WidgetOf(popup->Selectallbutton), Qt::LeftButton);
        // The text was set with the menu already open, so the length of 3 shows that the button
        // acts on the present text.
        QCOMPARE(form->AreaTesto.SelLength(), 3);
        QVERIFY(!popup->IsShowing());
    }
};

QUILLON_TEST_MAIN_APP(TestShortcuts)
#include "tst_shortcuts.moc"
