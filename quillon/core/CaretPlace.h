#pragma once
// Where the caret stands, as the top bar tells it and the go-to-line dialog takes it: lines and
// columns count from 1, a line is a line of the text however the view wraps it, and a column
// counts characters as a person does (a surrogate pair is one, a tab is one). Every lookup is a
// line lookup of the buffer, O(log n), so the place can follow each caret move of any document.

#include <QString>
#include <QStringView>

#include <optional>

class TextBuffer;

struct CaretPlace {
    qsizetype line = 1;
    qsizetype column = 1;
    // With a selection: its characters (a line break is one) and the lines it reaches into; a
    // selection that ends at the start of a line does not count that line.
    qsizetype selectedCharacters = 0;
    qsizetype selectedLines = 0;
};

// The place of the caret at `caret` with [selStart, selEnd) selected (empty for none).
CaretPlace PlaceOf(const TextBuffer& text, qsizetype caret, qsizetype selStart, qsizetype selEnd);

// What the top bar shows: "行 12, 列 5", or with a selection "已选 34 字符, 2 行".
QString PlaceCaption(const CaretPlace& place);
// What the go-to-line field starts with: "12:5".
QString LineColumnText(const CaretPlace& place);

struct LineColumn {
    qint64 line = 1;
    qint64 column = 1;
};

// "N" or "N:C", digits only (a full-width colon and digits as typed with a Chinese input method
// count too), blanks around them allowed; nothing for anything else. Numbers too large for 64 bits
// are taken as the largest, which lies past the end of any text.
std::optional<LineColumn> ParseLineColumn(QStringView text);

// The position of a line and column; a line past the end is the last line, a column past the
// line's end is the line's end, and 0 is taken as 1.
qsizetype PositionOf(const TextBuffer& text, const LineColumn& where);
