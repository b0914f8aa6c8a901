#pragma once
// The words of the toolkit's own dialogs: the message box's captions and buttons, the general
// error box's button, the colour and font dialogs' titles and the progress dialog's cancel
// button. The program gives its own once, before its first window (SetDialogTexts); until then
// they are these English ones.

#include <QString>

struct TDialogTexts {
    // Message box captions, by kind.
    QString Warning = QStringLiteral("Warning");
    QString Error = QStringLiteral("Error");
    QString Information = QStringLiteral("Information");
    QString Confirmation = QStringLiteral("Confirm");
    // Buttons, with their mnemonics.
    QString Yes = QStringLiteral("&Yes");
    QString No = QStringLiteral("&No");
    QString OK = QStringLiteral("OK");
    QString Cancel = QStringLiteral("Cancel");
    // Titles of the colour and font dialogs.
    QString ColorTitle = QStringLiteral("Colour");
    QString FontTitle = QStringLiteral("Font");
    // The catalogue of Qt's own translations ("qtbase_zh_CN") for the texts of Qt's dialogs (file,
    // print, page setup, colour, font) and buttons, so that they match the captions beside them;
    // none keeps Qt's English.
    QString QtTranslations;
};

// GUI thread only, with the application object made.
const TDialogTexts& DialogTexts();
void SetDialogTexts(const TDialogTexts& texts);
