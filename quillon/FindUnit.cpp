/*
 * Keeps one matcher for the panel's text and feeds two things from it: a counter advanced by timer
 * ticks, and marks worked out when the text area asks for a range. A change of text or options
 * goes through Restart, which rebuilds matcher and counter and speeds the timer up.
 * FindFromSelection builds its own matcher from the text it is given and searches inside Guarded,
 * which turns a runaway pattern or a cancel into a message. Counts and messages reach the panel
 * through ShowInfo, the one place that fires OnInfoChange.
 */
#include "FindUnit.h"

#include "Exception.h"
#include "Progress.h"
#include "Settings.h"
#include "TextBuffer.h"

#include <algorithm>

namespace {

// How long a brief word stays on the panel's line.
constexpr int MessageMs = 2500;
// The count's share of an idle moment, and how often the line looks at the selection after.
constexpr int CountSliceMs = 8;
constexpr int WatchMs = 200;
// More marks than this on one screen tell nothing more.
constexpr qsizetype MaxMarks = 5000;

const QString& Runaway() {
    static const QString text = QStringLiteral("表达式太复杂，已停止");
    return text;
}

} // namespace

TFinder::TFinder(TTextArea& area) : m_area(area) {
    m_timer.OnTimer = [this](TObject*) { Tick(); };
}

// The area's mark callback captures this, so it must be taken out before the finder goes away.
TFinder::~TFinder() {
    m_area.SetMarks({}, m_markColor);
}

search::Options TFinder::CurrentOptions() {
    return {FindMatchCase, FindWholeWord, FindPattern};
}

void TFinder::SetSearchText(const QString& text) {
    // The matcher test lets the very first call through even with an empty text, which equals the
    // initial m_text.
    if (text == m_text && m_matcher)
        return;
    m_text = text;
    Restart();
}

void TFinder::OptionsChanged() {
    Restart();
}

void TFinder::SetActive(bool active) {
    m_active = active;
    m_timer.SetEnabled(active);
    if (active)
        m_area.SetMarks([this](qsizetype from, qsizetype to) { return Marks(from, to); },
                        m_markColor);
    else
        m_area.SetMarks({}, m_markColor);
}

void TFinder::SetMarkColor(TColor color) {
    m_markColor = color;
    // Activating again hands the area the new colour; while inactive, the colour just waits for
    // the next activation.
    if (m_active)
        SetActive(true);
}

void TFinder::Restart() {
    m_matcher.emplace(m_text, CurrentOptions());
    // A pattern that does not compile gets no counter, and Tick then merely looks in at the slow
    // rate.
    m_counter.reset();
    if (m_matcher->Valid())
        m_counter.emplace(*m_matcher);
    // Cleared before the marks are refreshed, because Marks returns nothing while a problem is
    // set.
    m_problem.clear();
    m_message.clear();
    m_area.RefreshMarks();
    m_timer.SetInterval(0);
    ShowInfo();
}

void TFinder::Tick() {
    if (!m_counter)
        m_timer.SetInterval(WatchMs);
    if (m_counter) {
        try {
            const bool done = m_counter->Step(m_area.Buffer(), CountSliceMs);
            m_timer.SetInterval(done ? WatchMs : 0);
        } catch (const search::RunawayPattern&) {
            // Without the counter the runaway pattern is not tried again on each tick. The problem
            // text stays, and keeps marks off, until Restart.
            m_counter.reset();
            m_problem = Runaway();
            m_timer.SetInterval(WatchMs);
        }
    }
    if (!m_message.isEmpty() && m_messageAge.elapsed() >= MessageMs)
        m_message.clear();
    // Runs even when the count stands still, since the caption depends on the selection and this
    // is how a moved caret shows up in it.
    ShowInfo();
}

// The order is a priority: a compile error hides a brief word, which hides the runaway notice,
// which hides the count. An empty search text shows nothing at all.
QString TFinder::Info() const {
    if (!m_matcher || m_text.isEmpty())
        return {};
    if (const QString error = m_matcher->Error(); !error.isEmpty())
        return error;
    if (!m_message.isEmpty())
        return m_message;
    if (!m_problem.isEmpty())
        return m_problem;
    return m_counter ? m_counter->Caption(m_area.SelStart(), m_area.SelLength()) : QString();
}

void TFinder::ShowInfo() {
    const QString info = Info();
    if (info == m_shown)
        return;
    m_shown = info;
    if (OnInfoChange)
        OnInfoChange();
}

void TFinder::Tell(const QString& message) {
    m_message = message;
    m_messageAge.start();
    ShowInfo();
}

std::vector<std::pair<qsizetype, qsizetype>> TFinder::Marks(qsizetype from, qsizetype to) const {
    std::vector<std::pair<qsizetype, qsizetype>> marks;
    if (!m_matcher || !m_matcher->Valid() || !m_problem.isEmpty())
        return marks;
    // The scan starts at the line's start or 4096 positions back, whichever is later. For from =
    // 10000, a line starting at 9500 gives 9500, but one starting at 2000 gives 5904, which bounds
    // the work on very long lines. Near the top the line start keeps it from going negative.
    const TextBuffer& buffer = m_area.Buffer();
    // From the start of the first line on screen, so what begins there and runs on is marked.
    const qsizetype start = std::max(buffer.LineStart(buffer.LineOfPosition(from)), from - 4096);
    try {
        m_matcher->Scan(buffer, start, to, [&](const search::Match& m) {
            // Drops matches that end before the requested range, which turn up because the scan
            // starts earlier.
            if (m.pos + m.length > from)
                marks.emplace_back(m.pos, m.length);
            return qsizetype(marks.size()) < MaxMarks;
        });
    } catch (const search::RunawayPattern&) {
        // What was found so far is marked; the count tells the rest.
    }
    return marks;
}

bool TFinder::Usable(const search::Matcher& matcher) {
    const QString error = matcher.Error();
    if (error.isEmpty())
        return true;
    Tell(error);
    return false;
}

// Two exceptions become messages here; others pass on to the caller. After false, whatever run was
// to fill in may be incomplete and must not be used.
bool TFinder::Guarded(const QString& caption,
                      const std::function<void(const search::Progress&)>& run) {
    try {
        TProgress progress(caption, true);
        run([&progress](qint64 done, qint64 total) { progress.Step(done, total); });
        return true;
    } catch (const search::RunawayPattern&) {
        Tell(Runaway());
    } catch (const EAbort&) {
        Tell(QStringLiteral("已取消"));
    }
    return false;
}

TFinder::Outcome TFinder::FindFromSelection(const QString& text, bool forward) {
    const search::Matcher matcher = MatcherFor(text);
    if (!Usable(matcher))
        return Outcome::Stopped;
    const qsizetype start = m_area.SelStart();
    // With a selection at 10 of length 3, forward starts at 13 and backward at 10, so the selected
    // occurrence is not simply found again.
    const qsizetype from = forward ? start + m_area.SelLength() : start;
    search::Found found;
    if (!Guarded(QStringLiteral("正在查找"), [&](const search::Progress& progress) {
            found = search::FindWrapping(matcher, m_area.Buffer(), from, forward, progress);
        }))
        return Outcome::Stopped;
    if (!found.match.Found())
        return Outcome::NotFound;
    m_area.SetFocus();
    m_area.Select(found.match.pos, found.match.length);
    if (found.wrapped)
        Tell(forward ? QStringLiteral("已到末尾，从开头继续")
                     : QStringLiteral("已到开头，从末尾继续"));
    else
        ShowInfo();
    return Outcome::Found;
}

QString TFinder::ReplacementForSelection(const QString& searchText,
                                         const QString& replacement) const {
    const search::Matcher matcher = MatcherFor(searchText);
    // Without the pattern option, or with a pattern that does not compile, the replacement goes in
    // literally, with no groups expanded.
    if (!matcher.Opts().pattern || !matcher.Valid())
        return replacement;
    const qsizetype start = m_area.SelStart(), length = m_area.SelLength();
    QStringList captures;
    try {
        matcher.Scan(
            m_area.Buffer(), start, start + 1,
            [&](const search::Match& m) {
                // Just the first match is looked at, and its groups count only if it covers the
                // selection exactly: a match of 5 against a selection of 3 leaves captures empty.
                if (m.length == length)
                    captures = m.captures;
                return false;
            },
            true);
    } catch (const search::RunawayPattern&) {
        // Not an occurrence we could confirm: no groups.
    }
    return matcher.Expand(search::BufferForm(replacement), captures);
}
