/*
 * Gives a window a canvas over its surface, and builds the classic drawing, font and icon calls on
 * canvases. GetDC locks the surface and makes the canvas at the outermost call; the matching
 * ReleaseDC stores brush, pen and font in the window record, drops the canvas, unlocks and reports
 * the change. BeginPaint and EndPaint go through the same pair, so each successful get needs one
 * release on the same thread. DrawText and DrawIcon compose in a temporary bitmap and copy the
 * result back. Icon handles are looked up in a locked set of live ones before they are used.
 */
#include "DeviceContext.h"

#include "QtBridge.h"
#include "WindowRecord.h"

#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <map>
#include <mutex>
#include <set>

using winservice::Window;

// ---- Window device contexts

namespace {

// The windows whose surface this thread holds, by device context: a window destroyed meanwhile
// must still get its surface back.
thread_local std::map<HDC, std::shared_ptr<Window>> t_held;

// Decides which windows GetDC serves. The low four bits of a button's style hold its type, so they
// are compared as a number, not tested as a flag.
bool HasSurface(const Window& w) {
    return w.Type == winservice::Kind::ClassWindow || w.Type == winservice::Kind::Dialog ||
           (w.Type == winservice::Kind::Button && (w.Style & 0xF) == BS_OWNERDRAW);
}

} // namespace

HDC GetDC(HWND wnd) {
    const auto w = winservice::Find(wnd);
    if (!w || !HasSurface(*w))
        return nullptr;
    // Taken only after the checks, so a null result leaves nothing to release. The lock stays held
    // on return, once for each nested call, until ReleaseDC.
    w->SurfaceLock.lock();
    // Only the outermost call makes the canvas, at the surface's current size, and restores the
    // drawing settings saved by the last release. Nested calls get the same pointer and see its
    // settings as they stand.
    if (w->DcDepth++ == 0) {
        w->Dc = std::make_unique<TCanvas>(&w->Surface, w->Surface.width(), w->Surface.height());
        w->Dc->Brush = w->DcBrush;
        w->Dc->Pen = w->DcPen;
        w->Dc->Font = w->DcFont;
    }
    HDC dc = w->Dc.get();
    t_held[dc] = w;
    return dc;
}

HDC GetWindowDC(HWND wnd) {
    return GetDC(wnd);
}

// The window handle is ignored: the window comes from this thread's own table. A context that is
// unknown here, or held by another thread, gives false and unlocks nothing.
bool ReleaseDC(HWND, HDC dc) {
    const auto it = t_held.find(dc);
    if (!dc || it == t_held.end())
        return false;
    // A copy of the pointer, since erasing the table entry below may drop the last other reference
    // while the lock is still to be undone.
    const std::shared_ptr<Window> w = it->second;
    if (--w->DcDepth == 0) {
        t_held.erase(it);
        // The settings must be saved before the canvas goes; the next outermost GetDC loads them
        // again.
        w->DcBrush = w->Dc->Brush;
        w->DcPen = w->Dc->Pen;
        w->DcFont = w->Dc->Font;
        w->Dc.reset();
    }
    w->SurfaceLock.unlock();
    // Runs at every release, nested ones too, and after this level's lock has been given back.
    winservice::SurfaceChanged(w);
    return true;
}

bool IsHeldDC(HDC dc) {
    return dc && t_held.count(dc) > 0;
}

HDC BeginPaint(HWND wnd, TPaintStruct& paint) {
    const auto w = winservice::Find(wnd);
    paint = TPaintStruct{};
    HDC dc = GetDC(wnd);
    if (!dc)
        return nullptr;
    bool erase = false;
    // Taken only once the context is held, so a failed BeginPaint leaves the invalid area waiting
    // for another try.
    const QRect invalid = winservice::TakeInvalid(w, erase);
    paint.Dc = dc;
    paint.Erase = erase;
    paint.Paint = bridge::FromQRect(invalid);
    if (erase && w->Class.HasBackground && !invalid.isEmpty()) {
        // The brush also carries the text background and outlives this paint, so the erase must
        // put it back.
        const TCanvas::TBrush kept = dc->Brush;
        dc->Brush = {w->Class.Background, TBrushStyle::bsSolid};
        dc->FillRect(paint.Paint);
        dc->Brush = kept;
    }
    return dc;
}

bool EndPaint(HWND wnd, const TPaintStruct& paint) {
    return ReleaseDC(wnd, paint.Dc);
}

// ---- Drawing

namespace {

// Leaves op untouched and returns false for a code outside the table, which makes BitBlt and
// PatBlt refuse it.
bool ToRasterOp(uint32_t rop, TRasterOp& op) {
    static const std::pair<uint32_t, TRasterOp> codes[] = {
        {SRCCOPY, TRasterOp::ropSrcCopy},     {SRCAND, TRasterOp::ropSrcAnd},
        {SRCINVERT, TRasterOp::ropSrcInvert}, {PATCOPY, TRasterOp::ropPatCopy},
        {PATINVERT, TRasterOp::ropPatInvert}, {WHITENESS, TRasterOp::ropWhiteness},
        {BLACKNESS, TRasterOp::ropBlackness},
    };
    for (const auto& [code, value] : codes)
        if (code == rop) {
            op = value;
            return true;
        }
    return false;
}

bool UsesSource(TRasterOp op) {
    return op == TRasterOp::ropSrcCopy || op == TRasterOp::ropSrcAnd ||
           op == TRasterOp::ropSrcInvert;
}

} // namespace

bool BitBlt(HDC dst, int x, int y, int width, int height, HDC src, int srcX, int srcY,
            uint32_t rop) {
    TRasterOp op;
    if (!dst || !ToRasterOp(rop, op))
        return false;
    // Pattern operations never look at src, so it may be null for them; the other operations fail
    // without it.
    if (!UsesSource(op)) {
        dst->PatBlt(x, y, width, height, op);
        return true;
    }
    if (!src)
        return false;
    dst->CopyBits(x, y, width, height, *src, srcX, srcY, op);
    return true;
}

bool PatBlt(HDC dc, int x, int y, int width, int height, uint32_t rop) {
    TRasterOp op;
    // Operations that read a source are refused, as there is none to give them.
    if (!dc || !ToRasterOp(rop, op) || UsesSource(op))
        return false;
    dc->PatBlt(x, y, width, height, op);
    return true;
}

int SetBkMode(HDC dc, int mode) {
    if (!dc)
        return 0;
    // The mode is not stored by itself but read from the brush style: bsClear means TRANSPARENT,
    // every other style counts as OPAQUE.
    const int previous = dc->Brush.Style == TBrushStyle::bsClear ? TRANSPARENT : OPAQUE;
    dc->Brush.Style = mode == TRANSPARENT ? TBrushStyle::bsClear : TBrushStyle::bsSolid;
    return previous;
}

TColor SetBkColor(HDC dc, TColor color) {
    // Background colour and brush colour are one field, so this also changes what a later PatBlt
    // fills with. A null context gives clBlack, which can't be told from a real previous black.
    return dc ? std::exchange(dc->Brush.Color, color) : clBlack;
}

TColor SetTextColor(HDC dc, TColor color) {
    return dc ? std::exchange(dc->Font.Color, color) : clBlack;
}

bool TextOut(HDC dc, int x, int y, const QString& text) {
    if (!dc)
        return false;
    dc->TextOut(x, y, text);
    return true;
}

namespace {

// Greedy line breaking between words; a word wider than the line is broken where it must.
QStringList BreakLines(TCanvas& dc, const QString& text, int width, bool wordBreak) {
    QStringList lines;
    QString norm = text;
    norm.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    for (const QString& paragraph : norm.split(QLatin1Char('\n'))) {
        // Without word breaking only the line ends in the text count, and long lines are left for
        // the caller to clip.
        if (!wordBreak) {
            lines << paragraph;
            continue;
        }
        QString line;
        const QStringList words = paragraph.split(QLatin1Char(' '));
        for (int i = 0; i < words.size(); ++i) {
            QString candidate = i == 0 ? words[i] : line + QLatin1Char(' ') + words[i];
            // The first word is taken whatever its width; testing the index, not an empty line,
            // keeps leading spaces, which split into empty words.
            if (i == 0 || dc.TextWidth(candidate) <= width) {
                line = candidate;
            } else {
                lines << line;
                line = words[i];
            }
            // Cuts an overlong word into the longest pieces that fit. Each piece has at least one
            // character, even when that is wider than the line, so the loop ends. The rest stays
            // in line, and the next word may join it.
            while (line.size() > 1 && dc.TextWidth(line) > width) {
                qsizetype fit = line.size() - 1;
                while (fit > 1 && dc.TextWidth(line.left(fit)) > width)
                    --fit;
                lines << line.left(fit);
                line = line.mid(fit);
            }
        }
        // Also adds an empty line for an empty paragraph, so blank lines keep their place.
        lines << line;
    }
    return lines;
}

} // namespace

int DrawText(HDC dc, const QString& text, const TRect& rect, uint32_t format) {
    if (!dc || rect.Width() <= 0 || rect.Height() <= 0)
        return 0;
    const QStringList lines = BreakLines(*dc, text, rect.Width(), format & DT_WORDBREAK);
    // Drawn on a copy of the rectangle and copied back, so that nothing leaves it.
    TBitmap block(rect.Width(), rect.Height(), TPixelFormat::pf32bit);
    TCanvas& c = block.Canvas();
    // The block starts as a copy of what is there, so a clear brush shows the old background
    // behind the text.
    c.CopyBits(0, 0, rect.Width(), rect.Height(), *dc, rect.Left, rect.Top, TRasterOp::ropSrcCopy);
    c.Brush = dc->Brush;
    c.Font = dc->Font;
    int y = 0;
    for (const QString& line : lines) {
        if (y >= rect.Height())
            break;
        c.TextOut(0, y, line);
        y += c.TextHeight(line);
    }
    dc->CopyBits(rect.Left, rect.Top, rect.Width(), rect.Height(), c, 0, 0, TRasterOp::ropSrcCopy);
    return y;
}

TColor GetPixel(HDC dc, int x, int y) {
    if (!dc || x < 0 || y < 0 || x >= dc->Width() || y >= dc->Height())
        return -1;
    return dc->Pixel(x, y);
}

// ---- Bitmaps

std::unique_ptr<TBitmap> LoadBitmap(HINSTANCE module, const QString& name) {
    const QByteArrayView bytes = ModuleResource(module, name, QStringLiteral("BITMAP"));
    QImage picture;
    if (bytes.isEmpty() || !picture.loadFromData(bytes, "BMP"))
        return nullptr;
    // Palette pictures cannot be painted on; every canvas of ours is 32-bit.
    picture = picture.convertToFormat(QImage::Format_RGB32);
    auto bitmap =
        std::make_unique<TBitmap>(picture.width(), picture.height(), TPixelFormat::pf32bit);
    TCanvas source(&picture, picture.width(), picture.height());
    bitmap->Canvas().CopyBits(0, 0, picture.width(), picture.height(), source, 0, 0,
                              TRasterOp::ropSrcCopy);
    return bitmap;
}

// ---- Fonts

HFONT CreateFont(int height, int weight, bool italic, bool underline, bool strikeOut,
                 const QString& face) {
    // The caller owns the font and gives it back with DeleteFont. A height of 0 keeps the default
    // size of TFont.
    auto* font = new TFont;
    font->Name = face;
    font->Style =
        static_cast<uint8_t>((weight >= 700 ? fsBold : 0) | (italic ? fsItalic : 0) |
                             (underline ? fsUnderline : 0) | (strikeOut ? fsStrikeOut : 0));
    if (height < 0) {
        font->SetHeight(-height);
    } else if (height > 0) {
        // A cell height: the character height whose cell is that high.
        font->SetHeight(height);
        // Measures the cell at the requested height, then scales down in proportion: for height 16
        // with a measured cell of 20, 16 * 16 / 20 gives 12. The result is kept at 1 or more.
        const int cell = QFontMetrics(bridge::ToQFont(*font)).height();
        if (cell > 0)
            font->SetHeight(std::max(1, height * height / cell));
    }
    return font;
}

void DeleteFont(HFONT font) {
    delete font;
}

// ---- Icons

struct HICON__ {
    QImage Image;
};

namespace {

// Guards the set of live icons; an icon's image is read only while this is held.
std::mutex g_iconLock;
// Never torn down, like the icons a host may still hold at its exit.
std::set<HICON>& Icons() {
    static auto* icons = new std::set<HICON>;
    return *icons;
}

HICON Keep(QImage image) {
    auto* icon = new HICON__{std::move(image)};
    std::lock_guard guard(g_iconLock);
    Icons().insert(icon);
    return icon;
}

// The icon's image, if it is one of ours and alive.
bool ImageOf(HICON icon, QImage& image) {
    // The handle is only compared until it is found, so a stale one is never followed. The image
    // is copied out under the lock, and drawing can go on even if another thread destroys the
    // icon.
    std::lock_guard guard(g_iconLock);
    if (!Icons().count(icon))
        return false;
    image = icon->Image;
    return true;
}

} // namespace

HICON CreateIconFromImage(const QImage& image) {
    // Premultiplied alpha is what the blending in DrawIcon relies on.
    return image.isNull() ? nullptr
                          : Keep(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

HICON CopyIcon(HICON icon, int width, int height) {
    QImage image;
    if (!ImageOf(icon, image) || width <= 0 || height <= 0)
        return nullptr;
    // The copy is a handle of its own and needs its own DestroyIcon.
    return Keep(image.scaled(width, height, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

bool DrawIcon(HDC dc, int x, int y, HICON icon) {
    QImage image;
    if (!dc || !ImageOf(icon, image))
        return false;
    // Blended over a copy of what lies under it, then copied back.
    TBitmap under(image.width(), image.height(), TPixelFormat::pf32bit);
    under.Canvas().CopyBits(0, 0, image.width(), image.height(), *dc, x, y, TRasterOp::ropSrcCopy);
    auto& pixels = const_cast<QImage&>(under.Image());
    for (int j = 0; j < image.height(); ++j)
        for (int i = 0; i < image.width(); ++i) {
            const QRgb s = image.pixel(i, j), d = pixels.pixel(i, j);
            const int a = qAlpha(s);
            // The icon's colours are already multiplied by alpha, so only the background is
            // weighted: 128 at alpha 128 over 100 gives 128 + 100 * 127 / 255 = 177.
            auto mix = [a](int sc, int dc) { return sc + dc * (255 - a) / 255; };
            pixels.setPixel(
                i, j,
                qRgb(mix(qRed(s), qRed(d)), mix(qGreen(s), qGreen(d)), mix(qBlue(s), qBlue(d))));
        }
    dc->CopyBits(x, y, image.width(), image.height(), under.Canvas(), 0, 0, TRasterOp::ropSrcCopy);
    return true;
}

bool DestroyIcon(HICON icon) {
    {
        std::lock_guard guard(g_iconLock);
        // Erasing first makes the handle unknown to everyone, so a second destroy returns false
        // and the delete below can run outside the lock.
        if (!Icons().erase(icon))
            return false;
    }
    delete icon;
    return true;
}
