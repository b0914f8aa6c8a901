#pragma once
// The utility library's exports that the editor calls, bound by name when the program is loaded:
// BAboutBox (the maker's about box), GoURL (a link of the text) and GoBVURL (the maker's site).

#include "Forms.h"
#include "bvutils.h"

#include <QString>

// The handle by which the library knows one of our windows.
BVHWND WindowHandle(TForm& form);

// GoURL with the window's handle and the address as the library takes text.
int32_t GoURL(TForm& owner, const QString& url);
