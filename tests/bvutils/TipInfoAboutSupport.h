#pragma once
// What the tip and info-about tests read off an open dialog: its buttons, its place, the pixels
// of its owner-drawn panel and where some kind of ink lies in them.

#include "DeviceContext.h"
#include "WindowService.h"

#include <QAbstractButton>
#include <QRect>
#include <QWidget>

#include <cstdlib>
#include <functional>
#include <vector>

inline QAbstractButton* Button(QWidget* dialog, const QString& text) {
    for (auto* b : dialog->findChildren<QAbstractButton*>())
        if (b->text() == text)
            return b;
    qFatal("no button %s", qPrintable(text));
}

// Whether the dialog's outer rectangle is in the middle of the screen. The dialogs centre
// themselves as they initialise, before they show, and the window system settles the frame only
// then: the middle may move by the difference of frames, less than a caption's height.
inline bool CentredOnScreen(const TRect& outer) {
    constexpr int FrameSlack = 12;
    return outer.Width() > 0 &&
           std::abs(outer.Left + outer.Right - ScreenWidth()) / 2 <= FrameSlack &&
           std::abs(outer.Top + outer.Bottom - ScreenHeight()) / 2 <= FrameSlack;
}

struct PanelPixels {
    int Width = 0;
    int Height = 0;
    std::vector<TColor> Colors;

    TColor At(int x, int y) const { return Colors[static_cast<size_t>(y * Width + x)]; }
    bool operator==(const PanelPixels&) const = default;
};

// The pixels of control `id` of the dialog as they are now (none when it has no surface).
inline PanelPixels ControlPixels(QWidget* dialog, int id) {
    const HWND control = GetDlgItem(WindowHandleOf(dialog), id);
    PanelPixels p;
    HDC dc = GetDC(control);
    if (!dc)
        return p;
    p.Width = dc->Width();
    p.Height = dc->Height();
    for (int y = 0; y < p.Height; ++y)
        for (int x = 0; x < p.Width; ++x)
            p.Colors.push_back(GetPixel(dc, x, y));
    ReleaseDC(control, dc);
    return p;
}

// The smallest rectangle holding every pixel of `area` that is ink; empty when there is none.
inline QRect InkBox(const PanelPixels& p, const QRect& area,
                    const std::function<bool(TColor)>& ink) {
    QRect box;
    const QRect within = area.intersected(QRect(0, 0, p.Width, p.Height));
    for (int y = within.top(); y <= within.bottom(); ++y)
        for (int x = within.left(); x <= within.right(); ++x)
            if (ink(p.At(x, y)))
                box |= QRect(x, y, 1, 1);
    return box;
}

inline bool IsDark(TColor c) {
    return RedOf(c) < 110 && GreenOf(c) < 110 && BlueOf(c) < 110;
}
inline bool IsStrongRed(TColor c) {
    return RedOf(c) > 150 && GreenOf(c) < 110 && BlueOf(c) < 110;
}
