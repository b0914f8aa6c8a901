#pragma once
// The panel menu: the current menu level, which buttons of the column show and what they read,
// the bottom panel that borrows the column while it is open, and the dispatch of a click.

class TMainForm;

// The current level: 0 (top), 10 (File), 20 (Edit), 30 (Search), 40 (Help) or 50 (Insert date).
extern int MenuLevel;

// Buttons 1 to n of the column are shown, the others hidden (n = 0 hides Back too).
void ShowMenuButtons(TMainForm& form, int n);
// Slots 1 to 9 take the captions of their codes at the current level; Back keeps its own.
void UpdateMenuCaptions(TMainForm& form);
void EnterMenuLevel(TMainForm& form, int level);
// Opens the bottom panel (the column empties) or closes it (the current level comes back).
void ShowDialogContainer(TMainForm& form, bool open);

// A click on a menu slot (1 to 9) or on Back (0).
void RunMenuCommand(TMainForm& form, int slot);
