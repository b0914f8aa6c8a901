/*
 * Shows a TextBuffer in a scrolling viewport and turns keys, mouse and input-method events into
 * edits of it. A place on screen is a Row, a buffer line and a wrapped row within it, and the view
 * is anchored at m_topLine and m_topRow; painting, hit testing and caret geometry count from
 * there. Lines are laid out when first asked for and kept until text, font, wrapping, wrap width
 * or composed text changes, so the kept layouts must be dropped before rows are counted again.
 * Edits go to the buffer, whose notice comes back through OnChange, which shifts the caret, anchor
 * and top line and queues one scroll bar update. The scroll bars are set from the anchor with
 * m_settingScroll raised, so that their signals don't move the view a second time.
 */
#include "TextView.h"

#include "TextViewAccessible.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleHints>
#include <QTextLine>

#include <algorithm>
#include <cmath>

namespace {

// Lines longer than this are never laid out whole: only the part on screen is.
constexpr qsizetype LongLine = 4096;
// The left margin, and the top margin above the first row.
constexpr int Margin = 4;
// A window of a long line starts on a multiple of this, so small scrolls keep the same window.
constexpr qsizetype WindowAlign = 64;
// After this many blinks without input the caret stays on and the blink timer stops: an idle
// editor uses no processor time at all.
constexpr int BlinksBeforeRest = 20;
// More selected text than this is not offered as the primary selection: copying it on every
// selection would stall the window.
constexpr qsizetype PrimaryLimit = qsizetype(16) << 20;

// The classes that word movement and double-click selection group characters by: a word ends where
// the class changes.
enum class CharClass { Space, Word, Other };

CharClass ClassOf(char16_t c) {
    if (c == u'\n' || QChar::isSpace(c))
        return CharClass::Space;
    // One half of a surrogate pair can't be looked up by itself, so both halves count as Word and
    // stay in one run. Marks do too, which keeps a combining accent with its letter.
    if (QChar::isLetterOrNumber(c) || c == u'_' || QChar::isSurrogate(c) || QChar::isMark(c))
        return CharClass::Word;
    return CharClass::Other;
}

// What is drawn for a line: characters that would break the row are shown as visible symbols of
// the same length, so offsets stay those of the text.
QString Displayable(QString text) {
    // A line separator left in would make QTextLayout start a second row, while without wrapping
    // every line is counted as one row, so it would be drawn over the line below.
    for (QChar& c : text)
        if (c == QChar::LineSeparator || c == u'\r')
            c = QChar(0x21B5);
    return text;
}

} // namespace

// The measured form of one buffer line, with offsets counted from its start. A short line holds a
// real QTextLayout. A long one has a null layout: wrapped, its rows are worked out from perRow,
// and unwrapped it is one row shown through a moving window. Check isLong before touching layout.
struct TextView::LineLayout {
    qsizetype start = 0;
    qsizetype length = 0;
    bool isLong = false;
    int rows = 1;
    qsizetype perRow = 0;                // long lines with wrapping: units per row
    std::unique_ptr<QTextLayout> layout; // short lines only
    // Where the text being composed stands in the layout (short lines only), or -1. The layout
    // holds it between the characters, so layout positions behind it are shifted by its length.
    qsizetype preeditAt = -1;
    int preeditLength = 0;
    // With the composed text at 3 and 2 units long, offset 3 stays 3 and offset 4 becomes 6. The
    // offset at the composition itself maps to its front, and CaretRect adds the width of the part
    // before the composing cursor.
    int ToLayout(qsizetype offset) const {
        return int(preeditAt >= 0 && offset > preeditAt ? offset + preeditLength : offset);
    }
    // The way back from ToLayout: with the same numbers, layout position 6 gives 4, and 4, inside
    // the composed text, gives 3, because that text has no offsets of its own in the buffer.
    qsizetype FromLayout(int position) const {
        if (preeditAt < 0 || position <= preeditAt)
            return position;
        return std::max<qsizetype>(preeditAt, position - preeditLength);
    }
};

TextView::TextView(TextBuffer& buffer, QWidget* parent)
    : QAbstractScrollArea(parent), m_buffer(buffer) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setFrameShape(QFrame::NoFrame);
    viewport()->setCursor(Qt::IBeamCursor);
    // Qt then doesn't clear the background first, so paintEvent has to fill the whole clip itself.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    InstallTextViewAccessibility();
    // The callback holds this, so the destructor must unsubscribe, and the buffer has to be alive
    // still at that point.
    m_listener = m_buffer.Subscribe([this](const TextChange& c) { OnChange(c); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this, &TextView::OnVerticalAction);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &TextView::OnVerticalValue);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        if (m_settingScroll)
            return;
        m_scrollX = value;
        viewport()->update();
    });
    // The font goes first: it sets the row height that VisibleRows divides by and the character
    // width the scroll bars are computed from, and SetWordWrap uses both.
    SetTextFont(font());
    SetWordWrap(false);
}

TextView::~TextView() {
    m_buffer.Unsubscribe(m_listener);
}

// --- Layout ------------------------------------------------------------------------------------

bool TextView::IsLong(qsizetype lineLength) const {
    return lineLength > LongLine;
}

int TextView::WrapWidth() const {
    // At least 1, because the row estimate divides by it and the view can be narrower than its
    // margins.
    return std::max(1, viewport()->width() - 2 * Margin);
}

int TextView::VisibleRows() const {
    // Whole rows only, so a row cut off at the bottom isn't counted: 404 pixels of height with
    // rows of 20 give (404 - 4) / 20 = 20. The result is at least 1, even for a view too low for
    // one row.
    return std::max(1, (viewport()->height() - Margin) / m_rowHeight);
}

// Lays out one piece of text, either a whole short line or a part of a long one. The result
// belongs to the caller; Layout keeps the ones for short lines, and those for parts of long lines
// are made anew at each use.
std::unique_ptr<QTextLayout> TextView::MakeLayout(const QString& text, bool wrap,
                                                  qsizetype preeditAt) const {
    auto layout = std::make_unique<QTextLayout>(Displayable(text), m_font);
    if (preeditAt >= 0)
        layout->setPreeditArea(int(preeditAt), m_preedit);
    QTextOption option;
    option.setWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    option.setTabStopDistance(m_tabWidth);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    for (int row = 0;; ++row) {
        QTextLine line = layout->createLine();
        if (!line.isValid())
            break;
        // Without wrapping the width is so large that the text stays on one row.
        line.setLineWidth(wrap ? WrapWidth() : 1e9);
        // Rows sit on a fixed grid of m_rowHeight instead of their natural heights. Painting and
        // hit testing turn rows into y by multiplying, so a row made taller by a fallback font
        // must not push the others down.
        line.setPosition(QPointF(0, row * m_rowHeight));
    }
    layout->endLayout();
    return layout;
}

// Returns the kept layout of a line, making it if needed. The reference stays good while other
// lines are added, since the map holds pointers, but ends when the map is cleared, by ClearLayouts
// or by a call here that finds more than 4096 lines. Don't hold it across calls for other lines.
const TextView::LineLayout& TextView::Layout(qsizetype line) const {
    auto found = m_layouts.find(line);
    if (found != m_layouts.end())
        return *found->second;
    // Only what is on screen is kept; a long scroll would otherwise fill this without bound.
    if (m_layouts.size() > 4096)
        m_layouts.clear();
    auto l = std::make_unique<LineLayout>();
    l->start = m_buffer.LineStart(line);
    l->length = m_buffer.LineLength(line);
    l->isLong = IsLong(l->length);
    if (!l->isLong) {
        // The text being composed pushes the line's text aside, as typed text would.
        if (!m_preedit.isEmpty() && m_caret >= l->start && m_caret <= l->start + l->length) {
            // A caret at either end of the line counts as on it, so composing works at the start,
            // at the end and in an empty line.
            l->preeditAt = m_caret - l->start;
            l->preeditLength = int(m_preedit.size());
        }
        l->layout = MakeLayout(m_buffer.Read(l->start, l->length), m_wrap, l->preeditAt);
        l->rows = std::max(1, l->layout->lineCount());
        // LongestLine counts units, not pixels, and wide characters can make a line wider than
        // that count times the width of an x. The greatest real width met so far corrects the
        // horizontal range.
        if (!m_wrap && l->layout->lineCount() > 0)
            m_widestSeen = std::max(m_widestSeen, l->layout->lineAt(0).naturalTextWidth());
    } else if (m_wrap) {
        // Rows of a long wrapped line hold a fixed number of units and aren't broken at words, so
        // any row can be found by division without laying out the line. With a wrap width of 800
        // and characters of 8, perRow is 100 and 5001 units make (5001 + 99) / 100 = 51 rows.
        l->perRow = std::max<qsizetype>(1, qsizetype(WrapWidth() / m_charWidth));
        l->rows = int(std::min<qsizetype>((l->length + l->perRow - 1) / l->perRow, INT_MAX / 2));
    }
    return *m_layouts.emplace(line, std::move(l)).first->second;
}

// Drops each kept line, and with them the references Layout has handed out; fetch a line again
// after calling this.
void TextView::ClearLayouts() const {
    m_layouts.clear();
}

int TextView::RowsOf(qsizetype line) const {
    // Without wrapping the answer needs no layout, which keeps row counting cheap in large files.
    return m_wrap ? Layout(line).rows : 1;
}

// Gives a row's first offset within its line and its length, both in units of the buffer's text,
// with composed text taken out. For a long line of 5001 units at 100 per row, row 50 starts at
// 5000 and has min(100, 1) = 1 unit.
std::pair<qsizetype, qsizetype> TextView::RowRange(qsizetype line, int row) const {
    const LineLayout& l = Layout(line);
    if (!l.isLong) {
        const QTextLine tl = l.layout->lineAt(std::clamp(row, 0, l.layout->lineCount() - 1));
        const qsizetype from = l.FromLayout(tl.textStart());
        return {from, l.FromLayout(tl.textStart() + tl.textLength()) - from};
    }
    if (!m_wrap)
        return {0, l.length};
    const qsizetype from = qsizetype(row) * l.perRow;
    return {from, std::min(l.perRow, l.length - from)};
}

// Finds the row that holds a position. An offset where one wrapped row ends and the next begins
// belongs to the later one, so the end of a row can't be told from the start of the next.
TextView::Row TextView::RowOf(qsizetype pos) const {
    const qsizetype line = m_buffer.LineOfPosition(pos);
    const LineLayout& l = Layout(line);
    const qsizetype offset = pos - l.start;
    if (!l.isLong)
        return {line, std::max(0, l.layout->lineForTextPosition(l.ToLayout(offset)).lineNumber())};
    if (!m_wrap)
        return {line, 0};
    // The end of a line that fills its last row exactly needs the limit: 5000 units at 100 per row
    // have rows 0 to 49, but 5000 / 100 is 50.
    return {line, int(std::min<qsizetype>(offset / l.perRow, l.rows - 1))};
}

// A long line is shown a window at a time: this much around what the scroll position shows.
static std::pair<qsizetype, qsizetype> LongWindow(int scrollX, int width, qreal charWidth,
                                                  qsizetype length) {
    // Scrolled to 8000 in a view 800 wide with characters of 8, first is 1000. The window starts
    // at 1000 / 64 * 64 - 64 = 896 and ends at 1000 + 100 + 128 = 1228, so there is some text to
    // spare on both sides.
    const qsizetype first = qsizetype(scrollX / charWidth);
    const qsizetype from = std::max<qsizetype>(0, first / WindowAlign * WindowAlign - WindowAlign);
    const qsizetype to = std::min(length, first + qsizetype(width / charWidth) + 2 * WindowAlign);
    // Scrolled beyond the line's end, as happens when another line is longer, this gives an empty
    // window at the end instead of a negative length.
    return {std::min(from, length), std::max<qsizetype>(to - std::min(from, length), 0)};
}

// The x of a position from the start of the row's content, without the margin or the horizontal
// scroll; callers add those. PositionInRow is the way back.
qreal TextView::XOf(qsizetype pos) const {
    const Row r = RowOf(pos);
    const LineLayout& l = Layout(r.line);
    const qsizetype offset = pos - l.start;
    if (!l.isLong)
        return l.layout->lineAt(r.row).cursorToX(l.ToLayout(offset));
    const auto [from, length] =
        m_wrap ? RowRange(r.line, r.row)
               : LongWindow(m_scrollX, viewport()->width(), m_charWidth, l.length);
    // Outside the window nothing is measured, so the place is estimated from the character width.
    // That is enough to scroll there, after which the window covers the position and it is
    // measured.
    if (offset < from || offset > from + length)
        return offset * m_charWidth;
    const auto piece = MakeLayout(m_buffer.Read(l.start + from, length), false);
    // An unwrapped window is placed where the estimate puts its first unit. Painting, XOf and
    // PositionInRow must use the same base, or clicks and the caret would part from the drawn
    // text.
    const qreal base = m_wrap ? 0 : from * m_charWidth;
    return base + piece->lineAt(0).cursorToX(int(offset - from));
}

// The position nearest to x in a row, with x counted as XOf counts it. The row must exist; Step
// and RowOf give such rows.
qsizetype TextView::PositionInRow(Row row, qreal x) const {
    const LineLayout& l = Layout(row.line);
    if (!l.isLong)
        return l.start + l.FromLayout(l.layout->lineAt(row.row).xToCursor(x));
    const auto [from, length] =
        m_wrap ? RowRange(row.line, row.row)
               : LongWindow(m_scrollX, viewport()->width(), m_charWidth, l.length);
    const qreal base = m_wrap ? 0 : from * m_charWidth;
    const auto piece = MakeLayout(m_buffer.Read(l.start + from, length), false);
    qsizetype offset = from + piece->lineAt(0).xToCursor(x - base);
    // The end of a wrapped row is the start of the next one; stay on this row.
    if (m_wrap && offset == from + length && row.row + 1 < l.rows)
        --offset;
    // A long line is cut by counting units, so a cut can fall inside a surrogate pair, as can the
    // step back above. Normalized moves such a position to the start of the pair.
    return Normalized(l.start + offset);
}

// Moves by a number of rows, down if positive, and stops at the first or last row of the text.
// While wrapping it lays out each line it passes, so it suits steps of about a screen, not jumps
// through the file.
TextView::Row TextView::Step(Row from, qsizetype rows) const {
    Row r = from;
    const qsizetype lastLine = m_buffer.LineCount() - 1;
    if (!m_wrap) {
        r.line = std::clamp<qsizetype>(r.line + rows, 0, lastLine);
        r.row = 0;
        return r;
    }
    while (rows > 0) {
        const qsizetype left = RowsOf(r.line) - 1 - r.row;
        if (rows <= left) {
            r.row += int(rows);
            return r;
        }
        if (r.line == lastLine) {
            r.row += int(left);
            return r;
        }
        rows -= left + 1;
        ++r.line;
        r.row = 0;
    }
    while (rows < 0) {
        if (-rows <= r.row) {
            r.row += int(rows);
            return r;
        }
        if (r.line == 0) {
            r.row = 0;
            return r;
        }
        rows += r.row + 1;
        --r.line;
        r.row = RowsOf(r.line) - 1;
    }
    return r;
}

// Counts the rows from a down to b; a must not come after b. While wrapping it stops adding lines
// once the count passes limit, so a result above limit only means that b is further away than
// that. This keeps a test for being on screen from laying out the whole file.
qsizetype TextView::RowsBetween(Row a, Row b, qsizetype limit) const {
    if (!m_wrap)
        return b.line - a.line;
    if (a.line == b.line)
        return b.row - a.row;
    qsizetype n = RowsOf(a.line) - a.row;
    for (qsizetype line = a.line + 1; line < b.line && n <= limit; ++line)
        n += RowsOf(line);
    return n + b.row;
}

// The text position under a point of the viewport. Points above the first row count as in it, and
// points below the text as in its last row.
qsizetype TextView::PositionAt(QPoint point) const {
    const qsizetype rows = std::max(0, point.y() - Margin) / m_rowHeight;
    const Row row = Step({m_topLine, m_topRow}, rows);
    return PositionInRow(row, point.x() - Margin + m_scrollX);
}

// The caret-sized box of a position in viewport coordinates, or an invalid rectangle when its row
// is above the view or well below it. Callers test isValid. It may still lie off to the side.
QRect TextView::RectOf(qsizetype pos) const {
    pos = Normalized(pos);
    const Row r = RowOf(pos);
    const Row top{m_topLine, m_topRow};
    if (r.line < top.line || (r.line == top.line && r.row < top.row))
        return {};
    // One row more than the whole ones is let through, for the row that shows only partly at the
    // bottom.
    const qsizetype rows = RowsBetween(top, r, VisibleRows() + 1);
    if (rows > VisibleRows() + 1)
        return {};
    const int x = int(XOf(pos)) + Margin - m_scrollX;
    return QRect(x, Margin + int(rows) * m_rowHeight, 2, m_rowHeight);
}

QRect TextView::CaretRect() const {
    // The caret's offset maps to the front of the composed text, so the part of it before the
    // composing cursor is added to reach where the user is typing.
    QRect r = RectOf(m_caret);
    if (r.isValid() && !m_preedit.isEmpty())
        r.translate(int(QFontMetricsF(m_font).horizontalAdvance(m_preedit.left(m_preeditCursor))),
                    0);
    return r;
}

// --- Painting ----------------------------------------------------------------------------------

QList<QTextLayout::FormatRange> TextView::Decorations(qsizetype start, qsizetype length,
                                                      QStringView text) const {
    // All ranges count from start, which is the line's start or that of the window shown. They are
    // clipped to length where they come from the whole document.
    QList<QTextLayout::FormatRange> ranges;
    if (linkFinder) {
        for (const auto& [at, n] : linkFinder(text)) {
            QTextLayout::FormatRange link;
            link.start = int(at);
            link.length = int(n);
            link.format.setFontUnderline(true);
            ranges << link;
        }
    }
    // Under the selection, which is drawn after them.
    const auto firstMark =
        std::lower_bound(m_marks.begin(), m_marks.end(), start, [](const auto& mark, qsizetype at) {
            // Skips the marks that end at or before start. The search relies on the marks being in
            // order and not overlapping.
            return mark.first + mark.second <= at;
        });
    for (auto mark = firstMark; mark != m_marks.end() && mark->first < start + length; ++mark) {
        QTextLayout::FormatRange range;
        // A mark that begins earlier is cut to the part shown: with start 100, a mark at 95 of
        // length 10 gives start 0 and length 105 - 100 = 5.
        range.start = int(std::max<qsizetype>(mark->first - start, 0));
        range.length =
            int(std::min(mark->first + mark->second, start + length) - start) - range.start;
        range.format.setBackground(markColor);
        ranges << range;
    }
    const qsizetype from = std::max(SelectionStart(), start);
    const qsizetype to = std::min(SelectionEnd(), start + length);
    if (from < to) {
        QTextLayout::FormatRange sel;
        sel.start = int(from - start);
        sel.length = int(to - from);
        sel.format.setBackground(palette().color(QPalette::Highlight));
        sel.format.setForeground(palette().color(QPalette::HighlightedText));
        ranges << sel;
    }
    return ranges;
}

void TextView::RefreshMarks() {
    // No real range has negative ends, so the next paint is bound to ask the finder again.
    m_marksRange = {-1, -1};
    m_marks.clear();
    viewport()->update();
}

// Asked once for the text on screen, and again only when that text or the document changes.
void TextView::FindMarks() {
    if (!markFinder) {
        m_marks.clear();
        return;
    }
    // The range runs from the view's top left corner to its bottom right, so any scroll or resize
    // that brings other text into view changes it and leads to a new search.
    const std::pair range{PositionAt(QPoint(0, 0)),
                          PositionAt(QPoint(viewport()->width(), viewport()->height()))};
    if (range == m_marksRange && m_marksRevision == m_buffer.Revision())
        return;
    m_marksRange = range;
    m_marksRevision = m_buffer.Revision();
    m_marks = markFinder(range.first, range.second);
}

void TextView::paintEvent(QPaintEvent* event) {
    // Comes before drawing because Decorations reads the marks it finds.
    FindMarks();
    QPainter p(viewport());
    const QRect clip = event->rect();
    p.fillRect(clip, palette().color(QPalette::Base));
    p.setPen(palette().color(QPalette::Text));
    p.setFont(m_font);
    const QColor selection = palette().color(QPalette::Highlight);
    const qsizetype lastLine = m_buffer.LineCount() - 1;
    const int height = viewport()->height();
    const int width = viewport()->width();

    int y = Margin;
    Row row{m_topLine, m_topRow};
    while (y < height) {
        const LineLayout& l = Layout(row.line);
        const int rows = m_wrap ? l.rows : 1;
        if (!l.isLong) {
            // QTextLayout's text leaves out the composed text, so the ranges come in offsets of
            // the line. Drawing counts the composed text in, hence the shift of those at or behind
            // it below.
            const QString text = l.layout->text();
            auto ranges = Decorations(l.start, l.length, text);
            if (l.preeditAt >= 0) {
                for (QTextLayout::FormatRange& r : ranges)
                    if (r.start >= l.preeditAt)
                        r.start += l.preeditLength;
                QTextLayout::FormatRange composing;
                composing.start = int(l.preeditAt);
                composing.length = l.preeditLength;
                composing.format.setFontUnderline(true);
                ranges << composing;
            }
            // The layout holds the whole line, so it is drawn higher by the rows scrolled off:
            // with top row 2, rows of 20 and y at 4, the origin is -36 and row 2 lands at 4.
            const QPointF origin(Margin - m_scrollX, y - row.row * m_rowHeight);
            l.layout->draw(&p, origin,
                           QList<QTextLayout::FormatRange>(ranges.begin(), ranges.end()),
                           QRectF(clip));
            // Leaves y just below the line's last row, from where the fill for a selected line
            // break goes back one row.
            y += (rows - row.row) * m_rowHeight;
        } else {
            // Only the rows that reach the screen are read and laid out, so the cost depends on
            // the view's height and not on the line's length.
            for (int r = row.row; r < rows && y < height; ++r, y += m_rowHeight) {
                const auto [from, length] =
                    m_wrap ? RowRange(row.line, r)
                           : LongWindow(m_scrollX, width, m_charWidth, l.length);
                const QString text = m_buffer.Read(l.start + from, length);
                const auto piece = MakeLayout(text, false);
                const auto ranges = Decorations(l.start + from, length, text);
                const qreal x = Margin - m_scrollX + (m_wrap ? 0 : from * m_charWidth);
                piece->draw(&p, QPointF(x, y),
                            QList<QTextLayout::FormatRange>(ranges.begin(), ranges.end()),
                            QRectF(clip));
            }
        }
        // A selected line break shows as a cell of selection behind the line.
        const qsizetype end = l.start + l.length;
        // The break stands at end, so it is selected when the selection starts at or before it and
        // ends behind it. The last line has no break.
        if (row.line < lastLine && SelectionStart() <= end && SelectionEnd() > end) {
            const qreal x = Margin - m_scrollX + XOf(end);
            p.fillRect(QRectF(x, y - m_rowHeight, m_charWidth, m_rowHeight), selection);
        }
        if (row.line == lastLine)
            break;
        row = {row.line + 1, 0};
    }

    const QRect caret = CaretRect();
    if (!m_preedit.isEmpty() && caret.isValid() && Layout(RowOf(m_caret).line).preeditAt < 0) {
        // In a long line, drawn a window at a time, the text being composed sits over the
        // caret's place, underlined, until it is committed.
        QFont underlined = m_font;
        underlined.setUnderline(true);
        const QRectF box(caret.left(), caret.top(),
                         QFontMetricsF(m_font).horizontalAdvance(m_preedit) + 2, m_rowHeight);
        // CaretRect has already moved to the composing cursor; this takes that width off again to
        // find where the composed text begins.
        const qreal base =
            caret.left() - QFontMetricsF(m_font).horizontalAdvance(m_preedit.left(m_preeditCursor));
        p.fillRect(box.translated(base - caret.left(), 0), palette().color(QPalette::Base));
        p.setFont(underlined);
        p.drawText(QPointF(base, caret.top() + m_ascent), m_preedit);
        p.setFont(m_font);
    }
    if (hasFocus() && m_caretShown && caret.isValid())
        p.fillRect(caret, palette().color(QPalette::Text));
}

// --- Scrolling ---------------------------------------------------------------------------------

qreal TextView::EstimatedRowsBefore(qsizetype line) const {
    if (!m_wrap)
        return qreal(line);
    return qreal(line) + qreal(m_buffer.LineStart(line)) * m_charWidth / WrapWidth();
}

qsizetype TextView::LongestLine() const {
    // -1 means not known; the buffer is then asked once and OnChange keeps the number up to date.
    if (m_longest < 0)
        m_longest = m_buffer.LongestLine();
    return m_longest;
}

void TextView::UpdateScrollBars() {
    // setRange and setValue emit valueChanged at once; the flag makes the handlers ignore it, or
    // setting the bars would scroll the view.
    m_settingScroll = true;
    QScrollBar* v = verticalScrollBar();
    const int visible = VisibleRows();
    if (!m_wrap) {
        v->setRange(0, int(std::max<qsizetype>(0, m_buffer.LineCount() - visible)));
        v->setValue(int(m_topLine));
    } else {
        const qreal total = EstimatedRowsBefore(m_buffer.LineCount());
        const int max = int(std::max<qreal>(0, std::ceil(total) - visible));
        // The estimate can put the current top beyond the estimated maximum. The range is widened
        // to hold it, or setValue would cut it and the bar would disagree with the view.
        v->setRange(0, std::max(max, int(EstimatedRowsBefore(m_topLine)) + m_topRow));
        v->setValue(int(EstimatedRowsBefore(m_topLine)) + m_topRow);
    }
    v->setPageStep(visible);
    v->setSingleStep(1);

    QScrollBar* h = horizontalScrollBar();
    if (m_wrap) {
        h->setRange(0, 0);
        m_scrollX = 0;
    } else {
        // The greater of the estimated and the measured width, with both margins and room for the
        // caret, which is 2 wide, behind the last character.
        const qreal content = std::max(LongestLine() * m_charWidth, m_widestSeen) + 2 * Margin + 2;
        const int max =
            int(std::min<qreal>(std::max<qreal>(0, content - viewport()->width()), INT_MAX / 2));
        // The range never ends before the current scroll position, so the bar can show it even
        // when the content has become narrower.
        h->setRange(0, std::max(max, m_scrollX));
        h->setPageStep(viewport()->width());
        h->setSingleStep(std::max(1, int(m_charWidth * 4)));
        h->setValue(m_scrollX);
    }
    m_settingScroll = false;
}

// Takes a row even when its numbers are out of range, brings it inside the text, and then updates
// the bars and the display. The line is limited first, since the limit for the row depends on it.
void TextView::SetTop(Row top) {
    m_topLine = std::clamp<qsizetype>(top.line, 0, m_buffer.LineCount() - 1);
    m_topRow = std::clamp(top.row, 0, RowsOf(m_topLine) - 1);
    ClampTop();
    UpdateScrollBars();
    viewport()->update();
}

void TextView::ClampTop() {
    // No scrolling past the point where the last row sits at the bottom.
    const qsizetype lastLine = m_buffer.LineCount() - 1;
    const Row last{lastLine, RowsOf(lastLine) - 1};
    const qsizetype visible = VisibleRows();
    // With 20 visible rows the last row must be at least 19 below the top; if it is nearer, the
    // top becomes the row 19 above the last. Text shorter than the view ends up at its first row,
    // where Step stops. The bars and the repaint are left to the caller.
    if (RowsBetween({m_topLine, m_topRow}, last, visible) < visible - 1) {
        const Row top = Step(last, -(visible - 1));
        m_topLine = top.line;
        m_topRow = top.row;
    }
}

void TextView::OnVerticalAction(int action) {
    if (!m_wrap || m_settingScroll)
        return;
    // Steps and pages walk the real rows; the slider's own idea of them is only an estimate.
    qsizetype rows = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        rows = 1;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        rows = -1;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        // One row of the old page stays in view to keep the reader's place.
        rows = VisibleRows() - 1;
        break;
    case QAbstractSlider::SliderPageStepSub:
        rows = -(VisibleRows() - 1);
        break;
    default:
        return;
    }
    const Row top = Step({m_topLine, m_topRow}, rows);
    m_settingScroll = true;
    // Qt moves the slider by its own step before this signal and takes the value from the slider
    // after it. Putting the estimate for the real row there keeps that step from arriving in
    // OnVerticalValue as a second scroll.
    verticalScrollBar()->setSliderPosition(int(EstimatedRowsBefore(top.line)) + top.row);
    m_settingScroll = false;
    SetTop(top);
}

void TextView::OnVerticalValue(int value) {
    if (m_settingScroll)
        return;
    if (!m_wrap) {
        SetTop({value, 0});
        return;
    }
    // The line whose estimated first row is the last one at or before the value.
    qsizetype lo = 0;
    qsizetype hi = m_buffer.LineCount() - 1;
    while (lo < hi) {
        // Rounded up so that the search always ends: with lo 4 and hi 5, mid is 5, while rounding
        // down would give 4 and lo = mid would change nothing.
        const qsizetype mid = lo + (hi - lo + 1) / 2;
        if (EstimatedRowsBefore(mid) <= value)
            lo = mid;
        else
            hi = mid - 1;
    }
    // What is left of the value counts as rows inside the line: an estimated start of 50.4 and a
    // value of 53 give row 3, held below to the rows the line really has.
    const int row = int(std::max<qreal>(0, value - std::floor(EstimatedRowsBefore(lo))));
    SetTop({lo, std::min(row, RowsOf(lo) - 1)});
}

void TextView::wheelEvent(QWheelEvent* event) {
    const QPoint delta = event->angleDelta();
    if ((event->modifiers() & Qt::ControlModifier) && zoomWheel) {
        // Fine-grained wheels and touchpads send parts of a notch; they add up.
        m_zoomDelta += delta.y();
        // A full notch is 120. Three parts of 50 add up to 150, which makes one zoom step and
        // leaves 30 for the next event.
        const int notches = m_zoomDelta / 120;
        m_zoomDelta -= notches * 120;
        if (notches != 0)
            zoomWheel(notches);
        event->accept();
        return;
    }
    // Shift turns an ordinary wheel sideways; a wheel or touchpad with its own horizontal delta
    // needs no key.
    const bool sideways = delta.x() != 0 || (event->modifiers() & Qt::ShiftModifier);
    const int steps = (sideways ? (delta.x() ? delta.x() : delta.y()) : delta.y());
    if (sideways && !m_wrap) {
        // One notch moves eight characters: 120 * 8 / 15 = 64 pixels when a character is 8 wide.
        m_scrollX = std::clamp(m_scrollX - steps * int(m_charWidth) / 15, 0,
                               horizontalScrollBar()->maximum());
        UpdateScrollBars();
        viewport()->update();
    } else if (!sideways) {
        // Turning away from the user gives a positive delta and moves up: a notch at three lines
        // is -120 * 3 / 120 = -3 rows.
        const int rows = -steps * QApplication::wheelScrollLines() / 120;
        SetTop(Step({m_topLine, m_topRow}, rows));
    }
    event->accept();
}

// Scrolls no further than needed: a caret above the view gets the top row, one below it the last
// whole row, and one in view leaves the rows as they are. The bars and the display are updated in
// either case.
void TextView::EnsureCaretVisible() {
    const Row r = RowOf(m_caret);
    const Row top{m_topLine, m_topRow};
    const qsizetype visible = VisibleRows();
    if (r.line < top.line || (r.line == top.line && r.row < top.row))
        m_topLine = r.line, m_topRow = r.row;
    else if (RowsBetween(top, r, visible) >= visible) {
        const Row t = Step(r, -(visible - 1));
        m_topLine = t.line;
        m_topRow = t.row;
    }
    if (!m_wrap) {
        const int x = int(XOf(m_caret));
        const int room = viewport()->width() - 2 * Margin - 2;
        // Sideways the view jumps a quarter of its width past the caret, so typing doesn't scroll
        // at each character: with room 800, scroll 0 and the caret at 1000, the scroll becomes
        // 1000 - 600 = 400 and the caret shows at 600.
        if (x < m_scrollX)
            m_scrollX = std::max(0, x - room / 4);
        else if (x > m_scrollX + room)
            m_scrollX = x - room * 3 / 4;
    }
    ClampTop();
    UpdateScrollBars();
    viewport()->update();
}

void TextView::CenterCaret() {
    // Before the view is shown its height isn't settled, so there is no middle to go to yet. The
    // flag makes showEvent call this again.
    m_centerWhenShown = !isVisible();
    if (m_centerWhenShown)
        return;
    const Row top = Step(RowOf(m_caret), -(VisibleRows() - 1) / 2);
    m_topLine = top.line;
    m_topRow = top.row;
    EnsureCaretVisible(); // the caret's column, and no scrolling past the end
}

void TextView::showEvent(QShowEvent* event) {
    QAbstractScrollArea::showEvent(event);
    if (m_centerWhenShown)
        CenterCaret();
}

void TextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    // Only wrapped rows depend on the width, so unwrapped layouts outlive a resize. Dropping them
    // comes before ClampTop, which counts rows.
    if (m_wrap)
        ClearLayouts();
    ClampTop();
    UpdateScrollBars();
}

// --- Settings ----------------------------------------------------------------------------------

void TextView::SetWordWrap(bool wrap) {
    // The line at the top stays at the top through the switch, shown from its first row, since row
    // numbers of the old wrapping mean nothing in the new one.
    const qsizetype keep = m_buffer.LineStart(m_topLine);
    m_wrap = wrap;
    setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ClearLayouts();
    m_topLine = m_buffer.LineOfPosition(keep);
    m_topRow = 0;
    m_scrollX = 0;
    ClampTop();
    UpdateScrollBars();
    viewport()->update();
}

void TextView::SetTextFont(const QFont& font) {
    m_font = font;
    const QFontMetricsF fm(m_font);
    // The row height and the character width are kept at 1 or more because rows, columns and
    // estimates are found by dividing by them.
    m_rowHeight = std::max(1, int(std::ceil(fm.height())));
    m_ascent = int(std::ceil(fm.ascent()));
    m_charWidth = std::max<qreal>(1, fm.horizontalAdvance(u'x'));
    m_tabWidth = 8 * fm.horizontalAdvance(u' ');
    // The width was measured in the old font and would leave the horizontal range wrong.
    m_widestSeen = 0;
    ClearLayouts();
    ClampTop();
    UpdateScrollBars();
    viewport()->update();
}

// --- Changes -----------------------------------------------------------------------------------

void TextView::OnChange(const TextChange& change) {
    // Kept layouts store where their lines start, so an edit outdates those of later lines too,
    // not only the one it touched.
    ClearLayouts();
    if (change.reset) {
        m_caret = m_anchor = 0;
        m_topLine = 0;
        m_topRow = 0;
        m_scrollX = 0;
        m_longest = -1;
        m_widestSeen = 0;
    } else {
        // Carries a position across the edit. With 5 units at 10 replaced by 2, position 20
        // becomes 17 and 12, inside the removed part, becomes 10. A position exactly at the edit
        // stays before the new text, so the typing methods set the caret behind it themselves.
        auto follow = [&](qsizetype p) {
            if (p <= change.position)
                return p;
            if (p >= change.position + change.removed)
                return p + change.inserted - change.removed;
            return change.position;
        };
        m_caret = follow(m_caret);
        m_anchor = follow(m_anchor);
        // Edits above the view move the top line along by the lines added or removed, so the same
        // text stays on screen.
        if (m_topLine > change.firstLine)
            m_topLine = std::clamp<qsizetype>(m_topLine + change.linesAdded, change.firstLine,
                                              m_buffer.LineCount() - 1);
        m_topRow = 0;
        // The longest line only grows here; a full count waits for the next load.
        if (m_longest >= 0) {
            // After such a large insertion the length is marked unknown, and LongestLine asks the
            // buffer for it when the scroll bars are next updated.
            if (change.linesAdded > 1000) {
                m_longest = -1;
            } else {
                const qsizetype last = change.firstLine + std::max<qsizetype>(0, change.linesAdded);
                for (qsizetype line = change.firstLine; line <= last; ++line)
                    m_longest = std::max(m_longest, m_buffer.LineLength(line));
            }
        }
    }
    m_topLine = std::min(m_topLine, m_buffer.LineCount() - 1);
    if (!m_scrollPending) {
        // Many edits in a row (a replace all) update the scroll bars once.
        m_scrollPending = true;
        // Runs when control returns to the event loop. With this as the context object, Qt drops
        // the call if the view is destroyed before then.
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_scrollPending = false;
                ClampTop();
                UpdateScrollBars();
            },
            Qt::QueuedConnection);
    }
    viewport()->update();
    // The listeners come last, when the caret, anchor and top line already fit the new text,
    // because they may ask the view about them.
    AnnounceChange(this, change);
    if (textChanged)
        textChanged();
    if (caretMoved)
        caretMoved();
}

// --- Caret and selection -----------------------------------------------------------------------

qsizetype TextView::Normalized(qsizetype pos) const {
    // Takes any number, also negative or beyond the end, and returns a place where the caret may
    // stand. With a surrogate pair at 4 and 5, position 5 becomes 4.
    pos = std::clamp<qsizetype>(pos, 0, m_buffer.Length());
    if (pos > 0 && QChar::isLowSurrogate(m_buffer.At(pos)) &&
        QChar::isHighSurrogate(m_buffer.At(pos - 1)))
        --pos;
    return pos;
}

// Sets both ends without scrolling; a caller that wants the caret in view calls EnsureCaretVisible
// as well.
void TextView::SetSelection(qsizetype anchor, qsizetype caret) {
    m_anchor = Normalized(anchor);
    m_caret = Normalized(caret);
    // -1 makes the next vertical move take its column from the caret.
    m_wantedX = -1;
    RestartBlink();
    viewport()->update();
}

// Moves the caret and scrolls to it. With extend the anchor stays, so the selection grows or
// shrinks; without it the selection is dropped.
void TextView::MoveCaret(qsizetype pos, bool extend) {
    m_caret = Normalized(pos);
    if (!extend)
        m_anchor = m_caret;
    RestartBlink();
    EnsureCaretVisible();
}

// One step to the right. A line break is one step, a short line moves by whole characters as the
// layout sees them, accents included, and a long line, which has no layout, by code points.
qsizetype TextView::NextPosition(qsizetype pos) const {
    if (pos >= m_buffer.Length())
        return pos;
    const qsizetype line = m_buffer.LineOfPosition(pos);
    const LineLayout& l = Layout(line);
    if (pos == l.start + l.length)
        return pos + 1;
    if (!l.isLong)
        return l.start + l.FromLayout(l.layout->nextCursorPosition(l.ToLayout(pos - l.start)));
    return Normalized(pos + (QChar::isHighSurrogate(m_buffer.At(pos)) ? 2 : 1));
}

qsizetype TextView::PreviousPosition(qsizetype pos) const {
    if (pos <= 0)
        return 0;
    const qsizetype line = m_buffer.LineOfPosition(pos);
    const LineLayout& l = Layout(line);
    if (pos == l.start)
        return pos - 1;
    if (!l.isLong)
        return l.start + l.FromLayout(l.layout->previousCursorPosition(l.ToLayout(pos - l.start)));
    // Landing on the second half of a surrogate pair, Normalized goes on to its first half, so the
    // pair is crossed in one step.
    return Normalized(pos - 1);
}

// Forward goes over the run at pos and the spaces behind it, backward over the spaces before pos
// and then the run before them. In "foo  bar" that leads from 0 to 5, and back from 8 to 5 and
// from 5 to 0.
qsizetype TextView::WordBoundary(qsizetype pos, bool forward) const {
    // Runs of one class of characters; far-off ends of giant words are not searched for.
    const qsizetype limit = 1 << 16;
    const qsizetype length = m_buffer.Length();
    if (forward) {
        qsizetype p = pos;
        if (p < length) {
            const CharClass c = ClassOf(m_buffer.At(p));
            while (p < length && p - pos < limit && ClassOf(m_buffer.At(p)) == c &&
                   c != CharClass::Space)
                ++p;
        }
        // A line break is crossed only when it is the first character met, so a word step halts at
        // the end of a line before going on to the next.
        while (p < length && p - pos < limit && ClassOf(m_buffer.At(p)) == CharClass::Space &&
               (p == pos || m_buffer.At(p) != u'\n'))
            ++p;
        return p == pos ? std::min(length, pos + 1) : p;
    }
    qsizetype p = pos;
    while (p > 0 && pos - p < limit && ClassOf(m_buffer.At(p - 1)) == CharClass::Space &&
           (p == pos || m_buffer.At(p - 1) != u'\n'))
        --p;
    if (p > 0 && (p != pos || m_buffer.At(p - 1) != u'\n')) {
        const CharClass c = ClassOf(m_buffer.At(p - 1));
        while (p > 0 && pos - p < limit && ClassOf(m_buffer.At(p - 1)) == c &&
               c != CharClass::Space)
            --p;
    }
    return p == pos ? std::max<qsizetype>(0, pos - 1) : p;
}

void TextView::SelectWordAt(qsizetype pos) {
    const qsizetype length = m_buffer.Length();
    if (length == 0)
        return;
    // Behind the last character there is nothing to classify, so the one before it is used; the
    // same goes for a click at the end of a line, which finds its line break.
    qsizetype at = std::min(pos, length - 1);
    if (m_buffer.At(at) == u'\n' && at > 0)
        --at;
    const CharClass c = ClassOf(m_buffer.At(at));
    qsizetype from = at;
    qsizetype to = at;
    const qsizetype limit = 1 << 16;
    while (from > 0 && at - from < limit && ClassOf(m_buffer.At(from - 1)) == c &&
           m_buffer.At(from - 1) != u'\n')
        --from;
    while (to < length && to - at < limit && ClassOf(m_buffer.At(to)) == c &&
           m_buffer.At(to) != u'\n')
        ++to;
    // The search limit can stop between the halves of a surrogate pair, so both ends are
    // normalized.
    m_anchor = Normalized(from);
    m_caret = Normalized(to);
    RestartBlink();
    viewport()->update();
}

void TextView::SelectLineAt(qsizetype pos) {
    const qsizetype line = m_buffer.LineOfPosition(pos);
    m_anchor = m_buffer.LineStart(line);
    // The line break is included by ending at the start of the next line, so deleting the
    // selection removes the line entirely. The last line has none and ends with the text.
    m_caret = line + 1 < m_buffer.LineCount() ? m_buffer.LineStart(line + 1) : m_buffer.Length();
    RestartBlink();
    viewport()->update();
}

// Puts text in place of the selection and the caret behind it. An empty text deletes, and with
// nothing selected the text is inserted.
void TextView::ReplaceSelection(const QString& text) {
    const qsizetype from = SelectionStart();
    const qsizetype end = m_buffer.Replace(from, SelectionEnd() - from, text);
    m_caret = m_anchor = end;
    m_wantedX = -1;
    RestartBlink();
    EnsureCaretVisible();
}

void TextView::Type(const QString& text) {
    if (text.isEmpty())
        return;
    if (m_caret != m_anchor) {
        ReplaceSelection(text);
        return;
    }
    // The flag is true for up to two units, so a single character written as a surrogate pair gets
    // the same treatment as any other typed one.
    const qsizetype end = m_buffer.Insert(m_caret, text, text.size() <= 2);
    m_caret = m_anchor = end;
    m_wantedX = -1;
    RestartBlink();
    EnsureCaretVisible();
}

void TextView::DeleteBackward(bool word) {
    if (m_caret != m_anchor) {
        ReplaceSelection({});
        return;
    }
    // One code point at a time, as editors do: a combining accent goes before its letter.
    qsizetype from = word ? WordBoundary(m_caret, false) : m_caret - 1;
    // With a pair at 4 and 5 and the caret at 6, from is 5, the second half, and moves to 4 so
    // that no lone half stays behind.
    if (!word && from > 0 && QChar::isLowSurrogate(m_buffer.At(from)) &&
        QChar::isHighSurrogate(m_buffer.At(from - 1)))
        --from;
    // At the start of the text from is -1 here; it becomes 0, equals the caret, and nothing is
    // removed.
    from = std::max<qsizetype>(0, from);
    if (from == m_caret)
        return;
    m_buffer.Remove(from, m_caret - from);
    m_caret = m_anchor = from;
    EnsureCaretVisible();
}

void TextView::DeleteForward(bool word) {
    if (m_caret != m_anchor) {
        ReplaceSelection({});
        return;
    }
    // Unlike Backspace this follows NextPosition, so in a short line a letter goes together with
    // its accents, and at a line's end the next line is joined on.
    const qsizetype to = word ? WordBoundary(m_caret, true) : NextPosition(m_caret);
    if (to == m_caret)
        return;
    m_buffer.Remove(m_caret, to - m_caret);
    m_anchor = m_caret;
    EnsureCaretVisible();
}

void TextView::CopyToPrimary() {
    QClipboard* clipboard = QGuiApplication::clipboard();
    const qsizetype n = SelectionEnd() - SelectionStart();
    // Systems without a primary selection stop here, as does an empty selection, which would
    // otherwise replace what another program had put there.
    if (!clipboard->supportsSelection() || n == 0 || n > PrimaryLimit)
        return;
    clipboard->setText(m_buffer.Read(SelectionStart(), n), QClipboard::Selection);
}

void TextView::keyPressEvent(QKeyEvent* event) {
    const bool shift = event->modifiers() & Qt::ShiftModifier;
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const bool hadSelection = m_caret != m_anchor;
    auto vertical = [&](qsizetype rows) {
        // A run of vertical moves aims for the x it began with, so the column comes back after
        // passing a shorter line.
        const qreal x = m_wantedX >= 0 ? m_wantedX : XOf(m_caret);
        const Row from = RowOf(m_caret);
        const Row to = Step(from, rows);
        qsizetype pos = PositionInRow(to, x);
        // No row to go to means the first or last row of the text: Up then goes to the start of
        // the line and Down to its end.
        if (to.line == from.line && to.row == from.row)
            pos = rows < 0 ? Layout(to.line).start : Layout(to.line).start + Layout(to.line).length;
        MoveCaret(pos, shift);
        m_wantedX = x;
    };
    switch (event->key()) {
    case Qt::Key_Left:
        // With a selection a plain arrow only drops it, leaving the caret at the end in the
        // arrow's direction and not one character further.
        if (hadSelection && !shift && !ctrl)
            MoveCaret(SelectionStart(), false);
        else
            MoveCaret(ctrl ? WordBoundary(m_caret, false) : PreviousPosition(m_caret), shift);
        return;
    case Qt::Key_Right:
        if (hadSelection && !shift && !ctrl)
            MoveCaret(SelectionEnd(), false);
        else
            MoveCaret(ctrl ? WordBoundary(m_caret, true) : NextPosition(m_caret), shift);
        return;
    case Qt::Key_Up:
        if (ctrl)
            SetTop(Step({m_topLine, m_topRow}, -1));
        else
            vertical(-1);
        return;
    case Qt::Key_Down:
        if (ctrl)
            SetTop(Step({m_topLine, m_topRow}, 1));
        else
            vertical(1);
        return;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown: {
        const qsizetype rows = (VisibleRows() - 1) * (event->key() == Qt::Key_PageUp ? -1 : 1);
        // The view and the caret move by the same number of rows, which keeps the caret at about
        // the same height on screen.
        SetTop(Step({m_topLine, m_topRow}, rows));
        vertical(rows);
        return;
    }
    case Qt::Key_Home:
    case Qt::Key_End: {
        const bool home = event->key() == Qt::Key_Home;
        if (ctrl) {
            MoveCaret(home ? 0 : m_buffer.Length(), shift);
            return;
        }
        const Row r = RowOf(m_caret);
        const LineLayout& l = Layout(r.line);
        const auto [from, length] = RowRange(r.line, r.row);
        qsizetype pos = l.start + from;
        if (!home) {
            pos += length;
            // A soft-wrapped row ends where the next begins: stay before its last character.
            if (r.row + 1 < (m_wrap ? l.rows : 1) && length > 0)
                pos = PreviousPosition(pos);
        }
        MoveCaret(pos, shift);
        return;
    }
    case Qt::Key_Backspace:
        DeleteBackward(ctrl);
        return;
    case Qt::Key_Delete:
        if (shift && !ctrl) { // cut
            if (hadSelection) {
                QGuiApplication::clipboard()->setText(
                    m_buffer.Read(SelectionStart(), SelectionEnd() - SelectionStart()));
                ReplaceSelection({});
            }
            return;
        }
        DeleteForward(ctrl);
        return;
    case Qt::Key_Insert:
        if (ctrl && hadSelection)
            QGuiApplication::clipboard()->setText(
                m_buffer.Read(SelectionStart(), SelectionEnd() - SelectionStart()));
        else if (shift)
            ReplaceSelection(QGuiApplication::clipboard()->text());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        Type(QStringLiteral("\n"));
        return;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        // Shift+Tab types nothing.
        if (event->key() == Qt::Key_Backtab || shift)
            event->ignore();
        else
            Type(QStringLiteral("\t"));
        return;
    default:
        break;
    }
    const QString text = event->text();
    // Ctrl with a letter usually yields a control character, which isn't printable, so such keys
    // don't get typed. Tab is let through although it isn't printable either.
    const bool printable = !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) {
        return c.isPrint() || c == u'\t';
    });
    // Ctrl with Alt is AltGr on many keyboards, which types characters.
    if (printable && (!ctrl || (event->modifiers() & Qt::AltModifier))) {
        Type(text);
        return;
    }
    // Keys without a use here, most Ctrl combinations among them, go on to the parent widget.
    event->ignore();
}

// Tab types a tab, as in every editor; Shift+Tab passes the focus on.
bool TextView::focusNextPrevChild(bool next) {
    // Refusing the focus move makes Qt hand the Tab key to keyPressEvent, where it is typed.
    if (next)
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

// --- Mouse -------------------------------------------------------------------------------------

QString TextView::LinkAt(qsizetype pos) const {
    if (!linkFinder || pos >= m_buffer.Length())
        return {};
    const qsizetype line = m_buffer.LineOfPosition(pos);
    const LineLayout& l = Layout(line);
    // Around the position only, so a long line costs no more than a short one.
    const qsizetype from = std::max<qsizetype>(l.start, pos - 2048);
    const qsizetype to = std::min(l.start + l.length, pos + 2048);
    const QString text = m_buffer.Read(from, to - from);
    for (const auto& [at, n] : linkFinder(text))
        if (from + at <= pos && pos < from + at + n)
            return text.mid(at, n);
    return {};
}

void TextView::CommitPreedit() {
    if (m_preedit.isEmpty())
        return;
    // The input method normally answers within this call through inputMethodEvent, which types the
    // text and empties m_preedit.
    QGuiApplication::inputMethod()->commit();
    // An input method that did not answer: what it showed is what the user meant.
    if (!m_preedit.isEmpty()) {
        const QString text = m_preedit;
        // Emptied before typing, or the layouts made meanwhile would show the text twice, typed
        // and still composed. The reset afterwards makes the input method forget it too.
        m_preedit.clear();
        ClearLayouts();
        Type(text);
        QGuiApplication::inputMethod()->reset();
    }
}

void TextView::mousePressEvent(QMouseEvent* event) {
    // A click during composition commits it first, then moves the caret.
    CommitPreedit();
    // Found only after the commit, which can insert text and move what lies under the pointer.
    const qsizetype pos = PositionAt(event->position().toPoint());
    m_pressPoint = event->position().toPoint();
    m_pressLink.clear();
    if (event->button() == Qt::MiddleButton) {
        QClipboard* clipboard = QGuiApplication::clipboard();
        if (clipboard->supportsSelection()) {
            const QString text = clipboard->text(QClipboard::Selection);
            if (!text.isEmpty()) {
                // Dropping the selection first makes Type insert at the click instead of replacing
                // what was selected, which may be the very text being pasted.
                m_caret = m_anchor = pos;
                Type(text);
            }
        }
        return;
    }
    if (event->button() != Qt::LeftButton) {
        // Other buttons note the link for the release but leave the caret and selection alone, so
        // a menu can still act on the selection.
        m_pressLink = LinkAt(pos);
        return;
    }
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    // Qt reports a third click as an ordinary press, so it is told by the time since the double
    // click.
    if (m_clickCount == 2 &&
        now - m_lastClickTime < QGuiApplication::styleHints()->mouseDoubleClickInterval()) {
        m_clickCount = 3;
        SelectLineAt(pos);
        return;
    }
    m_clickCount = 1;
    const bool extend = event->modifiers() & Qt::ShiftModifier;
    if (!extend)
        m_pressLink = LinkAt(pos);
    m_dragging = true;
    MoveCaret(pos, extend);
    m_wantedX = -1;
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event) {
    // Qt sends this in place of the second press, so for other buttons it must count as one, or a
    // quick second click would be lost.
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    m_clickCount = 2;
    m_lastClickTime = QDateTime::currentMSecsSinceEpoch();
    m_pressLink.clear();
    SelectWordAt(PositionAt(event->position().toPoint()));
}

void TextView::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (!m_dragging || !(event->buttons() & Qt::LeftButton)) {
        if (linkFinder)
            viewport()->setCursor(LinkAt(PositionAt(at)).isEmpty() ? Qt::IBeamCursor
                                                                   : Qt::PointingHandCursor);
        return;
    }
    m_dragPoint = at;
    if (!viewport()->rect().contains(at)) {
        // A pointer held still outside the view sends no more events, so a timer keeps scrolling
        // until it comes back or the button is released.
        if (!m_autoScroll.isActive())
            m_autoScroll.start(50, this);
    } else {
        m_autoScroll.stop();
    }
    MoveCaret(PositionAt(at), true);
}

void TextView::AutoScroll() {
    const QRect area = viewport()->rect();
    if (m_dragPoint.y() < area.top())
        SetTop(Step({m_topLine, m_topRow}, -1));
    else if (m_dragPoint.y() > area.bottom())
        SetTop(Step({m_topLine, m_topRow}, 1));
    if (!m_wrap && m_dragPoint.x() < area.left())
        m_scrollX = std::max(0, m_scrollX - int(m_charWidth) * 4);
    else if (!m_wrap && m_dragPoint.x() > area.right())
        m_scrollX += int(m_charWidth) * 4;
    // The point is brought back to the view's edge, so the selection grows just to the text that
    // the scroll uncovered.
    const QPoint inside(std::clamp(m_dragPoint.x(), area.left(), area.right()),
                        std::clamp(m_dragPoint.y(), area.top(), area.bottom()));
    MoveCaret(PositionAt(inside), true);
}

void TextView::mouseReleaseEvent(QMouseEvent* event) {
    m_autoScroll.stop();
    const bool wasDragging = m_dragging;
    m_dragging = false;
    // Double and triple clicks select without starting a drag, so they are checked by the click
    // count.
    if (wasDragging || m_clickCount >= 2)
        CopyToPrimary();
    const QPoint at = event->position().toPoint();
    // A click on a link must press and release on the same link, move less than a drag would, and
    // leave nothing selected; otherwise the user was selecting text.
    if (!m_pressLink.isEmpty() && m_caret == m_anchor &&
        (at - m_pressPoint).manhattanLength() < QApplication::startDragDistance() &&
        LinkAt(PositionAt(at)) == m_pressLink && linkClicked)
        linkClicked(m_pressLink, event->button());
    m_pressLink.clear();
}

// --- Focus and the caret's blink ---------------------------------------------------------------

void TextView::RestartBlink() {
    AnnounceCaret(this);
    if (caretMoved)
        caretMoved();
    // Every caret move: the input method's candidate window follows the caret.
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImQueryInput);
    m_caretShown = true;
    m_blinkCount = 0;
    const int flash = QApplication::cursorFlashTime();
    // The flash time covers one full cycle of on and off, so the timer runs at half of it. Zero or
    // less means the system wants no blinking, and the caret stays on.
    if (hasFocus() && flash > 0)
        m_blink.start(flash / 2, this);
    else
        m_blink.stop();
}

void TextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    RestartBlink();
    viewport()->update();
}

void TextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void TextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() == m_autoScroll.timerId()) {
        AutoScroll();
        return;
    }
    if (event->timerId() != m_blink.timerId()) {
        QAbstractScrollArea::timerEvent(event);
        return;
    }
    m_caretShown = !m_caretShown;
    // Blinking starts from the shown state, so the twentieth change shows the caret again; testing
    // m_caretShown makes sure the timer never stops on a hidden one.
    if (++m_blinkCount >= BlinksBeforeRest && m_caretShown)
        m_blink.stop();
    // Only the caret's box is repainted, with a pixel to spare on each side.
    viewport()->update(CaretRect().adjusted(-1, 0, 1, 0));
}

// --- Input methods -----------------------------------------------------------------------------

void TextView::inputMethodEvent(QInputMethodEvent* event) {
    // One commit is one undo step, whatever it replaces.
    m_buffer.BeginTransaction();
    // The input method may ask to replace text near the caret, counted from it, before its commit
    // is typed. With a selection this is skipped, because typing replaces the selection anyway.
    if (event->replacementLength() > 0 && m_caret == m_anchor) {
        const qsizetype from = Normalized(m_caret + event->replacementStart());
        m_buffer.Remove(from,
                        std::min<qsizetype>(event->replacementLength(), m_buffer.Length() - from));
        m_caret = m_anchor = from;
    }
    if (!event->commitString().isEmpty())
        Type(event->commitString());
    m_buffer.EndTransaction();
    m_preedit = event->preeditString();
    // Typing the commit may have made layouts that still hold the previous composed text, so they
    // are dropped once the new one is set.
    ClearLayouts();
    // The composing cursor stands at the end unless the event carries its own, which is held
    // within the text.
    m_preeditCursor = int(m_preedit.size());
    for (const QInputMethodEvent::Attribute& a : event->attributes())
        if (a.type == QInputMethodEvent::Cursor)
            m_preeditCursor = std::clamp(a.start, 0, int(m_preedit.size()));
    RestartBlink();
    viewport()->update();
    event->accept();
}

QVariant TextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    const qsizetype line = m_buffer.LineOfPosition(m_caret);
    const qsizetype start = m_buffer.LineStart(line);
    // The text around the caret: its line, or a piece of it when the line is long.
    const qsizetype from = std::max(start, m_caret - 512);
    const qsizetype to = std::min(start + m_buffer.LineLength(line), m_caret + 512);
    switch (query) {
    case Qt::ImEnabled:
        return true;
    case Qt::ImCursorRectangle:
    case Qt::ImAnchorRectangle:
        // The caret's box is in viewport coordinates, while the query is answered in those of the
        // widget.
        return CaretRect().translated(viewport()->pos());
    case Qt::ImFont:
        return m_font;
    case Qt::ImCursorPosition:
        return int(m_caret - from);
    case Qt::ImAnchorPosition:
        // An anchor outside the piece is reported at its nearer end, since an offset beyond the
        // text given would mean nothing to the input method.
        return int(std::clamp(m_anchor, from, to) - from);
    case Qt::ImSurroundingText:
        return m_buffer.Read(from, to - from);
    case Qt::ImCurrentSelection:
        return m_buffer.Read(SelectionStart(),
                             std::min<qsizetype>(SelectionEnd() - SelectionStart(), 4096));
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    case Qt::ImAbsolutePosition:
        return m_caret;
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}
