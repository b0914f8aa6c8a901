#pragma once
// Private to the platform layer: conversions between the program's value types and Qt's.

#include "Font.h"
#include "Types.h"

#include <QColor>
#include <QFont>
#include <QRect>
#include <QStringList>
#include <Qt>

class QWidget;

namespace bridge {

// Resolves system colours (negative values) through the application palette.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);

// The Qt font for a design font; face names this system lacks are substituted.
QFont ToQFont(const TFont& font);
// The installed faces drawn for a face name, first choice first. For the interface's faces the
// last is the face for Chinese text, so none of their glyphs is left to fontconfig's choice.
QStringList DrawnFaces(const QString& name);
// Whether a font is one of the interface's small captions, drawn from bitmap strikes without
// anti-aliasing.
bool IsCrispCaption(const TFont& font);

// Whether the design's window-glyph face is really installed; when it is not, the canvas draws
// its four window glyphs itself.
bool IsEmulatedSymbolFace(const QString& face);

inline TRect FromQRect(const QRect& r) {
    return {r.left(), r.top(), r.left() + r.width(), r.top() + r.height()};
}
inline QRect ToQRect(const TRect& r) {
    return {r.Left, r.Top, r.Width(), r.Height()};
}

Qt::CursorShape ToQtCursor(TCursor cursor);
// The design's button for a Qt one; anything but right and middle is the left button.
TMouseButton ButtonFromQt(Qt::MouseButton button);
TShiftState ShiftFromQt(Qt::KeyboardModifiers mods, Qt::MouseButtons buttons = Qt::NoButton);

// The virtual-key code for a Qt key (letters and digits are their upper-case ASCII codes).
int VirtualKeyFromQt(int qtKey, Qt::KeyboardModifiers mods);

// Registers the substitutes for the design's face names; called once by the application object.
void InstallFontSubstitutes();

// A window of ours that is not the main one belongs to the window it was opened from, as a
// dialog does: on Wayland that is what places it over that window rather than anywhere. Nothing
// for main windows and for windows that already belong to one.
void BelongToOpener(QWidget* w);

} // namespace bridge
