#pragma once
// The standard colour dialog.

#include "Types.h"

class TColorDialog {
public:
    // The colour the dialog opens on and, after a confirmed Execute, the one chosen.
    TColor Color = clBlack;

    // Shows the dialog modally; true when the user confirmed a colour.
    bool Execute();
};
