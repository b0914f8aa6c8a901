#include "TipUnit.h"

#include "BGraphics.h"
#include "DeviceContext.h"
#include "DialogTemplate.h"
#include "LibraryFrame.h"
#include "PanelDialog.h"
#include "TipsFile.h"

#include <algorithm>
#include <atomic>
#include <mutex>

namespace {

// Control ids of DLG_0100.
constexpr int IdClose = 300;
constexpr int IdTipPanel = 400;
constexpr int IdShowAtStart = 600;
constexpr int IdNext = 700;

constexpr TColor PaleYellow = 0x00CCFFFF;
// The part of DYK the panel shows, as far as the picture reaches.
constexpr int BulbWidth = 149;
constexpr int BulbHeight = 42;
constexpr int BulbXY = 5;
// The tip's rectangle: from (10, 50) to 20 before the right edge and 10 above the bottom.
constexpr int TipLeft = 10;
constexpr int TipTop = 50;
constexpr int TipRightMargin = 20;
constexpr int TipBottomMargin = 10;

// One tip dialog at a time: the tips it walks and the box's state at the start. The dialog's
// procedure runs on the caller's thread while tests and hosts may ask what it shows.
std::atomic<bool> g_open{false};
std::mutex g_lock;
std::optional<tips::TipCycle> g_tips;
uint16_t g_showAtStart = 0;

void DrawTipPanel(HWND dialog) {
    const HWND panel = GetDlgItem(dialog, IdTipPanel);
    TRect outer;
    HDC dc = GetWindowDC(panel);
    if (!dc)
        return;
    GetWindowRect(panel, outer);
    const int w = outer.Width(), h = outer.Height();

    SetDCFont(*dc, QStringLiteral("Arial"), 8, 0, clBlack);
    dc->Brush = {PaleYellow, TBrushStyle::bsSolid};
    dc->Pen = {PaleYellow, 1};
    SetBkColor(dc, PaleYellow);
    dc->Rectangle(0, 0, w, h);

    TMemCanvas bulb;
    LoadMemCanvas(LibraryInstance(), QStringLiteral("DYK"), bulb);
    BitBlt(dc, BulbXY, BulbXY, std::min(BulbWidth, bulb.Bitmap->Width()),
           std::min(BulbHeight, bulb.Bitmap->Height()), &bulb.DC(), 0, 0, SRCCOPY);
    FreeMemCanvas(bulb);

    QString text;
    {
        std::lock_guard guard(g_lock);
        text = g_tips ? g_tips->Text() : QString();
    }
    DrawText(dc, text, {TipLeft, TipTop, w - TipRightMargin, h - TipBottomMargin}, DT_WORDBREAK);
    ReleaseDC(panel, dc);
    ValidateRect(dialog, nullptr);
}

void CloseTipDialog(HWND dialog) {
    EndDialog(dialog, SendMessage(GetDlgItem(dialog, IdShowAtStart), BM_GETCHECK, 0, 0));
}

void ShowNextTip(HWND dialog) {
    {
        std::lock_guard guard(g_lock);
        if (g_tips)
            g_tips->Next();
    }
    InvalidateRect(GetDlgItem(dialog, IdTipPanel), nullptr, true);
}

intptr_t TipDialogProc(HWND dialog, uint32_t message, WPARAM wParam, LPARAM) {
    switch (message) {
    case WM_INITDIALOG:
        SendMessage(GetDlgItem(dialog, IdShowAtStart), BM_SETCHECK,
                    g_showAtStart ? BST_CHECKED : BST_UNCHECKED, 0);
        StartCentredDialog(dialog);
        return DialogHandled;
    case WM_COMMAND:
        // Esc arrives as a command no control has, and does nothing.
        if (LoWord(wParam) == IdClose)
            CloseTipDialog(dialog);
        else if (LoWord(wParam) == IdNext)
            ShowNextTip(dialog);
        return DialogHandled;
    case WM_CLOSE:
        CloseTipDialog(dialog);
        return DialogHandled;
    case WM_DRAWITEM:
        if (wParam != IdTipPanel)
            return DialogNotHandled;
        DrawTipPanel(dialog);
        return DialogHandled;
    default:
        return DialogNotHandled;
    }
}

// Holds the tip dialog's state for as long as the dialog is open, on every path out.
class OpenTipDialog {
public:
    OpenTipDialog(tips::TipCycle tips, uint32_t showAtStart) {
        std::lock_guard guard(g_lock);
        g_tips = std::move(tips);
        g_showAtStart = static_cast<uint16_t>(showAtStart);
    }
    ~OpenTipDialog() {
        std::lock_guard guard(g_lock);
        g_tips.reset();
    }
    OpenTipDialog(const OpenTipDialog&) = delete;
    OpenTipDialog& operator=(const OpenTipDialog&) = delete;
};

} // namespace

std::optional<QString> ShownTip() {
    std::lock_guard guard(g_lock);
    return g_tips ? std::optional<QString>(g_tips->Text()) : std::nullopt;
}

int32_t RunTipDialog(HWND parent, const std::optional<QString>& tipFile, uint32_t showAtStart) {
    const auto unchanged = static_cast<int32_t>(showAtStart);
    if (!tipFile)
        return unchanged;
    tips::TipCycle tips(*tipFile);
    if (tips.Count() == 0)
        return unchanged;
    tips.Start(tips::RandomTipIndex(tips.Count()));
    // A second dialog while one is open would walk the first one's tips.
    const TOneDialogAtATime one(g_open);
    if (!one.Admitted())
        return unchanged;
    const OpenTipDialog open(std::move(tips), showAtStart);
    // The dialog's result is the box's state; -1 when it could not be shown at all.
    const intptr_t result =
        DialogBoxParam(LibraryInstance(), QStringLiteral("DLG_0100"), parent, TipDialogProc, 0);
    return result != 0 ? -1 : 0;
}
