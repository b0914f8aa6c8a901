#include "TipUnit.h"

// Placeholder until the tip dialog lands (owner: the tip-dialog developer): no dialog is shown,
// which the export reports as documented, by handing back the caller's ShowAtStart.
int32_t RunTipDialog(HWND, const std::optional<QString>&, uint32_t showAtStart) {
    return static_cast<int32_t>(showAtStart);
}
