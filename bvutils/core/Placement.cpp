/*
 * Plain arithmetic that gives a window's centred corner and sorts platform numbers into codes.
 */
#include "Placement.h"

// A width of 105 in an extent of 100 gives -5 / 2 = -2, not -3.
TPoint CenteredIn(int64_t extentWidth, int64_t extentHeight, uint32_t width, uint32_t height) {
    // C++ division truncates toward zero, as the placement wants.
    return {static_cast<int>((extentWidth - static_cast<int64_t>(width)) / 2),
            static_cast<int>((extentHeight - static_cast<int64_t>(height)) / 2)};
}

int ClassifyPlatform(uint32_t platformId, uint32_t major) {
    if (platformId != PlatformNT)
        return 5;
    switch (major) {
    case 3:
        return 2;
    case 4:
        return 3;
    case 5:
        return 4;
    default:
        return 5;
    }
}
