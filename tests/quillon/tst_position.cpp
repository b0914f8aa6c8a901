// Where am I, through the real main window: the caret's place in the top bar as keys, the mouse,
// find and undo move it; the go-to-line dialog from Alt+G and from a click on the place; a file
// opened at a line from the command line; and the text zoomed by Ctrl and the wheel, for this
// session only.

#include "Application.h"
#include "GoToLineFormUnit.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "Settings.h"
#include "TestSupport.h"
#include "TextBuffer.h"

#include "ControlWidgets.h"
#include <QAccessible>
#include <QApplication>
#include <QKeySequence>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

#include <memory>

using namespace testsupport;
using namespace Qt::StringLiterals;

namespace {

// Keys pressed in the text, as "Shift+Down End" writes them.
void PressInText(const TTextArea& area, const QString& keys) {
    for (const QString& k : keys.split(u' ', Qt::SkipEmptyParts)) {
        const QKeyCombination c = QKeySequence(k)[0];
        QTest::keyClick(ViewOf(area), c.key(), c.keyboardModifiers());
    }
}

// One turn of the wheel over the text, in eighths of a degree (120 is a notch away from the user).
void Wheel(const TTextArea& area, int delta, Qt::KeyboardModifiers mods) {
    QWidget* viewport = ViewOf(area)->viewport();
    const QPointF at(viewport->width() / 2.0, viewport->height() / 2.0);
    QWheelEvent e(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, mods,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &e);
}

// Lines "line 1" to "line n", LF-ended.
QByteArray NumberedLines(int n) {
    QByteArray bytes;
    for (int i = 1; i <= n; ++i)
        bytes += "line " + QByteArray::number(i) + '\n';
    return bytes;
}

} // namespace

class TestPosition : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    QTemporaryDir dir;

    QString Shown() const { return form->PosLab.Caption(); }

    // A file of these bytes, opened as Open opens one.
    void Open(const QByteArray& bytes) {
        const QString path = dir.filePath(u"doc.txt"_s);
        QVERIFY(WriteFileBytes(path, bytes));
        LoadDocument(form->Document, path);
        form->AreaTesto.SetFocus();
    }

    // Whether the line's row is drawn in the middle of the view, give or take a row.
    bool InMiddle(qsizetype line) const {
        const QRect r = CharRectOf(form->AreaTesto, form->AreaTesto.Buffer().LineStart(line));
        const int middle = ViewOf(form->AreaTesto)->viewport()->height() / 2;
        return !r.isEmpty() && std::abs(r.center().y() - middle) <= r.height();
    }

private slots:
    void init() {
        StartMainForm(form);
        QTRY_VERIFY(QApplication::activeWindow() == WidgetOf(*form));
    }
    void cleanup() { FinishMainForm(form); }

    // The file's bytes go through the real reading, so CR LF and lone CR are the file's own.
    void placeFollowsTheKeys_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("shown");
        QTest::addRow("start") << QByteArray("abc\n") << QString() << u"行 1, 列 1"_s;
        QTest::addRow("a tab and a pair are a column each")
            << QByteArray("\t\xF0\x9F\x98\x80x\n") << u"Right Right"_s << u"行 1, 列 3"_s;
        QTest::addRow("CR LF lines")
            << QByteArray("a\r\nb\r\ncd") << u"Down Down End"_s << u"行 3, 列 3"_s;
        QTest::addRow("lone CR lines")
            << QByteArray("a\rb\rcd") << u"Down Down Right"_s << u"行 3, 列 2"_s;
        QTest::addRow("Ctrl+End, on its release")
            << QByteArray("ab\ncd") << u"Ctrl+End"_s << u"行 2, 列 3"_s;
        QTest::addRow("typing") << QByteArray("ab\n") << u"X Y Return Z"_s << u"行 2, 列 2"_s;
        QTest::addRow("Backspace joins lines")
            << QByteArray("ab\ncd") << u"Down Backspace"_s << u"行 1, 列 3"_s;
        QTest::addRow("a selection")
            << QByteArray("abc\ndef") << u"Shift+Down Shift+Right"_s << u"已选 5 字符, 2 行"_s;
        QTest::addRow("the selection gone")
            << QByteArray("abc\ndef") << u"Shift+Right Right"_s << u"行 1, 列 2"_s;
    }
    void placeFollowsTheKeys() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, keys);
        Open(bytes);
        PressInText(form->AreaTesto, keys);
        QTEST(Shown(), "shown");
        // Screen readers read what is shown, and the place is a link to the go-to-line dialog.
        QAccessibleInterface* place = QAccessible::queryAccessibleInterface(WidgetOf(form->PosLab));
        QCOMPARE(place->role(), QAccessible::Link);
        QCOMPARE(place->text(QAccessible::Name), Shown());
        QVERIFY(place->state().focusable);
    }

    // A line that the view wraps into rows is one line: the caret walks its rows and stays on it.
    void wrappedLineCountsAsOne() {
        Open(QByteArray(600, 'w') + "\nnext\n");
        form->RunCommand({menu::Command::ToggleWordWrap});
        QVERIFY(ViewWraps(form->AreaTesto));
        PressInText(form->AreaTesto, u"Down Down"_s);
        QVERIFY2(Shown().startsWith(u"行 1, 列 "_s) && Shown() != u"行 1, 列 1"_s,
                 qPrintable(Shown()));
        form->AreaTesto.SetSelStart(600);
        QCOMPARE(Shown(), u"行 1, 列 601"_s);
        PressInText(form->AreaTesto, u"Right"_s);
        QCOMPARE(Shown(), u"行 2, 列 1"_s);
    }

    // Not only keys move the caret: a click, a find, an undo and a replacement all show.
    void placeFollowsMouseFindAndUndo() {
        Open("one two\nthree two\n");
        TTextArea& area = form->AreaTesto;
        const QRect t = CharRectOf(area, area.Buffer().LineStart(1) + 2);
        QTest::mouseClick(ViewOf(area)->viewport(), Qt::LeftButton, {}, t.center());
        QCOMPARE(Shown(), u"行 2, 列 3"_s);
        form->TTS.SetText(u"two"_s);
        form->SearchButtonClick();
        QCOMPARE(Shown(), u"已选 3 字符, 1 行"_s);
        area.SetSelText(u"2\n2"_s);
        QCOMPARE(Shown(), u"行 2, 列 2"_s);
        form->RunCommand({menu::Command::EditUndo});
        QCOMPARE(Shown(), u"行 1, 列 8"_s);
    }

    // What is typed in the dialog, and where it leads in a text of 200 lines; how it is opened.
    void goToLine_data() {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("okEnabled");
        QTest::addColumn<QString>("shown");
        QTest::addRow("a line, by Alt+G") << u"Alt+G"_s << u"120"_s << true << u"行 120, 列 1"_s;
        QTest::addRow("a line and column, by a click")
            << u"click"_s << u"120:5"_s << true << u"行 120, 列 5"_s;
        QTest::addRow("a line and column, by Space on the place")
            << u"Space"_s << u"120:5"_s << true << u"行 120, 列 5"_s;
        QTest::addRow("past the last line") << u"Alt+G"_s << u"5000"_s << true << u"行 201, 列 1"_s;
        QTest::addRow("past the line's end")
            << u"Alt+G"_s << u"99:80"_s << true << u"行 99, 列 8"_s;
        QTest::addRow("letters: OK stays off")
            << u"Alt+G"_s << u"abc"_s << false << u"行 10, 列 3"_s;
        QTest::addRow("nothing: OK stays off")
            << u"Alt+G"_s << QString() << false << u"行 10, 列 3"_s;
    }
    void goToLine() {
        QFETCH(QString, open);
        QFETCH(QString, typed);
        QFETCH(bool, okEnabled);
        Open(NumberedLines(200));
        TTextArea& area = form->AreaTesto;
        GoToLineColumn(area, {10, 3});
        QString startedWith;
        bool enabled = false;
        AnswerNextModal([&](QWidget* w) {
            auto* dialog = dynamic_cast<TGoToLineForm*>(ControlOf(w));
            QVERIFY(dialog);
            auto* field = qobject_cast<QLineEdit*>(WidgetOf(dialog->LineEdit));
            QTRY_VERIFY(field->hasFocus());
            startedWith = field->selectedText();
            // Typing replaces the place shown; Enter is OK, which does nothing while disabled.
            if (typed.isEmpty())
                QTest::keyClick(field, Qt::Key_Backspace);
            QTest::keyClicks(field, typed);
            enabled = dialog->OkButton.Enabled();
            QTest::keyClick(field, Qt::Key_Return);
            if (w->isVisible())
                QTest::keyClick(field, Qt::Key_Escape);
        });
        if (open == u"click") {
            QTest::mouseClick(WidgetOf(form->PosLab), Qt::LeftButton);
        } else if (open == u"Space") {
            form->PosLab.SetFocus();
            QTest::keyClick(WidgetOf(form->PosLab), Qt::Key_Space);
        } else {
            PressInText(area, open);
        }
        QTRY_COMPARE(PendingAnswers(), 0);
        QCOMPARE(startedWith, u"10:3"_s);
        QCOMPARE(enabled, okEnabled);
        QTEST(Shown(), "shown");
        QTRY_VERIFY(area.Focused());
        // In the middle of the view, as far as the text allows: the last line goes no higher than
        // the bottom.
        const qsizetype line = area.Buffer().LineOfPosition(area.CaretPos());
        if (okEnabled && line + 1 < area.Buffer().LineCount())
            QVERIFY(InMiddle(line));
        QVERIFY(!CharRectOf(area, area.CaretPos()).isEmpty());
    }

    // The command line's forms reach the window: the file, at its line, in the middle of the view.
    void commandLineOpensAtTheLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("moved");
        QTest::addRow("+N FILE") << QStringList{u"+150"_s, u"doc.txt"_s} << u"行 150, 列 1"_s
                                 << true;
        QTest::addRow("FILE:N:C") << QStringList{u"doc.txt:40:3"_s} << u"行 40, 列 3"_s << true;
        QTest::addRow("+letters: at the top")
            << QStringList{u"+x"_s, u"doc.txt"_s} << u"行 1, 列 1"_s << false;
    }
    void commandLineOpensAtTheLine() {
        QFETCH(QStringList, args);
        QVERIFY(WriteFileBytes(dir.filePath(u"doc.txt"_s), NumberedLines(300)));
        QVERIFY(QDir::setCurrent(dir.path()));
        form->OpenFromCommandLine(args);
        QCOMPARE(form->FnameLab.Caption(), u"doc.txt"_s);
        QTEST(Shown(), "shown");
        const TTextArea& area = form->AreaTesto;
        QFETCH(bool, moved);
        if (moved)
            QVERIFY(InMiddle(area.Buffer().LineOfPosition(area.CaretPos())));
    }

    // A window not shown yet (the command line is read while the window is made) puts the line in
    // the middle once it shows, at its real size.
    void lineInTheMiddleOnceShown() {
        form.reset();
        QVERIFY(WriteFileBytes(dir.filePath(u"doc.txt"_s), NumberedLines(300)));
        form = std::make_unique<TMainForm>();
        form->OpenFromCommandLine({u"+200"_s, dir.filePath(u"doc.txt"_s)});
        form->ShowForm();
        QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(*form)));
        QCOMPARE(Shown(), u"行 200, 列 1"_s);
        QVERIFY(InMiddle(199));
    }

    // Ctrl and the wheel zoom the text for this session: the read-out shows it and takes it back
    // to 100 % when pressed; the stored font and the Ctrl chords stay as they are.
    void zoomByWheel() {
        Open(NumberedLines(100));
        TTextArea& area = form->AreaTesto;
        const int rowHeight = CharRectOf(area, 0).height();
        const TFont font = area.Font();
        const int storedSize = EditorFontSize;
        QVERIFY(!form->ZoomLab.Visible());

        Wheel(area, 120, Qt::ControlModifier);
        QCOMPARE(area.Zoom(), 110);
        QVERIFY(form->ZoomLab.Visible());
        QCOMPARE(form->ZoomLab.Caption(), u"110%"_s);
        Wheel(area, 60, Qt::ControlModifier); // half a notch: nothing yet
        QCOMPARE(area.Zoom(), 110);
        Wheel(area, 60, Qt::ControlModifier);
        Wheel(area, 3 * 120, Qt::ControlModifier);
        QCOMPARE(area.Zoom(), 200);
        QVERIFY(CharRectOf(area, 0).height() > rowHeight * 3 / 2);
        QCOMPARE(area.Font(), font);
        QCOMPARE(EditorFontSize, storedSize);

        // Without Ctrl the wheel scrolls and leaves the zoom alone.
        Wheel(area, -120, Qt::NoModifier);
        QCOMPARE(area.Zoom(), 200);
        QVERIFY(CharRectOf(area, 0).isEmpty());

        // The keyboard: Alt+Shift+Z and Alt+Z step it; the read-out is a link to 100 %.
        PressInText(area, u"Alt+Shift+Z"_s);
        QCOMPARE(area.Zoom(), 175);
        PressInText(area, u"Alt+Z"_s);
        QCOMPARE(area.Zoom(), 200);
        QAccessibleInterface* zoom = QAccessible::queryAccessibleInterface(WidgetOf(form->ZoomLab));
        QCOMPARE(zoom->role(), QAccessible::Link);
        QCOMPARE(zoom->text(QAccessible::Name), u"缩放 200%, 按下恢复 100%"_s);
        QTest::mouseClick(WidgetOf(form->ZoomLab), Qt::LeftButton);
        QCOMPARE(area.Zoom(), 100);
        QVERIFY(!form->ZoomLab.Visible());
        Wheel(area, 120, Qt::NoModifier);
        QCOMPARE(CharRectOf(area, 0).height(), rowHeight);

        // The ladder ends at both sides.
        Wheel(area, -40 * 120, Qt::ControlModifier);
        QCOMPARE(area.Zoom(), TTextArea::kZoomSteps[0]);
        Wheel(area, 40 * 120, Qt::ControlModifier);
        QCOMPARE(area.Zoom(), std::end(TTextArea::kZoomSteps)[-1]);
    }
};

QUILLON_TEST_MAIN_APP(TestPosition)
#include "tst_position.moc"
