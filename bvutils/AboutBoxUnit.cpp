#include "AboutBoxUnit.h"

#include "Credits.h"
#include "CreditsFrame.h"
#include "DeviceContext.h"
#include "GenABoxUnit.h"
#include "LibraryFrame.h"

#include <QCoreApplication>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <thread>

namespace {

const QString AboutBoxClass = QStringLiteral("BV2K_AboutBox");
constexpr TColor ButtonFace = static_cast<TColor>(0x8000000F);
constexpr auto FramePause = std::chrono::milliseconds(30);

struct TAboutBox {
    // The window and what belongs to it: GUI thread only.
    HWND Wnd = nullptr;
    HWND OkButton = nullptr;
    HWND WebSiteButton = nullptr;
    HFONT ButtonFont = nullptr;

    // 1 while the scroller may go on. It is cleared under PauseLock so that the scroller's pause
    // ends at once instead of running out its 30 ms.
    std::atomic<uint8_t> Running{0};
    std::mutex PauseLock;
    std::condition_variable Pause;
    // Starting and stopping the scroller, from the GUI thread or from the process's end.
    std::mutex ScrollerLock;
    std::thread Scroller;

    // The canvases. FrameLock keeps the scroller's composition and the paint copy apart.
    std::mutex FrameLock;
    TCreditsFrames Frames;
};

// Never destroyed: a scroller still running while the process ends must not find it gone.
TAboutBox& Box() {
    static TAboutBox* const box = new TAboutBox;
    return *box;
}

// Copies the frame from its point (1, 1) to the client area. Both threads paint this way.
void PaintAboutBox(TAboutBox& box, HWND wnd) {
    std::lock_guard guard(box.FrameLock);
    if (!box.Frames.Frame.Bitmap)
        return;
    TPaintStruct ps;
    if (HDC dc = BeginPaint(wnd, ps)) {
        BitBlt(dc, 0, 0, credits::WindowWidth - credits::PaintOriginX,
               credits::WindowHeight - credits::PaintOriginY, &box.Frames.Frame.DC(),
               credits::PaintOriginX, credits::PaintOriginY, SRCCOPY);
        EndPaint(wnd, ps);
    }
}

// One step above normal where the system lets us; nothing happens where it does not.
void RaiseThreadPriority() {
    const auto tid = static_cast<id_t>(syscall(SYS_gettid));
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, tid);
    if (errno == 0)
        setpriority(PRIO_PROCESS, tid, nice - 1);
}

void ScrollerThread(TAboutBox& box, HWND wnd) {
    RaiseThreadPriority();
    int step = 0;
    while (box.Running) {
        step = credits::NextScrollerStep(step);
        {
            std::lock_guard guard(box.FrameLock);
            ComposeFrame(box.Frames, step);
        }
        {
            std::unique_lock pause(box.PauseLock);
            if (box.Pause.wait_for(pause, FramePause, [&box] { return !box.Running; }))
                break;
        }
        PaintAboutBox(box, wnd);
    }
}

// Ends the scroller and waits for it; safe to call again, from any thread but the scroller's.
void StopScroller() {
    TAboutBox& box = Box();
    std::lock_guard control(box.ScrollerLock);
    {
        std::lock_guard pause(box.PauseLock);
        box.Running = 0;
    }
    box.Pause.notify_all();
    if (box.Scroller.joinable())
        box.Scroller.join();
}

// A host may end with the box still open: the scroller must be gone before Qt is torn down
// under it (the application object's end) or the process's statics go.
void StopScrollerAtTheEnd() {
    static std::once_flag atExit;
    std::call_once(atExit, [] { std::atexit(StopScroller); });
    qRemovePostRoutine(StopScroller);
    qAddPostRoutine(StopScroller);
}

void StartAnimation(TAboutBox& box) {
    {
        std::lock_guard guard(box.FrameLock);
        StartCreditsFrames(box.Frames, LibraryInstance());
    }
    {
        std::lock_guard control(box.ScrollerLock);
        // Set before the scroller starts: it looks at the flag before its first step.
        box.Running = 1;
        box.Scroller = std::thread(ScrollerThread, std::ref(box), box.Wnd);
    }
    StopScrollerAtTheEnd();
    PaintAboutBox(box, box.Wnd);
}

// WM_DESTROY: nothing is released before the scroller has ended.
void CloseAboutBox(TAboutBox& box) {
    StopScroller();
    {
        std::lock_guard guard(box.FrameLock);
        FreeCreditsFrames(box.Frames);
    }
    DeleteFont(box.ButtonFont);
    box.ButtonFont = nullptr;
    box.Wnd = box.OkButton = box.WebSiteButton = nullptr;
}

void InvalidateButtons(const TAboutBox& box) {
    InvalidateRect(box.OkButton, nullptr, true);
    InvalidateRect(box.WebSiteButton, nullptr, true);
}

LRESULT AboutBoxProc(HWND wnd, uint32_t message, WPARAM wParam, LPARAM lParam) {
    TAboutBox& box = Box();
    switch (message) {
    case WM_MOVE:
        if (!box.Running)
            break;
        InvalidateButtons(box);
        return 0;
    case WM_DESTROY:
        CloseAboutBox(box);
        return 0;
    case WM_PAINT:
        PaintAboutBox(box, wnd);
        InvalidateButtons(box);
        return 0;
    case WM_COMMAND: {
        const auto control = reinterpret_cast<HWND>(lParam);
        if (control == box.WebSiteButton)
            OpenMakerWebSite(wnd);
        if (control == box.OkButton || control == box.WebSiteButton) {
            DestroyWindow(wnd);
            return 0;
        }
        break;
    }
    default:
        break;
    }
    return DefWindowProc(wnd, message, wParam, lParam);
}

HWND MakeButton(HWND parent, const QString& caption, const TRect& r, uint32_t kind) {
    return CreateWindowEx(0, QStringLiteral("Button"), caption, WS_CHILD | WS_VISIBLE | kind,
                          r.Left, r.Top, r.Width(), r.Height(), parent, 0);
}

// On the GUI thread.
void OpenAboutBox() {
    TAboutBox& box = Box();
    if (IsWindow(box.Wnd)) {
        SetForegroundWindow(box.Wnd);
        return;
    }
    TWndClass cls;
    cls.Name = AboutBoxClass;
    cls.WndProc = AboutBoxProc;
    cls.Style = CS_CLASSDC | CS_PARENTDC;
    cls.Cursor = TCursor::crArrow;
    cls.Background = ButtonFace;
    RegisterClass(cls); // fails quietly after the first opening; the first class serves

    const TPoint at = CenterInWorkArea(credits::WindowWidth, credits::WindowHeight);
    // A small caption with a close box; not resizable, no taskbar entry, above other windows.
    box.Wnd = CreateWindowEx(WS_EX_DLGMODALFRAME | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, AboutBoxClass,
                             QStringLiteral("About Brenvik Works..."),
                             WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN | WS_VISIBLE,
                             at.X, at.Y, credits::WindowWidth, credits::WindowHeight, nullptr);
    if (!box.Wnd)
        return;
    box.OkButton = MakeButton(box.Wnd, QStringLiteral("OK"), credits::OkButton, BS_DEFPUSHBUTTON);
    box.WebSiteButton =
        MakeButton(box.Wnd, QStringLiteral("Go WebSite"), credits::WebSiteButton, BS_PUSHBUTTON);
    box.ButtonFont = CreateFont(-11, 400, false, false, false, QStringLiteral("MS Sans Serif"));
    if (box.ButtonFont) {
        SendMessage(box.OkButton, WM_SETFONT, reinterpret_cast<WPARAM>(box.ButtonFont), 0);
        SendMessage(box.WebSiteButton, WM_SETFONT, reinterpret_cast<WPARAM>(box.ButtonFont), 0);
    }
    SetFocus(box.OkButton);
    StartAnimation(box);
}

} // namespace

void ShowAboutBox(HWND) {
    PostToGuiThread(OpenAboutBox);
}

HWND AboutBoxWindow() {
    return Box().Wnd;
}
