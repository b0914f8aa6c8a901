#include "GenABoxUnit.h"

#include "BGraphics.h"
#include "DeviceContext.h"
#include "LibraryFrame.h"
#include "Shell.h"

#include <atomic>
#include <map>
#include <mutex>

namespace {

// The newest splash window. Every splash has its own canvas, so that a second splash shown while
// the first is still up neither repaints nor frees the other's picture.
std::atomic<HWND> SplashWnd = nullptr;

// The largest picture a splash shows: far beyond any screen, and still made and painted at once.
// A bigger one (up to 65535 x 65535, 16 GB) could not be drawn in any useful time.
constexpr uint64_t kMaxSplashPixels = uint64_t(64) << 20;
std::mutex SplashLock;
struct TSplash {
    TMemCanvas Canvas;
    uint16_t Width = 0;
    uint16_t Height = 0;
};
// Never torn down: a splash its caller never destroyed is simply left at the process's end.
std::map<HWND, TSplash>& Splashes() {
    static auto* splashes = new std::map<HWND, TSplash>;
    return *splashes;
}

void PaintSplash(HWND wnd) {
    std::lock_guard guard(SplashLock);
    const auto it = Splashes().find(wnd);
    if (it == Splashes().end())
        return;
    HDC dc = GetDC(wnd);
    TPaintStruct ps;
    BeginPaint(wnd, ps);
    BitBlt(dc, 0, 0, it->second.Width, it->second.Height, &it->second.Canvas.DC(), 0, 0, SRCCOPY);
    EndPaint(wnd, ps);
    ReleaseDC(wnd, dc);
}

LRESULT SplashProc(HWND wnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    const LRESULT result = DefWindowProc(wnd, message, wParam, lParam);
    switch (message) {
    case WM_PAINT:
        PaintSplash(wnd);
        return 0;
    case WM_DESTROY: {
        std::lock_guard guard(SplashLock);
        Splashes().erase(wnd); // frees the canvas
        return 0;
    }
    default:
        return result;
    }
}

} // namespace

HWND SplashScreen(HWND parent, TCanvas* source, uint16_t width, uint16_t height) {
    SplashWnd = nullptr;
    if (uint64_t(width) * height > kMaxSplashPixels || !EnsureGuiThread())
        return nullptr;
    TSplash splash;
    CreateMemCanvas(width, height, splash.Canvas);
    splash.Width = width;
    splash.Height = height;
    if (source)
        BitBlt(&splash.Canvas.DC(), 0, 0, width, height, source, 0, 0, SRCCOPY);

    TWndClass cls;
    cls.Name = QStringLiteral("BS_SplashScreen");
    cls.WndProc = SplashProc;
    cls.Style = CS_CLASSDC | CS_PARENTDC;
    cls.Cursor = TCursor::crArrow;
    cls.Background = static_cast<TColor>(0x8000000F);
    RegisterClass(cls); // fails quietly when an earlier splash registered it

    const TPoint at = CenterInWorkArea(width, height);
    const HWND wnd =
        CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, cls.Name, QStringLiteral("Loading..."),
                       WS_POPUP, at.X, at.Y, width, height, parent);
    if (!wnd)
        return nullptr;
    {
        std::lock_guard guard(SplashLock);
        Splashes()[wnd] = std::move(splash);
    }
    SplashWnd = wnd;
    InvalidateRect(wnd, nullptr, true);
    ShowWindow(wnd, SW_SHOWNORMAL);
    // At once: the caller may not run a message loop yet.
    PaintSplash(wnd);
    return wnd;
}

HWND SplashScreenRES(HWND parent, HINSTANCE module, const QString& resName, uint16_t width,
                     uint16_t height) {
    if (!EnsureGuiThread())
        return nullptr;
    TMemCanvas picture;
    LoadMemCanvas(module, resName, picture);
    const HWND wnd = SplashScreen(parent, &picture.DC(), width, height);
    FreeMemCanvas(picture);
    return wnd;
}

int32_t OpenAddress(HWND, const QString& target) {
    if (!Shell::IsOpenable(target))
        return OpenNoTarget;
    return Shell::Open(target) ? OpenStarted : OpenNoHandler;
}

int32_t OpenMakerWebSite(HWND owner) {
    return OpenAddress(owner, QString::fromLatin1(MakerWebSite));
}
