/* The window service's few calls for plain C hosts of the utility library (C, no Qt): what a C
 * program needs to work with the library's windows, device contexts and modules. Every handle is
 * checked before use; an invalid one gives the failure result. The library starts the GUI thread
 * on its first call; these calls need it only where a window is involved.
 *
 * A host that dlopens the library finds these in libwinservice.so (loaded with it), e.g.
 *   void* service = dlopen("libwinservice.so", RTLD_NOW | RTLD_NOLOAD); */
#ifndef PLATFORM_HOSTAPI_H
#define PLATFORM_HOSTAPI_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* A window's device context, held until released on the same thread; null for no window. */
void* HostGetDC(void* wnd);
int32_t HostReleaseDC(void* wnd, void* dc);
/* A pixel as 0x00BBGGRR, -1 outside. */
int32_t HostGetPixel(void* dc, int32_t x, int32_t y);

int32_t HostIsWindow(void* wnd);
int32_t HostIsWindowVisible(void* wnd);
/* The outer rectangle in screen coordinates: left, top, right, bottom. */
int32_t HostGetWindowRect(void* wnd, int32_t rect[4]);
/* Only the thread that made the window may destroy it. */
int32_t HostDestroyWindow(void* wnd);
/* The work area: left, top, right, bottom. */
void HostWorkArea(int32_t rect[4]);
/* Whether the window system can make a top-level window translucent, and a window's opacity
 * (0 .. 255). */
int32_t HostHasLayeredWindows(void);
int32_t HostWindowOpacity(void* wnd);

/* For a host that plays the user of a modal dialog from a second thread: the library's modal
 * dialog now showing (null when none), one of its items by id, and a message sent to a window as
 * its owner's thread takes it (BM_CLICK 0x00F5 presses a button, BM_GETCHECK 0x00F0 reads a
 * check box, WM_CLOSE 0x0010 is the close box). */
void* HostActiveModalWindow(void);
void* HostGetDlgItem(void* dialog, int32_t id);
intptr_t HostSendMessage(void* wnd, uint32_t message, uintptr_t wparam, intptr_t lparam);

/* Exports by name or by ordinal of a loaded module (a dlopen handle). */
void* HostGetProcAddress(void* module, const char* name);
void* HostGetProcAddressByOrdinal(void* module, uint16_t ordinal);
/* A resource's bytes and size (null when missing): e.g. type "VERSION", name "VERSION". */
const void* HostFindResource(void* module, const char* name, const char* type, uint32_t* size);

#ifdef __cplusplus
}
#endif

#endif
