#pragma once
// Private to the platform layer: the widget behind TTextArea. It draws a TextBuffer it is given
// (and that outlives it), laying out
// only the lines on screen (and of a very long line only the part on screen), and turns keys,
// the mouse and input methods into edits of the buffer.
//
// Vertical position is an anchor, the top line and the row of it at the top, so nothing ever
// needs the height of the whole document. Without wrapping a row is a line and the scroll bar
// counts lines exactly. With wrapping the scroll bar is an estimate (rows from the text's length
// and the average character width) that costs nothing to compute; scrolling by rows, pages and
// the wheel walks the real rows from the anchor.

#include "TextBuffer.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QColor>
#include <QFont>
#include <QString>
#include <QTextLayout>

#include <cstdint>
#include <functional>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class TextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit TextView(TextBuffer& buffer, QWidget* parent = nullptr);
    ~TextView() override;

    TextBuffer& Buffer() const { return m_buffer; }

    qsizetype Caret() const { return m_caret; }
    qsizetype Anchor() const { return m_anchor; }
    qsizetype SelectionStart() const { return std::min(m_caret, m_anchor); }
    qsizetype SelectionEnd() const { return std::max(m_caret, m_anchor); }
    // Both ends are kept off the middle of a surrogate pair.
    void SetSelection(qsizetype anchor, qsizetype caret);
    void EnsureCaretVisible();
    // Scrolls the caret's row into the middle of the view, as far as the text allows; a view not
    // yet shown does it when it is, at its real size.
    void CenterCaret();
    // Replaces the selection as one undo step and puts the caret behind the new text.
    void ReplaceSelection(const QString& text);

    bool WordWrap() const { return m_wrap; }
    void SetWordWrap(bool wrap);
    void SetTextFont(const QFont& font);

    // Finds links in a piece of a line: (offset, length) pairs. Drawn underlined; clicks reported.
    std::function<std::vector<std::pair<qsizetype, qsizetype>>(QStringView)> linkFinder;
    std::function<void(const QString& link, Qt::MouseButton button)> linkClicked;
    // After every change of the text.
    std::function<void()> textChanged;
    // A screen reader asked for the text's menu (its "show menu" action).
    std::function<void()> menuRequested;
    // Ranges to mark in the text on screen, as (position, length) pairs in order, asked for the
    // text from `from` to `to`; drawn on markColor behind the text, under the selection.
    std::function<std::vector<std::pair<qsizetype, qsizetype>>(qsizetype from, qsizetype to)>
        markFinder;
    QColor markColor;
    // The marks are asked for again at the next paint.
    void RefreshMarks();
    // After every move of the caret or of the selection's other end, by keys, the mouse, an edit
    // or a call.
    std::function<void()> caretMoved;
    // The wheel turned with Ctrl held, in notches (positive away from the user): the text is to
    // grow or shrink. Without it, Ctrl and the wheel scroll as the wheel alone does.
    std::function<void(int notches)> zoomWheel;

    // For tests and the accessibility bridge: where the caret is drawn, in viewport coordinates.
    QRect CaretRect() const;
    // Where a position is drawn, as a caret-sized box; empty when it is off screen vertically.
    QRect RectOf(qsizetype pos) const;
    // The position nearest to a viewport point.
    qsizetype PositionAt(QPoint point) const;
    // The first line on screen and the row of it at the top.
    qsizetype TopLine() const { return m_topLine; }
    int TopRow() const { return m_topRow; }

    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void scrollContentsBy(int, int) override {}
    bool focusNextPrevChild(bool next) override;

private:
    struct LineLayout;
    struct Row {
        qsizetype line = 0;
        int row = 0;
    };

    // Layout
    const LineLayout& Layout(qsizetype line) const;
    bool IsLong(qsizetype lineLength) const;
    int RowsOf(qsizetype line) const;
    int RowHeight() const { return m_rowHeight; }
    int VisibleRows() const;
    int WrapWidth() const;
    Row RowOf(qsizetype pos) const;
    // A row's text range within its line, and where on the row a line offset sits.
    std::pair<qsizetype, qsizetype> RowRange(qsizetype line, int row) const;
    qreal XOf(qsizetype pos) const;
    qsizetype PositionInRow(Row row, qreal x) const;
    Row Step(Row from, qsizetype rows) const;
    qsizetype RowsBetween(Row a, Row b, qsizetype limit) const;
    void ClearLayouts() const;
    std::unique_ptr<QTextLayout> MakeLayout(const QString& text, bool wrap,
                                            qsizetype preeditAt = -1) const;
    QList<QTextLayout::FormatRange> Decorations(qsizetype start, qsizetype length,
                                                QStringView text) const;
    void FindMarks();

    // Scrolling
    void SetTop(Row top);
    void ClampTop();
    void UpdateScrollBars();
    void OnVerticalAction(int action);
    void OnVerticalValue(int value);
    qreal EstimatedRowsBefore(qsizetype line) const;
    qsizetype LongestLine() const;

    // Editing and moving
    void OnChange(const TextChange& change);
    void MoveCaret(qsizetype pos, bool extend);
    qsizetype Normalized(qsizetype pos) const;
    qsizetype NextPosition(qsizetype pos) const;
    qsizetype PreviousPosition(qsizetype pos) const;
    qsizetype WordBoundary(qsizetype pos, bool forward) const;
    void SelectWordAt(qsizetype pos);
    void SelectLineAt(qsizetype pos);
    void Type(const QString& text);
    void DeleteBackward(bool word);
    void DeleteForward(bool word);
    void CopyToPrimary();
    // Ends a composition in progress by committing it.
    void CommitPreedit();
    void RestartBlink();
    QString LinkAt(qsizetype pos) const;
    void AutoScroll();

    TextBuffer& m_buffer;
    int m_listener = 0;
    qsizetype m_caret = 0;
    qsizetype m_anchor = 0;
    qreal m_wantedX = -1; // kept across Up/Down so the caret returns to its column
    qsizetype m_topLine = 0;
    int m_topRow = 0;
    int m_scrollX = 0;
    bool m_wrap = false;
    QFont m_font;
    int m_rowHeight = 16;
    int m_ascent = 12;
    qreal m_charWidth = 8;
    qreal m_tabWidth = 64;
    mutable qsizetype m_longest = -1; // units of the longest line; -1 when unknown
    mutable std::unordered_map<qsizetype, std::unique_ptr<LineLayout>> m_layouts;
    mutable qreal m_widestSeen = 0;
    QString m_preedit;
    int m_preeditCursor = 0;
    bool m_caretShown = true;
    QBasicTimer m_blink;
    int m_blinkCount = 0;
    QBasicTimer m_autoScroll;
    QPoint m_dragPoint;
    bool m_dragging = false;
    int m_clickCount = 0;
    qint64 m_lastClickTime = 0;
    QPoint m_pressPoint;
    QString m_pressLink;
    bool m_settingScroll = false;
    bool m_scrollPending = false;
    // The marks of the text last on screen, and for which text and revision they were found.
    std::vector<std::pair<qsizetype, qsizetype>> m_marks;
    std::pair<qsizetype, qsizetype> m_marksRange{-1, -1};
    std::uint64_t m_marksRevision = 0;
    bool m_centerWhenShown = false;
    int m_zoomDelta = 0; // wheel turned with Ctrl, short of a whole notch
};
