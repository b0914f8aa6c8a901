/*
 * Keeps the button column in step with its level; a slot's code is its number plus the level, so
 * slot 3 at level 20 is captioned from code 23.
 */
#include "ProgramFunction.h"

#include "Controls.h"
#include "MenuTable.h"
#include "VelaComponents.h"

void ShowMenuButtons(TPanelMenu& column, int n) {
    for (int k = 1; k <= menu::kBackButton; ++k)
        column.Button(k).SetVisible(k <= n);
}

void UpdateMenuCaptions(TPanelMenu& column) {
    for (int k = 1; k <= menu::kSlots; ++k)
        column.Button(k).SetCaption(menu::Caption(k + column.Level));
}

void EnterMenuLevel(TPanelMenu& column, int level) {
    column.Level = level;
    // A level without a slot count leaves the buttons' visibility as it was.
    if (const auto count = menu::SlotCount(level))
        ShowMenuButtons(column, *count);
    UpdateMenuCaptions(column);
    // Comes after ShowMenuButtons, which hides Back when the count is below its number.
    if (level != 0)
        column.Button(menu::kBackButton).Show();
}

void ShowDialogContainer(TPanel& container, TPanelMenu& column, bool open) {
    // A closed panel is hidden as well, so that its fields and buttons take no focus.
    if (open) {
        container.SetHeight(kDialogContainerHeight);
        container.Show();
        ShowMenuButtons(column, 0);
    } else {
        container.SetHeight(0);
        container.Hide();
        // Opening left Level untouched, so entering it again restores the column.
        EnterMenuLevel(column, column.Level);
    }
}
