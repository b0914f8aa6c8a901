#pragma once
// The document and the commands that act on it: new, open, save, save as, the save-changes
// question and exit; and the edit commands shared by the menu, the pop-up menu and the keyboard.
// Each command is given the pieces it works on; the main window owns them and wires the commands
// to its buttons and keys.

#include "FileIdentity.h"
#include "TextBuffer.h"
#include "TextFile.h"

#include <QString>

#include <functional>

class TForm;
class TImage;
class TOpenDialog;
class TSaveDialog;
class TTextArea;

// The marker of a document that has no file yet.
inline const QString UntitledName = QStringLiteral("无标题");

// The one document of the window: its text, the file it belongs to, the text area that shows the
// text, and the dialogs that ask the user for a file. The area is only bound here, so the document
// may be made before it, as it must be: the area shows the document's text, which outlives it.
struct TDocument {
    TDocument(TTextArea& area, TOpenDialog& openDialog, TSaveDialog& saveDialog)
        : Area(area), OpenDialog(openDialog), SaveDialog(saveDialog) {}

    // The text, its line ends, undo and the modified flag.
    TextBuffer Text;
    // Shows the text and edits it: the caret and the keyboard focus.
    TTextArea& Area;
    TOpenDialog& OpenDialog;
    TSaveDialog& SaveDialog;

    // Full path of the document's file, or UntitledName. Written only by SetDocumentName.
    QString FileName = UntitledName;
    // How the document's file was written (encoding, byte-order mark, line ends); a new
    // document gets the format of a new file. Written only by SetDocumentFormat.
    TextFileFormat Format = TextFileFormat::NewDocument();
    // The file as it was when the document last read or wrote it; a save first checks that no
    // other program changed it since.
    FileIdentity Identity;

    // Shows the document's name wherever the window shows it; called with every new name.
    std::function<void(const QString& name)> OnNameChange;
    // Shows the document's file format wherever the window shows it; called with every new one.
    std::function<void(const TextFileFormat& format)> OnFormatChange;
};

void SetDocumentName(TDocument& doc, const QString& name);
void SetDocumentFormat(TDocument& doc, TextFileFormat format);
void ClearDocument(TDocument& doc);
// Reads the file into the document, as `as` says when given (see LoadTextFileAs), else as its
// bytes tell. False, with the document as it was, when it could not (the user was told).
// progressDelay is how long the reading goes on before its progress bar shows (-1: as usual).
bool LoadDocument(TDocument& doc, const QString& name, const TextFileFormat* as = nullptr,
                  int progressDelay = -1);
// Reads the document's file again in another encoding, asking first when that loses changes.
void ReopenDocumentAs(TDocument& doc, const TextFileFormat& as);
// Keeps the text and writes it in to's encoding and byte-order mark from the next save on.
void ConvertDocument(TDocument& doc, const TextFileFormat& to);
// Gives every line the line end `end`, as one undo step; new lines take it too.
void ConvertLineEnds(TDocument& doc, LineEnd end);
// Reads the line ends the format shows from the text again, as an undo or redo may change them.
void RefreshLineEnds(TDocument& doc);
// The save-changes question: true means go on, false means stop.
bool AskSaveChanges(TDocument& doc);
void NewDocument(TDocument& doc);
void OpenDocument(TDocument& doc);
void SaveDocument(TDocument& doc);
void SaveDocumentAs(TDocument& doc);
void ExitProgram(TForm& window);

// Writes the current date and time in format `choice` (1 to 6) at the start of the selection.
void InsertDate(TTextArea& area, int choice);

// Opens the help page from the program's documents folder, or says that it is missing.
void ShowHelp();

// The two switches at the top of the window (settings WrapText and SoundsOn) and their
// indicators.
void ToggleWordWrap(TTextArea& area, TImage& indicator);
void ToggleSounds(TImage& indicator);
// Both indicators as the settings are now.
void DrawInfoAreas(TImage& wrapIndicator, TImage& soundsIndicator);

void EditUndo(TTextArea& area);
void EditCut(TTextArea& area);
void EditCopy(TTextArea& area);
void EditPaste(TTextArea& area);
void EditDelete(TTextArea& area);
void EditSelectAll(TTextArea& area);
