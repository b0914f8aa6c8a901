#pragma once
// The panel menu: the current menu level, which buttons of the column show and what they read,
// and the bottom panel that borrows the column while it is open. What a click on a slot does is
// the menu table's (MenuTable.h); the main window runs it.

#include <array>

class TPanel;
class TVelaButton;

// The column of menu buttons and the level it shows. The main window owns it.
struct TPanelMenu {
    // Slots 1 to 9, then Back.
    std::array<TVelaButton*, 10> Buttons{};
    // The current level: 0 (top), 10 (File), 20 (Edit), 30 (Search), 40 (Help) or 50 (Insert
    // date).
    int Level = 0;

    TVelaButton& Button(int k) { return *Buttons.at(k - 1); }
};

// Buttons 1 to n of the column are shown, the others hidden (n = 0 hides Back too).
void ShowMenuButtons(TPanelMenu& column, int n);
// Slots 1 to 9 take the captions of their codes at the current level; Back keeps its own.
void UpdateMenuCaptions(TPanelMenu& column);
void EnterMenuLevel(TPanelMenu& column, int level);
// The bottom panel's height while it is open.
inline constexpr int kDialogContainerHeight = 144;
// Opens the bottom panel (the column empties) or closes it (the current level comes back).
void ShowDialogContainer(TPanel& container, TPanelMenu& column, bool open);
