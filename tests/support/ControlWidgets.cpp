#include "ControlWidgets.h"

#include "TextView.h"
#include "WidgetAccess.h"

namespace testsupport {

QWidget* WidgetOf(const TControl& control) {
    return WidgetAccess::Of(control);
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
