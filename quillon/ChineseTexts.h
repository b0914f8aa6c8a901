#pragma once
// The words of the toolkit's own dialogs, and Qt's translations for Qt's, in the program's
// language whatever the user's locale, as every caption of the program is Chinese: the main
// window hands them to the toolkit when it is made.

#include "DialogTexts.h"

TDialogTexts ChineseDialogTexts();
