#pragma once
// The placement arithmetic of the library's windows and the platform probe's classification:
// plain numbers, no window system.

#include "Types.h"

#include <cstdint>

// ((extent - size) / 2) for both axes in 64-bit arithmetic, truncating toward zero: negative for
// a window larger than the extent.
TPoint CenteredIn(int64_t extentWidth, int64_t extentHeight, uint32_t width, uint32_t height);

// The classic platform probe: 2 for NT family major 3, 3 for major 4, 4 for major 5, 5 for
// anything else. Only code 4 makes windows translucent.
inline constexpr uint32_t PlatformNT = 2;
int ClassifyPlatform(uint32_t platformId, uint32_t major);
