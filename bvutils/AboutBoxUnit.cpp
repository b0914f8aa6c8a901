#include "AboutBoxUnit.h"

// Placeholder until the about box lands (owner: the about-box developer): returns at once, so
// that BAboutBox already does no harm.
void ShowAboutBox(HWND) {}
