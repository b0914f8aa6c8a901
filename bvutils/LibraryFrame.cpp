#include "LibraryFrame.h"

HINSTANCE LibraryInstance() {
    return ModuleOfAddress(reinterpret_cast<const void*>(&LibraryInstance));
}

TPoint CenteredIn(int64_t extentWidth, int64_t extentHeight, uint32_t width, uint32_t height) {
    // C++ division truncates toward zero, as the placement wants.
    return {static_cast<int>((extentWidth - static_cast<int64_t>(width)) / 2),
            static_cast<int>((extentHeight - static_cast<int64_t>(height)) / 2)};
}

TPoint CenterInWorkArea(uint32_t width, uint32_t height) {
    const TRect area = WorkArea();
    return CenteredIn(area.Width(), area.Height(), width, height);
}

void CenterOnScreen(HWND dialog) {
    TRect outer;
    if (!GetWindowRect(dialog, outer))
        return;
    const TPoint p = CenteredIn(ScreenWidth(), ScreenHeight(), static_cast<uint32_t>(outer.Width()),
                                static_cast<uint32_t>(outer.Height()));
    SetWindowPos(dialog, nullptr, p.X, p.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
