// The text view as screen readers see it: an editable multi-line text whose characters, caret and
// selection are read from the buffer on demand, and whose changes are announced as they happen.

#include "TextViewAccessible.h"

#include "TextBuffer.h"
#include "TextView.h"

#include <QAccessibleWidget>
#include <QTextBoundaryFinder>

namespace {

// Whole-text reads are capped: a reader asking for all of a 100 MB document gets its start.
constexpr qsizetype ReadLimit = qsizetype(1) << 20;

// Readers count in int: a place past its range is told as the last one it can name.
int Offset(qsizetype pos) {
    return int(std::min<qsizetype>(pos, INT_MAX));
}

class TextViewAccessible : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit TextViewAccessible(QWidget* widget)
        : QAccessibleWidget(widget, QAccessible::EditableText) {}

    TextView* View() const { return static_cast<TextView*>(widget()); }
    TextBuffer& Buffer() const { return View()->Buffer(); }

    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value)
            return Buffer().Read(0, ReadLimit);
        return QAccessibleWidget::text(t);
    }

    // The readers' "show menu" opens the text's menu, as the menu key does.
    QStringList actionNames() const override {
        return QAccessibleWidget::actionNames() << showMenuAction();
    }
    void doAction(const QString& name) override {
        if (name != showMenuAction()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        if (View()->menuRequested)
            View()->menuRequested();
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // --- Text ----------------------------------------------------------------------------------
    void selection(int index, int* start, int* end) const override {
        const bool has = index == 0 && View()->SelectionStart() != View()->SelectionEnd();
        *start = has ? Offset(View()->SelectionStart()) : 0;
        *end = has ? Offset(View()->SelectionEnd()) : 0;
    }
    int selectionCount() const override {
        return View()->SelectionStart() != View()->SelectionEnd() ? 1 : 0;
    }
    void addSelection(int start, int end) override { View()->SetSelection(start, end); }
    void removeSelection(int) override { View()->SetSelection(View()->Caret(), View()->Caret()); }
    void setSelection(int, int start, int end) override { View()->SetSelection(start, end); }
    int cursorPosition() const override { return Offset(View()->Caret()); }
    void setCursorPosition(int position) override {
        View()->SetSelection(position, position);
        View()->EnsureCaretVisible();
    }
    QString text(int start, int end) const override {
        return Buffer().Read(start, std::min<qsizetype>(end - start, ReadLimit));
    }
    int characterCount() const override { return Offset(Buffer().Length()); }
    QRect characterRect(int offset) const override {
        const QRect r = View()->RectOf(offset);
        if (!r.isValid())
            return {};
        const QRect next = View()->RectOf(offset + 1);
        const int width = next.isValid() && next.top() == r.top() ? next.left() - r.left() : 1;
        const QPoint origin = View()->viewport()->mapToGlobal(r.topLeft());
        return QRect(origin, QSize(std::max(1, width), r.height()));
    }
    int offsetAtPoint(const QPoint& point) const override {
        return Offset(View()->PositionAt(View()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int end) override {
        View()->SetSelection(start, end);
        View()->EnsureCaretVisible();
    }
    // Words follow the Unicode word boundaries: in Chinese text every character is a word of its
    // own, as the rules have it, where Qt's default would give the whole run.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                         int* end) const override {
        if (type != QAccessible::WordBoundary)
            return QAccessibleTextInterface::textAtOffset(offset, type, start, end);
        return Word(offset, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                             int* end) const override {
        if (type != QAccessible::WordBoundary)
            return QAccessibleTextInterface::textBeforeOffset(offset, type, start, end);
        Word(offset, start, end);
        if (*start <= 0) {
            *start = *end = -1;
            return {};
        }
        return Word(*start - 1, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start,
                            int* end) const override {
        if (type != QAccessible::WordBoundary)
            return QAccessibleTextInterface::textAfterOffset(offset, type, start, end);
        Word(offset, start, end);
        if (*end >= characterCount()) {
            *start = *end = -1;
            return {};
        }
        return Word(*end, start, end);
    }

    // The word (or the run of spaces, or the line break) that holds offset, looked for in its
    // line near the offset only, so a long line costs no more than a short one.
    QString Word(int offset, int* start, int* end) const {
        const TextBuffer& b = Buffer();
        const qsizetype at = std::clamp<qsizetype>(offset, 0, b.Length());
        const qsizetype line = b.LineOfPosition(at);
        const qsizetype lineStart = b.LineStart(line);
        const qsizetype lineEnd = lineStart + b.LineLength(line);
        if (at >= lineEnd) {
            *start = Offset(at);
            *end = Offset(std::min(at + 1, b.Length()));
            return b.Read(at, *end - at);
        }
        constexpr qsizetype Near = 1024;
        const qsizetype from = std::max(lineStart, at - Near);
        const QString piece = b.Read(from, std::min(lineEnd, at + Near) - from);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, piece);
        finder.setPosition(int(at - from));
        const qsizetype first =
            finder.isAtBoundary() ? finder.position() : finder.toPreviousBoundary();
        qsizetype last = finder.toNextBoundary();
        if (last < 0)
            last = piece.size();
        *start = Offset(from + std::max<qsizetype>(first, 0));
        *end = Offset(from + last);
        return piece.mid(*start - from, *end - *start);
    }

    QString attributes(int offset, int* start, int* end) const override {
        *start = offset;
        *end = offset + 1;
        return {};
    }

    // --- Editing -------------------------------------------------------------------------------
    void deleteText(int start, int end) override { replaceText(start, end, {}); }
    void insertText(int offset, const QString& text) override { Buffer().Insert(offset, text); }
    void replaceText(int start, int end, const QString& text) override {
        Buffer().Replace(start, end - start, text);
    }
};

QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (className == QLatin1String("TextView") && object && object->isWidgetType())
        return new TextViewAccessible(static_cast<QWidget*>(object));
    return nullptr;
}

} // namespace

void InstallTextViewAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    (void)installed;
}

void AnnounceCaret(TextView* view) {
    if (!QAccessible::isActive())
        return;
    // A selection is announced as such, and the caret's move beside it: readers follow the
    // caret by its own event.
    if (view->SelectionStart() != view->SelectionEnd()) {
        QAccessibleTextSelectionEvent event(view, Offset(view->SelectionStart()),
                                            Offset(view->SelectionEnd()));
        event.setCursorPosition(Offset(view->Caret()));
        QAccessible::updateAccessibility(&event);
    }
    QAccessibleTextCursorEvent event(view, Offset(view->Caret()));
    QAccessible::updateAccessibility(&event);
}

void AnnounceChange(TextView* view, const TextChange& change) {
    if (!QAccessible::isActive() || change.lineEnds)
        return;
    // The bridge reads each kind of change as its own event class, so each gets its own. Readers
    // want the words; of a huge change they get the start. Where the removed text is gone (a
    // reset, a batch) it is told as spaces of its length, as Qt's own editors do.
    constexpr qsizetype Spoken = 4096;
    const qsizetype removed = std::min(change.removed, Spoken);
    const QString gone =
        change.removedText.isNull() ? QString(removed, u' ') : change.removedText.left(removed);
    const QString added = view->Buffer().Read(change.position, std::min(change.inserted, Spoken));
    const int at = Offset(change.position);
    if (change.removed == 0) {
        QAccessibleTextInsertEvent event(view, at, added);
        QAccessible::updateAccessibility(&event);
    } else if (change.inserted == 0) {
        QAccessibleTextRemoveEvent event(view, at, gone);
        QAccessible::updateAccessibility(&event);
    } else {
        QAccessibleTextUpdateEvent event(view, at, gone, added);
        QAccessible::updateAccessibility(&event);
    }
}
