#include "InfoAboutUnit.h"

// Placeholder until the info-about dialog lands (owner: the info-about developer): returns at
// once.
void RunInfoAbout(HWND, HICON, const QString&, const QString&) {}
