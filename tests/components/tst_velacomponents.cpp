// The themed controls pixel for pixel: the banded and the pill-shaped button with its centred
// caption, the hot colour, the joiner's elbow in its four turns, and the solid bar.

#include "ControlWidgets.h"
#include "Forms.h"
#include "TestSupport.h"
#include "VelaComponents.h"

#include <QEnterEvent>
#include <QImage>
#include <QTest>
#include <QWidget>

#include <climits>
#include <cmath>
#include <memory>

using testsupport::PixelAt;
using testsupport::WidgetOf;

namespace {

constexpr TColor Unpainted = 0x7F7F7F; // no control draws this, so gaps show
constexpr TColor C = 0xC68200; // the colour in most tests; 5-6-5 holds it, so joiners show it too
constexpr TColor Glyphs = 0x00FFFF;

std::unique_ptr<TBitmap> Surface(int w, int h) {
    auto bmp = std::make_unique<TBitmap>(w, h);
    bmp->Canvas().Brush.Color = Unpainted;
    bmp->Canvas().FillRect({0, 0, w, h});
    return bmp;
}

std::unique_ptr<TBitmap> Button(int w, int h, TBStyle style, const QString& caption = {},
                                TColor colour = C) {
    auto bmp = Surface(w, h);
    TFont font;
    font.Color = Glyphs;
    PaintVelaButton(bmp->Canvas(), w, h, style, colour, font, caption);
    return bmp;
}

std::unique_ptr<TBitmap> Joiner(int w, int h, TJStyle style, TColor colour = C) {
    auto bmp = Surface(w, h);
    PaintVelaJoiner(bmp->Canvas(), w, h, style, colour);
    return bmp;
}

// One character per pixel: 'K' black, 'C' the control colour, '?' anything else. Comparing
// charts makes a failure show the offending row.
QStringList Chart(TBitmap& bmp, TColor colour = C) {
    QStringList rows;
    for (int y = 0; y < bmp.Height(); ++y) {
        QString row;
        for (int x = 0; x < bmp.Width(); ++x) {
            const TColor p = bmp.Canvas().Pixel(x, y);
            row += p == clBlack ? 'K' : p == colour ? 'C' : '?';
        }
        rows << row;
    }
    return rows;
}

QString Column(const QStringList& chart, int x) {
    QString col;
    for (const QString& row : chart)
        col += row[x];
    return col;
}

QSize TextCell(const QString& text) {
    TBitmap measure(1, 1);
    measure.Canvas().Font = TFont();
    return {measure.Canvas().TextWidth(text), measure.Canvas().TextHeight(text)};
}

// Spaces give a caption cell without glyphs, so every pixel of it is exactly the fill colour.
const QString Blank = QStringLiteral("    ");

// What the control shows now, painted afresh.
QImage Shot(TControl& control) {
    return WidgetOf(control)->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void Enter(TControl& control) {
    QEnterEvent e(QPointF(2, 2), QPointF(2, 2), QPointF(2, 2));
    QCoreApplication::sendEvent(WidgetOf(control), &e);
}

void Leave(TControl& control) {
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(WidgetOf(control), &e);
}

// A control that counts its paints.
template <typename Base> class Counted : public Base {
public:
    using Base::Base;
    int paints = 0;

protected:
    void Paint() override {
        ++paints;
        Base::Paint();
    }
};

} // namespace

class TestVelaComponents : public QObject {
    Q_OBJECT

private slots:
    void rectIsSolid_data();
    void rectIsSolid();

    void rectButtonBands_data();
    void rectButtonBands();
    void captionPosition_data();
    void captionPosition();
    void roundButtonIsPill_data();
    void roundButtonIsPill();
    void narrowRoundButton_data();
    void narrowRoundButton();

    void hotColourFollowsTheMouse();
    void colourSetThroughTheBaseIsPainted();
    void disabledButtonKeepsNormalColour();
    void disabledWhileHotKeepsHotColour();
    void settersRepaintOnlyOnChange_data();
    void settersRepaintOnlyOnChange();
    void controlsShowTheirPictures();

    void joinerCutOut_data();
    void joinerCutOut();
    void joinerStylesAreMirrors_data();
    void joinerStylesAreMirrors();
    void joinerArmsWhereTheyLeave_data();
    void joinerArmsWhereTheyLeave();
    void shortJoinerHasNoRectangle_data();
    void shortJoinerHasNoRectangle();
    void joinerColourReducedTo565_data();
    void joinerColourReducedTo565();

    void toggleBoxShowsItsState_data();
    void toggleBoxShowsItsState();
};

// ---------------------------------------------------------------------------------------------
// TVelaRect

void TestVelaComponents::rectIsSolid_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<TColor>("colour");

    QTest::addRow("default size") << 100 << 110 << clBlue;
    QTest::addRow("one pixel") << 1 << 1 << TColor(0x123456);
    QTest::addRow("thin, a colour 5-6-5 cannot hold") << 7 << 2 << TColor(0xFF8000);
}

// Every pixel, edges included, is the colour exactly: bars sit flush against their neighbours.
void TestVelaComponents::rectIsSolid() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(TColor, colour);
    auto bmp = Surface(w, h);
    PaintVelaRect(bmp->Canvas(), w, h, colour);
    QCOMPARE(Chart(*bmp, colour), QStringList(h, QString(w, 'C')));
}

// ---------------------------------------------------------------------------------------------
// TVelaButton pictures

void TestVelaComponents::rectButtonBands_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<QString>("caption");

    for (int h : {17, 6, 5, 4, 3, 2, 1})
        QTest::addRow("%d high, no caption", h) << 40 << h << QString();
    // Blank captions are taller than these buttons: their cell paints over the bands.
    for (int h : {8, 4, 1})
        QTest::addRow("%d high, caption", h) << 40 << h << Blank;
    QTest::addRow("17 high, caption") << 40 << 17 << Blank;
}

// Two black rows at the top and at the bottom across the whole width, the colour between, and
// the caption's cell in the colour wherever it falls.
void TestVelaComponents::rectButtonBands() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(QString, caption);
    auto bmp = Button(w, h, TBStyle::stRect, caption);

    const QSize cell = TextCell(caption);
    const QRect cellRect(QPoint((w - cell.width()) / 2, (h - cell.height()) / 2), cell);
    QStringList expected;
    for (int y = 0; y < h; ++y) {
        QString row;
        for (int x = 0; x < w; ++x) {
            const bool band = y < 2 || y >= h - 2;
            row += !band || cellRect.contains(x, y) ? 'C' : 'K';
        }
        expected << row;
    }
    QCOMPARE(Chart(*bmp), expected);
}

void TestVelaComponents::captionPosition_data() {
    QTest::addColumn<int>("style");
    QTest::addColumn<int>("dw"); // W - tw
    QTest::addColumn<int>("dh"); // H - th
    QTest::addColumn<QPoint>("at");

    // Halves truncate toward zero, so a caption wider than the button starts at -2 for -5, not -3.
    for (auto style : {TBStyle::stRect, TBStyle::stRound}) {
        const char* name = style == TBStyle::stRect ? "stRect" : "stRound";
        QTest::addRow("%s, even room", name) << int(style) << 30 << 6 << QPoint(15, 3);
        QTest::addRow("%s, odd room", name) << int(style) << 25 << 5 << QPoint(12, 2);
        QTest::addRow("%s, 5 too wide", name) << int(style) << -5 << 4 << QPoint(-2, 2);
        QTest::addRow("%s, 1 too wide", name) << int(style) << -1 << 4 << QPoint(0, 2);
        QTest::addRow("%s, 3 too high", name) << int(style) << 20 << -3 << QPoint(10, -1);
    }
}

// The caption lands at ((W - tw) / 2, (H - th) / 2) on its filled cell, clipped by the edges.
void TestVelaComponents::captionPosition() {
    QFETCH(int, style);
    QFETCH(int, dw);
    QFETCH(int, dh);
    QFETCH(QPoint, at);
    const QString caption = QStringLiteral("WHW");
    const QSize cell = TextCell(caption);
    const int w = cell.width() + dw, h = cell.height() + dh;
    auto actual = Button(w, h, TBStyle(style), caption);

    // The same shape without a caption, and the caption written where it belongs.
    auto drawnAt = [&](QPoint p) {
        auto bmp = Button(w, h, TBStyle(style));
        TCanvas& cv = bmp->Canvas();
        cv.Font.Color = Glyphs;
        cv.Brush.Color = C;
        cv.TextOut(p.x(), p.y(), caption);
        return bmp;
    };
    QCOMPARE(actual->Image(), drawnAt(at)->Image());
    // The glyphs show where they are: a pixel off in either direction looks different.
    QVERIFY(actual->Image() != drawnAt(at - QPoint(1, 0))->Image());
    QVERIFY(actual->Image() != drawnAt(at - QPoint(0, 1))->Image());
}

void TestVelaComponents::roundButtonIsPill_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");

    QTest::addRow("65 x 17") << 65 << 17;
    QTest::addRow("80 x 24") << 80 << 24;
    QTest::addRow("40 x 9") << 40 << 9;
    QTest::addRow("18 x 17, circles side by side") << 18 << 17;
}

// Black corners, semicircular ends of diameter H, the colour in between.
void TestVelaComponents::roundButtonIsPill() {
    QFETCH(int, w);
    QFETCH(int, h);
    auto bmp = Button(w, h, TBStyle::stRound);
    const QStringList chart = Chart(*bmp);

    QCOMPARE(bmp->Image().mirrored(true, false), bmp->Image());
    QCOMPARE(bmp->Image().mirrored(false, true), bmp->Image());
    for (QPoint corner : {QPoint(0, 0), QPoint(w - 1, 0), QPoint(0, h - 1), QPoint(w - 1, h - 1)})
        QCOMPARE(chart[corner.y()][corner.x()], QChar('K'));
    for (int x = h / 2; x < w - h / 2; ++x)
        QCOMPARE(Column(chart, x), QString(h, 'C'));

    // Each row is black, one run of colour, black; the run's left end follows a circle of
    // diameter H (pixel centres within a pixel of it) and touches the left edge at mid-height.
    const double r = h / 2.0;
    for (int y = 0; y < h; ++y) {
        const QString& row = chart[y];
        const int x0 = int(row.indexOf('C'));
        const int run = int(row.count('C'));
        QCOMPARE(row, QString(x0, 'K') + QString(run, 'C') + QString(w - x0 - run, 'K'));
        auto dist = [&](int x) { return std::hypot(x + 0.5 - r, y + 0.5 - r); };
        QVERIFY2(dist(x0) <= r + 0.75,
                 qPrintable(QStringLiteral("row %1 starts at %2").arg(y).arg(x0)));
        if (x0 > 0)
            QVERIFY2(dist(x0 - 1) >= r - 0.75,
                     qPrintable(QStringLiteral("row %1 starts at %2").arg(y).arg(x0)));
    }
    QCOMPARE(chart[h / 2], QString(w, 'C'));
}

void TestVelaComponents::narrowRoundButton_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("fullFrom"); // the joining rectangle, W - H/2 .. H/2 - 1, on the image
    QTest::addColumn<int>("fullTo");

    QTest::addRow("13 x 17") << 13 << 17 << 5 << 7;
    QTest::addRow("10 x 17") << 10 << 17 << 2 << 7;
    // Here the rectangle alone reaches the corners, which both circles leave black.
    QTest::addRow("9 x 20") << 9 << 20 << 0 << 8;
    QTest::addRow("5 x 40") << 5 << 40 << 0 << 4;
}

// Narrower than high: the two end circles overlap and the joining rectangle, given right to
// left, still covers its columns from top to bottom.
void TestVelaComponents::narrowRoundButton() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, fullFrom);
    QFETCH(int, fullTo);
    auto bmp = Button(w, h, TBStyle::stRound);
    const QStringList chart = Chart(*bmp);

    QCOMPARE(bmp->Image().mirrored(true, false), bmp->Image());
    QCOMPARE(bmp->Image().mirrored(false, true), bmp->Image());
    for (int x = fullFrom; x <= fullTo; ++x)
        QCOMPARE(Column(chart, x), QString(h, 'C'));
    QCOMPARE(chart[h / 2], QString(w, 'C'));
    for (const QString& row : chart) {
        const int x0 = int(row.indexOf('C')), run = int(row.count('C'));
        QCOMPARE(row, QString(x0, 'K') + QString(run, 'C') + QString(w - x0 - run, 'K'));
    }
}

// ---------------------------------------------------------------------------------------------
// The controls on a form

namespace {

// A shown form with a button, a joiner and two bars; the witness bar is repainted on purpose to
// learn that a paint pass has run.
struct ShownControls {
    TForm form;
    Counted<TVelaButton> button{&form};
    Counted<TVelaJoiner> joiner{&form};
    Counted<TVelaRect> rect{&form};
    Counted<TVelaRect> witness{&form};

    ShownControls() {
        form.SetClientSize(300, 200);
        button.SetBounds(10, 10, 65, 17);
        joiner.SetBounds(10, 40, 98, 25);
        rect.SetBounds(10, 80, 40, 40);
        witness.SetBounds(200, 10, 20, 20);
    }

    bool Show() {
        form.ShowForm();
        return QTest::qWaitForWindowExposed(WidgetOf(form)) &&
               QTest::qWaitForWindowActive(WidgetOf(form));
    }

    // Returns once everything invalidated so far has been painted.
    bool Settle() {
        const int before = witness.paints;
        witness.Invalidate();
        return QTest::qWaitFor([&] { return witness.paints > before; });
    }
};

} // namespace

void TestVelaComponents::hotColourFollowsTheMouse() {
    ShownControls f;
    f.button.SetNColor(clBlue);
    f.button.SetHColor(clYellow);
    QVERIFY(f.Show());
    QVERIFY(f.Settle());
    int entered = 0, left = 0;
    f.button.OnMouseEnter = [&](TControl* sender, TCmMouseEnter& msg) {
        QCOMPARE(sender, static_cast<TControl*>(&f.button));
        QCOMPARE(msg.Msg, CM_MOUSEENTER);
        ++entered;
    };
    f.button.OnMouseLeave = [&](TControl*, TCmMouseEnter& msg) {
        QCOMPARE(msg.Msg, CM_MOUSELEAVE);
        ++left;
    };

    // Repainted within the notice itself, before any queued event runs.
    int before = f.button.paints;
    Enter(f.button);
    QVERIFY(f.button.paints > before);
    QCOMPARE(entered, 1);
    QCOMPARE(PixelAt(Shot(f.button), 30, 8), clYellow);

    before = f.button.paints;
    Leave(f.button);
    QVERIFY(f.button.paints > before);
    QCOMPARE(left, 1);
    QCOMPARE(PixelAt(Shot(f.button), 30, 8), clBlue);
}

// The bars and the joiner paint the control's one colour, however it is reached: a form that
// themes its controls through TControl& sees the change.
void TestVelaComponents::colourSetThroughTheBaseIsPainted() {
    ShownControls f;
    QVERIFY(f.Show());
    QCOMPARE(PixelAt(Shot(f.rect), 5, 5), TColor(0xFF0000));
    for (TControl* control : {static_cast<TControl*>(&f.rect), static_cast<TControl*>(&f.joiner)})
        control->SetColor(clYellow);
    QCOMPARE(PixelAt(Shot(f.rect), 5, 5), clYellow);
    const QImage joiner = Shot(f.joiner);
    bool yellow = false;
    for (int y = 0; y < joiner.height(); ++y)
        for (int x = 0; x < joiner.width(); ++x)
            yellow = yellow || PixelAt(joiner, x, y) == clYellow;
    QVERIFY(yellow);
}

void TestVelaComponents::disabledButtonKeepsNormalColour() {
    ShownControls f;
    QVERIFY(f.Show());
    int entered = 0, left = 0;
    f.button.OnMouseEnter = [&](TControl*, TCmMouseEnter&) { ++entered; };
    f.button.OnMouseLeave = [&](TControl*, TCmMouseEnter&) { ++left; };
    f.button.SetEnabled(false);

    Enter(f.button);
    QCOMPARE(entered, 1);
    QCOMPARE(PixelAt(Shot(f.button), 30, 8), f.button.NColor());
    Leave(f.button);
    QCOMPARE(left, 1);
    QCOMPARE(PixelAt(Shot(f.button), 30, 8), f.button.NColor());
}

void TestVelaComponents::disabledWhileHotKeepsHotColour() {
    ShownControls f;
    QVERIFY(f.Show());
    const TColor hot = f.button.HColor(), normal = f.button.NColor();
    auto colour = [&] { return PixelAt(Shot(f.button), 30, 8); };

    Enter(f.button);
    f.button.SetEnabled(false);
    QCOMPARE(colour(), hot);
    Leave(f.button); // ignored while disabled
    QCOMPARE(colour(), hot);
    f.button.SetEnabled(true);
    QCOMPARE(colour(), hot);
    Enter(f.button);
    Leave(f.button);
    QCOMPARE(colour(), normal);
}

namespace {
enum class Setter { NColor, HColor, BStyle, Caption, Font, JStyle, JoinerColor, RectColor };
}

void TestVelaComponents::settersRepaintOnlyOnChange_data() {
    QTest::addColumn<int>("setter");
    QTest::addColumn<bool>("change");

    const std::pair<Setter, const char*> setters[] = {
        {Setter::NColor, "button NColor"},     {Setter::HColor, "button HColor"},
        {Setter::BStyle, "button BStyle"},     {Setter::Caption, "button Caption"},
        {Setter::Font, "button Font"},         {Setter::JStyle, "joiner JStyle"},
        {Setter::JoinerColor, "joiner Color"}, {Setter::RectColor, "rect Color"},
    };
    for (auto [setter, name] : setters) {
        QTest::addRow("%s, same value", name) << int(setter) << false;
        QTest::addRow("%s, new value", name) << int(setter) << true;
    }
}

void TestVelaComponents::settersRepaintOnlyOnChange() {
    QFETCH(int, setter);
    QFETCH(bool, change);
    ShownControls f;
    f.button.SetCaption(QStringLiteral("OK"));
    QVERIFY(f.Show());
    QVERIFY(f.Settle());

    TVelaButton& b = f.button;
    TFont font = b.Font();
    if (change)
        font.SetHeight(font.Height() + 3);
    const int before[] = {f.button.paints, f.joiner.paints, f.rect.paints};
    int target = 0;
    switch (Setter(setter)) {
    case Setter::NColor:
        b.SetNColor(change ? 0x123456 : b.NColor());
        break;
    case Setter::HColor:
        b.SetHColor(change ? 0x123456 : b.HColor());
        break;
    case Setter::BStyle:
        b.SetBStyle(change ? TBStyle::stRound : b.BStyle());
        break;
    case Setter::Caption:
        b.SetCaption(change ? QStringLiteral("Cancel") : b.Caption());
        break;
    case Setter::Font:
        b.SetFont(font);
        break;
    case Setter::JStyle:
        target = 1;
        f.joiner.SetJStyle(change ? TJStyle::stUpLeft : f.joiner.JStyle());
        break;
    case Setter::JoinerColor:
        target = 1;
        f.joiner.SetColor(change ? 0x123456 : f.joiner.Color());
        break;
    case Setter::RectColor:
        target = 2;
        f.rect.SetColor(change ? 0x123456 : f.rect.Color());
        break;
    }
    QVERIFY(f.Settle());
    const int after[] = {f.button.paints, f.joiner.paints, f.rect.paints};
    for (int i = 0; i < 3; ++i)
        QCOMPARE(after[i] > before[i], change && i == target);
}

// Each control paints its routine's picture for its own size and properties.
void TestVelaComponents::controlsShowTheirPictures() {
    ShownControls f;
    f.button.SetBStyle(TBStyle::stRound);
    f.button.SetNColor(0x3060C0);
    f.button.SetCaption(QStringLiteral("Find"));
    f.joiner.SetJStyle(TJStyle::stUpLeft);
    f.joiner.SetColor(0xFF8000);
    f.rect.SetColor(0x00A0FF);
    QVERIFY(f.Show());

    auto button = Surface(65, 17);
    PaintVelaButton(button->Canvas(), 65, 17, TBStyle::stRound, 0x3060C0, f.button.Font(),
                    QStringLiteral("Find"));
    auto joiner = Joiner(98, 25, TJStyle::stUpLeft, 0xFF8000);
    auto rect = Surface(40, 40);
    PaintVelaRect(rect->Canvas(), 40, 40, 0x00A0FF);

    QCOMPARE(Shot(f.button), button->Image());
    QCOMPARE(Shot(f.joiner), joiner->Image());
    QCOMPARE(Shot(f.rect), rect->Image());
}

// ---------------------------------------------------------------------------------------------
// TVelaJoiner pictures

namespace {
// The black pixels of a region, as a set of strings for comparison.
QStringList BlackIn(TBitmap& bmp, const QRect& region) {
    QStringList rows;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        QString row;
        for (int x = region.left(); x <= region.right(); ++x)
            row += bmp.Canvas().Pixel(x, y) == clBlack ? 'K' : '-';
        rows << row;
    }
    return rows;
}
} // namespace

void TestVelaComponents::joinerCutOut_data() {
    QTest::addColumn<int>("h");
    QTest::addColumn<QSize>("cutOut");

    QTest::addRow("25 high") << 25 << QSize(36, 37);
    QTest::addRow("24 high, a circle") << 24 << QSize(36, 36);
}

// The inner corner is black inside an outline in the colour, centred on the bottom-right corner,
// so only its upper left part shows. Its size is found from the pixels: the width is twice the
// part left of the corner, and of all heights only one ellipse leaves the same black pixels.
void TestVelaComponents::joinerCutOut() {
    QFETCH(int, h);
    QFETCH(QSize, cutOut);
    constexpr int W = 98;
    auto bmp = Joiner(W, h, TJStyle::stDownRight);
    // Right of the outer corner's ellipse only the cut-out is black.
    const QRect region(QPoint(3 * h / 4, 0), QPoint(W - 1, h - 1));
    const QStringList black = BlackIn(*bmp, region);

    int left = INT_MAX, top = INT_MAX;
    for (int y = 0; y < black.size(); ++y)
        if (const int x = int(black[y].indexOf('K')); x >= 0) {
            left = std::min(left, region.left() + x);
            top = std::min(top, y);
        }
    QVERIFY(left != INT_MAX);
    --left, --top; // the outline in the colour around the black
    const int width = 2 * (W - left);

    QList<int> heights;
    for (int eh = 1; eh <= 2 * h; ++eh) {
        auto ref = Surface(W, h);
        TCanvas& cv = ref->Canvas();
        cv.Brush.Color = clBlack;
        cv.Pen.Color = C;
        cv.Ellipse(left, top, left + width, top + eh);
        if (BlackIn(*ref, region) == black)
            heights << eh;
    }
    QCOMPARE(width, cutOut.width());
    QCOMPARE(heights, QList<int>{cutOut.height()});
}

void TestVelaComponents::joinerStylesAreMirrors_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");

    for (auto [w, h] : {std::pair{98, 25},
                        {64, 25},
                        {64, 24},
                        {33, 17},
                        {31, 13},
                        {97, 26},
                        {12, 9},
                        {7, 30},
                        {2, 3},
                        {1, 1}})
        QTest::addRow("%d x %d", w, h) << w << h;
}

void TestVelaComponents::joinerStylesAreMirrors() {
    QFETCH(int, w);
    QFETCH(int, h);
    const QImage downRight = Joiner(w, h, TJStyle::stDownRight)->Image();
    QCOMPARE(Joiner(w, h, TJStyle::stDownLeft)->Image(), downRight.mirrored(true, false));
    QCOMPARE(Joiner(w, h, TJStyle::stUpRight)->Image(), downRight.mirrored(false, true));
    QCOMPARE(Joiner(w, h, TJStyle::stUpLeft)->Image(), downRight.mirrored(true, true));
}

void TestVelaComponents::joinerArmsWhereTheyLeave_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");
    QTest::addColumn<int>("vertical");   // width of the arm along the bottom edge
    QTest::addColumn<int>("horizontal"); // thickness of the arm along the right edge

    // The bars beside the main window's and the about form's joiners are sized to these.
    QTest::addRow("98 x 25") << 98 << 25 << 81 << 7;
    QTest::addRow("64 x 25") << 64 << 25 << 47 << 7;
    QTest::addRow("64 x 24") << 64 << 24 << 47 << 7;
    QTest::addRow("40 x 17") << 40 << 17 << 29 << 5;
    QTest::addRow("64 x 26") << 64 << 26 << 46 << 7;
    QTest::addRow("50 x 18") << 50 << 18 << 38 << 5;
}

// stDownRight: the vertical arm leaves through the bottom edge, W - a + 1 wide with the cut-out's
// outline, and the horizontal arm through the right edge, q + 1 thick.
void TestVelaComponents::joinerArmsWhereTheyLeave() {
    QFETCH(int, w);
    QFETCH(int, h);
    QFETCH(int, vertical);
    QFETCH(int, horizontal);
    const QStringList chart = Chart(*Joiner(w, h, TJStyle::stDownRight));
    QCOMPARE(chart[h - 1], QString(vertical, 'C') + QString(w - vertical, 'K'));
    QCOMPARE(Column(chart, w - 1), QString(horizontal, 'C') + QString(h - horizontal, 'K'));
}

void TestVelaComponents::shortJoinerHasNoRectangle_data() {
    QTest::addColumn<int>("w");
    QTest::addColumn<int>("h");

    QTest::addRow("W = a") << 18 << 25;
    QTest::addRow("W < a") << 10 << 25;
    QTest::addRow("W < a, circular cut-out") << 6 << 24;
    QTest::addRow("one column") << 1 << 25;
}

// With W <= 3H/4 the rectangle lies wholly beyond the right edge: above the cut-out, only the
// outer ellipse is coloured.
void TestVelaComponents::shortJoinerHasNoRectangle() {
    QFETCH(int, w);
    QFETCH(int, h);
    const int q = h / 4, b = 6 * h / 4;
    auto bmp = Joiner(w, h, TJStyle::stDownRight);
    auto outer = Surface(w, h);
    outer->Canvas().Brush.Color = C;
    outer->Canvas().Pen.Color = C;
    outer->Canvas().Ellipse(0, 0, b, 2 * h);

    const QStringList chart = Chart(*bmp), ellipse = Chart(*outer);
    for (int y = 0; y < q; ++y)
        QCOMPARE(chart[y], QString(ellipse[y]).replace('?', 'K'));
}

void TestVelaComponents::joinerColourReducedTo565_data() {
    QTest::addColumn<TColor>("colour");
    QTest::addColumn<TColor>("shown");

    QTest::addRow("0xFF8000") << TColor(0xFF8000) << TColor(0xFF8200);
    QTest::addRow("0x123456") << TColor(0x123456) << TColor(0x103452);
    QTest::addRow("exact in 5-6-5") << TColor(0x84FF00) << TColor(0x84FF00);
    QTest::addRow("white") << clWhite << clWhite;
}

// The joiner is drawn in 16 bits, so its colour can differ slightly from the bar beside it.
void TestVelaComponents::joinerColourReducedTo565() {
    QFETCH(TColor, colour);
    QFETCH(TColor, shown);
    auto bmp = Joiner(98, 25, TJStyle::stDownRight, colour);
    QCOMPARE(bmp->Canvas().Pixel(97, 0), shown);  // horizontal arm
    QCOMPARE(bmp->Canvas().Pixel(0, 24), shown);  // vertical arm
    QCOMPARE(bmp->Canvas().Pixel(0, 0), clBlack); // outside the outer corner
    QCOMPARE(bmp->Canvas().Pixel(97, 24), clBlack);
}

// ---------------------------------------------------------------------------------------------
// TVelaToggle

void TestVelaComponents::toggleBoxShowsItsState_data() {
    QTest::addColumn<bool>("on");
    QTest::addRow("off: an outline") << false;
    QTest::addRow("on: filled inside the outline") << true;
}

// The square sits at the left, centred in the height, outlined in the box colour either way;
// only its inside tells the state, and the caption starts right of it.
void TestVelaComponents::toggleBoxShowsItsState() {
    QFETCH(bool, on);
    auto bmp = Surface(52, 18);
    TFont font;
    font.Color = Glyphs;
    PaintVelaToggle(bmp->Canvas(), 52, 18, on, C, font, QStringLiteral("x"));
    const QStringList chart = Chart(*bmp);
    QCOMPARE(Column(chart, 2), QStringLiteral("KKKKCCCCCCCCCCKKKK"));
    QCOMPARE(Column(chart, 7),
             on ? QStringLiteral("KKKKCKCCCCCCKCKKKK") : QStringLiteral("KKKKCKKKKKKKKCKKKK"));
    QCOMPARE(Column(chart, 13), QStringLiteral("KKKKKKKKKKKKKKKKKK"));
}

QUILLON_TEST_MAIN(TestVelaComponents)
#include "tst_velacomponents.moc"
