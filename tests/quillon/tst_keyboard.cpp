// The keyboard alone and screen readers, through the real main window: where each key takes the
// focus and what it does there, the keys of the about form and the configuration dialog, and what
// the accessibility interfaces report of windows, buttons, switches, fields and the text.

#include "AboutFormUnit.h"
#include "Application.h"
#include "ConfigurationFormUnit.h"
#include "MainFormTest.h"
#include "MainFormUnit.h"
#include "ModalHelper.h"
#include "POPMenuUnit.h"
#include "ProgramFunction.h"
#include "Settings.h"
#include "TestSupport.h"

#include "ControlWidgets.h"
#include <QAccessible>
#include <QApplication>
#include <QImage>
#include <QKeySequence>
#include <QTest>
#include <QWidget>

#include <memory>

using namespace testsupport;

namespace {

// Presses keys as a person would, on whatever has the focus: "Ctrl+F F6 Return" is three key
// sequences; a word in quotes, 'abc', is typed.
void Press(const QString& keys) {
    // The words are split at spaces, so a quoted word cannot hold one itself. A failed check
    // leaves this helper alone: the calling test goes on and fails at its own comparison.
    for (const QString& k : keys.split(u' ', Qt::SkipEmptyParts)) {
        // The target is looked up anew for each word, because the key before it may have moved the
        // focus. "Ctrl+F 'abc' Return" types into the field that Ctrl+F has just reached.
        QWidget* target = QApplication::focusWidget();
        // With no focused widget the key goes to the active window, so a window's own key handling
        // can be tested too.
        if (!target)
            target = QApplication::activeWindow();
        QVERIFY2(target, qPrintable("nothing takes the key " + k));
        // Windows shown by the last key (the pop-up menu) take the keyboard when their
        // activation arrives.
        QCoreApplication::processEvents();
        // The focus is read again after the events, since an activation among them can have
        // changed it. The earlier target is kept only if nothing holds the focus now.
        target = QApplication::focusWidget() ? QApplication::focusWidget() : target;
        if (k.startsWith(u'\'')) {
            // The two quotes are cut off: 'ABC' has five characters, and mid(1, 3) leaves ABC. The
            // capitals are typed as written.
            QTest::keyClicks(target, k.mid(1, k.size() - 2));
        } else {
            // Only the first combination of the parsed sequence is pressed, so each word must name
            // a single chord such as Shift+F10, never a series of chords.
            const QKeyCombination c = QKeySequence(k)[0];
            QTest::keyClick(target, c.key(), c.keyboardModifiers());
        }
    }
}

// The name a screen reader gives the focused control.
QString FocusedName(QWidget* window) {
    // This asks the window for its own focus child, which Qt remembers even while another window
    // is active. The answer therefore says nothing about whether that window has the keyboard.
    QWidget* w = window->focusWidget();
    if (!w)
        return QStringLiteral("none");
    // A focused widget that belongs to no control gives an empty name, which a failed comparison
    // shows apart from "none", where the window has no focus child.
    const TControl* c = ControlOf(w);
    return c ? c->AccessName() : QString();
}

// The interface belongs to Qt's accessibility cache, so the tests use the pointer and never delete
// it.
QAccessibleInterface* Accessible(const TControl& c) {
    return QAccessible::queryAccessibleInterface(WidgetOf(c));
}

} // namespace

// Qt Test runs init and cleanup round every test function and every data row, so each key sequence
// starts from the same text, caret and focus. The tests then send keys through Press and read the
// result back with Focus, from the controls, or through the accessibility interfaces. Expected
// names are the Chinese ones a screen reader would speak, which also serve to tell the controls
// apart.
class TestKeyboard : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

    // Where the keyboard is: "text", "pop-up:" and the row's name, or the focused control's
    // name as screen readers read it.
    QString Focus() const {
        // The pop-up is asked first and must also be the active window. The main form keeps its
        // own focus child while the pop-up is up, so asking the form first could report a control
        // that no longer gets the keys.
        if (form->POPMenu->IsShowing() && QApplication::activeWindow() == WidgetOf(*form->POPMenu))
            return "pop-up:" + FocusedName(WidgetOf(*form->POPMenu));
        // The text is reported by a fixed word and not by its accessible name, because that name
        // follows the document.
        if (form->AreaTesto.Focused())
            return QStringLiteral("text");
        return FocusedName(WidgetOf(*form));
    }

private slots:
    // The caret and the focus are set before the waits. Activation arrives through the event loop,
    // and a key pressed before it would have no dependable target.
    void init() {
        StartMainForm(form);
        form->AreaTesto.SetText(QStringLiteral("abc abc"));
        form->AreaTesto.SetSelStart(0);
        form->AreaTesto.SetFocus();
        QTRY_VERIFY(QApplication::activeWindow() == WidgetOf(*form));
        QTRY_VERIFY(form->AreaTesto.Focused());
    }
    void cleanup() { FinishMainForm(form); }

    // From the text "abc abc" with the caret at the start and the panel closed.
    void keysAndOutcomes_data() {
        // Each row gives the keys and the whole state expected after them, so a key that has a
        // side effect fails even when the focus is right. The selection is written as
        // start+length: "4+3" is the second abc, "1+0" a bare caret after the first character.
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("selection"); // start+length
        QTest::addColumn<bool>("panelOpen");
        // The text.
        QTest::addRow("Tab types a tab") << "Tab"
                                         << "text"
                                         << "\tabc abc"
                                         << "1+0" << false;
        // Going backwards from the text reaches the last shown button of the menu column, the same
        // stop that opens the list in tabOrderHoldsWhatIsShown.
        QTest::addRow("Shift+Tab leaves it backwards") << "Shift+Tab"
                                                       << "帮助"
                                                       << "abc abc"
                                                       << "0+0" << false;
        QTest::addRow("Ctrl+Tab is no chord of ours") << "Ctrl+Tab"
                                                      << "text"
                                                      << "abc abc"
                                                      << "0+0" << false;
        // The panel.
        QTest::addRow("Ctrl+F: into the find field") << "Ctrl+F"
                                                     << "查找文本"
                                                     << "abc abc"
                                                     << "0+0" << true;
        // The capitals are on purpose: ABC must find abc at position 0, since the match case
        // option is off at this point.
        QTest::addRow("Enter in the find field finds") << "Ctrl+F 'ABC' Return"
                                                       << "text"
                                                       << "abc abc"
                                                       << "0+3" << true;
        // The second Ctrl+F types nothing, so the field still holds abc. The search goes on from
        // the selection 0+3 and selects the next match at 4.
        QTest::addRow("Enter again finds the next one") << "Ctrl+F 'abc' Return Ctrl+F Return"
                                                        << "text"
                                                        << "abc abc"
                                                        << "4+3" << true;
        QTest::addRow("Escape closes the panel, back to the text") << "Ctrl+F Escape"
                                                                   << "text"
                                                                   << "abc abc"
                                                                   << "0+0" << false;
        QTest::addRow("Escape from a panel button too") << "Ctrl+F Tab Escape"
                                                        << "text"
                                                        << "abc abc"
                                                        << "0+0" << false;
        // Closing the panel from the text must not drop the match: the selection stays 0+3 while
        // the panel goes.
        QTest::addRow("Escape from the text, after a find") << "Ctrl+F 'abc' Return Escape"
                                                            << "text"
                                                            << "abc abc"
                                                            << "0+3" << false;
        QTest::addRow("Enter in the replace page's find field finds") << "Ctrl+R 'abc' Return"
                                                                      << "text"
                                                                      << "abc abc"
                                                                      << "0+3" << true;
        // Nothing is selected and the caret is at 0, so the replacement is put in there: "abc abc"
        // becomes "xabc abc" with the caret after the x. The keyboard stays in the replace field,
        // ready for the next Enter.
        QTest::addRow("Enter in the replace field replaces") << "Ctrl+R Tab 'x' Return"
                                                             << "替换为"
                                                             << "xabc abc"
                                                             << "1+0" << true;
        QTest::addRow("Tab from the replace field to the buttons") << "Ctrl+R Tab Tab"
                                                                   << "搜索"
                                                                   << "abc abc"
                                                                   << "0+0" << true;
        // Of the six Tabs the first reaches the replace field and the second the search button.
        // The last button before the options is the close button, which optionsByKeyboard reaches
        // by going one step back from here.
        QTest::addRow("Tab on past the buttons to the options") << "Ctrl+R Tab Tab Tab Tab Tab Tab"
                                                                << "区分大小写"
                                                                << "abc abc"
                                                                << "0+0" << true;
        // Finding both ways: the direction is the key's, round the ends of the text.
        QTest::addRow("Shift+Enter finds back, round the start")
            << "Ctrl+F 'abc' Return Ctrl+F Shift+Return"
            << "text"
            << "abc abc"
            << "4+3" << true;
        // After the find the keyboard is in the text with abc selected, so the line break replaces
        // the selection: "abc abc" becomes a break followed by " abc", with the caret at 1. The
        // panel stays open, which shows that the key was not taken as a search.
        QTest::addRow("Shift+Enter in the text is a line break")
            << "Ctrl+F 'abc' Return Shift+Return"
            << "text"
            << "\n abc"
            << "1+0" << true;
        // The text looked for outlives the panel. F3 searches on from 0+3 to 4+3 and does not open
        // the panel again.
        QTest::addRow("F3 from the text with the panel closed") << "Ctrl+F 'abc' Return Escape F3"
                                                                << "text"
                                                                << "abc abc"
                                                                << "4+3" << false;
        // Return selects 0+3 and F3 moves to 4+3. Escape keeps that selection, so Shift+F3 has a
        // place to go back from and returns to 0+3.
        QTest::addRow("Shift+F3 from the text") << "Ctrl+F 'abc' Return F3 Escape Shift+F3"
                                                << "text"
                                                << "abc abc"
                                                << "0+3" << false;
        // F3 takes the text just typed without a Return before it, and the keyboard moves to the
        // match as it does after Return.
        QTest::addRow("F3 in the find field") << "Ctrl+F 'abc' F3"
                                              << "text"
                                              << "abc abc"
                                              << "0+3" << true;
        // With an empty search text there is nothing to repeat, so the panel opens for the user to
        // type one.
        QTest::addRow("F3 with nothing looked for: the find field") << "F3"
                                                                    << "查找文本"
                                                                    << "abc abc"
                                                                    << "0+0" << true;
        // F6 and the menu column.
        QTest::addRow("F6: the menu column") << "F6"
                                             << "文件"
                                             << "abc abc"
                                             << "0+0" << false;
        // F6 goes from the text to the column, then the panel, then the text again. A closed panel
        // is passed over, so the second press is already back in the text.
        QTest::addRow("F6 twice: back to the text, past the closed panel") << "F6 F6"
                                                                           << "text"
                                                                           << "abc abc"
                                                                           << "0+0" << false;
        // Backwards from the text the panel would come first. It is closed, so the column is next,
        // and with two areas left both directions meet there.
        QTest::addRow("Shift+F6 goes round the other way") << "Shift+F6"
                                                           << "文件"
                                                           << "abc abc"
                                                           << "0+0" << false;
        QTest::addRow("F6 from the open panel: the text") << "Ctrl+F F6"
                                                          << "text"
                                                          << "abc abc"
                                                          << "0+0" << true;
        // While the panel is open the column has no entry to take the focus, so the step after the
        // text is the panel and its find field.
        QTest::addRow("F6 again: past the empty column to the panel") << "Ctrl+F F6 F6"
                                                                      << "查找文本"
                                                                      << "abc abc"
                                                                      << "0+0" << true;
        QTest::addRow("Down walks the column") << "F6 Down Down"
                                               << "加入日期"
                                               << "abc abc"
                                               << "0+0" << false;
        // The walk covers only the shown entries: the last is the fifth button, not one of the
        // hidden slots after it.
        QTest::addRow("Up from the first goes round to the last") << "F6 Up"
                                                                  << "帮助"
                                                                  << "abc abc"
                                                                  << "0+0" << false;
        QTest::addRow("Enter opens a level, the keyboard on its first entry") << "F6 Return"
                                                                              << "新建"
                                                                              << "abc abc"
                                                                              << "0+0" << false;
        QTest::addRow("Space presses as Enter does") << "F6 Space"
                                                     << "新建"
                                                     << "abc abc"
                                                     << "0+0" << false;
        // Inside a level, Up from the first entry goes round to Back. Return there leads to the
        // top level, with the keyboard on 文件 again and not lost with the entry that was pressed.
        QTest::addRow("Back keeps the keyboard in the column") << "F6 Return Up Return"
                                                               << "文件"
                                                               << "abc abc"
                                                               << "0+0" << false;
        // The first Return opens the second entry's level, and five steps down from its first
        // entry reach 全选. The selection 0+7 is the whole of "abc abc". The keyboard stays on the
        // entry, so the command can be repeated.
        QTest::addRow("a command from the column")
            << "F6 Down Return Down Down Down Down Down Return"
            << "全选"
            << "abc abc"
            << "0+7" << false;
        // Three steps down lead to the fourth entry. One Return opens its level and the next runs
        // the level's first entry, which must move the keyboard out of the column and into the
        // field.
        QTest::addRow("Find from the column: into the find field")
            << "F6 Down Down Down Return Return"
            << "查找文本"
            << "abc abc"
            << "0+0" << true;
        // The pop-up menu.
        QTest::addRow("the menu key opens the pop-up") << "Menu"
                                                       << "pop-up:撤销"
                                                       << "abc abc"
                                                       << "0+0" << false;
        QTest::addRow("Shift+F10 opens it too") << "Shift+F10"
                                                << "pop-up:撤销"
                                                << "abc abc"
                                                << "0+0" << false;
        // The pop-up starts on its first row, so Up goes round to the last one. That row selects
        // all seven characters, and the pop-up gives the keyboard back to the text.
        QTest::addRow("arrows and Enter run a row, back to the text") << "Menu Up Return"
                                                                      << "text"
                                                                      << "abc abc"
                                                                      << "0+7" << false;
        QTest::addRow("Escape closes it") << "Menu Escape"
                                          << "text"
                                          << "abc abc"
                                          << "0+0" << false;
        QTest::addRow("the menu key away from the text does nothing") << "F6 Menu"
                                                                      << "文件"
                                                                      << "abc abc"
                                                                      << "0+0" << false;
    }
    // The focus is compared first and with a wait, because a window change arrives later through
    // the event loop. Once it has settled, the other columns can be compared at once.
    void keysAndOutcomes() {
        QFETCH(QString, keys);
        Press(keys);
        QFETCH(QString, focus);
        QTRY_COMPARE(Focus(), focus);
        QTEST(form->AreaTesto.Text(), "text");
        QTEST(QStringLiteral("%1+%2")
                  .arg(form->AreaTesto.SelStart())
                  .arg(form->AreaTesto.SelLength()),
              "selection");
        QTEST(form->DialogContainer.Visible(), "panelOpen");
        // This ties the pop-up's visibility to the keyboard in both directions: a pop-up left on
        // screen after the focus has gone back to the text fails here, in every row.
        QCOMPARE(form->POPMenu->IsShowing(), Focus().startsWith("pop-up:"));
    }

    // The keyboard's button is painted in the theme's highlight colour, framed in its caption
    // colour; a mouse press ends the marks, as in Qt's own styles.
    void focusMarkFollowsTheKeyboard() {
        // The mark is judged from painted pixels, at x 2 for the frame and x 4 for the face inside
        // it. Both points are at y 12, left of the caption, so no letter can cover them.
        const TVelaButton& file = form->VelaButton1;
        // The frame's left side, clear of the caption.
        const auto frame = [&] { return PixelAt(WidgetOf(file)->grab().toImage(), 2, 12); };
        QCOMPARE(frame(), ButtonNormalColor);
        Press("F6");
        QCOMPARE(frame(), ButtonTextColor);
        QCOMPARE(PixelAt(WidgetOf(file)->grab().toImage(), 4, 12), ButtonHighlightColor);
        QTest::mouseClick(WidgetOf(form->Label1), Qt::LeftButton);
        // The button must still hold the focus after the click. Otherwise the colour checked next
        // could have gone back merely because the focus left.
        QVERIFY(file.Focused());
        QCOMPARE(frame(), ButtonNormalColor);
    }

    // Each option is a toggle with its name and state for screen readers: Space turns it over
    // from the Tab order, Alt+C, Alt+W and Alt+X from anywhere in the open panel, and both pages
    // show the same.
    void optionsByKeyboard() {
        // The six Tabs lead to the match case toggle of the replace page, as in the table above.
        // The test counts on the options being off, since Space turns one over and does not set
        // it.
        Press("Ctrl+R Tab Tab Tab Tab Tab Tab Space");
        QVERIFY(FindMatchCase);
        // Space was pressed on SRCaseToggle, so finding CaseToggle on proves that the other page's
        // toggle follows the shared option.
        QVERIFY(form->CaseToggle.On());
        QAccessibleInterface* a = Accessible(form->SRCaseToggle);
        QCOMPARE(a->role(), QAccessible::CheckBox);
        QCOMPARE(a->text(QAccessible::Name), QStringLiteral("区分大小写"));
        QVERIFY(a->state().checked);
        // Shift+Tab first leaves the toggles for the close button. The two chords must then work
        // from there and leave the keyboard where it is.
        Press("Shift+Tab Alt+W Alt+X");
        QVERIFY(FindWholeWord && FindPattern);
        QCOMPARE(FocusedName(WidgetOf(*form)), QStringLiteral("关闭"));
        // The same chord on the other page turns the pattern option off again. Both toggles are
        // read afterwards, one by its state and one through its accessibility interface.
        Press("Ctrl+F Alt+X");
        QVERIFY(!FindPattern);
        QVERIFY(!form->SRPatternToggle.On());
        QVERIFY(!Accessible(form->PatternToggle)->state().checked);
        QCOMPARE(Focus(), QStringLiteral("查找文本"));
        // With the panel closed they are no keys of ours.
        Press("Escape Alt+C");
        // The option was turned on at the start of the test. Had Alt+C still worked with the panel
        // closed, it would be off now.
        QVERIFY(FindMatchCase);
    }

    // Opening a page selects the field's text, so typing replaces it.
    void openingAPageSelectsTheSearchText() {
        // If the old text were not selected, typing would only add to it. The field would then not
        // hold abc, and the search would find nothing in "abc abc", leaving no selection.
        form->TTS.SetText(QStringLiteral("old"));
        Press("Ctrl+F 'abc' Return");
        QCOMPARE(form->TTS.Text(), QStringLiteral("abc"));
        QCOMPARE(form->AreaTesto.SelLength(), 3);
    }

    // Round the Tab order backwards from the text: every shown stop once, nothing hidden (the
    // closed panel's fields and buttons, the column's hidden slots and Back).
    void tabOrderHoldsWhatIsShown() {
        // The walk goes backwards because Tab in the text types a tab and would never leave it.
        // Thirteen steps pass the twelve other stops and end on the text, so a stop that is
        // missing, doubled or out of place shifts the list.
        QList<const TControl*> visited;
        for (int i = 0; i < 13; ++i) {
            Press("Shift+Tab");
            // The application's focus widget is read here and not the window's, so that focus
            // straying to another window would show up in the list.
            visited << ControlOf(QApplication::focusWidget());
        }
        const QList<const TControl*> expected = {
            &form->VelaButton5, &form->VelaButton4, &form->VelaButton3, &form->VelaButton2,
            &form->VelaButton1, &form->FormatLab,   &form->PosLab,      &form->InfoArea2,
            &form->Closebutt,   &form->MaxNormButt, &form->MinimButt,   &form->InfoArea1,
            &form->AreaTesto};
        QCOMPARE(visited, expected);
        const TControl* const hidden[] = {&form->SearchButton, &form->VelaButton9,
                                          &form->VelaButton10};
        // Being out of the Tab order is not enough: a screen reader walks the tree of controls by
        // itself, so a hidden control must also report itself invisible and not focusable.
        for (const TControl* c : hidden) {
            QAccessibleInterface* a = Accessible(*c);
            QVERIFY(a->state().invisible);
            QVERIFY(!a->state().focusable);
        }
    }

    void aboutFormByKeyboard_data() {
        QTest::addColumn<QString>("keys");
        QTest::addRow("Escape") << "Escape";
        QTest::addRow("Enter") << "Return";
        // Two Tabs bring the keyboard back to the OK button, which shows that the form has just
        // two stops. Space then presses that button and not the link.
        QTest::addRow("to the link and back, Space") << "Tab Tab Space";
    }
    void aboutFormByKeyboard() {
        QFETCH(QString, keys);
        QString first, title;
        // The answer must be set up before the command runs, because the command returns only when
        // the modal form has closed. The callback only collects values and they are compared
        // later: a failed check in it would leave the lambda before the closing keys were pressed.
        AnswerNextModal([&](QWidget* dialog) {
            title = QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name);
            first = FocusedName(dialog);
            Press(keys);
        });
        form->RunCommand({menu::Command::ShowAboutForm});
        QCOMPARE(title, QStringLiteral("关于 Quillon"));
        QCOMPARE(first, QStringLiteral("确定"));
        QVERIFY(!form->AboutForm->IsShowing());
    }

    void configurationByKeyboard_data() {
        QTest::addColumn<QString>("keys");
        QTest::addColumn<bool>("applied");
        QTest::addRow("Escape cancels") << "Escape" << false;
        QTest::addRow("Enter confirms") << "Return" << true;
        QTest::addRow("Space confirms") << "Space" << true;
        // The keyboard starts on the OK button, and one step back goes round to the cancel button
        // at the other end of the Tab order.
        QTest::addRow("Enter on the cancel button cancels") << "Shift+Tab Return" << false;
    }
    void configurationByKeyboard() {
        QFETCH(QString, keys);
        QStringList order;
        QString title;
        AnswerNextModal([&](QWidget* dialog) {
            title = QAccessible::queryAccessibleInterface(dialog)->text(QAccessible::Name);
            // Once round the Tab order, back where it started.
            for (int i = 0; i < 7; ++i) {
                // The name is noted before each Tab and once more after the last. Seven steps thus
                // give eight names, with 确定 both first and last, and the row's own keys start from
                // the dialog's opening position.
                order << FocusedName(dialog);
                Press("Tab");
            }
            order << FocusedName(dialog);
            Press(keys);
        });
        bool applied = false;
        // The callback runs only when the dialog is confirmed, so the flag stays false on every
        // way of cancelling.
        ShowConfiguration([&] { applied = true; });
        QCOMPARE(title, QStringLiteral("配置"));
        QCOMPARE(order, (QStringList{"确定", "选择", "界面 颜色1", "界面 颜色2", "按钮 标准",
                                     "按钮 鼠标指示", "取消", "确定"}));
        QTEST(applied, "applied");
    }

    // What a screen reader is told of the main window and its controls.
    void screenReadersSeeRolesNamesAndStates() {
        QAccessibleInterface* window = QAccessible::queryAccessibleInterface(WidgetOf(*form));
        QCOMPARE(window->role(), QAccessible::Window);
        QCOMPARE(window->text(QAccessible::Name), form->Caption());

        // The names are words to be spoken and need not be what is painted: the maximise button is
        // read as 最大化, while its caption is a single character.
        const struct {
            const TControl* control;
            QAccessible::Role role;
            const char16_t* name;
        } expected[] = {
            {&form->VelaButton1, QAccessible::Button, u"文件"},
            {&form->VelaButton5, QAccessible::Button, u"帮助"},
            {&form->MinimButt, QAccessible::Button, u"最小化"},
            {&form->MaxNormButt, QAccessible::Button, u"最大化"},
            {&form->Closebutt, QAccessible::Button, u"关闭"},
            {&form->InfoArea1, QAccessible::CheckBox, u"自动换行"},
            {&form->InfoArea2, QAccessible::CheckBox, u"音响效果"},
            {&form->TTS, QAccessible::EditableText, u"查找文本"},
            {&form->ttr, QAccessible::EditableText, u"替换为"},
            {&form->AreaTesto, QAccessible::EditableText, u"无标题"},
            {&form->FnameLab, QAccessible::StaticText, u"无标题"},
            {&form->FormatLab, QAccessible::Button, u"编码与换行符:UTF-8 · CRLF"},
        };
        for (const auto& e : expected) {
            QAccessibleInterface* a = Accessible(*e.control);
            QCOMPARE(a->role(), e.role);
            QCOMPARE(a->text(QAccessible::Name), QString::fromUtf16(e.name));
        }

        // The text's "show menu" opens the pop-up menu, as the menu key does.
        QAccessibleInterface* text = Accessible(form->AreaTesto);
        // A screen reader offers only the actions that are listed, so the name must be in the
        // list, besides the action itself working.
        QVERIFY(text->actionInterface()->actionNames().contains(
            QAccessibleActionInterface::showMenuAction()));
        text->actionInterface()->doAction(QAccessibleActionInterface::showMenuAction());
        QVERIFY(form->POPMenu->IsShowing());
        // The pop-up is put away so that the main window's checks below do not run with it open.
        form->POPMenu->HideForm();

        // A notice in the top bar is a link to its whole message, a Tab stop while shown.
        form->ShowNotice(QStringLiteral("恢复文件无法写入!"), QStringLiteral("details"));
        QAccessibleInterface* notice = Accessible(form->NoticeLab);
        QCOMPARE(notice->role(), QAccessible::Link);
        QCOMPARE(notice->text(QAccessible::Name), QStringLiteral("恢复文件无法写入!"));
        QVERIFY(notice->state().focusable);

        // The switches' checked state follows the switch, however it is flipped.
        QAccessibleInterface* wrap = Accessible(form->InfoArea1);
        QVERIFY(wrap->state().checkable);
        // The state is compared with the setting itself, so no starting value is assumed. Each
        // call to state gives a copy, so it has to be asked again after the change. The cast is
        // there because the flags are bit fields and QCOMPARE wants equal types.
        QCOMPARE(bool(wrap->state().checked), WrapText);
        Press("Ctrl+W");
        QCOMPARE(bool(wrap->state().checked), WrapText);

        // The maximise button's name follows what it does next.
        form->MaxNormButtClick();
        QCOMPARE(Accessible(form->MaxNormButt)->text(QAccessible::Name), QStringLiteral("还原"));
        // The second call takes the window back to its normal size, which tests the name the other
        // way round as well.
        form->MaxNormButtClick();
        QCOMPARE(Accessible(form->MaxNormButt)->text(QAccessible::Name), QStringLiteral("最大化"));
    }

    // A reader's press and toggle actions do what a click does.
    void actionsPressAndToggle() {
        QAccessibleActionInterface* file = Accessible(form->VelaButton1)->actionInterface();
        QVERIFY(file->actionNames().contains(QAccessibleActionInterface::pressAction()));
        file->doAction(QAccessibleActionInterface::pressAction());
        // The level is waited for, since an action may be carried out later through the event
        // loop. Level 10 is the one behind the first entry, and the same button now carries that
        // level's first caption.
        QTRY_COMPARE(form->Menu.Level, 10);
        QCOMPARE(form->VelaButton1.Caption(), QStringLiteral("新建"));

        // The value before the action is kept, so the test holds whichever way the sounds were
        // set.
        const bool sounds = SoundsOn;
        QAccessibleActionInterface* toggle = Accessible(form->InfoArea2)->actionInterface();
        toggle->doAction(QAccessibleActionInterface::toggleAction());
        QTRY_COMPARE(SoundsOn, !sounds);
        QCOMPARE(bool(Accessible(form->InfoArea2)->state().checked), SoundsOn);
    }

    // The text area is named after the document and tells words by the Unicode rules: in Chinese
    // every character is a word.
    void textAreaNameAndWords() {
        form->AreaTesto.SetText(QStringLiteral("我们是中国人, hello world\nnext"));
        QAccessibleTextInterface* text = Accessible(form->AreaTesto)->textInterface();
        QVERIFY(text);
        // Each row is an offset, the word round it and that word's start. Offset 9 lies inside
        // hello, which runs from 8 up to 13. The space at 13 and the line break at 19 count as
        // words of their own.
        const struct {
            int offset;
            const char16_t* word;
            int start;
        } words[] = {{0, u"我", 0},  {2, u"是", 2},      {5, u"人", 5},   {9, u"hello", 8},
                     {13, u" ", 13}, {16, u"world", 14}, {19, u"\n", 19}, {21, u"next", 20}};
        for (const auto& w : words) {
            // The bounds start at -1, which no valid answer contains, so a call that leaves them
            // unset fails.
            int start = -1, end = -1;
            QCOMPARE(text->textAtOffset(w.offset, QAccessible::WordBoundary, &start, &end),
                     QString::fromUtf16(w.word));
            QCOMPARE(start, w.start);
            QCOMPARE(end, w.start + int(QString::fromUtf16(w.word).size()));
        }
        int start = -1, end = -1;
        QCOMPARE(text->textAfterOffset(0, QAccessible::WordBoundary, &start, &end), u"们");
        // The word before hello is the single space at 7, not the comma at 6 or the last Chinese
        // character at 5.
        QCOMPARE(text->textBeforeOffset(8, QAccessible::WordBoundary, &start, &end), u" ");
        QCOMPARE(start, 7);
    }
};

// The generated file included below holds the class's meta-object. It is needed because the class
// is declared in this source file and not in a header.
QUILLON_TEST_MAIN_APP(TestKeyboard)
#include "tst_keyboard.moc"
