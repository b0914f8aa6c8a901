#include "AlphaTranspUnit.h"

TPlatformProbe ProbeWindowSystem() {
    return HasLayeredWindows() ? TPlatformProbe{PlatformNT, 5} : TPlatformProbe{};
}

int32_t SetWindowAlpha(HWND wnd, uint8_t alpha) {
    if (!EnsureGuiThread())
        return 0;
    const TPlatformProbe probe = ProbeWindowSystem();
    if (ClassifyPlatform(probe.PlatformId, probe.Major) != 4)
        return 0;
    // A child window cannot be translucent on its own: leave it exactly as it was.
    if (!IsWindow(wnd) || (GetWindowLong(wnd, GWL_STYLE) & WS_CHILD))
        return 0;
    SetWindowLong(wnd, GWL_EXSTYLE, GetWindowLong(wnd, GWL_EXSTYLE) | WS_EX_LAYERED);
    SetLayeredWindowAttributes(wnd, 0, alpha, LWA_ALPHA);
    return 0;
}
