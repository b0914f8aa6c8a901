#pragma once
// The info-about dialog for any program of the maker (BInfoAbout).
// Owner: the info-about developer (replaces the placeholder in InfoAboutUnit.cpp).

#include "DeviceContext.h"
#include "WindowService.h"

#include <QString>

// Shows the modal dialog INABOUT owned by `parent` with a copy of `icon` (none when null), the
// title and the second line; returns when it has closed.
void RunInfoAbout(HWND parent, HICON icon, const QString& title, const QString& text);
