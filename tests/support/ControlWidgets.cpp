/*
 * Gives tests the Qt widget or view behind a control through WidgetAccess, and reads colours from
 * a picture of the widget grabbed afresh on each call, so nothing is kept between checks.
 */
#include "ControlWidgets.h"

#include "TextView.h"
#include "WidgetAccess.h"

#include <QImage>

namespace testsupport {

QWidget* WidgetOf(const TControl& control) {
    return WidgetAccess::Of(control);
}

TColor PixelAt(const QImage& image, int x, int y) {
    const QColor c = image.pixelColor(x, y);
    return RGBColor(c.red(), c.green(), c.blue());
}

TColor CentrePixel(const TControl& control) {
    const QImage image = WidgetAccess::Of(control)->grab().toImage();
    // Halves round down: a control 5 wide and 4 high is read at (2, 2).
    return PixelAt(image, control.Width() / 2, control.Height() / 2);
}

bool PaintsColour(const TControl& control, TColor colour) {
    const QImage image = WidgetAccess::Of(control)->grab().toImage();
    // Scans row by row and stops at the first match; a pixel blended with its neighbours by
    // smoothing is another colour and does not count.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (PixelAt(image, x, y) == colour)
                return true;
    return false;
}

TControl* ControlOf(QWidget* widget) {
    return WidgetAccess::ControlOf(widget);
}

QAbstractScrollArea* ViewOf(const TTextArea& area) {
    return WidgetAccess::ViewOf(area);
}

QRect CharRectOf(const TTextArea& area, qsizetype pos) {
    return WidgetAccess::ViewOf(area)->RectOf(pos);
}

bool ViewWraps(const TTextArea& area) {
    return WidgetAccess::ViewOf(area)->WordWrap();
}

} // namespace testsupport
