// The about box as a window of a Qt host: BAboutBox returns before the window exists, the window
// and its buttons as designed, the picture drifting on screen, one box at a time, every way of
// closing, and many quick open-close cycles (run under the sanitizers too).

#include "AboutBoxUnit.h"
#include "BGraphics.h"
#include "Credits.h"
#include "DeviceContext.h"
#include "LibraryFrame.h"
#include "Shell.h"
#include "TestSupport.h"
#include "bvutils.h"

#include <QApplication>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace {

const QString Caption = QStringLiteral("About Brenvik Works...");

HWND OpenBox() {
    BAboutBox(0);
    if (!QTest::qWaitFor([] { return AboutBoxWindow() != nullptr; }))
        return nullptr;
    return AboutBoxWindow();
}

QPushButton* ButtonOf(HWND wnd, const QString& text) {
    for (auto* b : WidgetOf(wnd)->findChildren<QPushButton*>())
        if (b->text() == text)
            return b;
    return nullptr;
}

// The offset (1..81) at which the window's client area shows the BACK tile below the band,
// painted from the frame's point (1, 1); 0 when it shows none.
int TileOffsetShown(HWND wnd, TMemCanvas& tile) {
    HDC dc = GetDC(wnd);
    int found = 0;
    for (int o = 1; o <= credits::TileSize && !found; ++o) {
        bool all = true;
        // Client rows 70..80 and columns 190..209: below the band, right of the credits, left
        // of the buttons.
        for (int y = 70; y < 80 && all; ++y)
            for (int x = 190; x < 210 && all; ++x)
                all = GetPixel(dc, x, y) == tile.DC().Pixel((x + 1 + o) % credits::TileSize,
                                                            (y + 1 + o) % credits::TileSize);
        if (all)
            found = o;
    }
    ReleaseDC(wnd, dc);
    return found;
}

int VisibleBoxes() {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
        n += w->isVisible() && w->windowTitle() == Caption;
    return n;
}

} // namespace

class TestAboutBox : public QObject {
    Q_OBJECT

    TMemCanvas tile;

private slots:
    void initTestCase() { LoadMemCanvas(LibraryInstance(), QStringLiteral("BACK"), tile); }
    void cleanupTestCase() { FreeMemCanvas(tile); }
    void cleanup() {
        if (HWND wnd = AboutBoxWindow())
            DestroyWindow(wnd);
        QTRY_COMPARE(VisibleBoxes(), 0);
        Shell::SetOpenHandler(nullptr);
    }

    void returnsBeforeTheWindowExists() {
        BAboutBox(0x12345678); // the argument has no effect
        QVERIFY(!AboutBoxWindow());
        QCOMPARE(VisibleBoxes(), 0);
        QTRY_VERIFY(AboutBoxWindow());
        QTRY_COMPARE(VisibleBoxes(), 1);
    }

    void windowAndButtonsAsDesigned() {
        const HWND wnd = OpenBox();
        QVERIFY(wnd);
        QWidget* box = WidgetOf(wnd);
        QCOMPARE(box->windowTitle(), Caption);
        QVERIFY(box->windowFlags().testFlag(Qt::Tool)); // no taskbar entry
        QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(box->windowFlags().testFlag(Qt::WindowCloseButtonHint));
        QVERIFY(!box->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(box->minimumSize(), box->maximumSize()); // not resizable
        TRect outer;
        QVERIFY(GetWindowRect(wnd, outer));
        const TPoint at = CenterInWorkArea(credits::WindowWidth, credits::WindowHeight);
        QCOMPARE(TPoint({outer.Left, outer.Top}), at);
        // The client area is what is left of 305 x 170 by the small caption and the frame.
        TRect client;
        QVERIFY(GetClientRect(wnd, client));
        QVERIFY(client.Width() < credits::WindowWidth && client.Width() > 290);
        QVERIFY(client.Height() < credits::WindowHeight && client.Height() > 130);

        QPushButton* ok = ButtonOf(wnd, QStringLiteral("OK"));
        QPushButton* web = ButtonOf(wnd, QStringLiteral("Go WebSite"));
        QVERIFY(ok && web);
        QCOMPARE(ok->geometry(), QRect(216, 120, 78, 24));
        QCOMPARE(web->geometry(), QRect(216, 94, 78, 24));
        QVERIFY(ok->isDefault() && !web->isDefault());
        QCOMPARE(ok->font().pixelSize(), 11);
        QCOMPARE(web->font().pixelSize(), 11);
        QTRY_VERIFY(ok->hasFocus() || !box->isActiveWindow());
    }

    void showsTheDriftingTile() {
        const HWND wnd = OpenBox();
        QVERIFY(wnd);
        // Each shown frame is the tile at some offset; the scroller moves it on.
        int first = 0;
        QTRY_VERIFY((first = TileOffsetShown(wnd, tile)) != 0);
        int later = 0;
        QTRY_VERIFY((later = TileOffsetShown(wnd, tile)) != 0 && later != first);
        // The screen shows what the surface holds, buttons on top.
        const QImage shot = WidgetOf(wnd)->grab().toImage();
        QCOMPARE(shot.size(), WidgetOf(wnd)->size());
        QVERIFY(shot.pixelColor(3, 7) != shot.pixelColor(3, 5)); // the band's ring starts at (3, 7)
    }

    void oneBoxAtATime() {
        BAboutBox(0);
        BAboutBox(0); // posted before the first window exists
        QTRY_VERIFY(AboutBoxWindow());
        const HWND wnd = AboutBoxWindow();
        BAboutBox(0); // while open: the same box comes to the front
        QTest::qWait(0);
        QCoreApplication::processEvents();
        QCOMPARE(AboutBoxWindow(), wnd);
        QCOMPARE(VisibleBoxes(), 1);
    }

    void closing_data() {
        QTest::addColumn<QString>("how");
        QTest::addRow("OK") << "OK";
        QTest::addRow("close box") << "close box";
        QTest::addRow("Go WebSite") << "Go WebSite";
    }
    void closing() {
        QFETCH(QString, how);
        QStringList opened;
        Shell::SetOpenHandler([&opened](const QString& target) {
            opened << target;
            return true;
        });
        const HWND wnd = OpenBox();
        QVERIFY(wnd);
        int first = 0;
        QTRY_VERIFY((first = TileOffsetShown(wnd, tile)) != 0);
        QTRY_VERIFY(TileOffsetShown(wnd, tile) != first); // the scroller is running
        if (how == QLatin1String("close box"))
            WidgetOf(wnd)->close();
        else
            QTest::mouseClick(ButtonOf(wnd, how), Qt::LeftButton);
        QTRY_VERIFY(!IsWindow(wnd));
        QVERIFY(!AboutBoxWindow());
        QTRY_COMPARE(VisibleBoxes(), 0);
        const QStringList expected = how == QLatin1String("Go WebSite")
                                         ? QStringList{QString::fromLatin1(MakerWebSite)}
                                         : QStringList{};
        QCOMPARE(opened, expected);
        // A fresh box opens again after any way of closing.
        QVERIFY(OpenBox());
    }

    void manyQuickOpenCloseCycles() {
        for (int i = 0; i < 40; ++i) {
            const HWND wnd = OpenBox();
            QVERIFY(wnd);
            if (i % 2) {
                // Close while the scroller is between frames or composing one.
                const int shown = TileOffsetShown(wnd, tile);
                QTRY_VERIFY(TileOffsetShown(wnd, tile) != shown);
            }
            if (i % 3 == 0)
                WidgetOf(wnd)->close();
            else
                QVERIFY(DestroyWindow(wnd));
            QTRY_VERIFY(!AboutBoxWindow());
        }
    }
};

QUILLON_TEST_MAIN(TestAboutBox)
#include "tst_aboutbox.moc"
