#include "Canvas.h"

#include "QtBridge.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <utility>

TCanvas::TCanvas(QPaintDevice* device, int width, int height)
    : m_device(device), m_width(width), m_height(height) {
    if (m_device && width > 0 && height > 0) {
        m_painter = std::make_unique<QPainter>(m_device);
        m_painter->setRenderHint(QPainter::Antialiasing, false);
    }
}

TCanvas::~TCanvas() = default;

void TCanvas::FillSpan(int y, int x0, int x1, TColor color) {
    if (!m_painter || x1 < x0)
        return;
    m_painter->fillRect(QRect(x0, y, x1 - x0 + 1, 1), bridge::ToQColor(color));
}

void TCanvas::FillRect(const TRect& rect) {
    if (!m_painter)
        return;
    const int l = std::min(rect.Left, rect.Right), r = std::max(rect.Left, rect.Right);
    const int t = std::min(rect.Top, rect.Bottom), b = std::max(rect.Top, rect.Bottom);
    if (r > l && b > t)
        m_painter->fillRect(QRect(l, t, r - l, b - t), bridge::ToQColor(Brush.Color));
}

namespace {
// Puts reversed coordinates in order; false for a box that covers no pixel.
bool OrderBox(int& l, int& t, int& r, int& b) {
    if (r < l)
        std::swap(l, r);
    if (b < t)
        std::swap(t, b);
    return r > l && b > t;
}
} // namespace

void TCanvas::Rectangle(int l, int t, int r, int b) {
    if (!m_painter || !OrderBox(l, t, r, b))
        return;
    if (Brush.Style == TBrushStyle::bsSolid)
        m_painter->fillRect(QRect(l, t, r - l, b - t), bridge::ToQColor(Brush.Color));
    const QColor pen = bridge::ToQColor(Pen.Color);
    m_painter->fillRect(QRect(l, t, r - l, 1), pen);
    m_painter->fillRect(QRect(l, b - 1, r - l, 1), pen);
    m_painter->fillRect(QRect(l, t, 1, b - t), pen);
    m_painter->fillRect(QRect(r - 1, t, 1, b - t), pen);
}

namespace {

// The inside of an ellipse inscribed in columns l..l+w-1 and rows t..t+h-1, as one span per row.
// Pixel centres are tested in doubled integer coordinates, so the figure is exactly symmetric.
// The middle row(s) and column(s) always count as inside: a long thin ellipse still reaches all
// four sides of its box, as the box promises.
struct EllipseRows {
    long long w, h;
    int l, t;
    // Inside span of row y as [x0, x1]; false when the row is outside the box.
    bool Span(int y, int& x0, int& x1) const {
        if (y < t || y >= t + h)
            return false;
        const long long dy = 2LL * y + 1 - (2LL * t + h);
        long long dx = w - 1;
        if (dy < -1 || dy > 1) {
            // Largest |dx| with dx*dx*h*h <= rest, where dx has the parity of w + 1.
            const long long rest = w * w * h * h - dy * dy * w * w;
            long long lo = 0, hi = w + 1;
            while (lo < hi) {
                const long long mid = (lo + hi + 1) / 2;
                if (mid * mid * h * h <= rest)
                    lo = mid;
                else
                    hi = mid - 1;
            }
            dx = (lo & 1) == ((w + 1) & 1) ? lo : lo - 1;
            dx = std::max(dx, w & 1 ? 0LL : 1LL);
        }
        // dx = 2x + 1 - (2l + w)  =>  x = (dx + 2l + w - 1) / 2
        x1 = static_cast<int>((dx + 2LL * l + w - 1) / 2);
        x0 = static_cast<int>((-dx + 2LL * l + w - 1) / 2);
        return true;
    }
};

} // namespace

void TCanvas::Ellipse(int l, int t, int r, int b) {
    if (!m_painter || !OrderBox(l, t, r, b))
        return;
    const EllipseRows e{r - l, b - t, l, t};
    const int yFirst = std::max(t, -1), yLast = std::min(b - 1, m_height);
    for (int y = yFirst; y <= yLast; ++y) {
        int x0, x1;
        if (!e.Span(y, x0, x1))
            continue;
        if (Brush.Style == TBrushStyle::bsSolid)
            FillSpan(y, x0, x1, Brush.Color);
        // Outline: inside pixels with a neighbour outside, above or below included.
        int a0, a1, n0, n1;
        const bool above = e.Span(y - 1, a0, a1);
        const bool below = e.Span(y + 1, n0, n1);
        if (!above || !below) {
            FillSpan(y, x0, x1, Pen.Color);
            continue;
        }
        const int innerL = std::max(a0, n0), innerR = std::min(a1, n1);
        FillSpan(y, x0, std::max(x0, innerL - 1), Pen.Color);
        FillSpan(y, std::min(x1, innerR + 1), x1, Pen.Color);
    }
}

void TCanvas::MoveTo(int x, int y) {
    m_penPos = {x, y};
}

void TCanvas::ThickLine(int x0, int y0, int x1, int y1) {
    const int w = std::max(1, Pen.Width);
    const int off = w / 2;
    const QColor pen = bridge::ToQColor(Pen.Color);
    if (y0 == y1) {
        const int a = std::min(x0, x1 + (x1 < x0 ? 1 : 0)),
                  b = std::max(x0, x1 - (x1 > x0 ? 1 : 0));
        m_painter->fillRect(QRect(a, y0 - off, b - a + 1, w), pen);
        return;
    }
    if (x0 == x1) {
        const int a = std::min(y0, y1 + (y1 < y0 ? 1 : 0)),
                  b = std::max(y0, y1 - (y1 > y0 ? 1 : 0));
        m_painter->fillRect(QRect(x0 - off, a, w, b - a + 1), pen);
        return;
    }
    // Any other direction: Bresenham, one w-by-w dot per step, end point excluded.
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    int x = x0, y = y0;
    while (!(x == x1 && y == y1)) {
        m_painter->fillRect(QRect(x - off, y - off, w, w), pen);
        const int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void TCanvas::LineTo(int x, int y) {
    if (m_painter && !(m_penPos.X == x && m_penPos.Y == y))
        ThickLine(m_penPos.X, m_penPos.Y, x, y);
    m_penPos = {x, y};
}

int TCanvas::TextWidth(const QString& text) {
    if (bridge::IsEmulatedSymbolFace(Font.Name))
        return static_cast<int>(text.size()) * Font.Height();
    return QFontMetrics(bridge::ToQFont(Font)).horizontalAdvance(text);
}

int TCanvas::TextHeight(const QString&) {
    if (bridge::IsEmulatedSymbolFace(Font.Name))
        return Font.Height();
    return QFontMetrics(bridge::ToQFont(Font)).height();
}

namespace {

// The four window glyphs, drawn in an s-by-s cell where the symbol face is not installed:
// '7' minimise, '5' maximise, '6' restore, 'r' close.
void DrawWindowGlyph(QPainter& p, int x, int y, int s, QChar ch, const QColor& color, bool bold) {
    const int t = bold ? 2 : 1;
    const int m = std::max(1, s / 8); // margin
    const int l = x + m, r = x + s - m, top = y + m, bot = y + s - m;
    switch (ch.unicode()) {
    case '7': // a bar along the bottom
        p.fillRect(QRect(l, bot - t, r - l, t), color);
        break;
    case '5':   // a triangle pointing up
    case '6': { // a triangle pointing down
        const int rows = (r - l + 1) / 2;
        const int y0 = top + ((bot - top) - rows) / 2;
        for (int i = 0; i < rows; ++i) {
            const int half = ch == QLatin1Char('5') ? i : rows - 1 - i;
            const int cx = l + (r - l) / 2;
            p.fillRect(QRect(cx - half, y0 + i, 2 * half + 1, 1), color);
        }
        break;
    }
    case 'r': { // a cross
        const int n = std::min(r - l, bot - top);
        for (int i = 0; i < n; ++i) {
            p.fillRect(QRect(l + i, top + i, t, 1), color);
            p.fillRect(QRect(l + n - 1 - i - (t - 1), top + i, t, 1), color);
        }
        break;
    }
    default:
        break;
    }
}

} // namespace

void TCanvas::TextOut(int x, int y, const QString& text) {
    if (!m_painter)
        return;
    const int tw = TextWidth(text), th = TextHeight(text);
    if (Brush.Style == TBrushStyle::bsSolid)
        m_painter->fillRect(QRect(x, y, tw, th), bridge::ToQColor(Brush.Color));
    const QColor color = bridge::ToQColor(Font.Color);
    if (bridge::IsEmulatedSymbolFace(Font.Name)) {
        const int s = Font.Height();
        for (int i = 0; i < text.size(); ++i)
            DrawWindowGlyph(*m_painter, x + i * s, y, s, text[i], color, Font.Style & fsBold);
        return;
    }
    const QFont f = bridge::ToQFont(Font);
    const int ascent = QFontMetrics(f).ascent();
    const auto* image = dynamic_cast<const QImage*>(m_device);
    if (image && image->format() == QImage::Format_RGB16 && bridge::IsCrispCaption(Font)) {
        // Qt garbles glyphs drawn without anti-aliasing straight into a 16-bit image: they go
        // through a 32-bit layer, with room on either side for glyphs that overhang their cell.
        QImage layer(tw + 2 * th, th, QImage::Format_ARGB32_Premultiplied);
        layer.fill(Qt::transparent);
        QPainter lp(&layer);
        lp.setFont(f);
        lp.setPen(color);
        lp.drawText(QPoint(th, ascent), text);
        lp.end();
        m_painter->drawImage(QPoint(x - th, y), layer);
        return;
    }
    m_painter->setFont(f);
    m_painter->setPen(color);
    m_painter->drawText(QPoint(x, y + ascent), text);
}

void TCanvas::Draw(int x, int y, const TBitmap& bitmap) {
    if (m_painter && !bitmap.Image().isNull())
        m_painter->drawImage(QPoint(x, y), bitmap.Image());
}

TColor TCanvas::Pixel(int x, int y) const {
    auto* image = dynamic_cast<QImage*>(m_device);
    if (!image || x < 0 || y < 0 || x >= image->width() || y >= image->height())
        return clBlack;
    return bridge::FromQColor(image->pixelColor(x, y));
}

QImage* TCanvas::Image() const {
    return dynamic_cast<QImage*>(m_device);
}

namespace {

// The colour bits of `dst` combined with `src` by `op`; the alpha byte stays opaque.
QRgb Combine(QRgb src, QRgb dst, TRasterOp op) {
    constexpr QRgb opaque = 0xFF000000u, rgb = 0x00FFFFFFu;
    switch (op) {
    case TRasterOp::ropSrcAnd:
        return opaque | (src & dst & rgb);
    case TRasterOp::ropSrcInvert:
    case TRasterOp::ropPatInvert:
        return opaque | ((src ^ dst) & rgb);
    case TRasterOp::ropWhiteness:
        return 0xFFFFFFFFu;
    case TRasterOp::ropBlackness:
        return opaque;
    case TRasterOp::ropSrcCopy:
    case TRasterOp::ropPatCopy:
        break;
    }
    return opaque | (src & rgb);
}

// Clips a w x h block at (x, y) of a width x height surface, moving the source point along.
bool ClipBlock(int& x, int& y, int& w, int& h, int& sx, int& sy, int width, int height) {
    if (x < 0) {
        w += x;
        sx -= x;
        x = 0;
    }
    if (y < 0) {
        h += y;
        sy -= y;
        y = 0;
    }
    w = std::min(w, width - x);
    h = std::min(h, height - y);
    return w > 0 && h > 0;
}

void CombineInto(QImage& dst, int x, int y, const QImage& src, TRasterOp op) {
    for (int j = 0; j < src.height(); ++j)
        for (int i = 0; i < src.width(); ++i)
            dst.setPixel(x + i, y + j, Combine(src.pixel(i, j), dst.pixel(x + i, y + j), op));
}

} // namespace

void TCanvas::CopyBits(int x, int y, int w, int h, const TCanvas& source, int sx, int sy,
                       TRasterOp op) {
    QImage* dst = Image();
    const QImage* src = source.Image();
    if (!dst || !src || dst->isNull() || src->isNull())
        return;
    // Clip against the source, then the destination.
    if (!ClipBlock(sx, sy, w, h, x, y, src->width(), src->height()) ||
        !ClipBlock(x, y, w, h, sx, sy, dst->width(), dst->height()))
        return;
    // A copy first, so that a block may overlap itself on the same canvas.
    const QImage block = src->copy(sx, sy, w, h).convertToFormat(QImage::Format_RGB32);
    CombineInto(*dst, x, y, block, op);
}

void TCanvas::PatBlt(int x, int y, int w, int h, TRasterOp op) {
    QImage* dst = Image();
    if (!dst || dst->isNull())
        return;
    int sx = 0, sy = 0;
    if (!ClipBlock(x, y, w, h, sx, sy, dst->width(), dst->height()))
        return;
    QImage block(w, h, QImage::Format_RGB32);
    block.fill(bridge::ToQColor(Brush.Color));
    CombineInto(*dst, x, y, block, op);
}

// ---------------------------------------------------------------------------------------------

namespace {
QImage::Format ToQFormat(TPixelFormat f) {
    return f == TPixelFormat::pf16bit ? QImage::Format_RGB16 : QImage::Format_RGB32;
}
} // namespace

TBitmap::TBitmap(int width, int height, TPixelFormat format) : m_format(format) {
    SetSize(width, height);
}

TBitmap::~TBitmap() {
    m_canvas.reset(); // the painter ends before the image goes
}

void TBitmap::SetSize(int width, int height) {
    m_canvas.reset();
    m_image =
        std::make_unique<QImage>(std::max(0, width), std::max(0, height), ToQFormat(m_format));
    if (!m_image->isNull())
        m_image->fill(Qt::white);
    m_canvas = std::make_unique<TCanvas>(m_image.get(), m_image->width(), m_image->height());
}

int TBitmap::Width() const {
    return m_image->width();
}
int TBitmap::Height() const {
    return m_image->height();
}
TCanvas& TBitmap::Canvas() {
    return *m_canvas;
}

// The raster painter writes straight into the image, so readers see every pixel drawn so far.
const QImage& TBitmap::Image() const {
    return *m_image;
}
