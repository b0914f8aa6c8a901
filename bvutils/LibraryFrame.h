#pragma once
// What the library's units share: the library's own module, the maker's web address, and the two
// placement rules of its windows (their arithmetic, window-free, is core/Placement.h).

#include "DeviceContext.h"
#include "ModuleHandles.h"
#include "Placement.h"
#include "Types.h"
#include "WindowService.h"

#include <cstdint>

// The module this code lives in: it names the library's resources and dialog templates.
HINSTANCE LibraryInstance();

// The maker's home page, opened by GoBVURL and shown in the credits.
inline constexpr char MakerWebSite[] = "http://www.brenvik.example/";

// Where a window of width x height goes to sit in the middle of the work area's extent, measured
// from the screen's origin (the work area's own left and top are not added).
TPoint CenterInWorkArea(uint32_t width, uint32_t height);

// Moves a dialog to the middle of the screen, keeping its size and stacking place.
void CenterOnScreen(HWND dialog);
