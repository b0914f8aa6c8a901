#pragma once
// Device-context helpers shared by the editor and the library: colour resolution, fonts by point
// size or by pixel height, text measurement and an off-screen canvas. A device context is any
// canvas of ours (a bitmap's, a control's or the printer's). Nothing here keeps state.

#include "Canvas.h"
#include "Font.h"
#include "ModuleHandles.h"
#include "Types.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>

namespace bgraphics {

// Logical pixels per inch of the screen canvases.
inline constexpr int ScreenPixelsPerInch = 96;

// a * b / c in 64 bits, rounded to the nearest integer (halves away from zero); 0 when c is 0.
int MulDiv(int a, int b, int c);

// The font height that a size in points gives at `pixelsPerInch`: negative, so that it is the
// character height without internal leading.
int PointsToFontHeight(int points, int pixelsPerInch);

} // namespace bgraphics

// A system colour (negative value) as the desktop currently shows it; other values unchanged.
TColor ResolveColor(TColor color);

// Selects a new font into `dc` and sets its text colour. A negative height is the character height
// without internal leading, a positive one the whole cell height, 0 the default height. Style
// bits: 0 bold, 1 italic, 2 underline, 3 strike-out. Returns the font now selected.
TFont SetDCFontHeight(TCanvas& dc, const QString& face, int height, uint8_t style, TColor color);

// The same with a size in points, converted with the device's horizontal pixels per inch.
TFont SetDCFont(TCanvas& dc, const QString& face, int size, uint8_t style, TColor color,
                int pixelsPerInchX = bgraphics::ScreenPixelsPerInch);

int GetTextWidth(TCanvas& dc, const QString& text);
int GetTextHeight(TCanvas& dc, const QString& text);

// An off-screen drawing surface. Whoever creates one frees it once; freeing an empty one does
// nothing.
struct TMemCanvas {
    std::unique_ptr<TBitmap> Bitmap;
    // The colour of the brush last set with SetMemCanvasBrush; none when the canvas is made.
    std::optional<TColor> Brush;

    TCanvas& DC() { return Bitmap->Canvas(); }
};

// A white canvas of width x height pixels.
void CreateMemCanvas(int width, int height, TMemCanvas& canvas);
// A canvas holding the bitmap resource `resName` of `module`, of the bitmap's size. A module or
// name that gives no picture leaves an empty (0 x 0) canvas: copying from it changes nothing.
void LoadMemCanvas(HINSTANCE module, const QString& resName, TMemCanvas& canvas);
void SetMemCanvasBrush(TMemCanvas& canvas, TColor color);
void SetMemCanvasFont(TMemCanvas& canvas, const QString& face, int size, uint8_t style,
                      TColor color);
void FreeMemCanvas(TMemCanvas& canvas);
