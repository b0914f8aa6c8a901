#pragma once
// The desktop's measures, as both the editor's forms and the utility library's windows place
// themselves by them. GUI thread only.

#include "Types.h"

#include <vector>

// The desktop's work area (the primary screen without panels), and every screen's work area.
TRect DesktopWorkArea();
std::vector<TRect> MonitorWorkAreas();
