// The search and replace panel through the real form: opening it from the menu, find next,
// replace, replace all, the information boxes and closing.

#include "Application.h"
#include "ControlWidgets.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "ProgramFunction.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QAbstractButton>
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
