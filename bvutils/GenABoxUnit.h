#pragma once
// The splash screen and the web links: a borderless topmost picture window that its caller
// closes, and addresses or documents handed to the desktop's default handler.

#include "Canvas.h"
#include "ModuleHandles.h"
#include "WindowService.h"

#include <QString>

#include <cstdint>

// Result codes of the desktop's open operation: more than 32 when the handler was started.
inline constexpr int32_t OpenStarted = 42;
inline constexpr int32_t OpenNoTarget = 2;   // an empty address, or one read as an option
inline constexpr int32_t OpenNoHandler = 31; // nothing to open it with

// Shows a splash of width x height with the picture copied from `source` (white without one) and
// returns its window, or null when no window could be made. Each splash keeps its own picture
// until its window is destroyed.
HWND SplashScreen(HWND parent, TCanvas* source, uint16_t width, uint16_t height);
// As SplashScreen, with the picture taken from a bitmap resource of `module`.
HWND SplashScreenRES(HWND parent, HINSTANCE module, const QString& resName, uint16_t width,
                     uint16_t height);

// Hands `target` to the desktop's default handler as one argument.
int32_t OpenAddress(HWND owner, const QString& target);
int32_t OpenMakerWebSite(HWND owner);
