#include "SearchReplace.h"

#include <algorithm>

namespace search {

int Find(const QString& text, const QString& needle, int start, int length) {
    if (needle.isEmpty() || start < 0 || start > text.size())
        return -1;
    const qsizetype p = text.indexOf(needle, start, Qt::CaseInsensitive);
    return p >= 0 && p + needle.size() <= qsizetype(start) + length ? int(p) : -1;
}

ReplaceAllResult ReplaceAll(QString text, const QString& needle, const QString& replacement,
                            int start, int length) {
    ReplaceAllResult result;
    // The range's end moves with the text it covers, so a longer replacement does not push the
    // last occurrences out of it.
    qsizetype end = qsizetype(start) + length;
    const bool selfMatching =
        !needle.isEmpty() && replacement.contains(needle, Qt::CaseInsensitive);
    // A new occurrence can only begin where the last replacement could have formed one, so each
    // pass looks from there instead of rescanning the unchanged text before it; the result is
    // the same as searching from the start position every time.
    qsizetype from = start;
    for (;;) {
        const int p = Find(text, needle, int(from), int(std::max<qsizetype>(0, end - from)));
        if (p < 0)
            break;
        if (result.count == 0)
            result.firstChange = p;
        text.replace(p, needle.size(), replacement);
        end += replacement.size() - needle.size();
        result.caret = p + int(needle.size());
        ++result.count;
        from = selfMatching ? p + replacement.size()
                            : std::max<qsizetype>(start, p - needle.size() + 1);
    }
    result.caret = std::min<int>(result.caret, int(text.size()));
    result.text = std::move(text);
    return result;
}

} // namespace search
