#pragma once
// Drawing surfaces with the classic device-context pixel rules, so that the themed controls come
// out pixel for pixel as designed:
//  - Rectangle(l, t, r, b) and Ellipse(l, t, r, b) fill with the brush colour and trace a one-pixel
//    outline in the pen colour, covering columns l..r-1 and rows t..b-1; reversed coordinates are
//    swapped; nothing is anti-aliased; whatever falls outside the surface is clipped.
//  - A line of width w is w pixels thick, centred on its coordinate (rows y-w/2 .. y-w/2+w-1 for a
//    horizontal line); the end point is not drawn.
//  - TextOut draws one line with its cell filled by the brush colour while the brush is solid.
// TBitmap is an off-screen image; its canvas can be copied onto a control's canvas in one Draw.

#include "Font.h"
#include "Types.h"

#include <QString>

#include <memory>

class QPainter;
class QImage;
class QPaintDevice;

enum class TBrushStyle { bsSolid, bsClear };

// How copied or filled pixels combine with those already there (colour bits only).
enum class TRasterOp {
    ropSrcCopy,   // source
    ropSrcAnd,    // source AND destination
    ropSrcInvert, // source XOR destination
    ropPatCopy,   // brush colour
    ropPatInvert, // brush colour XOR destination
    ropWhiteness, // white
    ropBlackness, // black
};
enum class TPixelFormat { pfDevice, pf16bit, pf32bit };

class TBitmap;

class TCanvas {
public:
    struct TBrush {
        TColor Color = clWhite;
        TBrushStyle Style = TBrushStyle::bsSolid;
    };
    struct TPen {
        TColor Color = clBlack;
        int Width = 1;
    };

    // A canvas drawing on a paint device of the given size (a widget during its paint, or an
    // image).
    TCanvas(QPaintDevice* device, int width, int height);
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    TFont Font;

    int Width() const { return m_width; }
    int Height() const { return m_height; }

    void Rectangle(int l, int t, int r, int b);
    void Ellipse(int l, int t, int r, int b);
    void FillRect(const TRect& rect);
    void MoveTo(int x, int y);
    void LineTo(int x, int y);

    int TextWidth(const QString& text);
    int TextHeight(const QString& text);
    void TextOut(int x, int y, const QString& text);

    // Copies the whole bitmap with its top-left corner at (x, y).
    void Draw(int x, int y, const TBitmap& bitmap);

    // The pixel's colour as 0x00BBGGRR (image canvases only; a widget canvas answers black).
    TColor Pixel(int x, int y) const;

    // Combines w x h pixels of `source` from (sx, sy) into this canvas at (x, y), clipped to both
    // canvases. Image canvases only; the source may be this canvas.
    void CopyBits(int x, int y, int w, int h, const TCanvas& source, int sx, int sy, TRasterOp op);
    // Combines the brush colour (whatever its style), white or black with w x h pixels at (x, y).
    void PatBlt(int x, int y, int w, int h, TRasterOp op);

private:
    void FillSpan(int y, int x0, int x1, TColor color);
    void ThickLine(int x0, int y0, int x1, int y1);

    QImage* Image() const;

    QPaintDevice* m_device;
    std::unique_ptr<QPainter> m_painter;
    int m_width;
    int m_height;
    TPoint m_penPos;
};

// An off-screen image with its own canvas.
class TBitmap {
public:
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pfDevice);
    ~TBitmap();
    TBitmap(const TBitmap&) = delete;
    TBitmap& operator=(const TBitmap&) = delete;

    int Width() const;
    int Height() const;
    TPixelFormat PixelFormat() const { return m_format; }
    TCanvas& Canvas();
    // Resizes the image; the content is lost.
    void SetSize(int width, int height);

    // The image itself, for the platform and for tests.
    const QImage& Image() const;

private:
    TPixelFormat m_format;
    std::unique_ptr<QImage> m_image;
    std::unique_ptr<TCanvas> m_canvas;
};
