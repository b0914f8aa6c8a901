// The info-about dialog in a Qt host, driven through its buttons: every way of closing, the
// go-to-site button, Esc doing nothing, one dialog at a time, the caller keeping its icon, and the
// panel's pixels: logo tiles, icon, and the three texts placed as designed.

#include "BGraphics.h"
#include "InfoAboutUnit.h"
#include "InfoPanelLayout.h"
#include "LibraryFrame.h"
#include "ModalHelper.h"
#include "Shell.h"
#include "TestSupport.h"
#include "TipInfoAboutSupport.h"
#include "bvutils.h"

#include <QCoreApplication>
#include <QImage>
#include <QTest>

namespace {

constexpr int IdInfoPanel = 400;
constexpr int TileSize = 81;
constexpr int CanvasReadX = 20;
constexpr TColor IconGreen = 0x0000C000;
const QString CloseText = QStringLiteral("关闭(&C)");
const QString SiteText = QStringLiteral("到站点(&G)");

HICON GreenIcon() {
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(QColor(0, 0xC0, 0));
    return CreateIconFromImage(image);
}

// Waits for the panel's drawing: the logo tile shows at its top right corner.
PanelPixels DrawnPanel(QWidget* dialog, TMemCanvas& tile) {
    PanelPixels p;
    const bool drawn = QTest::qWaitFor([&] {
        p = ControlPixels(dialog, IdInfoPanel);
        const int x = p.Width - 1;
        return p.Width > 0 && p.At(x, 0) == tile.DC().Pixel((x + CanvasReadX) % TileSize, 0) &&
               !InkBox(p, QRect(0, 0, p.Width, p.Height), IsStrongRed).isEmpty();
    });
    return drawn ? p : PanelPixels{};
}

// The extent of `text` in "Arial" of `size` points and `style`, as the panel measures it.
TTextExtent Extent(const QString& text, int size, uint8_t style) {
    TMemCanvas c;
    CreateMemCanvas(10, 10, c);
    SetDCFont(c.DC(), QStringLiteral("Arial"), size, style, clBlack);
    const TTextExtent e{GetTextWidth(c.DC(), text), GetTextHeight(c.DC(), text)};
    FreeMemCanvas(c);
    return e;
}

} // namespace

class InfoAboutDialogTest : public QObject {
    Q_OBJECT

    TMemCanvas tile;
    QStringList opened;

private slots:
    void initTestCase() {
        LoadMemCanvas(LibraryInstance(), QStringLiteral("BACK"), tile);
        QCOMPARE(tile.Bitmap->Width(), TileSize);
    }
    void cleanupTestCase() { FreeMemCanvas(tile); }
    void init() {
        testsupport::ResetAnswers();
        opened.clear();
        Shell::SetOpenHandler([this](const QString& target) {
            opened << target;
            return true;
        });
    }
    void cleanup() { Shell::SetOpenHandler(nullptr); }

    // Esc first in every case: it must leave the dialog open.
    void closesByEveryWay_data() {
        QTest::addColumn<QString>("closeBy");
        QTest::addColumn<QStringList>("opens");
        QTest::addRow("close button") << "close" << QStringList{};
        QTest::addRow("Enter") << "Enter" << QStringList{};
        QTest::addRow("close box") << "close box" << QStringList{};
        QTest::addRow("go to the site") << "site" << QStringList{QString::fromLatin1(MakerWebSite)};
    }
    void closesByEveryWay() {
        QFETCH(QString, closeBy);
        QFETCH(QStringList, opens);
        bool openAfterEsc = false;
        TRect outer;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            GetWindowRect(WindowHandleOf(dialog), outer);
            QTest::keyClick(dialog, Qt::Key_Escape);
            // The dialog's procedure has what Esc sent once the posted calls are delivered.
            QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
            openAfterEsc = dialog->isVisible();
            if (closeBy == "close")
                Button(dialog, CloseText)->click();
            else if (closeBy == "Enter")
                QTest::keyClick(dialog, Qt::Key_Return);
            else if (closeBy == "site")
                Button(dialog, SiteText)->click();
            else
                dialog->close();
        });
        BInfoAbout(nullptr, nullptr, "Quillon", "0.9.0 RC1");
        QCOMPARE(testsupport::PendingAnswers(), 0);
        QVERIFY(openAfterEsc);
        QCOMPARE(opened, opens);

        const testsupport::SeenDialog seen = testsupport::LastSeenDialog();
        QCOMPARE(seen.title, QStringLiteral("相关信息..."));
        QVERIFY(seen.buttons.contains(SiteText));
        QCOMPARE(seen.defaultButton, CloseText);
        QVERIFY(CentredOnScreen(outer));
    }

    void oneDialogAtATime() {
        bool secondReturned = false;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            BInfoAbout(nullptr, nullptr, "Second", "at once");
            secondReturned = true;
            Button(dialog, CloseText)->click();
        });
        QWidget host;
        host.show();
        BInfoAbout(WindowHandleOf(&host), nullptr, "First", "stays");
        QVERIFY(secondReturned);
        QCOMPARE(testsupport::PendingAnswers(), 0);
        testsupport::PressOnNextModal(CloseText);
        BInfoAbout(nullptr, nullptr, "Again", "opens");
        QCOMPARE(testsupport::PendingAnswers(), 0);
    }

    // The title at (50, 8) in Arial 18 bold; the second line in red Arial 10 bold italic under
    // the title's end, pulled left only to keep 10 pixels to the right edge; the credit in Arial
    // 10 bold right-aligned 10 pixels from the edge, 5 pixels below the second line.
    void drawsThePanel_data() {
        QTest::addColumn<QString>("second");
        QTest::addColumn<bool>("withIcon");
        QTest::addRow("short second line, icon") << "0.9.0 RC1" << true;
        QTest::addRow("too long second line, no icon")
            << "Version 0.9.0, release candidate one" << false;
    }
    void drawsThePanel() {
        QFETCH(QString, second);
        QFETCH(bool, withIcon);
        const QString title = QStringLiteral("Quillon");
        HICON icon = withIcon ? GreenIcon() : nullptr;
        PanelPixels p;
        testsupport::AnswerNextModal([&](QWidget* dialog) {
            p = DrawnPanel(dialog, tile);
            Button(dialog, CloseText)->click();
        });
        BInfoAbout(nullptr, icon, title.toUtf8().constData(), second.toUtf8().constData());
        QCOMPARE(testsupport::PendingAnswers(), 0);
        const int w = p.Width, h = p.Height;
        QVERIFY(w > 0);

        // Logo tiles read from x = 20 where nothing is drawn over them.
        for (const QPoint at : {QPoint(w - 1, 0), QPoint(1, h - 1), QPoint(44, 6)})
            QCOMPARE(p.At(at.x(), at.y()),
                     tile.DC().Pixel((at.x() + CanvasReadX) % TileSize, at.y() % TileSize));
        // The caller's icon copied at 32 x 32 at (8, 8), or the tiles there.
        const QRect iconArea(8, 8, 32, 32);
        const QRect green = InkBox(p, QRect(0, 0, 48, 48), [](TColor c) { return c == IconGreen; });
        QCOMPARE(green, withIcon ? iconArea : QRect());

        const TTextExtent t = Extent(title, 18, fsBold);
        const TTextExtent s = Extent(second, 10, fsBold | fsItalic);
        const TTextExtent c = Extent(QString::fromLatin1(InfoAboutCredit), 10, fsBold);
        const int secondY = 8 + t.Height, creditY = secondY + s.Height + 5;
        const bool tooLong = 50 + t.Width + s.Width + 10 > w;
        QCOMPARE(tooLong, second.size() > 20);

        // Ink: a glyph's pixels stay within its cell, give or take the slant of italics.
        constexpr int slack = 3;
        const QRect titleInk = InkBox(p, QRect(40, 0, w, secondY), IsDark);
        QVERIFY(std::abs(titleInk.left() - 50) <= slack);
        QVERIFY(std::abs(titleInk.right() + 1 - (50 + t.Width)) <= slack);

        const QRect redInk = InkBox(p, QRect(0, 0, w, h), IsStrongRed);
        QVERIFY(redInk.top() >= secondY && redInk.bottom() < secondY + s.Height);
        if (tooLong) {
            QVERIFY2(std::abs(redInk.right() + 1 - (w - 10)) <= slack,
                     qPrintable(QString::number(redInk.right())));
            QVERIFY(redInk.left() < 50 + t.Width - slack);
        } else {
            QVERIFY2(std::abs(redInk.left() - (50 + t.Width)) <= slack,
                     qPrintable(QString::number(redInk.left())));
        }

        const QRect creditInk = InkBox(p, QRect(0, secondY + s.Height, w, h), IsDark);
        QVERIFY(creditInk.top() >= creditY);
        QVERIFY(std::abs(creditInk.right() + 1 - (w - 10)) <= slack);
        QVERIFY(std::abs(creditInk.left() - (w - 10 - c.Width)) <= slack);

        // The caller keeps its icon.
        if (icon)
            QVERIFY(DestroyIcon(icon));
    }
};

QUILLON_TEST_MAIN(InfoAboutDialogTest)
#include "tst_infoabout_dialog.moc"
