// What the user sees, on the real windows' pixels: the interface's small captions are crisp, every
// stroke pixel in the caption's own colour, and the about form shows its whole version, a raised
// frame and the web-address link.

#include "AboutFormUnit.h"
#include "Application.h"
#include "ControlWidgets.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "ProgramFunction.h"
#include "Settings.h"
#include "TestSupport.h"

#include <QImage>
#include <QMap>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <memory>

using namespace testsupport;

namespace {

// Grabs the real windows into images and judges them by counting pixels of each colour. Colours
// turns a rectangle of a grab into a histogram and InWindow finds the rectangle of a control, so
// the checks become questions of which colours occur and how often. The caption test runs once per
// data row: the row's Caption value decides how its control is brought on screen and which ink and
// background are expected. Qt Test runs init before each row and cleanup after it. The about form
// test builds its own window and compares it with a reference drawing.
enum class Caption {
    MenuSlot,
    Back,
    WrapIndicator,
    SoundsIndicator,
    FileName,
    FindLabel,
    FindEdit,
    FindButton,
    ReplaceLabel
};

// How often each colour occurs in a part of an image.
QMap<TColor, int> Colours(const QImage& img, const QRect& r) {
    QMap<TColor, int> out;
    // QRect's bottom and right are the last row and column inside it, hence <=. A strip of height
    // 1 gives one row, and an empty rectangle gives an empty map.
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            ++out[PixelAt(img, x, y)];
    return out;
}

// A control's rectangle in its window's coordinates.
QRect InWindow(TControl& c) {
    // The result indexes straight into a grab of the top-level window, provided one widget unit is
    // one image pixel.
    QWidget* w = WidgetOf(c);
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

} // namespace

// Lets addColumn and QFETCH carry the enum in a QVariant. The macro specialises a Qt template, so
// it stands at global scope.
Q_DECLARE_METATYPE(Caption)

class TestAppearance : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;

private slots:
    void init() { StartMainForm(form); }
    void cleanup() { FinishMainForm(form); }

    void captionsAreCrispInTheirOwnColour_data() {
        QTest::addColumn<Caption>("caption");
        // Only the two indicator captions read this; the other rows pass false.
        QTest::addColumn<bool>("switchOn");
        QTest::addRow("menu slot 文件") << Caption::MenuSlot << false;
        QTest::addRow("back 返回") << Caption::Back << false;
        QTest::addRow("wrap indicator off, green") << Caption::WrapIndicator << false;
        QTest::addRow("wrap indicator on, yellow") << Caption::WrapIndicator << true;
        QTest::addRow("sounds indicator off, green") << Caption::SoundsIndicator << false;
        QTest::addRow("sounds indicator on, yellow") << Caption::SoundsIndicator << true;
        QTest::addRow("file name label") << Caption::FileName << false;
        QTest::addRow("find page label") << Caption::FindLabel << false;
        QTest::addRow("find page edit") << Caption::FindEdit << false;
        QTest::addRow("find page button") << Caption::FindButton << false;
        QTest::addRow("replace page label") << Caption::ReplaceLabel << false;
    }

    // Anti-aliased text leaves blends of ink and background at every stroke's edge; drawn from
    // bitmap strikes, a caption holds its ink and its background and nothing else.
    void captionsAreCrispInTheirOwnColour() {
        QFETCH(Caption, caption);
        QFETCH(bool, switchOn);
        // TColor keeps red in the low byte and blue in the high one, so 0x00FFFF is red plus
        // green.
        constexpr TColor green = 0x008000, yellow = 0x00FFFF;
        TControl* control = nullptr;
        TColor ink = clWhite;
        // Black is accepted beside every caption; the button cases add their own fill colour.
        QList<TColor> background{clBlack};
        int inset = 0;
        switch (caption) {
        case Caption::MenuSlot:
            control = &form->VelaButton1;
            ink = ButtonTextColor;
            background << ButtonNormalColor;
            break;
        case Caption::Back:
            EnterMenuLevel(form->Menu, 10);
            control = &form->VelaButton10;
            ink = ButtonTextColor;
            background << ButtonNormalColor;
            break;
        case Caption::WrapIndicator:
            // The flag is set before the redraw, so that the indicator is painted from the new
            // value.
            WrapText = switchOn;
            DrawInfoAreas(form->InfoArea1, form->InfoArea2);
            control = &form->InfoArea1;
            ink = switchOn ? yellow : green;
            break;
        case Caption::SoundsIndicator:
            SoundsOn = switchOn;
            DrawInfoAreas(form->InfoArea1, form->InfoArea2);
            control = &form->InfoArea2;
            ink = switchOn ? yellow : green;
            break;
        case Caption::FileName:
            control = &form->FnameLab;
            ink = yellow;
            break;
        case Caption::FindLabel:
            form->ShowSearchPanel();
            control = &form->Label6;
            break;
        case Caption::FindEdit:
            form->ShowSearchPanel();
            form->TTS.SetText(QStringLiteral("查找文本 Find"));
            control = &form->TTS;
            inset = 3; // inside the edit's frame
            break;
        case Caption::FindButton:
            form->ShowSearchPanel();
            control = &form->SearchButton;
            ink = ButtonTextColor;
            background << ButtonNormalColor;
            break;
        case Caption::ReplaceLabel:
            form->ShowReplacePanel();
            control = &form->Label12;
            break;
        }
        // Polls while events run, giving a panel that was just opened time to appear before the
        // grab.
        QTRY_VERIFY(WidgetOf(*control)->isVisible());
        const QImage img = WidgetOf(*form)->grab().toImage();
        const QRect r = InWindow(*control).adjusted(inset, inset, -inset, -inset);
        const QMap<TColor, int> colours = Colours(img, r);
        // Without a minimum of ink, a caption that drew nothing would pass the loop below as pure
        // background.
        QVERIFY2(colours.value(ink) >= 20,
                 qPrintable(QStringLiteral("ink pixels: %1").arg(colours.value(ink))));
        // One stray pixel is enough to fail: green 0x008000 half blended into black gives
        // 0x004000, which is neither ink nor background.
        for (auto it = colours.begin(); it != colours.end(); ++it)
            QVERIFY2(it.key() == ink || background.contains(it.key()),
                     qPrintable(QStringLiteral("%1 pixels of 0x%2 beside ink 0x%3")
                                    .arg(it.value())
                                    .arg(it.key(), 6, 16, QLatin1Char('0'))
                                    .arg(ink, 6, 16, QLatin1Char('0'))));
    }

    void aboutFormShowsTheWholeVersionARaisedFrameAndTheLink() {
        TAboutForm about;
        about.ShowForm();
        QVERIFY(QTest::qWaitForWindowExposed(WidgetOf(about)));
        const QImage img = WidgetOf(about)->grab().toImage();
        const int W = img.width(), H = img.height();
        QCOMPARE(QSize(W, H), QSize(347, 163));

        // The version: every pixel of the text drawn with nothing in its way is on the form, and
        // it ends before the frame.
        constexpr TColor yellow = 0x00FFFF;
        // The reference drawing, on a bitmap with room for the whole text.
        TBitmap alone(200, 40);
        TCanvas& cv = alone.Canvas();
        cv.Brush.Color = clBlack;
        cv.FillRect({0, 0, 200, 40});
        cv.Font = about.VersionCaption.Font();
        // Set after the fill, which needs a solid brush; the text then leaves the ground around
        // its glyphs alone.
        cv.Brush.Style = TBrushStyle::bsClear;
        cv.TextOut(0, 0, QStringLiteral("0.9.0 RC1"));
        int whole = 0;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 200; ++x)
                whole += cv.Pixel(x, y) == yellow;
        // Counts over the whole form, so the comparison also relies on nothing else there being
        // yellow.
        const QMap<TColor, int> onForm = Colours(img, img.rect());
        // Keeps the equality below from passing as 0 against 0.
        QVERIFY(whole > 100);
        QCOMPARE(onForm.value(yellow), whole);
        QCOMPARE(Colours(img, QRect(W - 2, 0, 2, H)).value(yellow), 0);

        // A raised frame: light along the top and left, dark along the bottom and right.
        const TColor light = PixelAt(img, 0, 0), dark = PixelAt(img, W - 1, H - 1);
        QVERIFY(QColor(RedOf(light), GreenOf(light), BlueOf(light)).lightness() >
                QColor(RedOf(dark), GreenOf(dark), BlueOf(dark)).lightness() + 64);
        // The four strips leave out the top-right and bottom-left corners, where light meets dark.
        // With W = 347 the top one covers x 0 to 345 and the bottom one x 1 to 346.
        QCOMPARE(Colours(img, QRect(0, 0, W - 1, 1)).value(light), W - 1);
        QCOMPARE(Colours(img, QRect(0, 0, 1, H - 1)).value(light), H - 1);
        QCOMPARE(Colours(img, QRect(1, H - 1, W - 1, 1)).value(dark), W - 1);
        QCOMPARE(Colours(img, QRect(W - 1, 1, 1, H - 1)).value(dark), H - 1);

        // The link: cyan and underlined, crisp like the other small captions.
        constexpr TColor cyan = 0xFFFF00;
        const QRect link = InWindow(about.Label1);
        QVERIFY(link.width() > 40);
        const QMap<TColor, int> linkColours = Colours(img, link);
        // Cyan and a single background; any blend would be a third colour.
        QCOMPARE(linkColours.size(), 2);
        QVERIFY(linkColours.value(cyan) >= 60);
        // The row with the most cyan should be the underline, since rows of glyphs have gaps. A
        // link 50 wide needs 45 cyan pixels in one row.
        int fullest = 0;
        for (int y = link.top(); y <= link.bottom(); ++y)
            fullest =
                std::max(fullest, Colours(img, QRect(link.left(), y, link.width(), 1)).value(cyan));
        QVERIFY(fullest >= link.width() * 9 / 10);
    }
};

QUILLON_TEST_MAIN_APP(TestAppearance)
#include "tst_appearance.moc"
