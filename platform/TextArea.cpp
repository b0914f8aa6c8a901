/*
 * Wraps a QPlainTextEdit as a control addressed by integer text positions. The constructor builds
 * and styles the editor, then routes its text changes and key releases to the OnChange and OnKeyUp
 * handlers. No copy of the text is kept here: queries read the editor's document. Selection
 * changes work on a copy of the text cursor, which has to be handed back with setTextCursor before
 * the visible caret follows.
 */
#include "TextArea.h"

#include "QtBridge.h"

#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

// Watches the editor for key releases and passes them to the owner's OnKeyUp, if one is set.
class TTextArea::KeyFilter : public QObject {
public:
    explicit KeyFilter(TTextArea* owner) : m_owner(owner) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::KeyRelease) {
            auto* e = static_cast<QKeyEvent*>(event);
            // Held keys repeat their presses, not their releases.
            if (!e->isAutoRepeat() && m_owner->OnKeyUp) {
                uint16_t key =
                    static_cast<uint16_t>(bridge::VirtualKeyFromQt(e->key(), e->modifiers()));
                m_owner->OnKeyUp(m_owner, key, bridge::ShiftFromQt(e->modifiers()));
            }
        }
        // False lets the event go on to the editor, so its own key handling is unchanged.
        return false;
    }

private:
    TTextArea* m_owner;
};

TTextArea::TTextArea(TWinControl* parent) : TWinControl(parent, new QPlainTextEdit()) {
    auto* ed = Editor();
    ed->setFrameShape(QFrame::NoFrame);
    // The program offers its own edit menu on a right click, not the editor's.
    ed->setContextMenuPolicy(Qt::NoContextMenu);
    ed->setUndoRedoEnabled(true);
    QPalette pal = ed->palette();
    // All three groups are set, so the colours stay the same when the window is inactive or the
    // control disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, Qt::black);
        pal.setColor(group, QPalette::Window, Qt::black);
        pal.setColor(group, QPalette::Text, Qt::white);
    }
    ed->setPalette(pal);
    ed->setBackgroundVisible(false);
    // In a scroll area mouse events arrive at the viewport, while key events go to the editor
    // itself; hence the key filter below sits on the editor.
    ForwardEventsFrom(ed->viewport());
    auto* keys = new KeyFilter(this);
    // The editor owns the filter and deletes it along with itself.
    keys->setParent(ed);
    ed->installEventFilter(keys);
    // With the editor as context object, the connection ends when the editor is destroyed.
    QObject::connect(ed, &QPlainTextEdit::textChanged, ed, [this] {
        if (OnChange)
            OnChange(this);
    });
    SetWordWrap(false);
}

TTextArea::~TTextArea() = default;

QPlainTextEdit* TTextArea::Editor() const {
    return static_cast<QPlainTextEdit*>(Widget());
}

QString TTextArea::Text() const {
    // The raw text: the plain-text view would turn no-break spaces into spaces. Paragraphs are
    // joined by their own separator, which is a line break to everyone else.
    return Editor()->document()->toRawText().replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
}

void TTextArea::SetText(const QString& text) {
    Editor()->setPlainText(text);
}

int TTextArea::TextLength() const {
    // characterCount() includes the closing paragraph separator that even an empty document has:
    // "ab" counts 3 and gives 2.
    return Editor()->document()->characterCount() - 1;
}

int TTextArea::LineCount() const {
    // An empty text has no lines.
    return TextLength() == 0 ? 0 : Editor()->document()->blockCount();
}

QString TTextArea::Line(int index) const {
    // Blocks are paragraphs counted from 0, however they wrap on screen; an index outside the text
    // gives an empty string.
    return Editor()->document()->findBlockByNumber(index).text();
}

void TTextArea::Clear() {
    Editor()->clear();
}

int TTextArea::SelStart() const {
    return Editor()->textCursor().selectionStart();
}

void TTextArea::SetSelStart(int pos) {
    QTextCursor c = Editor()->textCursor();
    // Moving without KeepAnchor also drops the selection.
    c.setPosition(std::clamp(pos, 0, TextLength()));
    Editor()->setTextCursor(c);
}

int TTextArea::SelLength() const {
    const QTextCursor c = Editor()->textCursor();
    return c.selectionEnd() - c.selectionStart();
}

void TTextArea::SetSelLength(int length) {
    QTextCursor c = Editor()->textCursor();
    const int start = c.selectionStart();
    c.setPosition(start);
    // The anchor stays at the old start while the caret moves. A negative length therefore selects
    // backwards: start 5 with length -2 selects 3..5, and SelStart() then gives 3.
    c.setPosition(std::clamp(start + length, 0, TextLength()), QTextCursor::KeepAnchor);
    Editor()->setTextCursor(c);
}

QString TTextArea::SelText() const {
    // Line breaks come back as line feeds, not as the paragraph separators the editor keeps.
    return Editor()->textCursor().selectedText().replace(QChar::ParagraphSeparator,
                                                         QLatin1Char('\n'));
}

void TTextArea::SetSelText(const QString& text) {
    QTextCursor c = Editor()->textCursor();
    // Replaces the selection, or inserts at the caret when nothing is selected.
    c.insertText(text);
    Editor()->setTextCursor(c);
}

void TTextArea::SelectAll() {
    Editor()->selectAll();
}

void TTextArea::ReplaceRange(int start, int length, const QString& text) {
    QTextCursor c(Editor()->document());
    c.setPosition(std::clamp(start, 0, TextLength()));
    // Each end is clamped separately: in a text of 6 characters, start 4 and length 10 replace
    // 4..6. The caret ends up behind the inserted text.
    c.setPosition(std::clamp(start + length, 0, TextLength()), QTextCursor::KeepAnchor);
    c.insertText(text);
    Editor()->setTextCursor(c);
}

void TTextArea::Select(int start, int length) {
    // The start has to come first, because SetSelLength measures from the current selection start.
    SetSelStart(start);
    SetSelLength(length);
    Editor()->ensureCursorVisible();
}

bool TTextArea::Modified() const {
    return Editor()->document()->isModified();
}
void TTextArea::SetModified(bool modified) {
    Editor()->document()->setModified(modified);
}
bool TTextArea::ReadOnly() const {
    return Editor()->isReadOnly();
}
void TTextArea::SetReadOnly(bool readOnly) {
    Editor()->setReadOnly(readOnly);
}

void TTextArea::SetFocus() {
    Editor()->setFocus(Qt::OtherFocusReason);
}
bool TTextArea::Focused() const {
    return Editor()->hasFocus();
}

void TTextArea::Undo() {
    Editor()->undo();
}

void TTextArea::SetFont(const TFont& font) {
    m_font = font;
    // Face, size and style only: the text stays white on black.
    Editor()->setFont(bridge::ToQFont(font));
}

void TTextArea::SetWordWrap(bool wrap) {
    m_wordWrap = wrap;
    auto* ed = Editor();
    ed->setLineWrapMode(wrap ? QPlainTextEdit::WidgetWidth : QPlainTextEdit::NoWrap);
    // Words too long for the width are broken anywhere, so nothing is out of reach with the
    // horizontal bar off.
    ed->setWordWrapMode(wrap ? QTextOption::WrapAtWordBoundaryOrAnywhere : QTextOption::NoWrap);
    ed->setHorizontalScrollBarPolicy(wrap ? Qt::ScrollBarAlwaysOff : Qt::ScrollBarAsNeeded);
    ed->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}
