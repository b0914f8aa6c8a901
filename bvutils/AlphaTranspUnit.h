#pragma once
// Window alpha: one opacity for a whole top-level window, where the window system can do it.

#include "Placement.h"
#include "WindowService.h"

#include <cstdint>

// What this window system answers to the probe: a system that can make top-level windows
// translucent stands for NT major 5 (code 4); any other for a generation without the means.
struct TPlatformProbe {
    uint32_t PlatformId = 0;
    uint32_t Major = 0;
};
TPlatformProbe ProbeWindowSystem();

// Makes a top-level window translucent; a child window, an invalid handle or a system without
// the means is left untouched. Always 0.
int32_t SetWindowAlpha(HWND wnd, uint8_t alpha);
