#pragma once
// Windows for the utility library, in the terms its code is written in: window classes and window
// procedures, messages and message queues, showing, moving and destroying windows, and the
// desktop's measures. Device contexts are in DeviceContext.h, dialogs from templates in
// DialogTemplate.h.
//
// How to use it:
//  - Call EnsureGuiThread() first and SettleAfterHostCall() last in every entry point of the
//    library. In a Qt host (a
//    QApplication exists) the library's windows live on the host's GUI thread. In a host without
//    a Qt application object (a plain C program) it starts one GUI thread of the library's own,
//    with its Qt message loop, on which every window of the library lives; when the host exits,
//    that thread ends its windows and its application object itself, before the process's
//    static objects go. It returns false where no window can be made (a host with a
//    QCoreApplication only); make no window then.
//  - RegisterClass() once per class; a second registration of the name returns false quietly and
//    the first class serves. CreateWindowEx() makes a window of a registered class or of the
//    built-in class "Button" (BS_PUSHBUTTON, BS_DEFPUSHBUTTON, BS_AUTOCHECKBOX, BS_GROUPBOX,
//    BS_OWNERDRAW in the low bits of the style).
//  - A window belongs to the thread that created it, and its window procedure runs on that
//    thread: at once when that thread is the GUI thread, otherwise from that thread's message
//    queue, which the thread pumps with GetMessage() and DispatchMessage() (DialogBoxParam pumps
//    for you). A window made by a thread that never pumps still shows and keeps its picture: every
//    window keeps its pixels on a surface of its own, and the screen is refreshed from there.
//  - Messages the platform raises for a window: WM_PAINT (part of it was invalidated, and when it
//    is first shown), WM_MOVE, WM_CLOSE (the frame's close box), WM_COMMAND (a button child was
//    pressed: its id in the low word of wParam, BN_CLICKED in the high word, its handle in lParam),
//    WM_DRAWITEM (an owner-drawn child needs drawing: its id in wParam, a TDrawItem* in lParam),
//    WM_DESTROY (from DestroyWindow, before the window goes; its children get theirs after it).
//    Pass what you do not handle to DefWindowProc: WM_CLOSE destroys, WM_PAINT validates.
//  - Handles are opaque values that are never dereferenced: a stale, foreign or invented value is
//    simply not a window, and every call on it fails quietly.
//  - WindowHandleOf(widget) gives a Qt host's own window a handle (an owner for dialogs, a window
//    for BSetAlpha); WidgetOf(handle) is the other way (GUI thread only; tests grab pixels there).
//    The editor names its own forms through its toolkit (WindowHandles.h).

#include "Types.h"

#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

// Opaque window handle.
using HWND = struct HWND__*;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;
using WNDPROC = LRESULT (*)(HWND, uint32_t, WPARAM, LPARAM);

inline constexpr uint32_t WM_NULL = 0x0000;
inline constexpr uint32_t WM_DESTROY = 0x0002;
inline constexpr uint32_t WM_MOVE = 0x0003;
inline constexpr uint32_t WM_PAINT = 0x000F;
inline constexpr uint32_t WM_CLOSE = 0x0010;
inline constexpr uint32_t WM_QUIT = 0x0012;
inline constexpr uint32_t WM_DRAWITEM = 0x002B;
inline constexpr uint32_t WM_SETFONT = 0x0030;
inline constexpr uint32_t WM_INITDIALOG = 0x0110;
inline constexpr uint32_t WM_COMMAND = 0x0111;
inline constexpr uint32_t BM_GETCHECK = 0x00F0;
inline constexpr uint32_t BM_SETCHECK = 0x00F1;
inline constexpr uint32_t BM_CLICK = 0x00F5;

inline constexpr uint16_t BN_CLICKED = 0;
inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int BST_UNCHECKED = 0;
inline constexpr int BST_CHECKED = 1;

// Window styles.
inline constexpr uint32_t WS_OVERLAPPED = 0x00000000;
inline constexpr uint32_t WS_POPUP = 0x80000000;
inline constexpr uint32_t WS_CHILD = 0x40000000;
inline constexpr uint32_t WS_VISIBLE = 0x10000000;
inline constexpr uint32_t WS_CLIPCHILDREN = 0x02000000;
inline constexpr uint32_t WS_CAPTION = 0x00C00000;
inline constexpr uint32_t WS_SYSMENU = 0x00080000;
inline constexpr uint32_t WS_TABSTOP = 0x00010000;
inline constexpr uint32_t WS_EX_DLGMODALFRAME = 0x00000001;
inline constexpr uint32_t WS_EX_TOPMOST = 0x00000008;
inline constexpr uint32_t WS_EX_TOOLWINDOW = 0x00000080;
inline constexpr uint32_t WS_EX_LAYERED = 0x00080000;
// Button styles (the low four bits are the kind).
inline constexpr uint32_t BS_PUSHBUTTON = 0x0;
inline constexpr uint32_t BS_DEFPUSHBUTTON = 0x1;
inline constexpr uint32_t BS_AUTOCHECKBOX = 0x3;
inline constexpr uint32_t BS_GROUPBOX = 0x7;
inline constexpr uint32_t BS_OWNERDRAW = 0xB;
// Class styles (kept for the record: every window has a surface of its own anyway).
inline constexpr uint32_t CS_CLASSDC = 0x0040;
inline constexpr uint32_t CS_PARENTDC = 0x0080;

inline constexpr int GWL_STYLE = -16;
inline constexpr int GWL_EXSTYLE = -20;

inline constexpr int SW_HIDE = 0;
inline constexpr int SW_SHOWNORMAL = 1;
inline constexpr int SW_SHOW = 5;

inline constexpr uint32_t SWP_NOSIZE = 0x0001;
inline constexpr uint32_t SWP_NOMOVE = 0x0002;
inline constexpr uint32_t SWP_NOZORDER = 0x0004;

inline constexpr uint32_t LWA_ALPHA = 0x2;

// A window class. Background: the colour the client area is erased with (a system colour such
// as 0x8000000F, button face, or an RGB value); none leaves erasing to the window procedure.
struct TWndClass {
    QString Name;
    WNDPROC WndProc = nullptr;
    uint32_t Style = 0;
    TCursor Cursor = TCursor::crArrow;
    bool HasBackground = true;
    TColor Background = static_cast<TColor>(0x8000000F);
};

struct TMsg {
    HWND Wnd = nullptr;
    uint32_t Message = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
};

// What comes with WM_DRAWITEM.
struct TDrawItem {
    int CtlId = 0;
    HWND Item = nullptr;
    TRect ItemRect;
};

constexpr uint16_t LoWord(uintptr_t v) {
    return static_cast<uint16_t>(v & 0xFFFF);
}
constexpr uint16_t HiWord(uintptr_t v) {
    return static_cast<uint16_t>((v >> 16) & 0xFFFF);
}
constexpr WPARAM MakeWParam(uint16_t lo, uint16_t hi) {
    return static_cast<WPARAM>(lo) | (static_cast<WPARAM>(hi) << 16);
}

// ---- The GUI thread

// See above. Safe to call from any thread, any number of times.
bool EnsureGuiThread();
// Call at the end of every entry point of the library. Where the GUI thread is the library's own,
// it finishes what the call left for that thread and keeps the host's exit from tearing Qt down
// under it; elsewhere it does nothing.
void SettleAfterHostCall();
bool IsGuiThread();
// Runs `work` on the GUI thread and returns when it has run (at once on the GUI thread itself),
// or without running it once the library's own GUI thread has ended at the host's exit.
// The GUI thread never waits for another thread of the service, so this cannot deadlock there.
void RunOnGuiThread(const std::function<void()>& work);
// Runs `work` on the GUI thread later and returns at once, from any thread (the GUI thread too).
void PostToGuiThread(std::function<void()> work);

// ---- Classes and windows

// False when a class of that name (any case) exists already, or the record has no procedure.
bool RegisterClass(const TWndClass& wndClass);

// x, y, width, height: the outer rectangle of a top-level window (frame included), or the
// rectangle in the parent's client area for a child. A child's `id` is its control id. Parent:
// a child's parent, or a top-level window's owner (it stays above its owner). Null on failure (an
// unknown class, a child without a valid parent, no GUI thread).
HWND CreateWindowEx(uint32_t exStyle, const QString& className, const QString& text, uint32_t style,
                    int x, int y, int width, int height, HWND parent, int id = 0);

// Sends WM_DESTROY to the window, then to each child, and removes them all. Only the thread that
// owns the window may destroy it (others get false, as does an invalid handle).
bool DestroyWindow(HWND wnd);
bool IsWindow(HWND wnd);
HWND GetParent(HWND wnd);
HWND GetDlgItem(HWND parent, int id);
int GetDlgCtrlID(HWND wnd);

LRESULT DefWindowProc(HWND wnd, uint32_t message, WPARAM wParam, LPARAM lParam);

bool ShowWindow(HWND wnd, int command);
bool IsWindowVisible(HWND wnd);
bool SetFocus(HWND wnd);
// Shows a top-level window above the others and makes it the active one.
bool SetForegroundWindow(HWND wnd);
bool SetWindowText(HWND wnd, const QString& text);
QString GetWindowText(HWND wnd);

// Outer rectangle in screen coordinates; client rectangle from (0, 0).
bool GetWindowRect(HWND wnd, TRect& rect);
bool GetClientRect(HWND wnd, TRect& rect);
bool SetWindowPos(HWND wnd, HWND insertAfter, int x, int y, int width, int height, uint32_t flags);
bool MoveWindow(HWND wnd, int x, int y, int width, int height);

// GWL_STYLE or GWL_EXSTYLE; 0 for an invalid handle. Setting returns the previous value.
uint32_t GetWindowLong(HWND wnd, int index);
uint32_t SetWindowLong(HWND wnd, int index, uint32_t value);

// One opacity for the whole window (LWA_ALPHA); false for a child window, a window without
// WS_EX_LAYERED, or where the window system cannot make windows translucent.
bool SetLayeredWindowAttributes(HWND wnd, TColor key, uint8_t alpha, uint32_t flags);
// Whether the window system can make a top-level window translucent.
bool HasLayeredWindows();

// ---- Painting requests

// Adds `rect` (the whole client area when null) to what WM_PAINT must redraw, and asks for a
// WM_PAINT. For a button child it repaints the button (an owner-drawn one gets WM_DRAWITEM).
bool InvalidateRect(HWND wnd, const TRect* rect, bool erase);
bool ValidateRect(HWND wnd, const TRect* rect);
// Sends WM_PAINT now when something is invalid. Owner thread only.
bool UpdateWindow(HWND wnd);

// ---- Messages

// Calls the window procedure and returns its result. Built-in controls answer at once. To a
// window of another thread it is queued there and waited for, except from the GUI thread, which
// never waits: there it is queued and 0 is returned.
LRESULT SendMessage(HWND wnd, uint32_t message, WPARAM wParam, LPARAM lParam);
bool PostMessage(HWND wnd, uint32_t message, WPARAM wParam, LPARAM lParam);
void PostQuitMessage(int exitCode);
// Waits for the next message of this thread (for `filter` and its children only, unless null).
// 1 for a message, 0 for WM_QUIT, -1 when `filter` is not (or no longer) a window.
int GetMessage(TMsg& msg, HWND filter);
void TranslateMessage(const TMsg& msg);
LRESULT DispatchMessage(const TMsg& msg);

// ---- The desktop

// The work area (the primary screen without panels) and the primary screen's size.
TRect WorkArea();
int ScreenWidth();
int ScreenHeight();

// ---- Qt hosts and tests (GUI thread only)

// A handle for a window of the host's own; the same widget always gives the same handle.
HWND WindowHandleOf(QWidget* widget);
// The widget behind a handle (null for an invalid one).
QWidget* WidgetOf(HWND wnd);
