#pragma once
// Replace all over a text buffer, as one undo step, without copying the document. Without options,
// letters match without regard to case; an empty search text is never found. Occurrences must lie
// wholly inside the range, whose end moves with the replacements.
//
// Replace all behaves as if every pass searched again from the start position, so an occurrence
// that a replacement forms with the text around it is replaced too ("ab" by "a" in "abbb" leaves
// "a"), and it always ends:
// - A replacement that contains the search text would be found again without end: each pass
//   then continues behind the inserted replacement instead.
// - A replacement at least as long as the search text could feed itself without end ("ab" by
//   "bbaa" in "aab") or multiply the work: an occurrence made only of text that replace all has
//   itself inserted is then left alone. Every replacement takes in at least one character of the
//   original text, so there are never more replacements than characters.
// It runs in one pass over the range, in time linear in the text for a given search text.
//
//   TextBuffer buffer;
//   buffer.SetText(u"abbb");
//   search::ReplaceAll(buffer, search::Matcher(u"ab", {}), u"a", 0, 4);   // buffer holds "a"

#include "Matcher.h"
#include "TextBuffer.h"

#include <QString>
#include <QStringView>

#include <functional>

namespace search {

struct BufferReplaceResult {
    // Behind the last replaced occurrence (its position + the search text's length); -1 when none.
    qsizetype caret = -1;
    qsizetype count = 0;       // how many replacements were made
    qsizetype firstChange = 0; // the text before this position is unchanged
};

// Replaces what the matcher finds wholly inside [start, start + length). Line breaks in the search
// and replacement texts are taken as the buffer's breaks ('\n'); a new break takes the line end of
// the line it lands in, and every break outside the replaced text keeps its own. progress, when
// given, hears how far the search has come (done of total units) and may throw to stop it:
// nothing is replaced then.
//
// Without options, and matching case alone (letters then compared as they are), the rules above
// hold. Whole words and patterns replace in one pass instead: occurrences are found left to right
// in the text as it was, each behind the one before (as find next walks them), and a replacement
// is never searched again; a pattern's replacement is expanded for each occurrence
// (Matcher::Expand). The caret goes behind the last replacement; an invalid matcher replaces
// nothing.
BufferReplaceResult ReplaceAll(TextBuffer& buffer, const Matcher& matcher, QStringView replacement,
                               qsizetype start, qsizetype length, const Progress& progress = {});

} // namespace search
