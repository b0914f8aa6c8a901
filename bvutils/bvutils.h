/* bvutils: the Brenvik Works utility library, for any program of the maker's.
 *
 * Plain C. Handles are pointer-sized opaque values (0 for none); strings are NUL-terminated
 * UTF-8 owned by the caller, copied by the library where it keeps them. Arguments the design
 * keeps 16 or 8 bits wide travel in 32-bit slots of which only the low bits are read. No function
 * reports an error beyond its documented result. Every export is also found by its ordinal (in
 * brackets) through the platform's procedure lookup.
 *
 * A program without a Qt application object gets one GUI thread of the library's own, on which
 * every window of the library lives; calls that show a modal dialog return when it closes. */
#ifndef BVUTILS_H
#define BVUTILS_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef void* BVHWND;      /* a window */
typedef void* BVHDC;       /* a device context */
typedef void* BVHINSTANCE; /* a loaded module, as dlopen returned it */
typedef void* BVHICON;     /* an icon */

/* [1] Opens the maker's about box in a thread of its own and returns at once. */
void BAboutBox(uint32_t reserved);

/* [2] A borderless, topmost splash window centred in the work area, showing width x height
 * pixels copied from `source` (white without one). The caller destroys it. */
BVHWND BSplashScreen(BVHWND parent, BVHDC source, uint32_t width, uint32_t height);

/* [3] As BSplashScreen, with the picture taken from the bitmap resource `res_name` of `module`. */
BVHWND BSplashScreenRES(BVHWND parent, BVHINSTANCE module, const char* res_name, uint32_t width,
                        uint32_t height);

/* [4] Opens the maker's web site with the desktop's default handler; as GoURL. */
int32_t GoBVURL(BVHWND owner);

/* [5] A random tip from the text file `tip_file` in a modal dialog. Returns -1 when the dialog's
 * show-at-start box was ticked at its close, 0 when not, `show_at_start` itself when no dialog
 * could be shown (no file, no tip). */
int32_t ToolTip(BVHWND parent, uint32_t reserved1, uint32_t reserved2, const char* tip_file,
                uint32_t show_at_start);

/* [6] Hands `url` (a web address or a document) to the desktop's default handler as one
 * argument, never as a command line. Greater than 32 when the handler was started; 32 or less
 * when not (an empty address, nothing to open it with). */
int32_t GoURL(BVHWND owner, const char* url);

/* [7] A modal about dialog for a program: icon, title, a second line and the maker's credit. */
void BInfoAbout(BVHWND parent, BVHICON icon, const char* title, const char* text);

/* [8] Sets the opacity of a top-level window (0 transparent .. 255 opaque) where the window
 * system can; elsewhere (on Wayland, say), and for a child window, nothing changes. Always 0. */
int32_t BSetAlpha(BVHWND wnd, uint32_t alpha);

#ifdef __cplusplus
}
#endif

#endif
