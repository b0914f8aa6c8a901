/*
 * Finds a control's window handle through the widget behind it.
 */
#include "WindowHandles.h"

#include "WidgetAccess.h"
#include "WindowService.h"

HWND WindowHandleOf(const TControl& control) {
    return WindowHandleOf(WidgetAccess::Of(control));
}
