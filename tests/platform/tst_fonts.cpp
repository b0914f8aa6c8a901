// The faces drawn for the interface's face names: Chinese text always comes from the Song face,
// whatever fontconfig would rank first, and small captions are drawn crisp in any bitmap depth.

#include "Canvas.h"
#include "QtBridge.h"
#include "TestSupport.h"

#include <QApplication>
#include <QGlyphRun>
#include <QRawFont>
#include <QTest>
#include <QTextLayout>

class TestFonts : public QObject {
    Q_OBJECT

    // The families the glyphs of a text are drawn from, in order.
    static QStringList DrawnFamilies(const TFont& font, const QString& text) {
        QTextLayout layout(text, bridge::ToQFont(font));
        layout.beginLayout();
        layout.createLine();
        layout.endLayout();
        QStringList families;
        for (const QGlyphRun& run : layout.glyphRuns())
            families << run.rawFont().familyName();
        return families;
    }

private slots:
    void glyphsComeFromTheChosenFaces_data() {
        QTest::addColumn<QString>("face");
        QTest::addColumn<int>("pixels");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("family");
        const QString song = QStringLiteral("AR PL UMing CN");
        QTest::addRow("song face, menu caption") << "宋体" << 15 << "加入日期" << song;
        QTest::addRow("song face, Latin too") << "宋体" << 14 << "Untitled.txt" << song;
        QTest::addRow("indicator face, Chinese") << "Vela TNG Monitors" << 13 << "自动换行" << song;
        QTest::addRow("dialog face, Latin") << "MS Sans Serif" << 11 << "www"
                                            << "Liberation Sans";
        QTest::addRow("dialog face, Chinese") << "MS Sans Serif" << 11 << "关于" << song;
        // The editor's font is fontconfig's to substitute: a fixed fallback must not win over
        // its metric-compatible alias.
        QTest::addRow("the editor's face") << "Courier New" << 13 << "hello"
                                           << "Liberation Mono";
    }
    void glyphsComeFromTheChosenFaces() {
        QFETCH(QString, face);
        QFETCH(int, pixels);
        QFETCH(QString, text);
        QFETCH(QString, family);
        TFont font;
        font.Name = face;
        font.SetHeight(pixels);
        QCOMPARE(DrawnFamilies(font, text), QStringList{family});
    }

    // The same caption drawn into a 16-bit and a screen-depth bitmap: the same stroke pixels, all
    // in the caption's colour, none blended.
    void crispCaptionsAreTheSameInEveryDepth() {
        TFont font;
        font.Name = QStringLiteral("宋体");
        font.SetHeight(13);
        font.Color = clWhite;
        const QString text = QStringLiteral("自动换行 Wrap");
        QList<QImage> drawn;
        for (TPixelFormat format : {TPixelFormat::pf16bit, TPixelFormat::pfDevice}) {
            TBitmap bitmap(120, 20, format);
            TCanvas& cv = bitmap.Canvas();
            cv.Brush.Color = clBlack;
            cv.FillRect({0, 0, 120, 20});
            cv.Font = font;
            cv.Brush.Style = TBrushStyle::bsClear;
            cv.TextOut(3, 1, text);
            QImage mask(120, 20, QImage::Format_Grayscale8);
            int strokes = 0;
            for (int y = 0; y < 20; ++y)
                for (int x = 0; x < 120; ++x) {
                    const TColor c = cv.Pixel(x, y);
                    QVERIFY2(c == clBlack || c == clWhite, qPrintable(QString::number(c, 16)));
                    mask.setPixel(x, y, c == clWhite ? 255 : 0);
                    strokes += c == clWhite;
                }
            QVERIFY(strokes > 100);
            drawn << mask;
        }
        QCOMPARE(drawn[0], drawn[1]);
    }
};

QUILLON_TEST_MAIN(TestFonts)
#include "tst_fonts.moc"
