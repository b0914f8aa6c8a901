#pragma once
// The info-about dialog for any program of the maker (BInfoAbout): the maker's logo tiles behind
// the caller's icon, its title, a second line in red and the maker's credit, with a close button
// and a button to the maker's site.

#include "DeviceContext.h"
#include "WindowService.h"

#include <QString>

// Shows the modal dialog INABOUT owned by `parent` with a copy of `icon` (none when null), the
// title and the second line; returns when it has closed, with everything it made released. There
// is one at a time: while one is open, another call returns at once.
void RunInfoAbout(HWND parent, HICON icon, const QString& title, const QString& text);

// The maker's credit under the second line.
inline constexpr char InfoAboutCredit[] = "By Brenvik Works";
