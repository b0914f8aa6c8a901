/*
 * Wraps a TextView and its TextBuffer as a toolkit control. Text, undo and the modified flag go to
 * the buffer; caret, selection, font and marks go to the view. The constructor turns the view's
 * callbacks and key releases into the control's events. Zoom is kept apart from the font: both
 * SetFont and SetZoom end in ApplyFont, which derives the shown size from the two.
 */
#include "TextArea.h"

#include "Links.h"
#include "QtBridge.h"
#include "TextBuffer.h"
#include "TextView.h"

#include <QKeyEvent>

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
                // Runs before the view handles the release; the filter's false result then lets
                // the event through.
                m_owner->OnKeyUp(m_owner, key, bridge::ShiftFromQt(e->modifiers()));
            }
        }
        return false;
    }

private:
    TTextArea* m_owner;
};

TTextArea::TTextArea(TWinControl* parent, TextBuffer& buffer)
    : TWinControl(parent, new TextView(buffer)) {
    TextView* view = Editor();
    // The program offers its own edit menu on a right click, not one of the view's.
    view->setContextMenuPolicy(Qt::NoContextMenu);
    ForwardEventsFrom(view->viewport());
    auto* keys = new KeyFilter(this);
    // The view owns the filter, so the filter goes when the view does.
    keys->setParent(view);
    view->installEventFilter(keys);
    // These callbacks test the handler when they fire, not here, so the program may set or replace
    // it after construction.
    view->menuRequested = [this] {
        if (OnMenuRequest)
            OnMenuRequest(this);
    };
    view->textChanged = [this] {
        if (OnChange)
            OnChange(this);
    };
    view->caretMoved = [this] {
        if (OnSelectionChange)
            OnSelectionChange(this);
    };
    view->zoomWheel = [this](int notches) { ZoomBy(notches); };
    view->linkClicked = [this](const QString& link, Qt::MouseButton button) {
        if (OnURLClick)
            OnURLClick(link, bridge::ButtonFromQt(button));
    };
    // The pairs are start and length, not start and end.
    view->linkFinder = [](QStringView text) {
        std::vector<std::pair<qsizetype, qsizetype>> spans;
        for (const LinkSpan& link : FindLinks(text))
            spans.emplace_back(link.Start, link.Length);
        return spans;
    };
}

TTextArea::~TTextArea() = default;

void TTextArea::SetColors(TColor background, TColor text) {
    TextView* view = Editor();
    QPalette pal = view->palette();
    // A palette keeps separate colours per group; setting one alone would let the area change
    // colour when its window loses focus or it is disabled.
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        pal.setColor(group, QPalette::Base, bridge::ToQColor(background));
        pal.setColor(group, QPalette::Window, bridge::ToQColor(background));
        pal.setColor(group, QPalette::Text, bridge::ToQColor(text));
    }
    view->setPalette(pal);
}

TextBuffer& TTextArea::Buffer() const {
    return Editor()->Buffer();
}

// The cast holds because the constructor passes a TextView to TWinControl.
TextView* TTextArea::Editor() const {
    return static_cast<TextView*>(Widget());
}

QString TTextArea::Text() const {
    return Buffer().Text();
}

void TTextArea::SetText(const QString& text) {
    Buffer().SetText(text);
}

qsizetype TTextArea::TextLength() const {
    return Buffer().Length();
}

void TTextArea::Clear() {
    Buffer().Clear();
}

qsizetype TTextArea::CaretPos() const {
    return Editor()->Caret();
}

qsizetype TTextArea::SelStart() const {
    return Editor()->SelectionStart();
}

// Collapses the selection, so a selection is set in this order: SetSelStart(5), then
// SetSelLength(3) covers 5 to 8. The other way round the length is lost.
void TTextArea::SetSelStart(qsizetype pos) {
    Editor()->SetSelection(pos, pos);
    Editor()->EnsureCaretVisible();
}

qsizetype TTextArea::SelLength() const {
    return Editor()->SelectionEnd() - Editor()->SelectionStart();
}

void TTextArea::SetSelLength(qsizetype length) {
    const qsizetype start = Editor()->SelectionStart();
    Editor()->SetSelection(start, start + std::max<qsizetype>(0, length));
}

QString TTextArea::SelText() const {
    const TextView* v = Editor();
    return Buffer().Read(v->SelectionStart(), v->SelectionEnd() - v->SelectionStart());
}

void TTextArea::SetSelText(const QString& text) {
    Editor()->ReplaceSelection(text);
}

void TTextArea::SelectAll() {
    Editor()->SetSelection(0, Buffer().Length());
}

void TTextArea::Select(qsizetype start, qsizetype length) {
    Editor()->SetSelection(start, start + length);
    Editor()->EnsureCaretVisible();
}

void TTextArea::CenterCaretAt(qsizetype pos) {
    Editor()->SetSelection(pos, pos);
    Editor()->CenterCaret();
}

bool TTextArea::Modified() const {
    return Buffer().Modified();
}
void TTextArea::SetModified(bool modified) {
    Buffer().SetModified(modified);
}

TPoint TTextArea::CaretPoint() const {
    // The caret rectangle is relative to the viewport, and the shift makes it relative to the
    // view. QRect::bottom() is the last row inside, so a caret at top 20 and 16 high gives 35 + 1
    // = 36, just below it.
    const QRect caret = Editor()->CaretRect().translated(Editor()->viewport()->pos());
    return {caret.left(), caret.bottom() + 1};
}

void TTextArea::Undo() {
    const qsizetype caret = Buffer().Undo();
    // A negative result leaves the selection as it is.
    if (caret >= 0) {
        Editor()->SetSelection(caret, caret);
        Editor()->EnsureCaretVisible();
    }
}

void TTextArea::SetFont(const TFont& font) {
    m_font = font;
    ApplyFont();
}

void TTextArea::ApplyFont() {
    TFont shown = m_font;
    // Scales from the unzoomed m_font, so rounding does not build up over repeated zooms. Height
    // 13 at 150 percent gives (1950 + 50) / 100 = 20.
    shown.SetHeight(std::max(1, (m_font.Height() * m_zoom + 50) / 100));
    // Face, size and style only: the text stays white on black.
    Editor()->SetTextFont(bridge::ToQFont(shown));
}

void TTextArea::SetZoom(int percent) {
    percent = std::clamp(percent, kZoomSteps[0], std::end(kZoomSteps)[-1]);
    // An unchanged zoom, also one clamped back to the current value, raises no OnZoom.
    if (percent == m_zoom)
        return;
    m_zoom = percent;
    ApplyFont();
    if (OnZoom)
        OnZoom(this);
}

void TTextArea::ZoomBy(int steps) {
    // From the nearest step on either side, so a zoom between two steps goes to the next one.
    const int* const begin = std::begin(kZoomSteps);
    const int* const end = std::end(kZoomSteps);
    // Needs kZoomSteps in ascending order. If 100 and 125 were neighbours and the zoom 110, going
    // up starts from 100 and reaches 125, going down starts from 125 and reaches 100.
    const int* at =
        steps > 0 ? std::upper_bound(begin, end, m_zoom) - 1 : std::lower_bound(begin, end, m_zoom);
    at = begin + std::clamp<std::ptrdiff_t>((at - begin) + steps, 0, (end - begin) - 1);
    SetZoom(*at);
}

void TTextArea::SetMarks(MarkFinder finder, TColor color) {
    Editor()->markFinder = std::move(finder);
    Editor()->markColor = bridge::ToQColor(color);
    // Comes last so that the refresh works with the new finder and colour.
    Editor()->RefreshMarks();
}

void TTextArea::RefreshMarks() {
    Editor()->RefreshMarks();
}

void TTextArea::SetWordWrap(bool wrap) {
    m_wordWrap = wrap;
    Editor()->SetWordWrap(wrap);
}
