#pragma once
// The text area: a plain-text editing control without a border, in the colours its owner gives it.
// It shows and edits a TextBuffer it is given, which belongs to its owner (the document) and must
// outlive it; the area draws only what is on screen, so files of any size and lines of any length
// open at once. It keeps a modified flag that every
// edit sets (cleared again by undoing back to the last save point), reports changes, key releases
// and clicks on links, and offers the selection, focus, undo and word wrapping. Positions count
// UTF-16 units of the text, a line break as one.

#include "Controls.h"

#include <QString>

#include <functional>
#include <utility>
#include <vector>

class TextBuffer;
class TextView;

class TTextArea : public TWinControl {
public:
    TTextArea(TWinControl* parent, TextBuffer& buffer);
    ~TTextArea() override;

    // The text it shows: find and replace all work on it without copying.
    TextBuffer& Buffer() const;

    // The whole text, copied: for small texts and tests.
    QString Text() const;
    // Replaces the whole text; the undo history starts afresh.
    void SetText(const QString& text);
    qsizetype TextLength() const;

    void Clear();

    // Where the caret is: the end of the selection that moves, either of its two.
    qsizetype CaretPos() const;
    qsizetype SelStart() const;
    // Puts the caret at pos, with nothing selected, and scrolls it into view.
    void SetSelStart(qsizetype pos);
    qsizetype SelLength() const;
    void SetSelLength(qsizetype length);
    QString SelText() const;
    // Replaces the selection as one undoable edit.
    void SetSelText(const QString& text);
    void SelectAll();

    // The foot of the caret, in the area's coordinates: where a menu for the caret opens.
    TPoint CaretPoint() const;

    // Selects `length` characters from `start` and scrolls them into view.
    void Select(qsizetype start, qsizetype length);
    // Puts the caret at `pos`, with nothing selected, and its row in the middle of the view (as
    // far as the text allows; an area not yet shown does so when it is).
    void CenterCaretAt(qsizetype pos);

    bool Modified() const;
    void SetModified(bool modified);

    void Undo();

    // The font as set, whatever the zoom.
    const TFont& Font() const { return m_font; }
    void SetFont(const TFont& font);

    // The ground and the text's colour (the view's palette until set).
    void SetColors(TColor background, TColor text);

    // The text's size in per cent of the font's, for as long as the area lives: Ctrl and the
    // wheel over the text step it along a ladder of sizes (kZoomSteps), SetZoom sets any value
    // between the least and the greatest of them. Each change raises OnZoom.
    static constexpr int kZoomSteps[] = {30,  50,  67,  80,  90,  100, 110,
                                         125, 150, 175, 200, 250, 300, 400};
    int Zoom() const { return m_zoom; }
    void SetZoom(int percent);
    // Steps the zoom up (positive) or down the ladder from where it is.
    void ZoomBy(int steps);

    // Wrapping on: lines wrap at the control's width and only the vertical scroll bar shows.
    // Wrapping off: no wrapping, both scroll bars as needed.
    bool WordWrap() const { return m_wordWrap; }
    void SetWordWrap(bool wrap);

    // Marks ranges of the text on screen on a colour of their own, under the selection: finder
    // is asked for the (position, length) pairs, in order, of the text from `from` to `to` on
    // screen, and asked again when that text or the document changes, or on RefreshMarks. An
    // empty finder marks nothing.
    using MarkFinder =
        std::function<std::vector<std::pair<qsizetype, qsizetype>>(qsizetype from, qsizetype to)>;
    void SetMarks(MarkFinder finder, TColor color);
    void RefreshMarks();

    TNotifyEvent OnChange;
    // The caret or the selection moved, for any reason (an edit, a key, the mouse, a call).
    TNotifyEvent OnSelectionChange;
    TNotifyEvent OnZoom;
    TKeyEvent OnKeyUp;
    // A click on a link detected in the text (web, mail and file addresses, drawn underlined):
    // the link's text and the button.
    std::function<void(const QString& link, TMouseButton button)> OnURLClick;
    // A screen reader asked for the text's menu, as the menu key asks the window.
    TNotifyEvent OnMenuRequest;

protected:
    void Paint() override {}

private:
    friend struct WidgetAccess;
    class KeyFilter;
    TextView* Editor() const;
    void ApplyFont();
    TFont m_font;
    int m_zoom = 100;
    bool m_wordWrap = false;
};
