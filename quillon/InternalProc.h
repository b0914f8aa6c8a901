#pragma once
// The document and the commands that act on it: new, open, save, save as, the save-changes
// question and exit; and the edit commands shared by the menu, the pop-up menu and the keyboard.

#include "TextFile.h"

#include <QString>

class TMainForm;

// The marker of a document that has no file yet.
inline const QString UntitledName = QStringLiteral("无标题");

// Full path of the document's file, or UntitledName. Written only by SetDocumentName.
extern QString CurrentFileName;
// How the document's file was written (encoding, byte-order mark, line ends); a new document
// gets the format of a new file.
extern TextFileFormat CurrentFileFormat;
// The file as it was when the document last read or wrote it; a save first checks that no other
// program changed it since.
extern FileIdentity CurrentFileIdentity;

void SetDocumentName(TMainForm& form, const QString& name);
void ClearDocument(TMainForm& form);
void LoadDocument(TMainForm& form, const QString& name);
// The save-changes question: true means go on, false means stop.
bool AskSaveChanges(TMainForm& form);
void NewDocument(TMainForm& form);
void OpenDocument(TMainForm& form);
void SaveDocument(TMainForm& form);
void SaveDocumentAs(TMainForm& form);
void ExitProgram(TMainForm& form);

// Writes the current date and time in format `choice` (1 to 6) at the start of the selection.
void InsertDate(TMainForm& form, int choice);

// Opens the help page beside the program, or says that it is missing.
void ShowHelp(TMainForm& form);
// The two switches and their indicators at the top of the window.
void ToggleWordWrap(TMainForm& form);
void ApplyWordWrap(TMainForm& form);
void ToggleSounds(TMainForm& form);
void DrawInfoAreas(TMainForm& form);

void EditUndo(TMainForm& form);
void EditCut(TMainForm& form);
void EditCopy(TMainForm& form);
void EditPaste(TMainForm& form);
void EditDelete(TMainForm& form);
void EditSelectAll(TMainForm& form);
