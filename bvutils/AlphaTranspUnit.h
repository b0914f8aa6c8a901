#pragma once
// Window alpha: one opacity for a whole top-level window, where the window system can do it.

#include "WindowService.h"

#include <cstdint>

// The classic platform probe: 2 for NT family major 3, 3 for major 4, 4 for major 5, 5 for
// anything else. Only code 4 makes windows translucent.
inline constexpr uint32_t PlatformNT = 2;
int ClassifyPlatform(uint32_t platformId, uint32_t major);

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
