#pragma once
// The Qt widgets behind the platform's controls, which the platform keeps out of its public
// headers: tests drive them with QTest, grab their pixels and look at what the toolkit shows.

#include "Types.h"

#include <QAbstractScrollArea>
#include <QRect>
#include <QWidget>

class QImage;
class TControl;
class TTextArea;

namespace testsupport {

QWidget* WidgetOf(const TControl& control);
// The colour of one pixel of a grabbed image.
TColor PixelAt(const QImage& image, int x, int y);
// The colour the control paints at its centre, as the screen shows it.
TColor CentrePixel(const TControl& control);
// Whether the control as painted holds at least one pixel of exactly this colour.
bool PaintsColour(const TControl& control, TColor colour);
// The control behind a widget (a modal window the code under test opened, say), or nullptr.
TControl* ControlOf(QWidget* widget);

// The text area's view: it takes the keys and the focus; its viewport takes the mouse.
QAbstractScrollArea* ViewOf(const TTextArea& area);
// Where the view draws the character at `pos`, in viewport coordinates (empty when off screen).
QRect CharRectOf(const TTextArea& area, qsizetype pos);
// Whether the view itself wraps its lines (not only the flag the area keeps).
bool ViewWraps(const TTextArea& area);

} // namespace testsupport
