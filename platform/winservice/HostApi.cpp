/*
 * Flattens the window service's C++ calls into C linkage: opaque pointers are cast to handle
 * types, bools become 1 or 0, and rectangles and byte views become plain arrays and pointers. Most
 * calls just forward, leaving handle checks to the service. The two that touch widgets directly do
 * so inside RunOnGuiThread, which waits, so their lambdas may capture locals by reference.
 */
#include "HostApi.h"

#include "DeviceContext.h"
#include "ModuleHandles.h"
#include "WindowService.h"

#include <QApplication>
#include <QWidget>

namespace {

HWND Wnd(void* h) {
    return static_cast<HWND>(h);
}

} // namespace

extern "C" {

void* HostGetDC(void* wnd) {
    return GetDC(Wnd(wnd));
}

int32_t HostReleaseDC(void* wnd, void* dc) {
    return ReleaseDC(Wnd(wnd), static_cast<HDC>(dc)) ? 1 : 0;
}

int32_t HostGetPixel(void* dc, int32_t x, int32_t y) {
    // Only a context this thread holds is ever followed.
    auto* d = static_cast<HDC>(dc);
    return IsHeldDC(d) ? GetPixel(d, x, y) : -1;
}

int32_t HostIsWindow(void* wnd) {
    return IsWindow(Wnd(wnd)) ? 1 : 0;
}

int32_t HostIsWindowVisible(void* wnd) {
    return IsWindowVisible(Wnd(wnd)) ? 1 : 0;
}

int32_t HostGetWindowRect(void* wnd, int32_t rect[4]) {
    TRect r;
    if (!rect || !GetWindowRect(Wnd(wnd), r))
        return 0;
    rect[0] = r.Left;
    rect[1] = r.Top;
    rect[2] = r.Right;
    rect[3] = r.Bottom;
    return 1;
}

int32_t HostDestroyWindow(void* wnd) {
    return DestroyWindow(Wnd(wnd)) ? 1 : 0;
}

void HostWorkArea(int32_t rect[4]) {
    // Without a usable GUI thread this is the fallback 0, 0, 1024, 768.
    const TRect r = WorkArea();
    rect[0] = r.Left;
    rect[1] = r.Top;
    rect[2] = r.Right;
    rect[3] = r.Bottom;
}

int32_t HostHasLayeredWindows(void) {
    return HasLayeredWindows() ? 1 : 0;
}

int32_t HostWindowOpacity(void* wnd) {
    int32_t opacity = -1;
    if (IsWindow(Wnd(wnd)))
        RunOnGuiThread([&] {
            // The widget may be gone although the handle was just valid; -1 then stands. An
            // opacity of 0.5 gives 127.5, rounded to 128.
            if (QWidget* w = WidgetOf(Wnd(wnd)))
                opacity = qRound(w->windowOpacity() * 255);
        });
    return opacity;
}

void* HostActiveModalWindow(void) {
    HWND wnd = nullptr;
    RunOnGuiThread([&] {
        // A modal widget the service did not create gets a foreign handle here, and SendMessage
        // answers 0 for it.
        if (QWidget* modal = QApplication::activeModalWidget())
            wnd = WindowHandleOf(modal);
    });
    return wnd;
}

void* HostGetDlgItem(void* dialog, int32_t id) {
    return GetDlgItem(Wnd(dialog), id);
}

intptr_t HostSendMessage(void* wnd, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // BM_CLICK only queues the parent's WM_COMMAND, so this can return before the dialog procedure
    // has run.
    return SendMessage(Wnd(wnd), message, wparam, lparam);
}

void* HostGetProcAddress(void* module, const char* name) {
    return GetProcAddress(static_cast<HINSTANCE>(module), name);
}

void* HostGetProcAddressByOrdinal(void* module, uint16_t ordinal) {
    return GetProcAddress(static_cast<HINSTANCE>(module), ordinal);
}

const void* HostFindResource(void* module, const char* name, const char* type, uint32_t* size) {
    const QByteArrayView bytes = ModuleResource(static_cast<HINSTANCE>(module),
                                                ResourceNameFromC(name), ResourceNameFromC(type));
    // Written on failure too, as 0. The returned pointer is into the module's own memory, so the
    // caller must not free it.
    if (size)
        *size = static_cast<uint32_t>(bytes.size());
    return bytes.isEmpty() ? nullptr : bytes.data();
}

} // extern "C"
