// The about box's frames on real pixels: the drifting tile, the band's XOR ring and inside, the
// title with its shadow, and the credits rising and starting again.

#include "Credits.h"
#include "CreditsFrame.h"
#include "LibraryFrame.h"
#include "TestSupport.h"

#include <QApplication>
#include <QTest>

#include <algorithm>

namespace {

constexpr TColor White = 0xFFFFFF;

bool InBox(const TRect& r, int x, int y) {
    return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
}

// The frame's rows below the band hold nothing but the background and the credits.
constexpr int BelowBand = credits::BandOuter.Bottom;

// Whether the frame below the band shows the BACK tile copied from offset `o`, skipping the
// credits box when asked.
bool ShowsTileAt(TMemCanvas& frame, TMemCanvas& tile, int o, bool withCreditsBox) {
    for (int y = BelowBand; y < credits::WindowHeight; ++y)
        for (int x = 0; x < credits::WindowWidth; ++x) {
            if (!withCreditsBox && InBox(credits::CreditsBox, x, y))
                continue;
            const int tx = (x + o) % credits::TileSize, ty = (y + o) % credits::TileSize;
            if (frame.DC().Pixel(x, y) != tile.DC().Pixel(tx, ty))
                return false;
        }
    return true;
}

bool IsInk(TColor c) {
    return RedOf(c) < 0x60 && GreenOf(c) < 0x60 && BlueOf(c) < 0x60;
}

// Rows of the credits box (box coordinates) that hold text.
QList<int> InkRows(TMemCanvas& frame) {
    QList<int> rows;
    const TRect& box = credits::CreditsBox;
    for (int y = box.Top; y < box.Bottom; ++y)
        for (int x = box.Left; x < box.Right; ++x)
            if (IsInk(frame.DC().Pixel(x, y))) {
                rows << y - box.Top;
                break;
            }
    return rows;
}

// Everything outside the credits box.
bool SameOutsideCredits(TMemCanvas& a, TMemCanvas& b) {
    for (int y = 0; y < credits::WindowHeight; ++y)
        for (int x = 0; x < credits::WindowWidth; ++x)
            if (!InBox(credits::CreditsBox, x, y) && a.DC().Pixel(x, y) != b.DC().Pixel(x, y))
                return false;
    return true;
}

void CopyCanvas(TMemCanvas& from, TMemCanvas& to) {
    CreateMemCanvas(credits::WindowWidth, credits::WindowHeight, to);
    to.DC().CopyBits(0, 0, credits::WindowWidth, credits::WindowHeight, from.DC(), 0, 0,
                     TRasterOp::ropSrcCopy);
}

struct InkBox {
    int right = -1, bottom = -1;
};
InkBox ExtentOf(TMemCanvas& canvas, TColor color) {
    InkBox box;
    for (int y = 0; y < credits::TitleRows; ++y)
        for (int x = 0; x < credits::WindowWidth; ++x)
            if (canvas.DC().Pixel(x, y) == color) {
                box.right = std::max(box.right, x);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

} // namespace

class TestAboutBoxFrames : public QObject {
    Q_OBJECT

    TCreditsFrames frames;
    TMemCanvas tile;

private slots:
    void initTestCase() {
        LoadMemCanvas(LibraryInstance(), QStringLiteral("BACK"), tile);
        QCOMPARE(tile.Bitmap->Width(), credits::TileSize);
        // The tile must have a pattern for the offsets below to mean anything.
        QVERIFY(tile.DC().Pixel(0, 0) != tile.DC().Pixel(40, 40) ||
                tile.DC().Pixel(0, 0) != tile.DC().Pixel(20, 60));
    }
    void init() { StartCreditsFrames(frames, LibraryInstance()); }
    void cleanup() { FreeCreditsFrames(frames); }
    void cleanupTestCase() { FreeMemCanvas(tile); }

    void firstFrameShowsTheTileAtOneAndNoCreditLine() {
        QVERIFY(ShowsTileAt(frames.Frame, tile, 1, true));
        QVERIFY(!ShowsTileAt(frames.Frame, tile, 2, true));
    }

    void scrollersFirstFrameShowsTheTileAtTwo() {
        ComposeFrame(frames, 1);
        QVERIFY(ShowsTileAt(frames.Frame, tile, 2, false));
        QVERIFY(InkRows(frames.Frame).isEmpty()); // at 0.5 the first line is still below the box
    }

    void repeatsWithoutAJumpAfterAWholeTile() {
        TMemCanvas first;
        CopyCanvas(frames.Frame, first);
        ComposeFrame(frames, credits::TileSize - 1);
        QVERIFY(!SameOutsideCredits(frames.Frame, first));
        ComposeFrame(frames, credits::TileSize);
        QVERIFY(SameOutsideCredits(frames.Frame, first));
        FreeMemCanvas(first);
    }

    void bandOverWhite() {
        // A module without the tile leaves the background white.
        FreeCreditsFrames(frames);
        StartCreditsFrames(frames, nullptr);
        const TRect& outer = credits::BandOuter;
        const TRect& inner = credits::BandInner;
        int ring = 0, yellow = 0;
        for (int y = 0; y < BelowBand; ++y)
            for (int x = 0; x < credits::WindowWidth; ++x) {
                TColor expected = White;
                if (InBox(inner, x, y))
                    expected = clYellow;
                else if (InBox(outer, x, y))
                    expected = clBlue;
                if (y < credits::TitleRows)
                    expected &= frames.Title.DC().Pixel(x, y);
                const TColor got = frames.Frame.DC().Pixel(x, y);
                QVERIFY2(got == expected, qPrintable(QStringLiteral("(%1, %2): %3, not %4")
                                                         .arg(x)
                                                         .arg(y)
                                                         .arg(got, 6, 16, QLatin1Char('0'))
                                                         .arg(expected, 6, 16, QLatin1Char('0'))));
                ring += got == clBlue;
                yellow += got == clYellow;
            }
        // The ring is 2 pixels wide all round; the title covers part of the yellow inside.
        QCOMPARE(ring, 291 * 54 - 287 * 50);
        QVERIFY(yellow > 287 * 50 / 2 && yellow < 287 * 50);
    }

    void titleHasItsShadowFourPixelsRightAndDown() {
        const InkBox name = ExtentOf(frames.Title, clBlack);
        const InkBox shadow = ExtentOf(frames.Title, 0xC0C0C0);
        QVERIFY(name.right > 0 && shadow.right > 0);
        QCOMPARE(shadow.right - name.right, 4);
        QCOMPARE(shadow.bottom - name.bottom, 4);
        // The name shows black in the frame, over the band.
        QCOMPARE(ExtentOf(frames.Frame, clBlack).right, name.right);
    }

    void creditsRiseHalfAPixelPerFrame() {
        // Frames 1..40 after the first: the 41st is drawn at offset 20, so the first line's top
        // is 20 pixels above the box's bottom edge.
        for (int step = 1; step <= 40; ++step)
            ComposeFrame(frames, step);
        QCOMPARE(frames.ScrollOffset, 20.5);
        const QList<int> rows = InkRows(frames.Frame);
        QVERIFY(!rows.isEmpty());
        QVERIFY2(rows.first() >= 50, qPrintable(QString::number(rows.first())));
        QVERIFY(ShowsTileAt(frames.Frame, tile, credits::TileOffset(40), false));
    }

    void creditsNameTheMakersSite() {
        QCOMPARE(AboutBoxCreditLines().size(), 23);
        QCOMPARE(AboutBoxCreditLines()[5], QString::fromLatin1(MakerWebSite));
    }

    void creditsStartAgainAfterTheWrap() {
        frames.ScrollOffset = credits::WrapOffset;
        ComposeFrame(frames, 1);
        QVERIFY2(!InkRows(frames.Frame).isEmpty(), "the last lines show at 350");
        QCOMPARE(frames.ScrollOffset, 0.0);
        ComposeFrame(frames, 2);
        QVERIFY(InkRows(frames.Frame).isEmpty());
        QVERIFY(ShowsTileAt(frames.Frame, tile, 3, true));
    }
};

QUILLON_TEST_MAIN(TestAboutBoxFrames)
#include "tst_aboutbox_frames.moc"
