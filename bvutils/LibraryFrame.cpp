/*
 * Finds the library's own module and centres its windows on the work area or the screen.
 */
#include "LibraryFrame.h"

HINSTANCE LibraryInstance() {
    // A function's own address identifies the module containing it, whichever program loaded the
    // library.
    return ModuleOfAddress(reinterpret_cast<const void*>(&LibraryInstance));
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
    // SWP_NOSIZE makes the two zero sizes ignored.
    SetWindowPos(dialog, nullptr, p.X, p.Y, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
}
