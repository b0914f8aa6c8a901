#pragma once
// The standard font dialog: the user picks an installed face, a size in points and a style.

#include "Font.h"

class TFontDialog {
public:
    // The font the dialog opens on and, after a confirmed Execute, the one chosen: face name,
    // size (kept as TFont keeps it, so Font.Size() gives the points) and style flags. The colour
    // is the caller's and is left alone.
    TFont Font;

    // Shows the dialog modally; true when the user confirmed a font.
    bool Execute();
};
