/*
 * Turns buffer positions into the line and column that people read, and typed text back into a
 * position. PlaceOf fills a CaretPlace for the two text functions to format. In the other
 * direction ParseLineColumn checks only the syntax, and PositionOf then clamps the numbers to the
 * text, so a parsed result need not exist in the document.
 */
#include "CaretPlace.h"

#include "TextBuffer.h"

#include <QChar>

#include <algorithm>
#include <limits>

CaretPlace PlaceOf(const TextBuffer& text, qsizetype caret, qsizetype selStart, qsizetype selEnd) {
    CaretPlace place;
    const qsizetype line = text.LineOfPosition(caret);
    place.line = line + 1;
    place.column = text.Characters(text.LineStart(line), caret) + 1;
    if (selEnd > selStart) {
        place.selectedCharacters = text.Characters(selStart, selEnd);
        qsizetype last = text.LineOfPosition(selEnd);
        // With line starts at 0, 5 and 9, selecting [2, 9) ends on the third line without touching
        // it: last steps back from 2 to 1, and 1 - 0 + 1 gives 2 lines.
        if (text.LineStart(last) == selEnd)
            --last;
        place.selectedLines = last - text.LineOfPosition(selStart) + 1;
    }
    return place;
}

QString PlaceCaption(const CaretPlace& place) {
    if (place.selectedCharacters > 0)
        return QStringLiteral("已选 %1 字符, %2 行")
            .arg(place.selectedCharacters)
            .arg(place.selectedLines);
    return QStringLiteral("行 %1, 列 %2").arg(place.line).arg(place.column);
}

QString LineColumnText(const CaretPlace& place) {
    return QStringLiteral("%1:%2").arg(place.line).arg(place.column);
}

namespace {

// Digits from the start of text, saturating; how many units they took in `used`.
std::optional<qint64> Number(QStringView text, qsizetype* used) {
    qint64 value = 0;
    qsizetype i = 0;
    for (; i < text.size() && text[i].isDigit(); ++i) {
        const int digit = text[i].digitValue();
        constexpr qint64 most = std::numeric_limits<qint64>::max();
        // Compares before multiplying, so the product cannot overflow. Once at the maximum the
        // value stays there while the loop goes on eating digits, which keeps `used` at the full
        // length of the number.
        value = value > (most - digit) / 10 ? most : value * 10 + digit;
    }
    *used = i;
    if (i == 0)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<LineColumn> ParseLineColumn(QStringView text) {
    text = text.trimmed();
    qsizetype used = 0;
    const std::optional<qint64> line = Number(text, &used);
    if (!line)
        return std::nullopt;
    LineColumn where{*line, 1};
    text = text.sliced(used);
    if (text.isEmpty())
        return where;
    if (text[0] != u':' && text[0] != u'\uFF1A')
        return std::nullopt;
    const std::optional<qint64> column = Number(text.sliced(1), &used);
    // The 1 stands for the colon: "12:5x" is refused because one digit was used where two units
    // remain, and "12:" because there is no digit at all.
    if (!column || used != text.size() - 1)
        return std::nullopt;
    where.column = *column;
    return where;
}

qsizetype PositionOf(const TextBuffer& text, const LineColumn& where) {
    const qsizetype line = qsizetype(std::clamp<qint64>(where.line, 1, text.LineCount())) - 1;
    const qsizetype start = text.LineStart(line);
    const qsizetype length = text.LineLength(line);
    // Each character is one unit or two: twice the column is all that can be needed.
    const qint64 wanted = std::max<qint64>(where.column, 1) - 1;
    // A column past the line's length is settled first, so a saturated one is never doubled.
    // Column 4 gives wanted 3 and reads at most 6 units.
    const qint64 need = wanted >= length ? length : std::min<qint64>(length, 2 * wanted);
    const QString head = text.Read(start, qsizetype(need));
    qsizetype at = 0;
    for (qint64 n = 0; n < wanted && at < head.size(); ++n)
        at += head[at].isHighSurrogate() && at + 1 < head.size() && head[at + 1].isLowSurrogate()
                  ? 2
                  : 1;
    return start + at;
}
