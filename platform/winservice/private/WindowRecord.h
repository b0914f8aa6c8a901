#pragma once
// Private to the platform layer: what the window service keeps for each window, shared by
// WindowService.cpp (windows and messages), DeviceContext.cpp (surfaces) and the dialogs.

#include "Canvas.h"
#include "Font.h"
#include "WindowService.h"

#include <QImage>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

class QEventLoop;
struct TDialogTemplate;

namespace winservice {

enum class Kind { ClassWindow, Dialog, Button, Foreign };

struct Window {
    HWND Handle = nullptr;
    HWND Parent = nullptr;
    int Id = 0;
    Kind Type = Kind::ClassWindow;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    WNDPROC Proc = nullptr; // the window procedure, or the dialog procedure of a dialog
    std::thread::id Owner;
    bool OwnerIsGui = false;
    TWndClass Class;
    std::atomic<bool> Alive{true};

    // GUI thread only.
    QPointer<QWidget> Widget;

    // The window's pixels and its one device context; SurfaceLock is held from GetDC to
    // ReleaseDC (recursively on one thread).
    std::recursive_mutex SurfaceLock;
    QImage Surface;
    std::unique_ptr<TCanvas> Dc;
    int DcDepth = 0;
    // What the device context keeps between uses.
    TCanvas::TBrush DcBrush;
    TCanvas::TPen DcPen;
    TFont DcFont;

    // Painting state, under the service's lock.
    QRect Invalid;
    bool Erase = false;
    bool PaintQueued = false;
    TDrawItem DrawItem;

    // Modal dialogs.
    std::atomic<bool> Ended{false};
    std::atomic<intptr_t> Result{0};
    QEventLoop* ModalLoop = nullptr; // GUI thread only
};

// The record of a live window; null for anything else.
std::shared_ptr<Window> Find(HWND wnd);
// Takes what is invalid (empty when nothing) and whether it wants erasing; validates it.
QRect TakeInvalid(const std::shared_ptr<Window>& w, bool& erase);
// Tells the GUI thread that the window's surface changed.
void SurfaceChanged(const std::shared_ptr<Window>& w);

// Makes a dialog window and its items, owned by the calling thread; null on failure.
HWND CreateDialogWindow(const TDialogTemplate& dialog, HWND owner, WNDPROC proc);

} // namespace winservice
