#pragma once

#include <QString>

// $XDG_STATE_HOME/quillon (mode 0700), made when missing: what must outlive the program lives
// here. Empty when it cannot be made.
QString StateFolder();
