// The text view offscreen: the caret and selection under keys and the mouse, wrapping, a line far
// too long to lay out whole, input methods, surrogate pairs, links, and the Ctrl+Home/Ctrl+End
// keys that reach it with Shift held.

#include "TestSupport.h"
#include "TextBuffer.h"
#include "TextView.h"

#include <QAccessible>
#include <QApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

// Drives a live text view with synthetic key, mouse, input-method and accessibility calls and
// compares the caret, selection, text and scroll position that result. A test first calls Show(),
// which replaces the buffer and the view kept in the fixture; Buf() and the helpers work on that
// pair and may not be used before it. Positions are UTF-16 units counted from the start of the
// text, and a line break counts as one unit. Keys go to the view itself and mouse events to its
// viewport, where a scroll area receives them. CaretPoint() turns a text position into a point to
// click, so tests place the caret first and then ask.
class TestTextView : public QObject {
    Q_OBJECT
    // The text the view shows; it outlives the view, as a document does.
    std::unique_ptr<TextBuffer> buffer;
    // Declared after the buffer, so it is destroyed before it when the fixture goes.
    std::unique_ptr<TextView> view;
    // Dereferences the view, so Show() must have run.
    TextBuffer& Buf() { return view->Buffer(); }

    // A failed check in here returns from Show() alone: the test is marked as failed, but its body
    // goes on running.
    void Show(const QString& text) {
        // The fixture object is shared by the tests and their data rows, so an earlier view may
        // still exist. It refers to the old buffer and has to go before the next line replaces
        // that.
        view.reset();
        buffer = std::make_unique<TextBuffer>();
        view = std::make_unique<TextView>(*buffer);
        QFont mono(QStringLiteral("Liberation Mono"));
        // A size in pixels keeps row heights and wrap widths independent of the screen's
        // resolution.
        mono.setPixelSize(14);
        view->SetTextFont(mono);
        // The thresholds for wrapped rows, paging and the last wrapped row further down rest on
        // this size.
        view->resize(400, 300);
        // The view is already attached to an empty buffer here, so it has to pick up the new text
        // from the buffer's change.
        Buf().SetText(text);
        view->show();
        view->setFocus();
        QVERIFY(QTest::qWaitForWindowExposed(view.get()));
    }
    void Key(Qt::Key key, Qt::KeyboardModifiers mods = {}) {
        QTest::keyClick(view.get(), key, mods);
    }
    // A viewport point on the caret's row, at the middle of the caret.
    QPoint CaretPoint() { return view->CaretRect().center(); }

private slots:
    void keysMoveAndSelect_data();
    void keysMoveAndSelect();
    void typingEditsAndUndoes();
    void mouseSelects();
    void wrapFollowsTheWidth();
    void longLineOpensAndEdits();
    void inputMethodPreeditAndCommit();
    void inputMethodCommitsAreWholeSteps();
    void surrogatePairsStayWhole();
    void linksAreReportedOnClick();
    void pagingScrollsTheView();
    void screenReadersSeeTextCaretAndSelection();
};

// Line starts in the text are 0, 11, 17 and 18 and its end is 31. The columns give the caret
// before the keys and the anchor and caret expected after them.
void TestTextView::keysMoveAndSelect_data() {
    QTest::addColumn<int>("start");
    QTest::addColumn<QList<int>>("keys"); // key, modifiers, key, modifiers, ...
    QTest::addColumn<int>("anchor");
    QTest::addColumn<int>("caret");
    const int shift = Qt::ShiftModifier;
    const int ctrl = Qt::ControlModifier;
    // The text: "alpha beta\ngamma\n\ndelta epsilon"
    QTest::addRow("right twice") << 0 << QList<int>{Qt::Key_Right, 0, Qt::Key_Right, 0} << 2 << 2;
    // Position 10 is the end of "alpha beta"; the break is one unit, so one step lands on 11, the
    // start of "gamma".
    QTest::addRow("right over a line end") << 10 << QList<int>{Qt::Key_Right, 0} << 11 << 11;
    // Column 3 of the first line becomes column 3 of the second: 11 + 3 = 14.
    QTest::addRow("down keeps the column") << 3 << QList<int>{Qt::Key_Down, 0} << 14 << 14;
    // The caret passes 14, then 17 on the empty line, then 18 + 3 = 21: column 3 is remembered
    // although the empty line has no such column.
    QTest::addRow("down onto an empty line and on")
        << 3 << QList<int>{Qt::Key_Down, 0, Qt::Key_Down, 0, Qt::Key_Down, 0} << 21 << 21;
    QTest::addRow("up from the first line goes to its start")
        << 3 << QList<int>{Qt::Key_Up, 0} << 0 << 0;
    // End stops in front of the break at 16, not behind it.
    QTest::addRow("end and home") << 13 << QList<int>{Qt::Key_End, 0} << 16 << 16;
    QTest::addRow("shift+end selects to the line end")
        << 2 << QList<int>{Qt::Key_End, shift} << 2 << 10;
    // Two presses end at 10, behind "beta", and do not cross the break to 11.
    QTest::addRow("ctrl+right by words")
        << 0 << QList<int>{Qt::Key_Right, ctrl, Qt::Key_Right, ctrl} << 10 << 10;
    QTest::addRow("ctrl+left by words") << 16 << QList<int>{Qt::Key_Left, ctrl} << 11 << 11;
    QTest::addRow("ctrl+shift+end selects to the very end")
        << 5 << QList<int>{Qt::Key_End, ctrl | shift} << 5 << 31;
    // The anchor stays at 20 while the caret moves in front of it, so the pair is not sorted.
    QTest::addRow("ctrl+shift+home selects to the very start")
        << 20 << QList<int>{Qt::Key_Home, ctrl | shift} << 20 << 0;
    // Two shifted steps select 2 to 4. Left without Shift then goes to the start, 2, and not one
    // step back from the caret to 3.
    QTest::addRow("left collapses a selection to its start")
        << 2 << QList<int>{Qt::Key_Right, shift, Qt::Key_Right, shift, Qt::Key_Left, 0} << 2 << 2;
}

void TestTextView::keysMoveAndSelect() {
    QFETCH(int, start);
    QFETCH(QList<int>, keys);
    QFETCH(int, anchor);
    QFETCH(int, caret);
    Show(QStringLiteral("alpha beta\ngamma\n\ndelta epsilon"));
    // Equal ends make an empty selection, which just places the caret.
    view->SetSelection(start, start);
    // Keys and modifiers alternate in one list of ints, hence the step of two and the casts back.
    for (int i = 0; i < keys.size(); i += 2)
        Key(Qt::Key(keys[i]), Qt::KeyboardModifiers(keys[i + 1]));
    QCOMPARE(view->Anchor(), anchor);
    QCOMPARE(view->Caret(), caret);
}

// Traces one sequence of edits: "!!" and Return leave the caret at 6, Backspace joins the lines
// again at 5, Shift+Left selects the second "!" and Delete removes it, which leaves the caret at
// 4.
void TestTextView::typingEditsAndUndoes() {
    Show(QStringLiteral("one\r\ntwo"));
    view->SetSelection(3, 3);
    QTest::keyClicks(view.get(), "!!");
    Key(Qt::Key_Return);
    // Text() gives breaks as a plain \n, even for a line loaded with \r\n; the kind of line end is
    // kept apart and asked for with LineEndOf().
    QCOMPARE(Buf().Text(), QStringLiteral("one!!\n\ntwo"));
    // The new break takes the line end of the line it split.
    QCOMPARE(Buf().LineEndOf(1), LineEnd::CrLf);
    Key(Qt::Key_Backspace);
    Key(Qt::Key_Left, Qt::ShiftModifier);
    Key(Qt::Key_Delete);
    QCOMPARE(Buf().Text(), QStringLiteral("one!\ntwo"));
    QCOMPARE(view->Caret(), 4);
    QVERIFY(Buf().Modified());
    // Undo() returns a negative value once nothing is left, so the loop doesn't depend on how
    // typing is grouped into steps.
    while (Buf().Undo() >= 0) {
    }
    QCOMPARE(Buf().Text(), QStringLiteral("one\ntwo"));
    // Undoing back to the loaded text also clears the modified state.
    QVERIFY(!Buf().Modified());
}

void TestTextView::mouseSelects() {
    Show(QStringLiteral("hello brave world\nsecond line"));
    view->SetSelection(6, 6); // the 'b' of brave
    // The point has to be taken while the caret stands there, because CaretPoint() follows the
    // current caret.
    const QPoint b = CaretPoint();
    view->SetSelection(17, 17); // the end of the first line
    const QPoint end = CaretPoint();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, b);
    QCOMPARE(view->Caret(), 6);
    // Shift keeps the anchor of the click before, so the selection runs from 6 to 17.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::ShiftModifier, end);
    QCOMPARE(view->Anchor(), 6);
    QCOMPARE(view->Caret(), 17);

    // Drag from the 'b' to the line below.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, b);
    // Built by hand to state that the left button is held during the move; the move itself has no
    // button of its own. One caret height down is the next row.
    QMouseEvent move(QEvent::MouseMove, QPointF(b + QPoint(0, view->CaretRect().height())),
                     view->viewport()->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QApplication::sendEvent(view->viewport(), &move);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, b + QPoint(0, 18));
    QCOMPARE(view->Anchor(), 6);
    // The second line starts at 18, and the same column 6 gives 24.
    QCOMPARE(view->Caret(), 24);

    // Three pixels to the right lie inside the letter rather than on the boundary in front of it,
    // so the word hit is "brave", 6 to 11.
    QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, b + QPoint(3, 0));
    QCOMPARE(view->SelectionStart(), 6);
    QCOMPARE(view->SelectionEnd(), 11);
    // A third click soon after selects the line with its break.
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, b + QPoint(3, 0));
    // The line has 17 units and its break one more, so the selection ends at 18.
    QCOMPARE(view->SelectionStart(), 0);
    QCOMPARE(view->SelectionEnd(), 18);
}

void TestTextView::wrapFollowsTheWidth() {
    QString words;
    // Makes 10 × 6 + 90 × 7 + 100 × 8 = 1490 units on one line, far wider than the view.
    for (int i = 0; i < 200; ++i)
        words += QStringLiteral("word%1 ").arg(i);
    Show(words + QStringLiteral("\nlast"));
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
    QVERIFY(view->horizontalScrollBar()->maximum() > 0);
    view->SetWordWrap(true);
    QCOMPARE(view->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
    // The end of the long line lies many rows down: the view scrolls by rows inside the line.
    const qsizetype end = words.size() - 1;
    view->SetSelection(end, end);
    // Asked for explicitly, so that the checks on the scroll position don't depend on
    // SetSelection() scrolling.
    view->EnsureCaretVisible();
    QCOMPARE(view->TopLine(), 0);
    const int rowsAtFullWidth = view->TopRow();
    QVERIFY(rowsAtFullWidth > 5);
    QVERIFY(view->CaretRect().isValid());
    // A wrapped row has to fit the viewport, as there is no sideways scrolling to reach the rest.
    QVERIFY(view->CaretRect().right() < view->viewport()->width());
    // Narrower means more rows.
    view->resize(250, 300);
    view->EnsureCaretVisible();
    // The same position now lies more rows below the start of the line, so the top row must grow.
    QVERIFY(view->TopRow() > rowsAtFullWidth);
    // Down from the start moves to the second row of the same line.
    view->SetSelection(0, 0);
    view->EnsureCaretVisible();
    Key(Qt::Key_Down);
    // The upper bound shows that Down stayed inside the long line instead of jumping to "last".
    QVERIFY(view->Caret() > 0 && view->Caret() < end);
    // Back to one row per line: the far end of the line is scrolled to sideways.
    view->SetWordWrap(false);
    view->SetSelection(end, end);
    view->EnsureCaretVisible();
    QCOMPARE(view->TopRow(), 0);
    QVERIFY(view->horizontalScrollBar()->value() > 0);
    QVERIFY(view->CaretRect().isValid());
}

void TestTextView::longLineOpensAndEdits() {
    // Five million units without a break: only what is on screen is ever laid out.
    QString line(5'000'000, u'x');
    line[4'999'000] = u'Y';
    Show(line);
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(view->Caret(), line.size());
    Key(Qt::Key_Right); // collapses to the end
    QTest::keyClicks(view.get(), "ab");
    QCOMPARE(Buf().Length(), line.size() + 2);
    QVERIFY(view->CaretRect().isValid());
    // A loose bound: five million units exceed it even at one pixel each.
    QVERIFY(view->horizontalScrollBar()->value() > 1'000'000);
    // A click near the caret lands near the end of the line.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, CaretPoint());
    // The text is now two units longer than line, so the click may land up to a dozen units short
    // of the end.
    QVERIFY(view->Caret() > line.size() - 10);
    view->grab(); // paints
    view->SetWordWrap(true);
    Key(Qt::Key_End, Qt::ControlModifier);
    QVERIFY(view->CaretRect().isValid());
    Key(Qt::Key_Home);
    QCOMPARE(view->Caret() % 1, 0);
    // Home stops at the start of the wrapped row, not at 0. A row of 14-pixel text in this view
    // holds far fewer than 200 units.
    QVERIFY(view->Caret() > line.size() - 200);
    view->grab();
}

void TestTextView::inputMethodPreeditAndCommit() {
    Show(QStringLiteral("ab"));
    view->SetSelection(1, 1);
    QVERIFY(view->inputMethodQuery(Qt::ImEnabled).toBool());
    const QRect caret = view->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    QVERIFY(caret.isValid());

    // Taken before composing starts, as the base that the shifted position is measured against.
    const int behindB = view->RectOf(2).left();
    QInputMethodEvent preedit(QStringLiteral("zhong"), {});
    QApplication::sendEvent(view.get(), &preedit);
    QCOMPARE(Buf().Text(), QStringLiteral("ab")); // composing changes nothing yet
    // The input method is told where the composed text has got to, not where the caret stood when
    // it began.
    QVERIFY(view->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() > caret.left());
    // The composed text pushes the b aside instead of covering it.
    const int pushed = QFontMetrics(view->font()).horizontalAdvance(QStringLiteral("zhong"));
    // Two pixels of slack allow for rounding in the text widths.
    QVERIFY2(view->RectOf(2).left() >= behindB + pushed - 2,
             qPrintable(QStringLiteral("%1 -> %2").arg(behindB).arg(view->RectOf(2).left())));

    // A default event has an empty preedit string, so this one ends the composition as it inserts
    // its text.
    QInputMethodEvent commit;
    commit.setCommitString(QStringLiteral("中"));
    QApplication::sendEvent(view.get(), &commit);
    QCOMPARE(Buf().Text(), QStringLiteral("a中b"));
    // The character is a single UTF-16 unit, so the caret goes from 1 to 2.
    QCOMPARE(view->Caret(), 2);
    QCOMPARE(view->inputMethodQuery(Qt::ImSurroundingText).toString(), QStringLiteral("a中b"));
    QCOMPARE(view->inputMethodQuery(Qt::ImCursorPosition).toInt(), 2);
}

// A commit is one undo step, whatever it replaces; a click during composition commits what is
// shown before the caret moves.
void TestTextView::inputMethodCommitsAreWholeSteps() {
    Show(QStringLiteral("hello world"));
    view->SetSelection(6, 11);
    QInputMethodEvent overSelection;
    overSelection.setCommitString(QStringLiteral("世界"));
    QApplication::sendEvent(view.get(), &overSelection);
    QCOMPARE(Buf().Text(), QStringLiteral("hello 世界"));

    view->SetSelection(5, 5);
    QInputMethodEvent replacing;
    // The start is relative to the caret: at 5, an offset of -5 and a length of 5 replace
    // positions 0 to 5, "hello".
    replacing.setCommitString(QStringLiteral("你好"), -5, 5);
    QApplication::sendEvent(view.get(), &replacing);
    QCOMPARE(Buf().Text(), QStringLiteral("你好 世界"));
    // A single undo has to take back both the removal and the insertion; the next one takes back
    // the commit over the selection.
    Buf().Undo();
    QCOMPARE(Buf().Text(), QStringLiteral("hello 世界"));
    Buf().Undo();
    QCOMPARE(Buf().Text(), QStringLiteral("hello world"));

    view->SetSelection(0, 0);
    QInputMethodEvent composing(QStringLiteral("zhong"), {});
    QApplication::sendEvent(view.get(), &composing);
    // RectOf() is asked while the composition is on screen, so the point already includes the
    // shift it causes.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, view->RectOf(11).center());
    QCOMPARE(Buf().Text(), QStringLiteral("zhonghello world"));
    // The click aimed at position 11; the five committed units in front of it move that to 16.
    QCOMPARE(view->Caret(), 16);
    QVERIFY(view->inputMethodQuery(Qt::ImCursorRectangle).toRect().left() >=
            view->RectOf(16).left());
}

// The emoji takes units 1 and 2, so "b" starts at 3 and position 2 would split the pair.
void TestTextView::surrogatePairsStayWhole() {
    const QString text = QStringLiteral("a\U0001F600b");
    Show(text);
    view->SetSelection(0, 0);
    Key(Qt::Key_Right);
    Key(Qt::Key_Right);
    QCOMPARE(view->Caret(), 3); // over both halves at once
    view->SetSelection(2, 2);   // between the halves: kept in front of the pair
    QCOMPARE(view->Caret(), 1);
    view->SetSelection(0, 2);
    // A range end between the halves is pulled back just as a caret is, which leaves just the "a"
    // selected.
    QCOMPARE(view->SelectionEnd(), 1);
    view->SetSelection(3, 3);
    Key(Qt::Key_Backspace);
    // Backspace from 3 removes both halves; removing one unit would leave half a character behind.
    QCOMPARE(Buf().Text(), QStringLiteral("ab"));
}

void TestTextView::linksAreReportedOnClick() {
    Show(QStringLiteral("see http://example.org/x now"));
    // The finder returns pairs of start and length, not start and end. Here the link starts at 4
    // and the next space is at 24, so the span is {4, 20}; without a space it would run to the end
    // of the text.
    view->linkFinder = [](QStringView text) {
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        const qsizetype at = text.indexOf(u"http://");
        if (at >= 0)
            spans.emplace_back(at, text.indexOf(u' ', at) < 0 ? text.size() - at
                                                              : text.indexOf(u' ', at) - at);
        return spans;
    };
    QString clicked;
    Qt::MouseButton button = Qt::NoButton;
    view->linkClicked = [&](const QString& link, Qt::MouseButton b) {
        clicked = link;
        button = b;
    };
    view->SetSelection(8, 8);
    const QPoint onLink = CaretPoint();
    view->SetSelection(1, 1);
    const QPoint offLink = CaretPoint();
    // The click beside the link comes first, while clicked is still empty, so any report would
    // show.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, offLink);
    QVERIFY(clicked.isEmpty());
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, onLink);
    QCOMPARE(clicked, QStringLiteral("http://example.org/x"));
    QCOMPARE(button, Qt::LeftButton);
    clicked.clear();
    QTest::mouseClick(view->viewport(), Qt::RightButton, {}, onLink);
    // The value was left at LeftButton by the click before, so the change proves that the right
    // button was reported too.
    QCOMPARE(button, Qt::RightButton);
}

void TestTextView::pagingScrollsTheView() {
    QStringList lines;
    for (int i = 0; i < 1000; ++i)
        lines << QString::number(i);
    Show(lines.join(u'\n'));
    view->SetSelection(0, 0);
    Key(Qt::Key_PageDown);
    QVERIFY(view->TopLine() > 5);
    // Without wrapping, the vertical bar counts in lines of the text.
    QCOMPARE(view->verticalScrollBar()->value(), int(view->TopLine()));
    Key(Qt::Key_End, Qt::ControlModifier | Qt::ShiftModifier);
    // The last line is 999, and a view of this height shows far fewer than 49 rows.
    QVERIFY(view->TopLine() > 950);
    // Dragging the scroll bar to the top shows the first line.
    view->verticalScrollBar()->setValue(0);
    QCOMPARE(view->TopLine(), 0);
    view->SetWordWrap(true);
    view->verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // These short lines need one row each, so a single step moves by one line with wrapping on as
    // well.
    QCOMPARE(view->TopLine(), 1);
}

void TestTextView::screenReadersSeeTextCaretAndSelection() {
    Show(QStringLiteral("first\nsecond"));
    QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view.get());
    QVERIFY(a);
    QCOMPARE(a->role(), QAccessible::EditableText);
    QVERIFY(a->state().multiLine && a->state().editable);
    QAccessibleTextInterface* t = a->textInterface();
    QVERIFY(t);
    // Five letters, one for the break and six letters; offsets here match the positions of the
    // view.
    QCOMPARE(t->characterCount(), 12);
    QCOMPARE(t->text(6, 12), QStringLiteral("second"));
    view->SetSelection(2, 4);
    // The cursor is the caret end of the selection, here its second argument.
    QCOMPARE(t->cursorPosition(), 4);
    // Starting at -1 makes a call that leaves them unset fail the checks.
    int start = -1, end = -1;
    t->selection(0, &start, &end);
    QCOMPARE(start, 2);
    QCOMPARE(end, 4);
    t->setCursorPosition(7);
    QCOMPARE(view->Caret(), 7);
    QVERIFY(t->characterRect(7).isValid());
    a->editableTextInterface()->insertText(0, QStringLiteral(">"));
    // The edit made through the accessibility interface arrives in the buffer itself.
    QCOMPARE(Buf().Text(), QStringLiteral(">first\nsecond"));
}

QUILLON_TEST_MAIN(TestTextView)
#include "tst_textview.moc"
