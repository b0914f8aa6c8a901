#pragma once
// The printed page as data: the print text, the title and header line, the header band, and the
// layout of the body text into a page's rectangle (word wrap, tab stops, margins) and into pages.
// Measuring is left to the caller, so the layout needs no printer and no font system.

#include "Types.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <functional>
#include <vector>

namespace printlayout {

// Every line followed by LF and CR, the last one included.
QString PrintText(const QStringList& lines);
// "Quillon: " and the file-name part of the document's path.
QString Title(const QString& documentPath);
// The title, "   Page:" and the page number.
QString HeaderLine(const QString& title, int page);
// The header band: the title's height plus a fifth, rounded down.
int HeaderHeight(int titleTextHeight);
// The body between the header band and a free band of the same height at the foot.
TRect BodyRect(int pageWidth, int pageHeight, int headerHeight);

// How the body font measures.
struct TextMetrics {
    std::function<int(QStringView)> width; // advance of a piece of text without line breaks
    int lineHeight = 1;
    int aveCharWidth = 1;
};

// In average character widths.
struct BodyParams {
    int tabLength = 5;
    int leftMargin = 1;
    int rightMargin = 1;
};

// A piece of a line between tabs, drawn with its left edge at x (relative to the body's left).
struct Run {
    int x = 0;
    qsizetype start = 0;
    qsizetype length = 0;
};

// One printed line: its top (relative to the body's top) and the text range it shows.
struct Line {
    int y = 0;
    qsizetype start = 0;
    qsizetype end = 0;
    std::vector<Run> runs;
};

struct BodyLayout {
    std::vector<Line> lines;
    // Characters used up, line breaks and the blanks at a wrap included; the next page starts
    // at this offset.
    qsizetype charsProcessed = 0;
    int heightUsed = 0;
};

// Lays text into a width x height body. Lines break at LF, CR and either pair of them (one break
// each), and wrap between words; a word wider than the body breaks between characters. Only
// lines that fit wholly above the bottom are laid. Offsets are into `text`.
BodyLayout LayoutBody(QStringView text, int width, int height, const TextMetrics& metrics,
                      const BodyParams& params = {});

struct Page {
    int number = 1;
    qsizetype start = 0; // offset of the page's first character in the text
    BodyLayout body;     // offsets relative to start
};

// The text page by page. An empty text gives no pages. When a page takes no character at all
// (a body lower than one line) the pages end there, with that page empty, instead of repeating
// it without end.
std::vector<Page> Paginate(const QString& text, int width, int height, const TextMetrics& metrics,
                           const BodyParams& params = {});

} // namespace printlayout
