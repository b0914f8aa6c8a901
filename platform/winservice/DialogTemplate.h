#pragma once
// Modal dialogs built from templates, for the utility library.
//
// How to use it:
//  - A template is data: a "DIALOG" resource of a module (see ModuleHandles.h) holding the JSON
//    that ParseDialogTemplate reads, e.g.
//      {"caption": "...", "x": 6, "y": 17, "cx": 260, "cy": 136, "style": "0x90C800C0",
//       "exStyle": "0x80", "font": {"face": "宋体", "points": 9},
//       "items": [{"id": 300, "class": "button", "text": "关闭(&C)", "x": 203, "y": 116,
//                  "cx": 50, "cy": 16, "style": "0x50010001"}]}
//    Positions and sizes are dialog units of the template's font: a horizontal unit is a quarter
//    of the font's average character width, a vertical unit an eighth of its height.
//  - DialogBoxParam shows the dialog modally, owned by `owner`, and returns when the dialog
//    procedure calls EndDialog, with the value given there; -1 when the template is missing or
//    unreadable. The caller blocks meanwhile: on the GUI thread events keep flowing; on any other
//    thread the call pumps that thread's messages, and the dialog procedure runs on it.
//  - The dialog procedure gets WM_INITDIALOG (before the dialog shows; lParam is the init value),
//    WM_COMMAND (buttons; Enter gives the default push button's id, or IDOK; Esc gives IDCANCEL),
//    WM_CLOSE (the close box), WM_DRAWITEM (owner-drawn items), WM_PAINT and WM_DESTROY. It returns
//    nonzero for a message it handled; for the others the dialog does the default (WM_PAINT
//    validates, WM_CLOSE does nothing).
//  - Controls: GetDlgItem(dialog, id); check boxes through BM_GETCHECK / BM_SETCHECK.

#include "ModuleHandles.h"
#include "WindowService.h"

#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

using DLGPROC = intptr_t (*)(HWND, uint32_t, WPARAM, LPARAM);

inline constexpr uint32_t DS_MODALFRAME = 0x80;
inline constexpr uint32_t DS_SETFONT = 0x40;

struct TDialogItem {
    int Id = 0;
    QString Class;
    QString Text;
    int X = 0, Y = 0, Cx = 0, Cy = 0;
    uint32_t Style = 0;
};

struct TDialogTemplate {
    QString Caption;
    int X = 0, Y = 0, Cx = 0, Cy = 0;
    uint32_t Style = 0;
    uint32_t ExStyle = 0;
    QString FontFace;
    int FontPoints = 8;
    std::vector<TDialogItem> Items;
};

// Nothing when the text is not a template.
std::optional<TDialogTemplate> ParseDialogTemplate(QByteArrayView json);

// Dialog units of the template's font to pixels.
struct TDialogUnits {
    int BaseX = 0; // average character width in pixels
    int BaseY = 0; // character cell height in pixels
    TRect ToPixels(int x, int y, int cx, int cy) const;
};
TDialogUnits DialogUnitsOf(const QString& face, int points);

intptr_t DialogBoxParam(HINSTANCE module, const QString& templateName, HWND owner, DLGPROC proc,
                        LPARAM initParam);
intptr_t DialogBoxIndirectParam(const TDialogTemplate& dialog, HWND owner, DLGPROC proc,
                                LPARAM initParam);
// Ends the modal loop of `dialog` with `result` (the dialog is destroyed when it returns).
bool EndDialog(HWND dialog, intptr_t result);
