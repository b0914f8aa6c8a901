#pragma once
// The Qt widgets behind the platform's controls, which the platform keeps out of its public
// headers: tests drive them with QTest, grab their pixels and look at what the toolkit shows.

#include <QAbstractScrollArea>
#include <QRect>
#include <QWidget>

class TControl;
class TTextArea;

namespace testsupport {

QWidget* WidgetOf(const TControl& control);

// The text area's view: it takes the keys and the focus; its viewport takes the mouse.
QAbstractScrollArea* ViewOf(const TTextArea& area);
// Where the view draws the character at `pos`, in viewport coordinates (empty when off screen).
QRect CharRectOf(const TTextArea& area, qsizetype pos);
// Whether the view itself wraps its lines (not only the flag the area keeps).
bool ViewWraps(const TTextArea& area);

} // namespace testsupport
