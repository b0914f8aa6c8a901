#pragma once
// Printing: the whole document as plain text in a fixed-pitch font, with a header line naming
// the program, the file and the page on every page. The page layout is computed first
// (printlayout) and then painted.

#include <QString>
#include <QStringList>

class TForm;
class TextBuffer;
struct TDocument;

// The print dialog (owned by `owner`), then the document's lines as one job. A cancelled dialog
// prints nothing.
void PrintDocument(TForm& owner, const TDocument& doc);
// The page set-up dialog; what it chooses holds for the next print.
void PrinterSetup(TForm& owner);

// The text's lines as the print job takes them: its paragraphs, without the empty line after a
// final line break.
QStringList DocumentLines(const TextBuffer& buffer);

// Prints the lines as one job on Printer(), each page headed by the title and its number.
void PrintLines(const QStringList& lines, const QString& title);
