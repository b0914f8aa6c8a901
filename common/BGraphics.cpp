/*
 * Prepares canvases for drawing: it resolves colours, selects fonts and manages off-screen
 * bitmaps. A point size becomes a negative height and goes through SetDCFontHeight, which also
 * resolves the text colour. A memory canvas must be created or loaded before its brush or font is
 * set, because both reach through DC() into the bitmap it owns.
 */
#include "BGraphics.h"

#include "DeviceContext.h"
#include "Font.h"

#include <algorithm>
#include <cstdlib>

namespace bgraphics {

int MulDiv(int a, int b, int c) {
    if (c == 0)
        return 0;
    const long long num = static_cast<long long>(a) * b;
    // The division works on magnitudes, with half the divisor added for rounding, and the sign is
    // put back afterwards: -5 * 1 / 2 gives (5 + 1) / 2 = 3, hence -3.
    const long long q = (std::llabs(num) + std::llabs(static_cast<long long>(c)) / 2) /
                        std::llabs(static_cast<long long>(c));
    return static_cast<int>((num < 0) != (c < 0) ? -q : q);
}

int PointsToFontHeight(int points, int pixelsPerInch) {
    return -TFont::PointsToPixels(points, pixelsPerInch);
}

} // namespace bgraphics

TColor ResolveColor(TColor color) {
    if (color >= 0)
        return color;
    // The platform answers system colours only when it paints them, so paint one pixel.
    TBitmap probe(1, 1, TPixelFormat::pf32bit);
    // Only the low byte survives as the system colour's index; the top bit marks it as one.
    probe.Canvas().Brush.Color = static_cast<TColor>(0x80000000u | (color & 0xFF));
    probe.Canvas().FillRect({0, 0, 1, 1});
    return probe.Canvas().Pixel(0, 0);
}

TFont SetDCFontHeight(TCanvas& dc, const QString& face, int height, uint8_t style, TColor color) {
    TFont font;
    font.Name = face;
    font.Style = style & (fsBold | fsItalic | fsUnderline | fsStrikeOut);
    font.Color = ResolveColor(color);
    if (height < 0) {
        font.SetHeight(-height);
    } else if (height > 0) {
        // A cell height: find the character height whose cell is that high.
        font.SetHeight(height);
        // The trial font has to be in the canvas before TextHeight can measure its cell.
        dc.Font = font;
        const int cell = dc.TextHeight(QStringLiteral("Wg"));
        // A wanted cell of 20 that measures 25 gives 20 * 20 / 25 = 16. The lower bound of 1 keeps
        // a tiny result from becoming 0.
        if (cell > 0)
            font.SetHeight(std::max(1, bgraphics::MulDiv(height, height, cell)));
    }
    dc.Font = font;
    return font;
}

TFont SetDCFont(TCanvas& dc, const QString& face, int size, uint8_t style, TColor color,
                int pixelsPerInchX) {
    return SetDCFontHeight(dc, face, bgraphics::PointsToFontHeight(size, pixelsPerInchX), style,
                           color);
}

int GetTextWidth(TCanvas& dc, const QString& text) {
    return text.isEmpty() ? 0 : dc.TextWidth(text);
}

int GetTextHeight(TCanvas& dc, const QString& text) {
    return dc.TextHeight(text);
}

void CreateMemCanvas(int width, int height, TMemCanvas& canvas) {
    canvas.Bitmap = std::make_unique<TBitmap>(width, height, TPixelFormat::pf32bit);
    canvas.Brush.reset();
}

void LoadMemCanvas(HINSTANCE module, const QString& resName, TMemCanvas& canvas) {
    canvas.Bitmap = LoadBitmap(module, resName);
    if (!canvas.Bitmap)
        canvas.Bitmap = std::make_unique<TBitmap>(0, 0, TPixelFormat::pf32bit);
    canvas.Brush.reset();
}

// The resolved colour is recorded, so Brush holds a system colour as it looked at this call.
void SetMemCanvasBrush(TMemCanvas& canvas, TColor color) {
    const TColor rgb = ResolveColor(color);
    canvas.DC().Brush.Color = rgb;
    canvas.DC().Brush.Style = TBrushStyle::bsSolid;
    canvas.Brush = rgb;
}

void SetMemCanvasFont(TMemCanvas& canvas, const QString& face, int size, uint8_t style,
                      TColor color) {
    SetDCFont(canvas.DC(), face, size, style, color);
}

void FreeMemCanvas(TMemCanvas& canvas) {
    canvas.Brush.reset();
    canvas.Bitmap.reset();
}
