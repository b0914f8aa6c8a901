#pragma once
// The maker's about box with its scrolling credits (BAboutBox): a small topmost tool window whose
// face is an animation, with "OK" and "Go WebSite" at the right. One box at a time.
//
// The window lives on the GUI thread (the host's, or the library's own in a host without Qt); a
// scroller thread composes a frame and paints it every 30 ms. Closing the box stops the scroller
// and waits for it before anything it draws with is released.

#include "WindowService.h"

// Asks the GUI thread to open the box and returns at once, before the window exists. While a box
// is open it is brought to the front instead. The argument is reserved: the box has no owner.
void ShowAboutBox(HWND reserved);

// The open box's window, null when none is open (GUI thread; for tests and diagnostics).
HWND AboutBoxWindow();
