#pragma once
// Where a remembered window placement may go: a window whose move handle (its top-left corner)
// lies off every screen could never be dragged back, so it is brought onto the first work area.

#include "Types.h"

#include <algorithm>
#include <vector>

namespace placement {

// How much of the window's top-left corner must overlap a work area for the user to grab it.
inline constexpr int kGrip = 24;

inline bool Overlaps(const TRect& a, const TRect& b, int minW, int minH) {
    const int w = std::min(a.Right, b.Right) - std::max(a.Left, b.Left);
    const int h = std::min(a.Bottom, b.Bottom) - std::max(a.Top, b.Top);
    return w >= minW && h >= minH;
}

// The placement to use for `stored` on screens with these work areas (the first is the primary).
inline TRect BringOntoScreens(const TRect& stored, const std::vector<TRect>& workAreas) {
    if (workAreas.empty())
        return stored;
    const TRect grip{stored.Left, stored.Top, stored.Left + std::min(stored.Width(), 100),
                     stored.Top + std::min(stored.Height(), 50)};
    for (const TRect& wa : workAreas)
        if (Overlaps(grip, wa, std::min(kGrip, grip.Width()), std::min(kGrip, grip.Height())))
            return stored;
    const TRect& wa = workAreas.front();
    const int w = std::min(stored.Width(), wa.Width());
    const int h = std::min(stored.Height(), wa.Height());
    const int l = wa.Left + (wa.Width() - w) / 2;
    const int t = wa.Top + (wa.Height() - h) / 2;
    return {l, t, l + w, t + h};
}

} // namespace placement
