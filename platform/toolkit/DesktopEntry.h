#pragma once
// How the desktop knows the program: the id of its desktop entry, which a Wayland compositor or a
// task bar matches the windows against and which also names its icon in the icon theme, and the
// icon its windows show.

#include <QString>

// `iconFolder` holds the icon's images at their sizes (PNG files, looked for in subfolders too;
// a Qt resource folder such as ":/icons" will do). Call once the application object exists.
void SetDesktopIdentity(const QString& desktopId, const QString& iconFolder);
