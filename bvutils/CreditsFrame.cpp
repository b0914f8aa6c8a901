/*
 * Draws the about box's animation into memory canvases, one frame at a time. StartCreditsFrames
 * prepares the background and the title once and must run before ComposeFrame, which layers
 * background, band, title and credits in that order into the frame. The scroll offset is the state
 * carried from frame to frame. Nothing here locks, so callers on different threads must keep their
 * calls apart.
 */
#include "CreditsFrame.h"

#include "Credits.h"
#include "DeviceContext.h"
#include "LibraryFrame.h"

namespace {

const QString TitleText = QStringLiteral("Brenvik Works");
const QString TitleFace = QStringLiteral("Arial");
constexpr int TitleSize = 26;
constexpr uint8_t BoldItalic = fsBold | fsItalic;
constexpr TColor Silver = 0x00C0C0C0;

void Blt(TCanvas& dst, const TRect& r, TCanvas& src, int sx, int sy, uint32_t rop) {
    BitBlt(&dst, r.Left, r.Top, r.Width(), r.Height(), &src, sx, sy, rop);
}

// PATINVERT XORs the brush colour into the pixels, so the same call made twice restores them.
void PatInvert(TMemCanvas& canvas, const TRect& r, TColor color) {
    SetMemCanvasBrush(canvas, color);
    PatBlt(&canvas.DC(), r.Left, r.Top, r.Width(), r.Height(), PATINVERT);
}

// A module without the bitmap gives an empty tile, and the background stays white.
void TileBackground(TMemCanvas& background, HINSTANCE module) {
    TMemCanvas tile;
    LoadMemCanvas(module, QStringLiteral("BACK"), tile);
    for (int i = 0; i < credits::TileColumns; ++i)
        for (int j = 0; j < credits::TileRows; ++j)
            BitBlt(&background.DC(), credits::TileSize * i, credits::TileSize * j,
                   credits::TileSize, credits::TileSize, &tile.DC(), 0, 0, SRCCOPY);
    FreeMemCanvas(tile);
}

// The name in black over its silver shadow, placed by its width in the frame's (same) font.
void RenderTitle(TCreditsFrames& f) {
    TCanvas& dc = f.Title.DC();
    PatBlt(&dc, 0, 0, credits::WindowWidth, credits::TitleCanvasHeight, WHITENESS);
    SetBkMode(&dc, TRANSPARENT);
    SetMemCanvasFont(f.Title, TitleFace, TitleSize, BoldItalic, Silver);
    // Measured on the frame canvas, so its font must be set before this runs.
    const int x = credits::TitleX(GetTextWidth(f.Frame.DC(), TitleText));
    TextOut(&dc, x + credits::TitleShadowX, credits::TitleShadowY, TitleText);
    SetMemCanvasFont(f.Title, TitleFace, TitleSize, BoldItalic, clBlack);
    TextOut(&dc, x + credits::TitleNameX, credits::TitleNameY, TitleText);
}

} // namespace

void StartCreditsFrames(TCreditsFrames& f, HINSTANCE module) {
    f.ScrollOffset = 0.0;
    CreateMemCanvas(credits::BackgroundWidth, credits::BackgroundHeight, f.Background);
    CreateMemCanvas(credits::WindowWidth, credits::WindowHeight, f.Frame);
    CreateMemCanvas(credits::WindowWidth, credits::TitleCanvasHeight, f.Title);
    SetMemCanvasFont(f.Frame, TitleFace, TitleSize, BoldItalic, clBlack);
    TileBackground(f.Background, module);
    RenderTitle(f);
    // Already moves the credits by one step, so the scroller's first frame continues from there.
    ComposeFrame(f, 0);
}

void ComposeFrame(TCreditsFrames& f, int step) {
    // The same offset is used across and down, so the background drifts diagonally.
    const int o = credits::TileOffset(step);
    TCanvas& dc = f.Frame.DC();
    Blt(dc, {0, 0, credits::WindowWidth, credits::WindowHeight}, f.Background.DC(), o, o, SRCCOPY);
    // XOR yellow twice leaves a 2-pixel ring; XOR blue then tints the inside.
    PatInvert(f.Frame, credits::BandOuter, clYellow);
    // On white, the ring keeps white XOR yellow, which is blue; the inside returns to white, and
    // the XOR with blue then makes it yellow.
    PatInvert(f.Frame, credits::BandInner, clYellow);
    PatInvert(f.Frame, credits::BandInner, clBlue);
    // With AND, the title's white pixels leave the frame as it is and black ones turn it black, so
    // no mask is needed.
    Blt(dc, {0, 0, credits::WindowWidth, credits::TitleRows}, f.Title.DC(), 0, 0, SRCAND);
    const TRect& box = credits::CreditsBox;
    DrawCredits(f, box.Left, box.Top, box.Width(), box.Height(), dc);
}

void DrawCredits(TCreditsFrames& f, int x, int y, int w, int h, TCanvas& dc) {
    // Made on the first call with that call's size, so later calls must pass the same w and h.
    if (!f.Credits.Bitmap)
        CreateMemCanvas(w, h, f.Credits);
    TCanvas& cc = f.Credits.DC();
    // The text goes onto a copy of the frame, so the background shows through and lines rising
    // past the edge are cut off at the rectangle.
    BitBlt(&cc, 0, 0, w, h, &dc, x, y, SRCCOPY);
    SetBkMode(&cc, TRANSPARENT);
    SetMemCanvasFont(f.Credits, QStringLiteral("System"), 10, 0, clBlack);
    const QStringList& lines = AboutBoxCreditLines();
    const auto height = [&cc](const QString& text) { return GetTextHeight(cc, text); };
    for (const auto& p : credits::PlaceCredits(lines, height, h, f.ScrollOffset))
        TextOut(&cc, 1, p.y, lines[p.line]);
    f.ScrollOffset = credits::NextScrollOffset(f.ScrollOffset);
    BitBlt(&dc, x, y, w, h, &cc, 0, 0, SRCCOPY);
}

const QStringList& AboutBoxCreditLines() {
    static const QStringList lines = credits::CreditLines(QString::fromLatin1(MakerWebSite));
    return lines;
}

void FreeCreditsFrames(TCreditsFrames& f) {
    FreeMemCanvas(f.Background);
    FreeMemCanvas(f.Frame);
    FreeMemCanvas(f.Title);
    FreeMemCanvas(f.Credits);
    f.ScrollOffset = 0.0;
}
