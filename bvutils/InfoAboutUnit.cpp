/*
 * Shows a modal dialog whose owner-drawn panel is painted from state kept outside the dialog.
 * RunInfoAbout claims the one-at-a-time flag, fills an InfoAbout on its own stack and blocks in
 * DialogBoxParam. Meanwhile InfoAboutProc passes draw requests to DrawInfoPanel, which reaches
 * that state through g_info. The state must therefore be complete before the dialog starts and
 * must outlive it.
 */
#include "InfoAboutUnit.h"

#include "BGraphics.h"
#include "DialogTemplate.h"
#include "GenABoxUnit.h"
#include "InfoPanelLayout.h"
#include "LibraryFrame.h"
#include "PanelDialog.h"

#include <array>
#include <atomic>

namespace {

// Control ids of INABOUT.
constexpr int IdClose = 300;
constexpr int IdInfoPanel = 400;
constexpr int IdGoToSite = 700;

constexpr int IconSize = 32;
// The logo tiles cover a canvas larger than any panel of the template; the panel shows it from
// x = 20.
constexpr int CanvasWidth = 400;
constexpr int CanvasHeight = 150;
constexpr int TileSize = 81;
// Leaves 400 - 20 = 380 columns, the widest panel the canvas can fill.
constexpr int CanvasReadX = 20;

struct InfoAbout;

// One info-about dialog at a time: what its panel shows.
std::atomic<bool> g_open{false};
// Points at the InfoAbout on RunInfoAbout's stack without owning it; null while there is nothing
// to draw.
InfoAbout* g_info = nullptr;

// The open dialog's state for as long as it lives: it owns the icon copy and the canvas.
struct InfoAbout {
    HICON Icon = nullptr;
    QString Title;
    QString Text;
    TMemCanvas Canvas;

    InfoAbout() { g_info = this; }
    ~InfoAbout() {
        g_info = nullptr;
        FreeMemCanvas(Canvas);
        if (Icon)
            DestroyIcon(Icon);
    }
    InfoAbout(const InfoAbout&) = delete;
    InfoAbout& operator=(const InfoAbout&) = delete;
};

void TileWithLogo(TMemCanvas& canvas) {
    CreateMemCanvas(CanvasWidth, CanvasHeight, canvas);
    TMemCanvas tile;
    LoadMemCanvas(LibraryInstance(), QStringLiteral("BACK"), tile);
    // Five columns (the last from 324 to 405) and two rows (to 162) cover the 400 x 150 canvas;
    // the overhang is clipped.
    for (int i = 0; i * TileSize < CanvasWidth; ++i)
        for (int j = 0; j * TileSize < CanvasHeight; ++j)
            BitBlt(&canvas.DC(), i * TileSize, j * TileSize, TileSize, TileSize, &tile.DC(), 0, 0,
                   SRCCOPY);
    FreeMemCanvas(tile);
}

struct PanelText {
    QString Text;
    int Size;
    uint8_t Style;
    TColor Color;
    TTextExtent Extent;
};

void DrawInfoPanel(HWND dialog) {
    const HWND panel = GetDlgItem(dialog, IdInfoPanel);
    // Without state no device context is taken, so the early return has nothing to release.
    HDC dc = g_info ? GetWindowDC(panel) : nullptr;
    if (!dc)
        return;
    TRect outer;
    GetWindowRect(panel, outer);
    const int w = outer.Width(), h = outer.Height();

    SetBkMode(dc, TRANSPARENT);
    BitBlt(dc, 0, 0, w, h, &g_info->Canvas.DC(), CanvasReadX, 0, SRCCOPY);
    if (g_info->Icon)
        DrawIcon(dc, InfoPanelIconXY, InfoPanelIconXY, g_info->Icon);

    // Title, second line, credit: each measured in its own font, then placed and drawn.
    std::array<PanelText, 3> texts{{
        {g_info->Title, 18, fsBold, clBlack, {}},
        {g_info->Text, 10, fsBold | fsItalic, clRed, {}},
        {QString::fromLatin1(InfoAboutCredit), 10, fsBold, clBlack, {}},
    }};
    const QString face = QStringLiteral("Arial");
    // This pass only measures: the second line's place depends on the title's extent and the
    // credit's on the second line's, so no text can be placed before all three are known.
    for (PanelText& t : texts) {
        SetDCFont(*dc, face, t.Size, t.Style, t.Color);
        t.Extent = {GetTextWidth(*dc, t.Text), GetTextHeight(*dc, t.Text)};
    }
    const TInfoPanelPlaces places =
        PlaceInfoPanelTexts(w, texts[0].Extent, texts[1].Extent, texts[2].Extent);
    const std::array<TPoint, 3> at{places.Title, places.SecondLine, places.Credit};
    for (size_t i = 0; i < texts.size(); ++i) {
        // Measuring left the credit's font selected, so each text needs its own set again.
        SetDCFont(*dc, face, texts[i].Size, texts[i].Style, texts[i].Color);
        TextOut(dc, at[i].X, at[i].Y, texts[i].Text);
    }
    ReleaseDC(panel, dc);
    ValidateRect(dialog, nullptr);
}

intptr_t InfoAboutProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        StartCentredDialog(dialog);
        return DialogHandled;
    case WM_COMMAND:
        // Esc arrives as a command no control has, and does nothing.
        if (LoWord(wParam) == IdGoToSite)
            OpenMakerWebSite(nullptr);
        // The site button closes the dialog too.
        if (LoWord(wParam) == IdGoToSite || LoWord(wParam) == IdClose)
            EndDialog(dialog, 0);
        return DialogHandled;
    case WM_CLOSE:
        EndDialog(dialog, 0);
        return DialogHandled;
    case WM_DRAWITEM:
        if (wParam != IdInfoPanel)
            return DialogNotHandled;
        DrawInfoPanel(dialog);
        return DialogHandled;
    default:
        return DialogNotHandled;
    }
}

} // namespace

void RunInfoAbout(HWND parent, HICON icon, const QString& title, const QString& text) {
    // Declared before `info` and so destroyed after it: g_info is cleared and the canvas freed
    // before another dialog can be admitted.
    const TOneDialogAtATime one(g_open);
    if (!one.Admitted())
        return;
    InfoAbout info;
    // A copy, so that the destructor's DestroyIcon never touches the caller's icon.
    info.Icon = icon ? CopyIcon(icon, IconSize, IconSize) : nullptr;
    info.Title = title;
    info.Text = text;
    TileWithLogo(info.Canvas);
    DialogBoxParam(LibraryInstance(), QStringLiteral("INABOUT"), parent, InfoAboutProc, 0);
}
