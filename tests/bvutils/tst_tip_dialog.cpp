// The tip dialog in a Qt host, driven through its buttons: the result from the show-at-start box
// at every way of closing, the walk through the tips, no dialog without tips, one dialog at a
// time, and the panel's pixels.

#include "BGraphics.h"
#include "LibraryFrame.h"
#include "ModalHelper.h"
#include "TestSupport.h"
#include "TipInfoAboutSupport.h"
#include "TipUnit.h"
#include "bvutils.h"

#include <QApplication>
#include <QCheckBox>
#include <QTemporaryDir>
#include <QTest>

namespace {

constexpr int IdTipPanel = 400;
constexpr TColor PaleYellow = 0x00CCFFFF;
const QString CloseText = QStringLiteral("关闭(&C)");
const QString NextText = QStringLiteral("下一个 >>");
const QString BoxText = QStringLiteral("当程序启动时显示(&S)");

QByteArray Fixture(const char* name) {
    return QByteArray(QUILLON_FIXTURES "/tips/") + name;
}

QCheckBox* ShowAtStartBox(QWidget* dialog) {
    return qobject_cast<QCheckBox*>(Button(dialog, BoxText));
}

// Waits for the panel's first drawing, and gives its pixels then (none when it never came).
PanelPixels DrawnPanel(QWidget* dialog) {
    PanelPixels p;
    const bool drawn = QTest::qWaitFor([&] {
        p = ControlPixels(dialog, IdTipPanel);
        return p.Width > 0 && p.At(0, 0) == PaleYellow;
    });
    return drawn ? p : PanelPixels{};
}

// Presses the next button and waits until the panel shows something else than `before`.
bool NextRepaints(QWidget* dialog, const PanelPixels& before) {
    Button(dialog, NextText)->click();
    return QTest::qWaitFor([&] { return ControlPixels(dialog, IdTipPanel) != before; });
}

} // namespace

class TipDialogTest : public QObject {
    Q_OBJECT

private slots:
    void init() { testsupport::ResetAnswers(); }

    // Esc first in every case: it must leave the dialog open, which the next button then shows.
    void returnsTheBoxStateAtTheClose_data() {
        QTest::addColumn<uint>("showAtStart");
        QTest::addColumn<bool>("boxAtStart");
        QTest::addColumn<bool>("toggle");
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<int>("result");
        QTest::addRow("ticked, closed") << 1u << true << false << "button" << -1;
        QTest::addRow("ticked, cleared, closed") << 1u << true << true << "button" << 0;
        QTest::addRow("clear, ticked, Enter") << 0u << false << true << "Enter" << -1;
        QTest::addRow("clear, Enter") << 0u << false << false << "Enter" << 0;
        QTest::addRow("ticked, close box") << 1u << true << false << "close box" << -1;
        QTest::addRow("high bits only are clear, close box")
            << 0x10000u << false << false << "close box" << 0;
        QTest::addRow("low bits tick, cleared, close box")
            << 0xFFFF8000u << true << true << "close box" << 0;
    }
    void returnsTheBoxStateAtTheClose() {
        QFETCH(uint, showAtStart);
        QFETCH(bool, boxAtStart);
        QFETCH(bool, toggle);
        QFETCH(QString, closeBy);
        QFETCH(int, result);

        bool boxShown = !boxAtStart;
        bool openAfterEsc = false;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            boxShown = ShowAtStartBox(dialog)->isChecked();
            const PanelPixels before = DrawnPanel(dialog);
            QTest::keyClick(dialog, Qt::Key_Escape);
            openAfterEsc = NextRepaints(dialog, before) && dialog->isVisible();
            if (toggle)
                ShowAtStartBox(dialog)->click();
            if (closeBy == "button")
                Button(dialog, CloseText)->click();
            else if (closeBy == "Enter")
                QTest::keyClick(dialog, Qt::Key_Return);
            else
                dialog->close();
        });
        // The two reserved arguments do nothing whatever they are.
        QCOMPARE(ToolTip(nullptr, 0xFFFFFFFFu, 0xA5A5A5A5u, Fixture("three-lines.txt").constData(),
                         showAtStart),
                 result);
        QCOMPARE(testsupport::PendingAnswers(), 0);
        QCOMPARE(boxShown, boxAtStart);
        QVERIFY(openAfterEsc);
        QVERIFY(!ShownTip());
    }

    void showsTheTemplateInTheMiddleOfTheScreen_data() {
        QTest::addColumn<bool>("owned");
        QTest::addRow("no owner") << false;
        QTest::addRow("owned by a host window") << true;
    }
    void showsTheTemplateInTheMiddleOfTheScreen() {
        QFETCH(bool, owned);
        QWidget host;
        host.setGeometry(10, 10, 200, 100);
        host.show();
        TRect outer;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            GetWindowRect(WindowHandleOf(dialog), outer);
            Button(dialog, CloseText)->click();
        });
        ToolTip(owned ? WindowHandleOf(&host) : nullptr, 0, 0, Fixture("one-line.txt").constData(),
                0);
        QCOMPARE(testsupport::PendingAnswers(), 0);

        const testsupport::SeenDialog seen = testsupport::LastSeenDialog();
        QCOMPARE(seen.title, QStringLiteral("工具提示窗口"));
        QVERIFY(seen.buttons.contains(BoxText));
        QVERIFY(seen.buttons.contains(NextText));
        QCOMPARE(seen.defaultButton, CloseText);
        QVERIFY(CentredOnScreen(outer));
    }

    // Whatever tip comes first, the next button goes on in file order and wraps after the last,
    // repainting the panel each time.
    void nextWalksTheTipsAndWraps() {
        QStringList seen;
        bool repainted = true;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            PanelPixels shown = DrawnPanel(dialog);
            seen << ShownTip().value_or(QString());
            for (int i = 0; i < 3; ++i) {
                repainted = repainted && NextRepaints(dialog, shown);
                shown = ControlPixels(dialog, IdTipPanel);
                seen << ShownTip().value_or(QString());
            }
            Button(dialog, CloseText)->click();
        });
        ToolTip(nullptr, 0, 0, Fixture("three-lines.txt").constData(), 0);
        QCOMPARE(testsupport::PendingAnswers(), 0);
        QVERIFY(repainted);

        QCOMPARE(seen.size(), 4);
        const int first = seen[0].right(1).toInt();
        QVERIFY2(first >= 1 && first <= 3, qPrintable(seen[0]));
        QStringList expected;
        for (int i = 0; i < 4; ++i)
            expected << QStringLiteral("Tip number %1").arg((first - 1 + i) % 3 + 1);
        QCOMPARE(seen, expected);
    }

    void noDialogWithoutTips_data() {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<bool>("nullPath");
        QTest::addRow("no path") << QByteArray() << true;
        QTest::addRow("missing file") << Fixture("no-such-file.txt") << false;
        QTest::addRow("a folder") << QByteArray(QUILLON_FIXTURES) << false;
        QTest::addRow("empty file") << Fixture("empty.txt") << false;
        QTest::addRow("only text after Ctrl+Z") << Fixture("ctrl-z-first.txt") << false;
    }
    void noDialogWithoutTips() {
        QFETCH(QByteArray, path);
        QFETCH(bool, nullPath);
        // Closes a dialog that should not be there; left waiting when none came.
        testsupport::CancelNextModal();
        QCOMPARE(ToolTip(nullptr, 0, 0, nullPath ? nullptr : path.constData(), 0xDEADBEEFu),
                 static_cast<int32_t>(0xDEADBEEFu));
        QCOMPARE(testsupport::PendingAnswers(), 1);
        testsupport::ResetAnswers();
    }

    void oneDialogAtATime() {
        int32_t second = 0;
        QString shownBefore, shownAfter;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            shownBefore = ShownTip().value_or(QString());
            second = ToolTip(nullptr, 0, 0, Fixture("one-line.txt").constData(), 7);
            shownAfter = ShownTip().value_or(QString());
            Button(dialog, CloseText)->click();
        });
        QCOMPARE(ToolTip(nullptr, 0, 0, Fixture("three-lines.txt").constData(), 1), -1);
        QCOMPARE(second, 7);
        QVERIFY(shownBefore.startsWith("Tip number"));
        QCOMPARE(shownAfter, shownBefore);
        // And the next one opens again.
        testsupport::PressOnNextModal(CloseText);
        QCOMPARE(ToolTip(nullptr, 0, 0, Fixture("one-line.txt").constData(), 0), 0);
        QCOMPARE(testsupport::PendingAnswers(), 0);
    }

    // The pale yellow panel, DYK at (5, 5) as far as it reaches, and the tip broken between words
    // inside its rectangle: from (10, 50) to 20 before the right edge and 10 above the bottom.
    void drawsThePanel_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("minLines");
        QTest::addColumn<int>("maxLines");
        QTest::addRow("one short tip") << Fixture("one-line.txt") << 1 << 1;
        QTest::addRow("a long tip, cut") << Fixture("long-tip.txt") << 4 << 100;
        QTest::addRow("an empty tip: only the picture") << Fixture("blank-tip.txt") << 0 << 0;
    }
    void drawsThePanel() {
        QFETCH(QByteArray, file);
        QFETCH(int, minLines);
        QFETCH(int, maxLines);
        PanelPixels p;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            p = DrawnPanel(dialog);
            Button(dialog, CloseText)->click();
        });
        ToolTip(nullptr, 0, 0, file.constData(), 0);
        QCOMPARE(testsupport::PendingAnswers(), 0);
        const int w = p.Width, h = p.Height;
        QVERIFY(w > 200 && h > 100);
        for (const QPoint c :
             {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
            QCOMPARE(p.At(c.x(), c.y()), PaleYellow);

        TMemCanvas dyk;
        LoadMemCanvas(LibraryInstance(), QStringLiteral("DYK"), dyk);
        const int dykW = dyk.Bitmap->Width(), dykH = dyk.Bitmap->Height();
        QCOMPARE(dykW, 142);
        int wrong = 0;
        for (int y = 0; y < dykH; ++y)
            for (int x = 0; x < dykW; ++x)
                wrong += p.At(5 + x, 5 + y) != dyk.DC().Pixel(x, y);
        FreeMemCanvas(dyk);
        QCOMPARE(wrong, 0);
        // Beyond the picture, within the 149 x 42 it could cover: the panel's yellow.
        QVERIFY(InkBox(p, QRect(5 + dykW, 5, 149 - dykW, 42), [](TColor c) {
                    return c != PaleYellow;
                }).isEmpty());
        QVERIFY(InkBox(p, QRect(5, 5 + dykH, 149, 42 - dykH), [](TColor c) {
                    return c != PaleYellow;
                }).isEmpty());

        const QRect ink = InkBox(p, QRect(0, 5 + dykH, w, h), IsDark);
        if (maxLines == 0) {
            QVERIFY(ink.isEmpty());
            return;
        }
        QVERIFY(!ink.isEmpty());
        QVERIFY2(ink.left() >= 10 && ink.top() >= 50,
                 qPrintable(QString("%1,%2").arg(ink.left()).arg(ink.top())));
        QVERIFY2(
            ink.right() < w - 20 && ink.bottom() < h - 10,
            qPrintable(QString("%1,%2 in %3x%4").arg(ink.right()).arg(ink.bottom()).arg(w).arg(h)));
        const int lineHeight = 11; // Arial 8 at 96 dpi: the cell is a little higher
        QVERIFY(ink.height() >= (minLines - 1) * lineHeight);
        QVERIFY(ink.height() <= maxLines * 2 * lineHeight);
        if (minLines > 1) // cut: the lines fill the rectangle down to its bottom
            QVERIFY(ink.bottom() >= h - 10 - 2 * lineHeight);
    }
};

QUILLON_TEST_MAIN(TipDialogTest)
#include "tst_tip_dialog.moc"
