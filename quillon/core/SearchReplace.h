#pragma once
// Replace all, as plain data. Every pass searches again from the same start position, so an
// occurrence that a replacement forms with the text behind it is replaced too ("ab" by "a" in
// "abbb" leaves "a"). Occurrences must lie wholly inside the range, whose end moves with the
// replacements.
// Letters match without regard to case; an empty search text is never found.

#include <QString>

namespace search {

// Where `needle` first occurs, wholly inside [start, start + length) of `text`; -1 when nowhere.
int Find(const QString& text, const QString& needle, int start, int length);

struct ReplaceAllResult {
    QString text;
    int caret = -1; // behind the last replaced occurrence (its position + the search text's length)
    int count = 0;  // how many replacements were made
    int firstChange = 0; // the text before this position is unchanged
};

// A replacement that contains the search text would be found again by the next pass without
// end; then each pass continues behind the inserted replacement instead.
ReplaceAllResult ReplaceAll(QString text, const QString& needle, const QString& replacement,
                            int start, int length);

} // namespace search
