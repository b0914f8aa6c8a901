#pragma once
// Private to the platform layer (and the tests' helper that drives widgets): the Qt widgets behind
// the public controls. The public headers keep them to themselves so that product code speaks
// only in controls; the platform's own services and the tests reach them here.

#include "Controls.h"
#include "TextArea.h"

class QWidget;
class TextView;

struct WidgetAccess {
    static QWidget* Of(const TControl& control) { return control.Widget(); }
    static TextView* ViewOf(const TTextArea& area) { return area.Editor(); }
    static TControl* ControlOf(QWidget* widget) { return TControl::ControlOf(widget); }
};
