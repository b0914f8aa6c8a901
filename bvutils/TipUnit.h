#pragma once
// The tip-of-the-day dialog (ToolTip).
// Owner: the tip-dialog developer (replaces the placeholder in TipUnit.cpp).

#include "WindowService.h"

#include <QString>

#include <cstdint>
#include <optional>

// Shows a random tip of `tipFile` (nothing when the caller passed no path) in the modal dialog
// DLG_0100 owned by `parent`. -1 when the show-at-start box was ticked at the close, 0 when not;
// `showAtStart` unchanged, all 32 bits, when no dialog was shown.
int32_t RunTipDialog(HWND parent, const std::optional<QString>& tipFile, uint32_t showAtStart);
