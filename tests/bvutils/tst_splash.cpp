// The splash screens, the web links, window alpha and the library's bitmaps, in a Qt host: real
// windows, their pixels grabbed from the screen.

#include "AlphaTranspUnit.h"
#include "BGraphics.h"
#include "DeviceContext.h"
#include "GenABoxUnit.h"
#include "LibraryFrame.h"
#include "Shell.h"
#include "TestSupport.h"
#include "bvutils.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

namespace {

// A picture with a distinct colour in each pixel, so that any shift or scaling shows.
void Pattern(TMemCanvas& canvas, int w, int h) {
    // Creates the canvas itself, so the caller passes one that holds nothing yet and frees it with
    // FreeMemCanvas afterwards.
    CreateMemCanvas(w, h, canvas);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Red tells the column and green the row, which makes each colour unique as long as x
            // * 4 and y * 4 fit a byte, that is up to 63. The largest pattern used here, 60 x 40,
            // reaches 236 and 156.
            canvas.DC().Brush.Color = RGBColor(x * 4, y * 4, (x + y) % 256);
            // The right and bottom edges are exclusive, so this fills a single pixel.
            canvas.DC().FillRect({x, y, x + 1, y + 1});
        }
}

QImage Shown(HWND wnd) {
    // QImage compares unequal when the formats differ, whatever the pixels. Shown, Expected and
    // White therefore all end in RGB32, which also leaves the alpha byte out of the comparison.
    return WidgetOf(wnd)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

// The canvas's top-left w x h pixels as an image.
QImage Expected(TMemCanvas& canvas, int w, int h) {
    return canvas.Bitmap->Image().copy(0, 0, w, h).convertToFormat(QImage::Format_RGB32);
}

QImage White(int w, int h) {
    QImage white(w, h, QImage::Format_RGB32);
    white.fill(Qt::white);
    return white;
}

} // namespace

class TestSplash : public QObject {
    Q_OBJECT

    QStringList opened;

private slots:
    // Runs after each test function and each of its data rows. The handlers installed below
    // capture a local list by reference; one left in place would write to a list that is gone.
    void cleanup() { Shell::SetOpenHandler(nullptr); }

    // The offscreen system cannot make windows translucent: nothing about the window changes.
    // (On X11 the C host test reads the opacity back from the X server.)
    void alphaChangesNothingWithoutTheMeans() {
        // The rest of the test rests on this: with layered windows available, BSetAlpha would have
        // something to change.
        QVERIFY(!HasLayeredWindows());
        const HWND splash = SplashScreen(nullptr, nullptr, 20, 20);
        QWidget top;
        QWidget child(&top);
        top.show();
        // Three kinds of window take the same path: the library's own splash, a host's top-level
        // window and a child inside it.
        for (HWND wnd : {splash, WindowHandleOf(&top), WindowHandleOf(&child)}) {
            const uint32_t exStyle = GetWindowLong(wnd, GWL_EXSTYLE);
            QCOMPARE(BSetAlpha(wnd, 128), 0);
            QCOMPARE(GetWindowLong(wnd, GWL_EXSTYLE), exStyle);
            QCOMPARE(WidgetOf(wnd)->windowOpacity(), 1.0);
        }
        // No window has this handle, and the value is no readable address either, so the call has
        // to answer 0 without following the pointer.
        QCOMPARE(BSetAlpha(reinterpret_cast<BVHWND>(0x7777), 0), 0);
        DestroyWindow(splash);
    }

    void splashShowsItsSourceAtOnce_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addRow("the whole picture") << 60 << 40;
        QTest::addRow("a larger picture shows its top-left") << 25 << 15;
    }
    void splashShowsItsSourceAtOnce() {
        QFETCH(int, width);
        QFETCH(int, height);
        TMemCanvas source;
        Pattern(source, 60, 40);
        const HWND splash = SplashScreen(nullptr, &source.DC(), width, height);
        // The caller's canvas is read during the call only.
        FreeMemCanvas(source);
        // The source is already freed, so the same pattern is drawn again to compare with.
        TMemCanvas again;
        Pattern(again, 60, 40);
        QVERIFY(splash);
        QWidget* w = WidgetOf(splash);
        QVERIFY(w->isVisible());
        QCOMPARE(w->size(), QSize(width, height));
        // At 25 x 15 the last pixel shown must be the pattern's (24, 14), colour (96, 56, 38). A
        // picture scaled down to fit would have the colour of a pixel near (59, 39) there.
        QCOMPARE(Shown(splash), Expected(again, width, height));
        // Borderless, above other windows, no taskbar entry, in the middle of the work area.
        QVERIFY(w->windowFlags() & Qt::FramelessWindowHint);
        QVERIFY(w->windowFlags() & Qt::WindowStaysOnTopHint);
        // Qt::Tool shares its bits with other window types, so the whole type field is compared. A
        // plain & test as for the two hints above would also pass for a dialog.
        QCOMPARE(w->windowFlags() & Qt::WindowType_Mask, Qt::Tool);
        const TPoint at = CenterInWorkArea(width, height);
        QCOMPARE(w->pos(), QPoint(at.X, at.Y));
        QVERIFY(DestroyWindow(splash));
        QVERIFY(!IsWindow(splash));
        FreeMemCanvas(again);
    }

    // Whatever is drawn over it, the window repaints from its own copy of the picture; a second
    // splash keeps its picture when the first goes.
    void splashRepaintsFromItsCanvas() {
        TMemCanvas source;
        Pattern(source, 30, 30);
        const HWND first = SplashScreen(nullptr, &source.DC(), 30, 30);
        // Without a source canvas the splash is plain white, which makes it easy to tell from the
        // first one's pattern.
        const HWND second = SplashScreen(nullptr, nullptr, 30, 30);
        for (HWND wnd : {first, second}) {
            HDC dc = GetDC(wnd);
            // Drawn straight to the window, past the splash's own canvas, so the black lasts only
            // until the next repaint.
            PatBlt(dc, 0, 0, 30, 30, BLACKNESS);
            ReleaseDC(wnd, dc);
        }
        // Nothing has invalidated the window yet, so the black is still there. The QTRY form keeps
        // the event loop running until the pixels match or the time is up.
        QTRY_COMPARE(Shown(first).pixel(5, 5), qRgb(0, 0, 0));
        QVERIFY(DestroyWindow(first));
        // Comes after the first splash is destroyed: if the two shared a canvas, this repaint
        // would have lost its picture.
        InvalidateRect(second, nullptr, true);
        QTRY_COMPARE(Shown(second), White(30, 30));

        // The same steps for a splash with a picture. Here the source stays alive until the end,
        // because Expected reads it for the comparison.
        const HWND third = SplashScreen(nullptr, &source.DC(), 30, 30);
        HDC dc = GetDC(third);
        PatBlt(dc, 0, 0, 30, 30, BLACKNESS);
        ReleaseDC(third, dc);
        InvalidateRect(third, nullptr, true);
        QTRY_COMPARE(Shown(third), Expected(source, 30, 30));
        DestroyWindow(second);
        DestroyWindow(third);
        FreeMemCanvas(source);
    }

    void splashSizeIsSixteenBits() {
        // Only the low 16 bits of each size count: 0x50028 becomes 40 and 0xFFFF000C becomes 12.
        const BVHWND splash = BSplashScreen(nullptr, nullptr, 0x50000 + 40, 0xFFFF0000u + 12);
        QVERIFY(splash);
        QCOMPARE(WidgetOf(static_cast<HWND>(splash))->size(), QSize(40, 12));
        QCOMPARE(Shown(static_cast<HWND>(splash)), White(40, 12));
        DestroyWindow(static_cast<HWND>(splash));
    }

    void splashLargerThanTheWorkAreaStartsOutsideIt() {
        const TRect area = WorkArea();
        // Whatever the work area measures, the rest is -301 across and -201 down, and halving
        // toward zero gives -150 and -100. The odd numbers tell truncation from rounding down,
        // which would give -151 and -101.
        const int w = area.Width() + 301, h = area.Height() + 201;
        const HWND splash = SplashScreen(nullptr, nullptr, w, h);
        QCOMPARE(WidgetOf(splash)->pos(), QPoint(-150, -100));
        DestroyWindow(splash);
    }

    void splashFromAResource_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("picture");
        QTest::addRow("BACK") << "BACK" << true;
        QTest::addRow("any case") << "back" << true;
        QTest::addRow("missing") << "NOSUCH" << false;
        QTest::addRow("a dialog, not a bitmap") << "DLG_0100" << false;
    }
    void splashFromAResource() {
        QFETCH(QString, name);
        QFETCH(bool, picture);
        // A name that cannot be loaded as a bitmap still makes a window of the size asked for; it
        // is just white. 81 x 81 is the size of BACK, so the picture fills it exactly.
        const HWND splash = SplashScreenRES(nullptr, LibraryInstance(), name, 81, 81);
        TMemCanvas back;
        LoadMemCanvas(LibraryInstance(), QStringLiteral("BACK"), back);
        QCOMPARE(Shown(splash), picture ? Expected(back, 81, 81) : White(81, 81));
        DestroyWindow(splash);
        FreeMemCanvas(back);
    }

    void loadMemCanvas_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("module"); // 0 the library, 1 none, 2 not a module, 3 no resources
        QTest::addColumn<QSize>("size");
        QTest::addRow("BACK") << "BACK" << 0 << QSize(81, 81);
        QTest::addRow("DYK") << "DYK" << 0 << QSize(142, 34);
        QTest::addRow("unknown name") << "BACKS" << 0 << QSize(0, 0);
        QTest::addRow("empty name") << "" << 0 << QSize(0, 0);
        QTest::addRow("no module") << "BACK" << 1 << QSize(0, 0);
        QTest::addRow("not a module") << "BACK" << 2 << QSize(0, 0);
        QTest::addRow("module without resources") << "BACK" << 3 << QSize(0, 0);
    }
    void loadMemCanvas() {
        QFETCH(QString, name);
        QFETCH(int, module);
        QFETCH(QSize, size);
        // Indexed by the module column. The last entry is the module that holds qVersion, which is
        // Qt's own library: a real module, but one without the bitmap.
        const HINSTANCE modules[] = {LibraryInstance(), nullptr,
                                     reinterpret_cast<HINSTANCE>(0x1234),
                                     ModuleOfAddress(reinterpret_cast<const void*>(&qVersion))};
        TMemCanvas canvas;
        LoadMemCanvas(modules[module], name, canvas);
        // Bitmap is followed without a null test, since a failed load also leaves a bitmap object
        // there, of size 0 x 0.
        QCOMPARE(QSize(canvas.Bitmap->Width(), canvas.Bitmap->Height()), size);
        QVERIFY(!canvas.Brush);
        // Copying from an empty canvas leaves the target as it was.
        TMemCanvas target;
        CreateMemCanvas(4, 4, target);
        BitBlt(&target.DC(), 0, 0, 4, 4, &canvas.DC(), 0, 0, SRCCOPY);
        // The new target starts out white. After a failed load it must still be white; otherwise
        // (3, 3), the last pixel of the 4 x 4 copy, must have come over from the picture.
        QCOMPARE(target.DC().Pixel(3, 3), size.isEmpty() ? clWhite : canvas.DC().Pixel(3, 3));
        FreeMemCanvas(target);
        FreeMemCanvas(canvas);
    }

    void bitmapsHaveTheirColours() {
        TMemCanvas dyk, back;
        LoadMemCanvas(LibraryInstance(), QStringLiteral("DYK"), dyk);
        LoadMemCanvas(LibraryInstance(), QStringLiteral("BACK"), back);
        // Pale yellow around the bulb and the heading; the tile's corners are white.
        QCOMPARE(dyk.DC().Pixel(0, 0), RGBColor(255, 255, 204));
        // The opposite corner of the 142 x 34 picture, so a bitmap that is cut short or shifted
        // does not pass.
        QCOMPARE(dyk.DC().Pixel(141, 33), RGBColor(255, 255, 204));
        QCOMPARE(back.DC().Pixel(0, 0), clWhite);
        QCOMPARE(back.DC().Pixel(80, 80), clWhite);
        FreeMemCanvas(dyk);
        FreeMemCanvas(back);
    }

    void webLinks_data() {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("handlerAnswers");
        QTest::addColumn<QStringList>("opened");
        QTest::addColumn<bool>("success");
        QTest::addRow("an address")
            << "http://a.example/" << true << QStringList{"http://a.example/"} << true;
        QTest::addRow("a document")
            << "/tmp/a file.txt" << true << QStringList{"/tmp/a file.txt"} << true;
        // The handler is asked and sees the address, but its refusal makes the call fail. In the
        // rows below that fail, it is not asked at all.
        QTest::addRow("nothing to open it with")
            << "http://a.example/" << false << QStringList{"http://a.example/"} << false;
        QTest::addRow("empty") << "" << true << QStringList{} << false;
        QTest::addRow("blank") << "  " << true << QStringList{} << false;
        // The opener would take these for options of its own.
        QTest::addRow("an option") << "--help" << true << QStringList{} << false;
        QTest::addRow("a short option") << "-x" << true << QStringList{} << false;
    }
    void webLinks() {
        QFETCH(QString, address);
        QFETCH(bool, handlerAnswers);
        QFETCH(QStringList, opened);
        QFETCH(bool, success);
        QStringList seen;
        Shell::SetOpenHandler([&](const QString& t) {
            seen << t;
            return handlerAnswers;
        });
        const int32_t result = GoURL(nullptr, address.toUtf8().constData());
        // Results above 32 mean success, as with the Windows ShellExecute function.
        QCOMPARE(result > 32, success);
        QCOMPARE(seen, opened);
    }

    // A file whose name starts with '-' is no option: it is opened as the file it is.
    void fileNamedLikeAnOptionIsOpened() {
        QTemporaryDir dir;
        const QString before = QDir::currentPath();
        // Declared after dir and so destroyed before it: the process leaves the directory before
        // QTemporaryDir removes it. It also runs when a QVERIFY returns early.
        const auto back = qScopeGuard([&] { QDir::setCurrent(before); });
        QVERIFY(QDir::setCurrent(dir.path()));
        QVERIFY(testsupport::WriteFileBytes(QStringLiteral("-notes.txt"), "notes"));
        QStringList seen;
        Shell::SetOpenHandler([&](const QString& t) {
            seen << t;
            return true;
        });
        // Differs from the refused "-x" in that a file of this name exists in the current
        // directory, so the directory has to be set and the file written before the call.
        QVERIFY(GoURL(nullptr, "-notes.txt") > 32);
        // The handler gets the name as it was given, not made into a full path.
        QCOMPARE(seen, QStringList{QStringLiteral("-notes.txt")});
    }

    void makersSite() {
        QStringList seen;
        Shell::SetOpenHandler([&](const QString& t) {
            seen << t;
            return true;
        });
        QVERIFY(GoBVURL(nullptr) > 32);
        // The fixed address goes through the same open handler as the links above.
        QCOMPARE(seen, QStringList{QString::fromLatin1(MakerWebSite)});
    }
};

QUILLON_TEST_MAIN(TestSplash)
#include "tst_splash.moc"
