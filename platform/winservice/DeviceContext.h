#pragma once
// Device contexts for the utility library: a window's surface and memory canvases, with the
// raster operations, text and figures the library draws with, plus fonts for WM_SETFONT and icons.
//
// How to use it:
//  - A device context is a canvas of ours (HDC = TCanvas*). A memory canvas's is &canvas.DC()
//    (TMemCanvas, common/BGraphics.h). A window's comes from GetDC / GetWindowDC / BeginPaint and
//    goes back with ReleaseDC / EndPaint; in between the window's surface is yours alone (another
//    thread asking for it waits; the same thread may nest GetDC and BeginPaint). Each window has
//    one device context that keeps its font, brush and pen between uses.
//  - What you draw on a window's surface reaches the screen when you release it.
//  - BitBlt/PatBlt take the classic raster-operation codes (SRCCOPY, SRCAND, SRCINVERT, PATCOPY,
//    PATINVERT, WHITENESS, BLACKNESS); PatBlt uses the context's brush colour.
//  - The text background follows the brush, as on our forms' canvases: SetBkMode(TRANSPARENT)
//    leaves what is under the text, OPAQUE fills each text cell with the background colour.
//  - Fonts and icons made here are owned by whoever made them; a window given a font with
//    WM_SETFONT keeps a copy, so deleting the font after sending it is harmless.

#include "Canvas.h"
#include "Font.h"
#include "ModuleHandles.h"
#include "Types.h"
#include "WindowService.h"

#include <QString>

#include <cstdint>
#include <memory>

class QImage;

using HDC = TCanvas*;
using HFONT = TFont*;
// Opaque icon handle.
using HICON = struct HICON__*;

inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCAND = 0x008800C6;
inline constexpr uint32_t SRCINVERT = 0x00660046;
inline constexpr uint32_t PATCOPY = 0x00F00021;
inline constexpr uint32_t PATINVERT = 0x005A0049;
inline constexpr uint32_t WHITENESS = 0x00FF0062;
inline constexpr uint32_t BLACKNESS = 0x00000042;

inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

inline constexpr uint32_t DT_WORDBREAK = 0x0010;

struct TPaintStruct {
    HDC Dc = nullptr;
    bool Erase = false;
    TRect Paint; // what was invalid
};

// ---- Window device contexts

// The client area's surface. Null for an invalid handle.
HDC GetDC(HWND wnd);
// The same surface (our windows draw no frame of their own).
HDC GetWindowDC(HWND wnd);
bool ReleaseDC(HWND wnd, HDC dc);
// Whether `dc` is a window's device context that this thread holds now (a value from outside,
// such as a C caller's, is only trusted then).
bool IsHeldDC(HDC dc);
// As GetDC; erases what was invalid with the class background when asked to, and validates it.
HDC BeginPaint(HWND wnd, TPaintStruct& paint);
bool EndPaint(HWND wnd, const TPaintStruct& paint);

// ---- Drawing

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            uint32_t rop);
bool PatBlt(HDC dc, int x, int y, int width, int height, uint32_t rop);
// TRANSPARENT or OPAQUE; returns the previous mode, 0 for a null context.
int SetBkMode(HDC dc, int mode);
TColor SetBkColor(HDC dc, TColor color);
TColor SetTextColor(HDC dc, TColor color);
bool TextOut(HDC dc, int x, int y, const QString& text);
// Draws `text` inside `rect`, clipped to it; DT_WORDBREAK breaks lines between words (a word too
// long for a line is broken where it must). Returns the height drawn.
int DrawText(HDC dc, const QString& text, const TRect& rect, uint32_t format);
// A pixel as 0x00BBGGRR; -1 outside the surface.
TColor GetPixel(HDC dc, int x, int y);

// ---- Bitmaps

// The "BITMAP" resource `name` of `module` (a BMP file, any colour depth) as a 32-bit bitmap;
// null when the module has no such resource or it is not a picture.
std::unique_ptr<TBitmap> LoadBitmap(HINSTANCE module, const QString& name);

// ---- Fonts for controls

// As the classic font call takes it: a negative height is the character height without internal
// leading, a positive one the cell height; weight 700 and more is bold.
HFONT CreateFont(int height, int weight, bool italic, bool underline, bool strikeOut,
                 const QString& face);
void DeleteFont(HFONT font);

// ---- Icons

HICON CreateIconFromImage(const QImage& image);
// A copy scaled to width x height; null for an invalid icon.
HICON CopyIcon(HICON icon, int width, int height);
bool DrawIcon(HDC dc, int x, int y, HICON icon);
bool DestroyIcon(HICON icon);
