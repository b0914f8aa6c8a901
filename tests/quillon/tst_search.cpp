// The search and replace panel through the real form: opening it from the menu, find next,
// replace, replace all, the information boxes and closing.

#include "Application.h"
#include "ControlWidgets.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "ProgramFunction.h"
#include "Progress.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QAbstractButton>
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace testsupport;

class TestSearchPanel : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    QRect box; // where the last information box stood, its frame included

    void Click(TControl& c) { QTest::mouseClick(WidgetOf(c), Qt::LeftButton); }
    void OpenFromMenu(int slot) {
        EnterMenuLevel(form->Menu, 30);
        Click(form->MenuButton(slot));
    }
    // Answers the next information box with its OK button, noting where it stood.
    void ExpectInformation() {
        box = {};
        AnswerNextModal([this](QWidget* w) {
            box = w->frameGeometry();
            for (auto* b : w->findChildren<QAbstractButton*>())
                if (b->text() == QStringLiteral("确定"))
                    b->click();
        });
    }
    void SetText(const QString& text, int selStart = 0, int selLength = 0) {
        form->AreaTesto.SetText(text);
        form->AreaTesto.SetSelStart(selStart);
        form->AreaTesto.SetSelLength(selLength);
    }
    // Below the window's lower-left corner, moved up just enough to lie on the work area.
    QPoint BoxPlace() const {
        const QRect area = WidgetOf(*form)->screen()->availableGeometry();
        return {form->Left(),
                std::min(form->Top() + form->Height(), area.bottom() + 1 - box.height())};
    }
    QPair<int, int> Selection() {
        return {form->AreaTesto.SelStart(), form->AreaTesto.SelLength()};
    }

private slots:
    void init() { StartMainForm(form); }
    void cleanup() { FinishMainForm(form); }

    void openingTakesAShortSelectionAsTheSearchText_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("selLength");
        QTest::addColumn<bool>("taken");
        QTest::addRow("find, a word") << 1 << 5 << true;
        QTest::addRow("find, 29 characters") << 1 << 29 << true;
        QTest::addRow("find, 30 characters") << 1 << 30 << false;
        QTest::addRow("find, nothing selected") << 1 << 0 << false;
        QTest::addRow("replace, a word") << 2 << 5 << true;
    }
    void openingTakesAShortSelectionAsTheSearchText() {
        QFETCH(int, slot);
        QFETCH(int, selLength);
        QFETCH(bool, taken);
        SetText(QString(40, QLatin1Char('q')), 0, selLength);
        TEdit& searchText = slot == 1 ? form->TTS : form->SRtts;
        searchText.SetText(QStringLiteral("before"));
        OpenFromMenu(slot);
        QCOMPARE(form->Botarea.ActivePage(),
                 slot == 1 ? &form->SearchTab : &form->SearchReplaceTab);
        QCOMPARE(form->DialogContainer.Height(), 144);
        QVERIFY(WidgetOf(form->SearchTab)->isVisible() == (slot == 1));
        QCOMPARE(searchText.Text(),
                 taken ? QString(selLength, QLatin1Char('q')) : QStringLiteral("before"));
        QVERIFY(!form->SearchTextChanged);
        QVERIFY(form->ttr.Text().isEmpty());
    }

    void findNextWalksThroughTheText() {
        SetText(QStringLiteral("one Two two TWO"), 4, 3); // "Two" selected
        OpenFromMenu(1);
        QCOMPARE(form->TTS.Text(), QStringLiteral("Two"));
        Click(form->SearchButton); // the selected one is skipped
        QCOMPARE(Selection(), qMakePair(8, 3));
        QVERIFY(form->AreaTesto.Focused());
        Click(form->SearchButton);
        QCOMPARE(Selection(), qMakePair(12, 3));
        QCOMPARE(form->AreaTesto.SelText(), QStringLiteral("TWO"));
        // After the last one: not found, again and again, the selection kept.
        for (int i = 0; i < 2; ++i) {
            ExpectInformation();
            Click(form->SearchButton);
            QCOMPARE(LastSeenDialog().title, QStringLiteral("信息"));
            QVERIFY(LastSeenDialog().labels.contains(QStringLiteral("未发现搜索的字串!")));
            QCOMPARE(box.topLeft(), BoxPlace());
            QCOMPARE(Selection(), qMakePair(12, 3));
        }
        // Editing the search text, even back to the same, starts again at the top.
        form->TTS.SetText(QStringLiteral("tw"));
        form->TTS.SetText(QStringLiteral("two"));
        Click(form->SearchButton);
        QCOMPARE(Selection(), qMakePair(4, 3));
    }

    // The box goes below the window's lower-left corner, moved up just enough to lie wholly on
    // the work area when the window sits low: unseen, it would take the next keystroke.
    void informationBoxLiesOnTheWorkArea_data() {
        QTest::addColumn<int>("roomBelow"); // from the window's bottom edge to the work area's
        QTest::addRow("room below") << 300;
        QTest::addRow("at the bottom") << 0;
        QTest::addRow("partly below the bottom") << -40;
    }
    void informationBoxLiesOnTheWorkArea() {
        QFETCH(int, roomBelow);
        const QRect area = WidgetOf(*form)->screen()->availableGeometry();
        form->SetBounds(area.left() + 20, area.bottom() + 1 - roomBelow - 200, 500, 200);
        SetText(QStringLiteral("abc"));
        OpenFromMenu(1);
        form->TTS.SetText(QStringLiteral("zzz"));
        ExpectInformation();
        Click(form->SearchButton);
        QTRY_VERIFY(box.isValid());
        QVERIFY2(area.contains(box), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                    .arg(box.x())
                                                    .arg(box.y())
                                                    .arg(box.width())
                                                    .arg(box.height())));
        QCOMPARE(box.topLeft(), BoxPlace());
        QCOMPARE(box.top() == form->Top() + form->Height(), roomBelow > box.height());
    }

    void withoutASelectionTheSearchStartsAtTheTop() {
        SetText(QStringLiteral("ab ab ab"), 7);
        form->SRtts.SetText(QStringLiteral("ab"));
        OpenFromMenu(2);
        Click(form->SRSearch);
        QCOMPARE(Selection(), qMakePair(0, 2));
    }

    void replaceReplacesTheSelectionThenRunsTheFirstSlot() {
        SetText(QStringLiteral("hello world"), 6, 5);
        OpenFromMenu(2); // from the search level the first slot is the find page
        form->ttr.SetText(QStringLiteral("there"));
        Click(form->SRReplace);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("hello there"));
        QCOMPARE(form->Botarea.ActivePage(), &form->SearchTab);
        // With nothing selected the replacement goes in at the caret.
        form->ShowDialogContainer(false);
        form->ShowReplacePanel();
        form->AreaTesto.SetSelStart(5);
        form->ttr.SetText(QStringLiteral(","));
        Click(form->SRReplace);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("hello, there"));
    }

    void replaceAllIsOneUndoableStep() {
        SetText(QStringLiteral("abcb\nb"));
        form->AreaTesto.SetModified(false);
        form->ShowReplacePanel();
        form->SRtts.SetText(QStringLiteral("B"));
        form->ttr.SetText(QStringLiteral("c"));
        ExpectInformation();
        Click(form->SRReplaceAll);
        QVERIFY(LastSeenDialog().labels.contains(QStringLiteral("完成!")));
        QCOMPARE(box.topLeft(), BoxPlace());
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("accc\nc"));
        QCOMPARE(Selection(), qMakePair(6, 0));
        QVERIFY(form->AreaTesto.Modified());
        EditUndo(form->AreaTesto);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("abcb\nb"));
    }

    void replaceAllStartsBehindTheSelection() {
        SetText(QStringLiteral("b b b"), 2, 1);
        form->ShowReplacePanel(); // takes the selected "b" as the search text
        form->ttr.SetText(QStringLiteral("x"));
        ExpectInformation();
        Click(form->SRReplaceAll);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("b b x"));
    }

    void replaceAllWithNothingToDoStillSaysDone() {
        SetText(QStringLiteral("abc"));
        form->ShowReplacePanel();
        form->SRtts.SetText(QStringLiteral("zzz"));
        ExpectInformation();
        Click(form->SRReplaceAll);
        QVERIFY(LastSeenDialog().labels.contains(QStringLiteral("完成!")));
        QVERIFY(!form->AreaTesto.Modified());
    }

    void closeButtonsGiveTheColumnBack() {
        for (TVelaButton* close : {&form->SearchCloseBut, &form->SRClose}) {
            OpenFromMenu(close == &form->SearchCloseBut ? 1 : 2);
            for (int k = 1; k <= 10; ++k)
                QVERIFY(!WidgetOf(form->MenuButton(k))->isVisible());
            Click(*close);
            QCOMPARE(form->DialogContainer.Height(), 0);
            QVERIFY(WidgetOf(form->MenuButton(1))->isVisible());
            QVERIFY(WidgetOf(form->MenuButton(10))->isVisible());
            QCOMPARE(form->MenuButton(1).Caption(), QStringLiteral("查找"));
        }
    }

    // ---- Beyond the design: options, both directions, the line, the count and the marks.

    // A key in the field that has the keyboard, as a person presses it.
    void Key(TEdit& field, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        field.SetFocus();
        QTRY_VERIFY(field.Focused());
        QTest::keyClick(QApplication::focusWidget(), key, modifiers);
    }

    void togglesSetTheOptionsOnBothPages() {
        SetText(QStringLiteral("cat concat Cat"));
        OpenFromMenu(1);
        QVERIFY(!FindMatchCase && !FindWholeWord && !FindPattern);
        Click(form->WordToggle);
        Click(form->CaseToggle);
        QVERIFY(FindWholeWord && FindMatchCase);
        QVERIFY(form->SRWordToggle.On() && form->SRCaseToggle.On());
        form->TTS.SetText(QStringLiteral("cat"));
        Click(form->SearchButton);
        QCOMPARE(Selection(), qMakePair(0, 3));
        // Not the one inside "concat", nor "Cat".
        ExpectInformation();
        Click(form->SearchButton);
        QVERIFY(LastSeenDialog().labels.contains(QStringLiteral("未发现搜索的字串!")));
        Click(form->CaseToggle);
        QVERIFY(!FindMatchCase && !form->SRCaseToggle.On());
        Click(form->SearchButton);
        QCOMPARE(Selection(), qMakePair(11, 3));
    }

    // The line right of the find field's label: the count, which occurrence is selected, a brief
    // word when the search went round an end.
    void theLineTellsTheCountAndTheWayRound() {
        SetText(QStringLiteral("ab ab ab"));
        form->ShowSearchPanel();
        form->TTS.SetText(QStringLiteral("ab"));
        QTRY_COMPARE(form->SearchInfo.Caption(), QStringLiteral("3 处"));
        Key(form->TTS, Qt::Key_Return);
        QCOMPARE(Selection(), qMakePair(0, 2));
        QTRY_COMPARE(form->SearchInfo.Caption(), QStringLiteral("1 / 3"));
        QCOMPARE(form->SRInfo.Caption(), form->SearchInfo.Caption());
        Key(form->TTS, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(Selection(), qMakePair(6, 2));
        QCOMPARE(form->SearchInfo.Caption(), QStringLiteral("已到开头，从末尾继续"));
        QTRY_COMPARE(form->SearchInfo.Caption(), QStringLiteral("3 / 3"));
        // A selection made by hand is followed too.
        form->AreaTesto.Select(3, 2);
        QTRY_COMPARE(form->SearchInfo.Caption(), QStringLiteral("2 / 3"));
    }

    // A pattern that does not compile or that runs away is told on the line; no search runs,
    // no box is shown, the selection stays.
    void aBadPatternIsToldAndNothingRuns_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("told");
        QTest::addRow("does not compile") << "a("
                                          << "正则表达式有误";
        QTest::addRow("runs away") << "(a|aa)+$"
                                   << "表达式太复杂";
    }
    void aBadPatternIsToldAndNothingRuns() {
        QFETCH(QString, pattern);
        QFETCH(QString, told);
        SetText(QString(40, u'a') + u'!', 1, 2);
        form->ShowReplacePanel();
        Click(form->SRPatternToggle);
        form->SRtts.SetText(pattern);
        form->ttr.SetText(QStringLiteral("x"));
        for (TVelaButton* b : {&form->SRSearch, &form->SRReplaceAll}) {
            Click(*b);
            QTRY_VERIFY2(form->SRInfo.Caption().contains(told), qPrintable(form->SRInfo.Caption()));
            QCOMPARE(Selection(), qMakePair(1, 2));
        }
        Key(form->SRtts, Qt::Key_F3);
        QVERIFY(form->SRInfo.Caption().contains(told));
        QVERIFY(!form->AreaTesto.Modified());
    }

    // A pattern search that runs long shows the progress bar, and Cancel stops it: nothing is
    // selected, no box is shown, the line says so.
    void aLongPatternSearchCanBeCancelled() {
        SetText(QStringLiteral("a b c d e f g h i j\n").repeated(1'000'000));
        form->ShowSearchPanel();
        Click(form->PatternToggle);
        form->TTS.SetText(QStringLiteral("[a-j][^\\n]*z"));
        const int delay = TProgress::Delay;
        TProgress::Delay = 0;
        PressOnNextModal(QStringLiteral("取消"));
        Click(form->SearchButton);
        TProgress::Delay = delay;
        QCOMPARE(PendingAnswers(), 0);
        QVERIFY(LastSeenDialog().labels.join(u' ').contains(QStringLiteral("正在查找")));
        QCOMPARE(form->SearchInfo.Caption(), QStringLiteral("已取消"));
        QCOMPARE(Selection(), qMakePair(0, 0));
    }

    void replaceWithAPatternUsesTheGroups() {
        SetText(QStringLiteral("john smith, jane doe"), 0, 10);
        OpenFromMenu(2);
        Click(form->SRPatternToggle);
        form->SRtts.SetText(QStringLiteral("(\\w+) (\\w+)"));
        form->ttr.SetText(QStringLiteral("\\2 \\1"));
        Click(form->SRReplace);
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("smith john, jane doe"));
        form->ShowReplacePanel();
        form->AreaTesto.SetSelStart(0);
        ExpectInformation();
        Click(form->SRReplaceAll);
        QVERIFY(LastSeenDialog().labels.contains(QStringLiteral("完成!")));
        QCOMPARE(form->AreaTesto.Text(), QStringLiteral("john smith, doe jane"));
    }

    // A large text is counted while the window goes on: the field takes each key at once, the
    // line says it is counting, and the count arrives, stopped at its cap.
    void theCountOfALargeTextDoesNotBlock() {
        SetText(QStringLiteral("ab ").repeated(400'000));
        form->ShowSearchPanel();
        form->TTS.SetText(QStringLiteral("a"));
        QVERIFY(form->SearchInfo.Caption().endsWith(u'…'));
        Key(form->TTS, Qt::Key_B);
        QCOMPARE(form->TTS.Text(), QStringLiteral("ab"));
        QVERIFY(form->SearchInfo.Caption().endsWith(u'…'));
        QTRY_COMPARE_WITH_TIMEOUT(form->SearchInfo.Caption(), QStringLiteral("100000+ 处"), 20000);
    }

    // Every occurrence on screen is marked in the theme's second colour, darkened, while the
    // panel is open.
    void occurrencesOnScreenAreMarked() {
        SetText(QStringLiteral("cat dog\ncat"));
        const QColor mark(0, 0x80 * 9 / 20, 0xFF * 9 / 20); // InterfaceColor2, 0x00FF8000
        const auto marked = [&] {
            const QImage image = ViewOf(form->AreaTesto)->viewport()->grab().toImage();
            int n = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    n += image.pixelColor(x, y) == mark;
            return n;
        };
        QCOMPARE(marked(), 0);
        form->ShowSearchPanel();
        form->TTS.SetText(QStringLiteral("cat"));
        QTRY_VERIFY(marked() > 0);
        // Both, on either line, the same size.
        const QRect first = CharRectOf(form->AreaTesto, 0), second = CharRectOf(form->AreaTesto, 8);
        const QImage image = ViewOf(form->AreaTesto)->viewport()->grab().toImage();
        for (const QRect& r : {first, second})
            QCOMPARE(image.pixelColor(r.center().x(), r.bottom() - 1), mark);
        form->TTS.SetText(QStringLiteral("dog cat"));
        QTRY_COMPARE(marked(), 0);
        form->TTS.SetText(QStringLiteral("cat"));
        QTRY_VERIFY(marked() > 0);
        Click(form->SearchCloseBut);
        QTRY_COMPARE(marked(), 0);
    }

    void pagesAreLaidOutAsDesigned() {
        form->ShowReplacePanel();
        QCOMPARE(WidgetOf(form->Botarea)->geometry(), QRect(104, 16, 562, 105));
        QCOMPARE(WidgetOf(form->SRReplaceAll)->geometry(), QRect(224, 61, 81, 25));
        QCOMPARE(WidgetOf(form->SRtts)->geometry(), QRect(0, 26, 209, 21));
        QCOMPARE(form->SRReplaceAll.BStyle(), TBStyle::stRound);
        QCOMPARE(form->SRReplaceAll.NColor(), ButtonNormalColor);
        QCOMPARE(form->SRReplaceAll.Caption(), QStringLiteral("全部替换"));
    }
};

QUILLON_TEST_MAIN_APP(TestSearchPanel)
#include "tst_search.moc"
