#pragma once
// Typed work is never lost: the document's recovery journal, the program's end when the system
// or the session asks for it, and, at start, the offer to restore what a program that ended
// without saving left behind.

#include <QString>

#include <functional>

class TForm;
struct FileIdentity;
struct TDocument;

// Keeps a journal of the window's document in the state folder from now on, and lets SIGTERM,
// SIGHUP, SIGINT and the session's end close the window as a normal close does, without the
// save question. Until it is called the document hooks below do nothing. There is one journal
// per program (as there is one set of signals), so this unit keeps its state itself.
// A journal that cannot be written is told through notice, which must not take the keyboard
// from the text (it comes while the user types); without one, in a message box.
using RecoveryNotice = std::function<void(const QString& caption, const QString& message)>;
void StartRecovery(TForm& window, TDocument& doc, RecoveryNotice notice = {});
// Stops journaling; the journal stays on disk when keepJournal, as after an end on request.
void StopRecovery(bool keepJournal);

// The document's life: made new, read from a file or written to one. The edits that follow are
// journaled against that text.
void JournalNewDocument();
// The document's format is part of its base: the file is read in it again at a restore.
void JournalFileDocument(const QString& path, const FileIdentity& identity);
// The document's format changed since its base (converted, its line ends changed).
void JournalFormatChange();
// Returns once the journal holds every edit so far; empty path when there is nothing unsaved.
QString FlushJournal();
// The journal as the writer last left it, without waiting: empty until the first edit is on disk.
QString JournalPath();

// Whether the program is ending because it was asked to from outside.
bool EndingOnRequest();
// Keeps the journal and closes the main window without asking: placement and settings are
// stored as at any close.
void EndOnRequest(TForm& window);

// Offers to restore the journals that no running program holds, in one question. The first goes
// into this window when it holds an empty untitled document; each other one is opened by a new
// copy of the program. Declined journals are offered once more at the next start.
void OfferRestore(TDocument& doc);
// Restores one journal into the document, marked modified and never written to its file;
// reports and sets the journal aside when it cannot. True when something was restored.
bool RestoreJournal(TDocument& doc, const QString& journalPath);
