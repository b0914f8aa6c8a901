#pragma once
// The words of the toolkit's own dialogs in the program's language, as every caption of the
// program is Chinese: the main window hands them to the toolkit when it is made.

#include "DialogTexts.h"

TDialogTexts ChineseDialogTexts();
