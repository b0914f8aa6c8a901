// The panel menu through real clicks on the button column, the bottom panel borrowing the
// column, and the edit commands against the real clipboard.

#include "Application.h"
#include "Clipboard.h"
#include "ControlWidgets.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "ProgramFunction.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace testsupport;

namespace {

// Each list holds nine captions, so entry k - 1 belongs to button k. Empty strings fill the slots
// a level does not use, and button 10 is left out because its caption is the same on every level.
const QStringList kTop = {"文件", "编辑", "加入日期", "搜索", "帮助", "", "", "", ""};
const QStringList kFile = {"新建",       "打开", "保存", "另存为", "打印",
                           "打印机设置", "配置", "退出", ""};
const QStringList kEdit = {"撤销", "剪切", "复制", "粘贴", "删除", "全选", "", "", ""};
const QStringList kSearch = {"查找", "替换", "", "", "", "", "", "", ""};
const QStringList kHelp = {"内容", "关于", "关于 BV2000", "", "", "", "", "", ""};
const QStringList kDate = {"组合日期", "日期 1", "日期 2", "日期 3", "长式", "短式", "", "", ""};

} // namespace

// Most tests click real buttons and then compare three things: the menu's level number, the column
// as shown, and the text or clipboard. init() and cleanup() run around every test function and
// every data row, so each case starts at the top level whatever the one before it opened.
class TestMenu : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

    // The column as a person sees it: each shown button's caption, "-" for a hidden slot.
    QStringList Column() {
        QStringList out;
        // Buttons count from 1. A hidden button gives "-" whatever its caption, so a stale caption
        // there goes unnoticed here and has to be compared separately.
        for (int k = 1; k <= 10; ++k)
            out << (WidgetOf(form->MenuButton(k))->isVisible() ? form->MenuButton(k).Caption()
                                                               : QStringLiteral("-"));
        return out;
    }
    // Builds what Column() should return: the first n captions, "-" up to the ninth slot, then
    // Back or "-". For example, Shown(kSearch, 2, true) gives 查找, 替换, seven dashes and 返回. The
    // captions list needs at least n entries.
    static QStringList Shown(const QStringList& captions, int n, bool back) {
        QStringList out;
        for (int k = 0; k < 9; ++k)
            out << (k < n ? captions[k] : QStringLiteral("-"));
        out << (back ? QStringLiteral("返回") : QStringLiteral("-"));
        return out;
    }
    void Click(int button) {
        QTest::mouseClick(WidgetOf(form->MenuButton(button)), Qt::LeftButton);
    }

private slots:
    void init() { StartMainForm(form); }
    void cleanup() { FinishMainForm(form); }

    // Clicks are button numbers (10 is Back); the result is the whole column, hidden slots as "-".
    void clickingThroughTheTree_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<int>("level");
        QTest::addColumn<QStringList>("column");
        QTest::addColumn<QStringList>("captions"); // all nine slots, hidden ones too

        QTest::addRow("start") << QList<int>{} << 0 << Shown(kTop, 5, false) << kTop;
        QTest::addRow("file") << QList<int>{1} << 10 << Shown(kFile, 8, true) << kFile;
        QTest::addRow("edit") << QList<int>{2} << 20 << Shown(kEdit, 6, true) << kEdit;
        // Level numbers do not follow button order: the third button opens level 50, while the
        // fourth opens 30 and the fifth 40.
        QTest::addRow("third opens insert date")
            << QList<int>{3} << 50 << Shown(kDate, 6, true) << kDate;
        QTest::addRow("fourth opens search")
            << QList<int>{4} << 30 << Shown(kSearch, 2, true) << kSearch;
        QTest::addRow("help") << QList<int>{5} << 40 << Shown(kHelp, 3, true) << kHelp;
        QTest::addRow("back from file") << QList<int>{1, 10} << 0 << Shown(kTop, 5, false) << kTop;
        QTest::addRow("file, back, search")
            << QList<int>{1, 10, 4} << 30 << Shown(kSearch, 2, true) << kSearch;
        // Button 6 on the edit level is select all, a command and not a submenu, so level 20 and
        // its column must stay.
        QTest::addRow("a command keeps the level")
            << QList<int>{2, 6} << 20 << Shown(kEdit, 6, true) << kEdit;
    }
    void clickingThroughTheTree() {
        QFETCH(QList<int>, clicks);
        QFETCH(int, level);
        QFETCH(QStringList, column);
        QFETCH(QStringList, captions);
        for (int b : clicks)
            Click(b);
        QCOMPARE(form->Menu.Level, level);
        QCOMPARE(Column(), column);
        // Column() hides the captions of invisible buttons, so they are read directly here: slots
        // that a level leaves unused must hold an empty caption, not the previous level's.
        for (int k = 1; k <= 9; ++k)
            QCOMPARE(form->MenuButton(k).Caption(), captions[k - 1]);
        // Back keeps its caption even at the top level, where it is hidden.
        QCOMPARE(form->MenuButton(10).Caption(), QStringLiteral("返回"));
    }

    void enteringAnUnknownLevelKeepsTheButtonsShown() {
        // Level 70 has no captions. Coming from the top level, the five visible buttons stay
        // visible but go blank, the other four stay hidden, and Back appears, so there is still a
        // way out.
        EnterMenuLevel(form->Menu, 70);
        QCOMPARE(Column(), (QStringList{"", "", "", "", "", "-", "-", "-", "-", "返回"}));
    }

    void bottomPanelBorrowsTheColumn_data() {
        QTest::addColumn<QList<int>>("clicks");
        QTest::addColumn<QStringList>("restored");
        QTest::addRow("from the search submenu") << QList<int>{4} << Shown(kSearch, 2, true);
        QTest::addRow("from the top level") << QList<int>{} << Shown(kTop, 5, false);
        QTest::addRow("from the file submenu") << QList<int>{1} << Shown(kFile, 8, true);
    }
    void bottomPanelBorrowsTheColumn() {
        QFETCH(QList<int>, clicks);
        QFETCH(QStringList, restored);
        for (int b : clicks)
            Click(b);
        // Both values are taken after the clicks and before the panel opens, so they describe the
        // state that closing it must bring back.
        const int level = form->Menu.Level;
        const int textHeight = form->AreaTesto.Height();

        form->ShowDialogContainer(true);
        QCOMPARE(form->DialogContainer.Height(), 144);
        // All ten buttons disappear, Back included, but the level is kept, so the submenu is not
        // lost while the column is borrowed.
        QCOMPARE(Column(), QStringList(10, QStringLiteral("-")));
        QCOMPARE(form->Menu.Level, level);
        // The panel's 144 pixels come entirely out of the text area's height.
        QCOMPARE(form->AreaTesto.Height(), textHeight - 144);
        // The panel lies lowest, the lower frame just above it.
        QCOMPARE(form->DialogContainer.Top() + 144, form->Height());
        QCOMPARE(form->Panel2.Top() + 25, form->DialogContainer.Top());

        form->ShowDialogContainer(false);
        QCOMPARE(form->DialogContainer.Height(), 0);
        // The column returns for the level that was open, not for the top one, with unused slots
        // still hidden.
        QCOMPARE(Column(), restored);
        QCOMPARE(form->AreaTesto.Height(), textHeight);
    }

    void enteringALevelWhileThePanelIsOpenShowsItsButtons() {
        form->ShowDialogContainer(true);
        // The command is run directly because the open panel hides every button, leaving nothing
        // to click. At the top level, command 1 opens the file submenu.
        form->RunMenuCommand(1); // the replace page's button does this at the top level
        QCOMPARE(Column(), Shown(kFile, 8, true));
        QCOMPARE(form->DialogContainer.Height(), 144);
    }

    void editCommandsFromTheMenu_data() {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("clipboardBefore"); // "<image>" for an image and no text
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clipboardAfter"); // "<image>" when it is left alone
        QTest::addColumn<int>("selStart");
        QTest::addColumn<int>("selLength");
        // The text is "hello world" with "world" selected unless the row says otherwise.
        QTest::addRow("cut") << 2 << "x"
                             << "hello "
                             << "world" << 6 << 0;
        QTest::addRow("copy") << 3 << "x"
                              << "hello world"
                              << "world" << 6 << 5;
        // The caret ends behind the pasted text: start 6 plus the five characters of "there" is
        // 11.
        QTest::addRow("paste replaces the selection") << 4 << "there"
                                                      << "hello there"
                                                      << "there" << 11 << 0;
        // With no text on the clipboard, paste inserts nothing but still removes the selection,
        // leaving the caret at 6.
        QTest::addRow("paste with an image deletes the selection") << 4 << "<image>"
                                                                   << "hello "
                                                                   << "<image>" << 6 << 0;
        // Differs from cut only in the clipboard, which must still hold "x".
        QTest::addRow("delete") << 5 << "x"
                                << "hello "
                                << "x" << 6 << 0;
        QTest::addRow("select all") << 6 << "x"
                                    << "hello world"
                                    << "x" << 0 << 11;
    }
    void editCommandsFromTheMenu() {
        QFETCH(int, slot);
        QFETCH(QString, clipboardBefore);
        QFETCH(QString, text);
        QFETCH(QString, clipboardAfter);
        QFETCH(int, selStart);
        QFETCH(int, selLength);
        if (clipboardBefore == "<image>") {
            QImage img(4, 4, QImage::Format_RGB32);
            img.fill(Qt::red);
            QGuiApplication::clipboard()->setImage(img);
        } else {
            Clipboard::SetAsText(clipboardBefore);
        }
        // "hello " is six characters, so start 6 and length 5 select exactly "world".
        form->AreaTesto.SetText("hello world");
        form->AreaTesto.SetSelStart(6);
        form->AreaTesto.SetSelLength(5);
        Click(2); // Edit
        // The slot counts within the edit level, so the click on Edit has to come first; at the
        // top level the same number would open a submenu.
        Click(slot);
        QCOMPARE(form->AreaTesto.Text(), text);
        QCOMPARE(form->AreaTesto.SelStart(), selStart);
        QCOMPARE(form->AreaTesto.SelLength(), selLength);
        if (clipboardAfter == "<image>") {
            // Checks both sides: no text was put on the clipboard, and the image is still there.
            QVERIFY(!Clipboard::HasText());
            QVERIFY(QGuiApplication::clipboard()->mimeData()->hasImage());
        } else {
            QCOMPARE(Clipboard::AsText(), clipboardAfter);
        }
        // Copy and select all must leave the flag clear, which also requires that SetText above
        // does not set it.
        QCOMPARE(form->AreaTesto.Modified(), text != "hello world");
    }

    void cutAndCopyOfNothingLeaveTheEmptyText() {
        for (int slot : {2, 3}) {
            Clipboard::SetAsText("previous");
            form->AreaTesto.SetText("abc");
            form->AreaTesto.SetSelStart(1);
            // Enters the edit level directly, so the second pass does not depend on where the
            // first one left the menu.
            EnterMenuLevel(form->Menu, 20);
            Click(slot);
            // Empty text is not the same as an empty clipboard: "previous" must be replaced by a
            // text of length zero that still counts as text.
            QVERIFY(Clipboard::HasText());
            QCOMPARE(Clipboard::AsText(), QString());
            QCOMPARE(form->AreaTesto.Text(), QStringLiteral("abc"));
        }
    }

    void copiedLinesKeepTheirLineBreaks() {
        form->AreaTesto.SetText("one\ntwo\nthree");
        form->AreaTesto.SelectAll();
        EditCopy(form->AreaTesto);
        QCOMPARE(Clipboard::AsText(), QStringLiteral("one\ntwo\nthree"));
    }

    void undoGoesBackAtLeastAHundredSteps() {
        form->AreaTesto.SetText(QString());
        // 120 edits less 100 undos leaves 20, so the test also shows that undo takes back one edit
        // at a time and does not clear everything.
        for (int i = 0; i < 120; ++i) {
            form->AreaTesto.SetSelStart(0); // each edit at the start: no two merge into one step
            form->AreaTesto.SetSelText(QString::number(i % 10));
        }
        // Each digit goes in at the front, so the oldest 20 edits are the last 20 characters,
        // "98765432109876543210".
        const QString after20 = form->AreaTesto.Text().right(20);
        EnterMenuLevel(form->Menu, 20);
        // Undo is a command and keeps the level, so button 1 stays undo for all 100 clicks.
        for (int i = 0; i < 100; ++i)
            Click(1);
        QCOMPARE(form->AreaTesto.Text(), after20);
    }
};

QUILLON_TEST_MAIN_APP(TestMenu)
#include "tst_menu.moc"
