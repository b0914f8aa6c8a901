/*
 * Checks the drawing helpers for integer scaling, colour resolution, font selection, text
 * measuring and memory canvases. The arithmetic and colour helpers are compared with tables of
 * expected values. The font and text tests select a font into the canvas of a small bitmap, then
 * read back the canvas font or measure text with it. The last test takes one memory canvas through
 * creation, brush, font and release, in that order.
 */
#include "BGraphics.h"
#include "TestSupport.h"

#include <QApplication>
#include <QPalette>
#include <QTest>

// Qt Test runs each slot once per row of the slot with the same name plus _data. QFETCH looks
// columns up by name and type, so a renamed or retyped column must change in both places.
class TestBGraphics : public QObject {
    Q_OBJECT

private slots:
    // Expected is a * b / c rounded to nearest: 10 * 96 / 72 = 13.33 gives 13, and 8 * 96 / 72 =
    // 10.67 gives 11.
    void mulDivRounds_data() {
        QTest::addColumn<int>("a");
        QTest::addColumn<int>("b");
        QTest::addColumn<int>("c");
        QTest::addColumn<int>("expected");
        QTest::addRow("rounds down") << 10 << 96 << 72 << 13;
        QTest::addRow("rounds up") << 8 << 96 << 72 << 11;
        QTest::addRow("half away from zero") << 1 << 1 << 2 << 1;
        QTest::addRow("negative half away from zero") << -1 << 1 << 2 << -1;
        QTest::addRow("negative divisor") << 10 << 96 << -72 << -13;
        // The product is 6000000000, beyond 32 bits, though the quotient fits an int again.
        QTest::addRow("no 32-bit overflow") << 2000000000 << 3 << 4 << 1500000000;
        QTest::addRow("zero divisor") << 5 << 5 << 0 << 0;
    }
    void mulDivRounds() {
        QFETCH(int, a);
        QFETCH(int, b);
        QFETCH(int, c);
        QFETCH(int, expected);
        QCOMPARE(bgraphics::MulDiv(a, b, c), expected);
    }

    void resolveColor_data() {
        QTest::addColumn<int>("color");
        QTest::addColumn<int>("expected");
        // Read from the running application's palette, so the expected colour follows the
        // platform's theme.
        const QColor face = QApplication::palette().color(QPalette::Button);
        const int buttonFace = RGBColor(face.red(), face.green(), face.blue());
        QTest::addRow("rgb unchanged") << 0x00C0C0C0 << 0x00C0C0C0;
        QTest::addRow("black unchanged") << 0 << 0;
        // The literal is too large for int and would be unsigned; the cast makes it match the
        // column's type.
        QTest::addRow("button face") << static_cast<int>(0x8000000F) << buttonFace;
        // With the top bit set only the low byte, 0x0F here, selects the colour; 0x1234 in the
        // middle must not matter.
        QTest::addRow("other high bits ignored") << static_cast<int>(0xFF12340F) << buttonFace;
    }
    void resolveColor() {
        QFETCH(int, color);
        QFETCH(int, expected);
        QCOMPARE(ResolveColor(color), expected);
    }

    // The point size becomes a negative height at the device's horizontal resolution.
    void setDCFontHeightFromPoints_data() {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("ppi");
        QTest::addColumn<int>("height");
        QTest::addRow("10 pt screen") << 10 << 96 << -13;
        QTest::addRow("8 pt screen") << 8 << 96 << -11;
        QTest::addRow("18 pt screen") << 18 << 96 << -24;
        QTest::addRow("26 pt screen") << 26 << 96 << -35;
        QTest::addRow("10 pt printer 600") << 10 << 600 << -83;
        QTest::addRow("half a pixel rounds up") << 1 << 36 << -1;
    }
    // A font's size in points and a device font's height are one conversion: both round as
    // MulDiv does, negative sizes and halves included.
    void pointsToPixelsRoundsAsMulDiv() {
        // 36 dpi is what produces the halves: every odd size gives one, such as 1 * 36 / 72 = 0.5.
        for (int dpi : {36, 72, 96, 120, 600})
            for (int points = -100; points <= 100; ++points)
                QCOMPARE(TFont::PointsToPixels(points, dpi), bgraphics::MulDiv(points, dpi, 72));
    }

    void setDCFontHeightFromPoints() {
        QFETCH(int, size);
        QFETCH(int, ppi);
        QFETCH(int, height);
        QCOMPARE(bgraphics::PointsToFontHeight(size, ppi), height);
        TBitmap bmp(10, 10);
        const TFont font =
            SetDCFont(bmp.Canvas(), QStringLiteral("Courier New"), size, 0, clBlack, ppi);
        // The conversion yields a negative height, but the font reports it as positive: -13 in the
        // table reads back as 13.
        QCOMPARE(font.Height(), -height);
        // The returned font must equal the one now selected in the canvas.
        QCOMPARE(bmp.Canvas().Font, font);
    }

    void setDCFontStyleAndColor_data() {
        QTest::addColumn<int>("style");
        QTest::addColumn<int>("expected");
        QTest::addRow("regular") << 0 << 0;
        QTest::addRow("bold italic") << 3 << int(fsBold | fsItalic);
        QTest::addRow("struck out") << 8 << int(fsStrikeOut);
        // 0xF4 has 4 as its low four bits, which is underline alone.
        QTest::addRow("upper bits ignored") << 0xF4 << int(fsUnderline);
    }
    void setDCFontStyleAndColor() {
        QFETCH(int, style);
        QFETCH(int, expected);
        TBitmap bmp(10, 10);
        SetDCFont(bmp.Canvas(), QStringLiteral("Arial"), 10, static_cast<uint8_t>(style),
                  static_cast<TColor>(0x8000000F));
        QCOMPARE(int(bmp.Canvas().Font.Style), expected);
        QCOMPARE(bmp.Canvas().Font.Name, QStringLiteral("Arial"));
        // The canvas font holds the resolved colour, not the system colour value passed in.
        QCOMPARE(bmp.Canvas().Font.Color, ResolveColor(static_cast<TColor>(0x8000000F)));
    }

    // A positive height is the whole cell; the character height comes out smaller.
    void setDCFontHeightCell() {
        TBitmap bmp(10, 10);
        TCanvas& dc = bmp.Canvas();
        const TFont font = SetDCFontHeight(dc, QStringLiteral("Courier New"), 40, 0, clBlack);
        QVERIFY(font.Height() <= 40);
        QVERIFY(qAbs(GetTextHeight(dc, QStringLiteral("A")) - 40) <= 2);
        // Height 0 asks for the default font height.
        const TFont def = SetDCFontHeight(dc, QStringLiteral("Courier New"), 0, 0, clBlack);
        QCOMPARE(def.Height(), TFont().Height());
    }

    void textMeasures() {
        TBitmap bmp(10, 10);
        TCanvas& dc = bmp.Canvas();
        SetDCFont(dc, QStringLiteral("Courier New"), 10, 0, clBlack);
        QCOMPARE(GetTextWidth(dc, QString()), 0);
        const int one = GetTextWidth(dc, QStringLiteral("m"));
        QVERIFY(one > 0);
        // Fixed pitch; advances are fractional, so allow for rounding.
        QVERIFY(qAbs(GetTextWidth(dc, QStringLiteral("mmmm")) - 4 * one) <= 2);
        QVERIFY(GetTextHeight(dc, QStringLiteral("m")) >= 13);
    }

    void memCanvasLifecycle() {
        TMemCanvas canvas;
        CreateMemCanvas(17, 9, canvas);
        QCOMPARE(canvas.Bitmap->Width(), 17);
        QCOMPARE(canvas.Bitmap->Height(), 9);
        QVERIFY(!canvas.Brush.has_value());
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 17; ++x)
                QCOMPARE(canvas.DC().Pixel(x, y), clWhite);

        SetMemCanvasBrush(canvas, static_cast<TColor>(0x8000000F));
        QCOMPARE(canvas.Brush,
                 std::optional<TColor>(ResolveColor(static_cast<TColor>(0x8000000F))));
        SetMemCanvasBrush(canvas, clRed);
        // The corners are edges, not a width and height: read as a size, 5 x 5 from (2, 2) would
        // reach (6, 6), which must stay white.
        canvas.DC().FillRect({2, 2, 5, 5});
        QCOMPARE(canvas.DC().Pixel(3, 3), clRed);
        QCOMPARE(canvas.DC().Pixel(6, 6), clWhite);

        SetMemCanvasFont(canvas, QStringLiteral("Courier New"), 10, fsBold, clBlue);
        QCOMPARE(canvas.DC().Font.Height(), 13);
        QCOMPARE(canvas.DC().Font.Color, clBlue);

        FreeMemCanvas(canvas);
        QVERIFY(!canvas.Bitmap);
        QVERIFY(!canvas.Brush.has_value());
        FreeMemCanvas(canvas); // a second free finds nothing to release
    }
};

// The moc include comes after the class because Q_OBJECT is used in a source file, and the
// generated code needs the full declaration.
QUILLON_TEST_MAIN(TestBGraphics)
#include "tst_bgraphics.moc"
