/*
 * Folds each line break of decoded text into '\n' while tallying its kind, maps a kind back to its
 * units, and derives a format's line-end fields from a buffer.
 */
#include "LineBreaks.h"

#include <QChar>

qsizetype SplitLineEnds(char16_t* units, qsizetype n, bool last, Breaks& breaks, qsizetype* kept) {
    const char16_t* p = units;
    const char16_t* const end = units + n;
    // Never overtakes p, as a break writes one unit for the one or two read.
    char16_t* w = units;
    while (p < end) {
        const char16_t c = *p;
        if (c == u'\n' || c == u'\r') {
            // With more input to come, "a\r" stops here: one unit taken, one kept, and the caller
            // must pass the CR again.
            if (!TakeLineBreak(p, end, last, breaks))
                break;
            *w++ = u'\n';
        } else if (c == QChar::ParagraphSeparator) {
            ++p;
            *w++ = u'\n';
            breaks.Add(LineEnd::Paragraph);
        } else {
            *w++ = c;
            ++p;
        }
    }
    *kept = w - units;
    return p - units;
}

QStringView UnitsOf(LineEnd end) {
    switch (end) {
    case LineEnd::CrLf:
        return u"\r\n";
    case LineEnd::Lf:
        return u"\n";
    case LineEnd::Cr:
        return u"\r";
    case LineEnd::Paragraph:
        break;
    }
    return u"\u2029";
}

void ReadLineEnds(const TextBuffer& buffer, TextFileFormat& format) {
    Breaks breaks;
    buffer.ForEachSegment(0, buffer.Length(), [&](QStringView, std::span<const LineEnd> ends) {
        for (LineEnd end : ends)
            breaks.Add(end);
        // Empties the piece's list but keeps the tally, which is all that is read below.
        breaks.NextPiece();
    });
    format.lineEnd = buffer.LineCount() > 1 ? breaks.MostCommon() : buffer.DefaultLineEnd();
    format.mixedLineEnds = breaks.Mixed();
}
