#pragma once
// The tip-of-the-day dialog (ToolTip): one tip at a time from a text file, walked with the next
// button, and the show-at-start box handed back to the caller, who keeps that choice.

#include "WindowService.h"

#include <QString>

#include <cstdint>
#include <optional>

// Shows a random tip of `tipFile` (nothing when the caller passed no path) in the modal dialog
// DLG_0100 owned by `parent`. -1 when the show-at-start box was ticked at the close, 0 when not;
// `showAtStart` unchanged, all 32 bits, when no dialog was shown: no path, a file that cannot be
// read or holds no tip, or a tip dialog already open (there is one at a time).
int32_t RunTipDialog(HWND parent, const std::optional<QString>& tipFile, uint32_t showAtStart);

// The tip the open dialog shows; nothing while no tip dialog is open.
std::optional<QString> ShownTip();
