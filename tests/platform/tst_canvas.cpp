// The canvas's pixel rules, which the themed controls rely on to come out exactly as drawn:
// rectangles and ellipses in the same box, thick lines centred on their coordinate, the 16-bit
// image's colour reduction and opaque text cells.

#include "Canvas.h"
#include "TestSupport.h"

#include <QImage>
#include <QTest>

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

namespace {

constexpr TColor Paper = 0x202020; // what every test bitmap starts as
constexpr TColor Fill = 0x00C000;
constexpr TColor Ink = 0x0000E0;

std::unique_ptr<TBitmap> Surface(int w, int h, TPixelFormat format = TPixelFormat::pfDevice) {
    auto bmp = std::make_unique<TBitmap>(w, h, format);
    TCanvas& cv = bmp->Canvas();
    cv.Brush.Color = Paper;
    cv.FillRect({0, 0, w, h});
    cv.Brush.Color = Fill;
    cv.Pen.Color = Ink;
    return bmp;
}

// One character per pixel: '.' paper, '#' fill, 'o' ink, '?' anything else. Comparing charts
// makes a failure show the offending row.
QStringList Chart(TBitmap& bmp) {
    QStringList rows;
    for (int y = 0; y < bmp.Height(); ++y) {
        QString row;
        for (int x = 0; x < bmp.Width(); ++x) {
            const TColor c = bmp.Canvas().Pixel(x, y);
            row += c == Paper ? '.' : c == Fill ? '#' : c == Ink ? 'o' : '?';
        }
        rows << row;
    }
    return rows;
}

QStringList BlankChart(int w, int h) {
    return QStringList(h, QString(w, '.'));
}

// The pixels of a figure (anything not paper), with the same size as the bitmap.
struct Mask {
    int w = 0, h = 0;
    std::vector<char> bits;
    bool operator()(int x, int y) const {
        return x >= 0 && y >= 0 && x < w && y < h && bits[size_t(y) * size_t(w) + size_t(x)];
    }
};

Mask FigureOf(TBitmap& bmp) {
    Mask m{bmp.Width(), bmp.Height(), {}};
    for (int y = 0; y < m.h; ++y)
        for (int x = 0; x < m.w; ++x)
            m.bits.push_back(bmp.Canvas().Pixel(x, y) != Paper);
    return m;
}

} // namespace

class TestCanvas : public QObject {
    Q_OBJECT

private slots:
    void rectangle_data();
    void rectangle();
    void ellipseShape_data();
    void ellipseShape();
    void ellipseClipped_data();
    void ellipseClipped();
    void thickLines_data();
    void thickLines();
    void colourReduction_data();
    void colourReduction();
    void solidTextFillsItsCell_data();
    void solidTextFillsItsCell();
    void clearTextKeepsTheBackground();
};

void TestCanvas::rectangle_data() {
    QTest::addColumn<QList<int>>("args"); // l, t, r, b as passed
    QTest::addColumn<QRect>("box");       // columns and rows covered before clipping

    // Rectangle(l, t, r, b) covers columns l..r-1 and rows t..b-1.
    auto args = [](int l, int t, int r, int b) { return QList<int>{l, t, r, b}; };
    auto box = [](int l, int t, int r, int b) { return QRect(QPoint(l, t), QPoint(r - 1, b - 1)); };

    QTest::addRow("inside") << args(1, 1, 6, 5) << box(1, 1, 6, 5);
    QTest::addRow("right before left") << args(6, 1, 1, 5) << box(1, 1, 6, 5);
    QTest::addRow("bottom above top") << args(1, 5, 6, 1) << box(1, 1, 6, 5);
    QTest::addRow("both reversed") << args(6, 5, 1, 1) << box(1, 1, 6, 5);
    QTest::addRow("negative corner clipped") << args(-2, -3, 4, 3) << box(-2, -3, 4, 3);
    QTest::addRow("past right and bottom") << args(5, 4, 12, 10) << box(5, 4, 12, 10);
    QTest::addRow("one beyond every edge") << args(-1, -1, 9, 7) << box(-1, -1, 9, 7);
    QTest::addRow("single pixel") << args(2, 2, 3, 3) << box(2, 2, 3, 3);
    QTest::addRow("two by two") << args(2, 2, 4, 4) << box(2, 2, 4, 4);
    QTest::addRow("zero width") << args(3, 1, 3, 5) << QRect();
    QTest::addRow("zero height") << args(1, 3, 6, 3) << QRect();
    QTest::addRow("wholly outside") << args(-6, -5, -1, -1) << box(-6, -5, -1, -1);
}

void TestCanvas::rectangle() {
    QFETCH(QList<int>, args);
    QFETCH(QRect, box);
    constexpr int W = 8, H = 6;
    auto bmp = Surface(W, H);
    bmp->Canvas().Rectangle(args[0], args[1], args[2], args[3]);

    QStringList expected = BlankChart(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (box.contains(x, y)) {
                const bool edge =
                    x == box.left() || x == box.right() || y == box.top() || y == box.bottom();
                expected[y][x] = edge ? 'o' : '#';
            }
    QCOMPARE(Chart(*bmp), expected);
}

void TestCanvas::ellipseShape_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<bool>("reversed");

    for (auto [w, h] : {std::pair{1, 1},
                        {2, 2},
                        {3, 3},
                        {5, 5},
                        {6, 6},
                        {17, 17},
                        {36, 36},
                        {36, 37},
                        {37, 50},
                        {25, 12},
                        {12, 25},
                        {20, 3},
                        {3, 20},
                        {20, 2},
                        {2, 20},
                        {9, 1},
                        {1, 9}})
        QTest::addRow("%dx%d", w, h) << w << h << false;
    QTest::addRow("17x10 given right to left, bottom to top") << 17 << 10 << true;
}

void TestCanvas::ellipseShape() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(bool, reversed);
    constexpr int M = 3; // paper margin around the box
    auto bmp = Surface(w + 2 * M, h + 2 * M);
    if (reversed)
        bmp->Canvas().Ellipse(M + w, M + h, M, M);
    else
        bmp->Canvas().Ellipse(M, M, M + w, M + h);
    const Mask in = FigureOf(*bmp);

    // Inscribed in the box and touching each side of it.
    int minX = INT_MAX, maxX = INT_MIN, minY = INT_MAX, maxY = INT_MIN;
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x)
            if (in(x, y)) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    QCOMPARE(QRect(QPoint(minX, minY), QPoint(maxX, maxY)), QRect(M, M, w, h));

    // Exactly symmetric about both axes of the box.
    const QImage& image = bmp->Image();
    QCOMPARE(image.mirrored(true, false), image);
    QCOMPARE(image.mirrored(false, true), image);

    // Convex: one run per row and per column.
    for (int y = 0; y < in.h; ++y) {
        int runs = 0;
        for (int x = 0; x < in.w; ++x)
            runs += in(x, y) && !in(x - 1, y);
        QVERIFY2(runs <= 1, qPrintable(QStringLiteral("row %1").arg(y)));
    }
    for (int x = 0; x < in.w; ++x) {
        int runs = 0;
        for (int y = 0; y < in.h; ++y)
            runs += in(x, y) && !in(x, y - 1);
        QVERIFY2(runs <= 1, qPrintable(QStringLiteral("column %1").arg(x)));
    }

    // A one-pixel outline: a pixel is ink exactly when it borders the outside, fill otherwise.
    for (int y = 0; y < in.h; ++y)
        for (int x = 0; x < in.w; ++x) {
            if (!in(x, y))
                continue;
            const bool border = !in(x - 1, y) || !in(x + 1, y) || !in(x, y - 1) || !in(x, y + 1);
            QCOMPARE(bmp->Canvas().Pixel(x, y), border ? Ink : Fill);
        }
}

void TestCanvas::ellipseClipped_data() {
    QTest::addColumn<QPoint>("offset"); // where the box's top-left corner lands on a small image

    QTest::addRow("off the top left") << QPoint(-7, -3);
    QTest::addRow("off the bottom right") << QPoint(4, 5);
    QTest::addRow("larger than the image") << QPoint(-5, -2);
}

// The part of an ellipse that falls on the image is the same as that part of the ellipse drawn
// whole: clipping cuts, it never reshapes.
void TestCanvas::ellipseClipped() {
    QFETCH(QPoint, offset);
    constexpr int BW = 20, BH = 13, W = 10, H = 8;
    auto whole = Surface(BW, BH);
    whole->Canvas().Ellipse(0, 0, BW, BH);
    auto part = Surface(W, H);
    part->Canvas().Ellipse(offset.x(), offset.y(), offset.x() + BW, offset.y() + BH);

    const QStringList wholeChart = Chart(*whole);
    QStringList expected = BlankChart(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const int bx = x - offset.x(), by = y - offset.y();
            if (bx >= 0 && by >= 0 && bx < BW && by < BH)
                expected[y][x] = wholeChart[by][bx];
        }
    QCOMPARE(Chart(*part), expected);
}

void TestCanvas::thickLines_data() {
    QTest::addColumn<int>("width");
    QTest::addColumn<QPoint>("from");
    QTest::addColumn<QPoint>("to");
    QTest::addColumn<QRect>("covered"); // on a 10 x 8 image

    auto cols = [](int x0, int x1, int y0, int y1) {
        return QRect(QPoint(x0, y0), QPoint(x1, y1));
    };
    QTest::addRow("width 2 across, on row 1")
        << 2 << QPoint(-1, 1) << QPoint(11, 1) << cols(0, 9, 0, 1);
    QTest::addRow("width 2 across, on the last row")
        << 2 << QPoint(-1, 7) << QPoint(11, 7) << cols(0, 9, 6, 7);
    QTest::addRow("width 3 across") << 3 << QPoint(0, 4) << QPoint(10, 4) << cols(0, 9, 3, 5);
    QTest::addRow("width 1, end point left out")
        << 1 << QPoint(2, 4) << QPoint(8, 4) << cols(2, 7, 4, 4);
    QTest::addRow("width 1 leftwards") << 1 << QPoint(8, 4) << QPoint(2, 4) << cols(3, 8, 4, 4);
    QTest::addRow("width 2 down") << 2 << QPoint(5, -1) << QPoint(5, 9) << cols(4, 5, 0, 7);
    QTest::addRow("width 1 up") << 1 << QPoint(5, 6) << QPoint(5, 1) << cols(5, 5, 2, 6);
}

void TestCanvas::thickLines() {
    QFETCH(int, width);
    QFETCH(QPoint, from);
    QFETCH(QPoint, to);
    QFETCH(QRect, covered);
    constexpr int W = 10, H = 8;
    auto bmp = Surface(W, H);
    TCanvas& cv = bmp->Canvas();
    cv.Pen.Width = width;
    cv.MoveTo(from.x(), from.y());
    cv.LineTo(to.x(), to.y());

    QStringList expected = BlankChart(W, H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            if (covered.contains(x, y))
                expected[y][x] = 'o';
    QCOMPARE(Chart(*bmp), expected);
}

void TestCanvas::colourReduction_data() {
    QTest::addColumn<int>("format");
    QTest::addColumn<TColor>("colour");
    QTest::addColumn<TColor>("stored");

    // 5 bits of red and blue, 6 of green, read back with the top bits repeated below.
    const int f16 = int(TPixelFormat::pf16bit), f32 = int(TPixelFormat::pfDevice);
    QTest::addRow("16-bit, 0xFF8000") << f16 << TColor(0xFF8000) << TColor(0xFF8200);
    QTest::addRow("16-bit, 0x123456") << f16 << TColor(0x123456) << TColor(0x103452);
    QTest::addRow("16-bit, a colour it holds") << f16 << TColor(0x84FF00) << TColor(0x84FF00);
    QTest::addRow("16-bit, white") << f16 << clWhite << clWhite;
    QTest::addRow("16-bit, black") << f16 << clBlack << clBlack;
    QTest::addRow("device, 0xFF8000") << f32 << TColor(0xFF8000) << TColor(0xFF8000);
    QTest::addRow("device, 0x123456") << f32 << TColor(0x123456) << TColor(0x123456);
}

void TestCanvas::colourReduction() {
    QFETCH(int, format);
    QFETCH(TColor, colour);
    QFETCH(TColor, stored);
    auto bmp = Surface(4, 3, TPixelFormat(format));
    bmp->Canvas().Brush.Color = colour;
    bmp->Canvas().FillRect({0, 0, 4, 3});
    QCOMPARE(bmp->Canvas().Pixel(2, 1), stored);

    // Copying onto a full-colour surface keeps what the image holds.
    auto target = Surface(6, 5);
    target->Canvas().Draw(1, 1, *bmp);
    QCOMPARE(target->Canvas().Pixel(3, 2), stored);
    QCOMPARE(target->Canvas().Pixel(0, 0), Paper);
}

void TestCanvas::solidTextFillsItsCell_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QPoint>("at");

    QTest::addRow("spaces") << QStringLiteral("    ") << QPoint(3, 2);
    QTest::addRow("letters") << QStringLiteral("Hello") << QPoint(3, 2);
    QTest::addRow("letters off the top left") << QStringLiteral("Hello") << QPoint(-4, -3);
    QTest::addRow("nothing") << QString() << QPoint(3, 2);
}

// The whole cell TextWidth x TextHeight takes the brush colour behind the glyphs, and nothing
// outside it is touched.
void TestCanvas::solidTextFillsItsCell() {
    QFETCH(QString, text);
    QFETCH(QPoint, at);
    auto bmp = Surface(60, 24);
    TCanvas& cv = bmp->Canvas();
    cv.Font.Color = Ink;
    const QRect cell(at.x(), at.y(), cv.TextWidth(text), cv.TextHeight(text));
    QVERIFY(cell.height() > 0);
    QVERIFY(cell.right() < bmp->Width() && cell.bottom() < bmp->Height());
    cv.TextOut(at.x(), at.y(), text);

    int inked = 0;
    for (int y = 0; y < bmp->Height(); ++y)
        for (int x = 0; x < bmp->Width(); ++x) {
            const TColor c = cv.Pixel(x, y);
            if (!cell.contains(x, y))
                QVERIFY2(c == Paper, qPrintable(QStringLiteral("outside at %1,%2").arg(x).arg(y)));
            else
                QVERIFY2(c != Paper, qPrintable(QStringLiteral("unfilled at %1,%2").arg(x).arg(y)));
            inked += c != Paper && c != Fill;
        }
    // The glyphs are drawn over the fill (and spaces have none).
    QCOMPARE(inked > 0, !text.trimmed().isEmpty());
}

void TestCanvas::clearTextKeepsTheBackground() {
    auto bmp = Surface(60, 24);
    TCanvas& cv = bmp->Canvas();
    cv.Font.Color = Ink;
    cv.Brush.Style = TBrushStyle::bsClear;
    const QString text = QStringLiteral("Hello");
    const QRect cell(3, 2, cv.TextWidth(text), cv.TextHeight(text));
    cv.TextOut(cell.x(), cell.y(), text);

    int paper = 0, fill = 0, other = 0;
    for (int y = cell.top(); y <= cell.bottom(); ++y)
        for (int x = cell.left(); x <= cell.right(); ++x) {
            const TColor c = cv.Pixel(x, y);
            (c == Paper ? paper : c == Fill ? fill : other)++;
        }
    QCOMPARE(fill, 0);
    QVERIFY(paper > 0);
    QVERIFY(other > 0);
}

QUILLON_TEST_MAIN(TestCanvas)
#include "tst_canvas.moc"
