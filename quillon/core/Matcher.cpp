#include "Matcher.h"

#include <QChar>
#include <QElapsedTimer>
#include <QTextBoundaryFinder>

#include <algorithm>
#include <optional>

namespace search {

namespace {

// Units of text a pattern sees at a time; a match that may run past them is tried again with
// more.
constexpr qsizetype Window = qsizetype(1) << 20;
// Units before a window's first place, for look-behinds, \b and ^ there.
constexpr qsizetype Context = 256;
// Units either side of a place that decide whether a word boundary lies there.
constexpr qsizetype WordContext = 32;
// Backtracking steps one attempt may take: a sane pattern needs a few hundred at most, a runaway
// one hits this within a fraction of a second and is stopped with a message.
constexpr int MatchLimit = 5'000'000;
// How often a plain search whose candidates keep failing (whole words) tells its progress.
constexpr int CandidatesPerStep = 256;

QString LimitPrefix() {
    return QStringLiteral("(*LIMIT_MATCH=%1)").arg(MatchLimit);
}

bool IsHigh(char16_t u) {
    return QChar::isHighSurrogate(u);
}
bool IsLow(char16_t u) {
    return QChar::isLowSurrogate(u);
}

// Moves a window's edge off the middle of a surrogate pair: back for its start, on for its end.
qsizetype PairStart(const TextBuffer& buffer, qsizetype pos) {
    return pos > 0 && pos < buffer.Length() && IsLow(buffer.At(pos)) && IsHigh(buffer.At(pos - 1))
               ? pos - 1
               : pos;
}
qsizetype PairEnd(const TextBuffer& buffer, qsizetype pos) {
    return pos > 0 && pos < buffer.Length() && IsLow(buffer.At(pos)) && IsHigh(buffer.At(pos - 1))
               ? pos + 1
               : pos;
}

// The units [from, to) with every unpaired surrogate made U+FFFD, so that PCRE, which refuses
// ill-formed UTF-16, can take them without checking them again; positions do not move.
QString ReadClean(const TextBuffer& buffer, qsizetype from, qsizetype to) {
    QString text = buffer.Read(from, to - from);
    char16_t* p = reinterpret_cast<char16_t*>(text.data());
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        if (!QChar::isSurrogate(p[i]))
            continue;
        if (IsHigh(p[i]) && i + 1 < n && IsLow(p[i + 1]))
            ++i;
        else
            p[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// The place behind the unit at `at` of `text`, a surrogate pair taken whole.
qsizetype After(QStringView text, qsizetype at) {
    return at + 1 < text.size() && IsHigh(text[at].unicode()) && IsLow(text[at + 1].unicode())
               ? at + 2
               : at + 1;
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Whether a word boundary lies between two ASCII units, where the word-break rules settle it
// without the units around them: never inside a run of letters and digits, always between one
// of them and a space, a line break or a sign that joins nothing. Empty where the rules look
// further (. ' : , ; _ and " may join what stands either side) or a unit is not ASCII.
std::optional<bool> AsciiBoundary(char16_t before, char16_t after) {
    if (before > 0x7F || after > 0x7F)
        return std::nullopt;
    const auto word = [](char16_t u) {
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
    };
    const auto joins = [](char16_t u) { return u == u'_' || QStringView(u".':,;\"").contains(u); };
    if (word(before) && word(after))
        return false;
    if ((word(before) && !joins(after)) || (word(after) && !joins(before)))
        return true;
    return std::nullopt;
}

} // namespace

QString BufferForm(QStringView text) {
    QString out = text.toString();
    out.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    out.replace(u'\r', u'\n');
    out.replace(QChar::ParagraphSeparator, u'\n');
    return out;
}

Matcher::Matcher(QStringView text, Options options)
    : m_options(options), m_needle(BufferForm(text)) {
    if (!m_options.pattern || m_needle.isEmpty())
        return;
    // ^ and $ at every line's start and end; \w, \b and case by Unicode's rules.
    QRegularExpression::PatternOptions po =
        QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
    if (!m_options.matchCase)
        po |= QRegularExpression::CaseInsensitiveOption;
    m_re = QRegularExpression(LimitPrefix() + m_needle, po);
    m_re.optimize();
}

bool Matcher::Valid() const {
    return !m_needle.isEmpty() && (!m_options.pattern || m_re.isValid());
}

QString Matcher::Error() const {
    if (!m_options.pattern || m_needle.isEmpty() || m_re.isValid())
        return {};
    // PCRE points behind the last character for what is missing at the end ("ab(").
    const qsizetype at = std::clamp<qsizetype>(m_re.patternErrorOffset() - LimitPrefix().size(), 0,
                                               m_needle.size() - 1);
    return QStringLiteral("正则表达式有误（第 %1 个字符）：%2").arg(at + 1).arg(m_re.errorString());
}

bool Matcher::IsWholeWord(const TextBuffer& buffer, qsizetype pos, qsizetype length) {
    const qsizetype n = buffer.Length();
    const auto boundary = [&](qsizetype at) {
        if (at <= 0 || at >= n)
            return true;
        if (const std::optional<bool> known = AsciiBoundary(buffer.At(at - 1), buffer.At(at)))
            return *known;
        const qsizetype from = std::max<qsizetype>(0, at - WordContext);
        const qsizetype to = std::min(n, at + WordContext);
        QTextBoundaryFinder finder(QTextBoundaryFinder::Word, buffer.Read(from, to - from));
        finder.setPosition(at - from);
        return finder.isAtBoundary();
    };
    return boundary(pos) && boundary(pos + length);
}

bool Matcher::Accept(const TextBuffer& buffer, qsizetype pos, qsizetype length) const {
    return length > 0 && (!m_options.wholeWord || IsWholeWord(buffer, pos, length));
}

// --- Forward ---------------------------------------------------------------------------------

Match Matcher::Next(const TextBuffer& buffer, qsizetype from, const Progress& progress) const {
    if (!Valid())
        return {};
    if (!m_options.pattern)
        return NextPlain(buffer, from, progress);
    Match first;
    ScanPattern(
        buffer, from, buffer.Length(),
        [&first](const Match& m) {
            first = m;
            return false;
        },
        false, progress);
    return first;
}

Match Matcher::NextPlain(const TextBuffer& buffer, qsizetype from, const Progress& progress) const {
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype n = m_needle.size();
    for (int tried = 1;; ++tried) {
        const qsizetype p = buffer.Find(m_needle, from, buffer.Length(), cs);
        if (p < 0)
            return {};
        if (Accept(buffer, p, n))
            return {p, n, {}};
        from = p + 1;
        if (progress && tried % CandidatesPerStep == 0)
            progress(from, buffer.Length());
    }
}

qsizetype Matcher::Scan(const TextBuffer& buffer, qsizetype from, qsizetype to,
                        const std::function<bool(const Match&)>& found, bool withCaptures,
                        const Progress& progress) const {
    from = std::clamp<qsizetype>(from, 0, buffer.Length());
    to = std::clamp<qsizetype>(to, from, buffer.Length());
    if (!Valid())
        return to;
    if (m_options.pattern)
        return ScanPattern(buffer, from, to, found, withCaptures, progress);
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype n = m_needle.size();
    // An occurrence starting before `to` may end past it.
    const qsizetype end = std::min(buffer.Length(), to + n - 1);
    qsizetype at = from;
    for (qsizetype tried = 1; at < to; ++tried) {
        const qsizetype p = buffer.Find(m_needle, at, end, cs);
        if (p < 0)
            break;
        if (!Accept(buffer, p, n)) {
            at = p + 1;
        } else {
            if (!found({p, n, {}}))
                return p + n;
            at = p + n;
        }
        if (progress && tried % CandidatesPerStep == 0)
            progress(at - from, to - from);
    }
    return std::max(at, to);
}

// Each window is the text from a little before `pos` to a window's length past it. PCRE's hard
// partial matching tells where a match might go on past the window's end: the window is then
// read again from there, larger, so a match is found whole however long it is; where nothing
// starts that might go on, the next window begins at this one's end.
qsizetype Matcher::ScanPattern(const TextBuffer& buffer, qsizetype from, qsizetype to,
                               const std::function<bool(const Match&)>& found, bool withCaptures,
                               const Progress& progress) const {
    const qsizetype length = buffer.Length();
    qsizetype pos = from;
    qsizetype behind = to; // behind the last occurrence, when that is past `to`
    qsizetype extra = 0;   // grows while a match runs past the window
    while (pos < to) {
        const qsizetype start = PairStart(buffer, std::max<qsizetype>(0, pos - Context));
        const qsizetype end =
            PairEnd(buffer, std::min(length, pos + std::min(to - pos, Window) + Context + extra));
        const QString subject = ReadClean(buffer, start, end);
        const auto type = end < length ? QRegularExpression::PartialPreferFirstMatch
                                       : QRegularExpression::NormalMatch;
        qsizetype at = pos;
        for (;;) {
            const QRegularExpressionMatch m = m_re.match(
                subject, at - start, type, QRegularExpression::DontCheckSubjectStringMatchOption);
            if (!m.isValid())
                throw RunawayPattern();
            if (m.hasPartialMatch()) {
                // Nothing before it matches; it may, with more text.
                pos = std::max(at, start + m.capturedStart(0));
                if (pos >= to)
                    return behind;
                extra = 2 * extra + Window;
                break;
            }
            if (!m.hasMatch()) {
                // Nothing starts before the window's end, now or with more text.
                pos = end;
                extra = 0;
                break;
            }
            const qsizetype s = start + m.capturedStart(0);
            const qsizetype e = start + m.capturedEnd(0);
            if (s >= to)
                return behind;
            if (!Accept(buffer, s, e - s)) {
                at = start + After(subject, s - start);
                continue;
            }
            if (!found({s, e - s, withCaptures ? m.capturedTexts() : QStringList{}}))
                return e;
            behind = std::max(behind, e);
            at = e;
        }
        if (progress)
            progress(std::min(pos, to) - from, to - from);
    }
    return behind;
}

// --- Backward --------------------------------------------------------------------------------

Match Matcher::Previous(const TextBuffer& buffer, qsizetype before,
                        const Progress& progress) const {
    before = std::clamp<qsizetype>(before, 0, buffer.Length());
    if (!Valid())
        return {};
    return m_options.pattern ? PreviousPattern(buffer, before, progress)
                             : PreviousPlain(buffer, before, progress);
}

// Window by window towards the start, so that a near occurrence costs what lies between.
Match Matcher::PreviousPlain(const TextBuffer& buffer, qsizetype before,
                             const Progress& progress) const {
    const Qt::CaseSensitivity cs = m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive;
    const qsizetype n = m_needle.size();
    qsizetype end = before;
    while (end >= n) {
        const qsizetype start = std::max<qsizetype>(0, end - Window);
        const qsizetype p = buffer.Find(m_needle, start, end, cs, true);
        if (p >= 0 && Accept(buffer, p, n))
            return {p, n, {}};
        if (p >= 0) {
            end = p + n - 1; // the ones that end before this one's end
            continue;
        }
        if (start == 0)
            break;
        end = start + n - 1; // across the window's start
        if (progress)
            progress(before - end, before);
    }
    return {};
}

// The last occurrence that find next would walk to from a window's start, window by window
// towards the start; a match that runs past `before` is not one.
Match Matcher::PreviousPattern(const TextBuffer& buffer, qsizetype before,
                               const Progress& progress) const {
    qsizetype end = before;
    while (end > 0) {
        qsizetype start = std::max<qsizetype>(0, end - Window);
        // From a line's start where one is near, so the walk starts as it would from there.
        if (const qsizetype line = buffer.LineStart(buffer.LineOfPosition(start));
            start - line < Window / 2)
            start = line;
        Match last;
        ScanPattern(buffer, start, end,
                    [&](const Match& m) {
                        if (m.pos + m.length <= before)
                            last = m;
                        return true;
                    },
                    false, {});
        if (last.Found() || start == 0)
            return last;
        end = start;
        if (progress)
            progress(before - end, before);
    }
    return {};
}

Found FindWrapping(const Matcher& matcher, const TextBuffer& buffer, qsizetype from, bool forward,
                   const Progress& progress) {
    Match m =
        forward ? matcher.Next(buffer, from, progress) : matcher.Previous(buffer, from, progress);
    if (m.Found())
        return {m, false};
    m = forward ? matcher.Next(buffer, 0, progress)
                : matcher.Previous(buffer, buffer.Length(), progress);
    return {m, m.Found()};
}

// --- Replacing -------------------------------------------------------------------------------

QString Matcher::Expand(QStringView replacement, const QStringList& captures) const {
    if (!m_options.pattern)
        return replacement.toString();
    const auto group = [&](qsizetype k) { return k < captures.size() ? captures[k] : QString(); };
    QString out;
    out.reserve(replacement.size());
    const qsizetype n = replacement.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = replacement[i];
        const QChar next = i + 1 < n ? replacement[i + 1] : QChar();
        if (c == u'\\' && !next.isNull()) {
            if (IsDigit(next))
                out += group(next.unicode() - u'0');
            else if (next == u'n')
                out += u'\n';
            else if (next == u't')
                out += u'\t';
            else if (next == u'\\')
                out += u'\\';
            else
                out += c + QString(next);
            ++i;
        } else if (c == u'$' && next == u'$') {
            out += u'$';
            ++i;
        } else if (c == u'$' && IsDigit(next)) {
            qsizetype k = next.unicode() - u'0';
            ++i;
            // Two digits where the pattern has that many groups, as in $12.
            if (i + 1 < n && IsDigit(replacement[i + 1]) &&
                k * 10 + (replacement[i + 1].unicode() - u'0') < captures.size())
                k = k * 10 + (replacement[++i].unicode() - u'0');
            out += group(k);
        } else {
            out += c;
        }
    }
    return out;
}

// --- Counting --------------------------------------------------------------------------------

Counter::Counter(Matcher matcher, qsizetype cap) : m_matcher(std::move(matcher)), m_cap(cap) {}

bool Counter::Step(const TextBuffer& buffer, int milliseconds) {
    // A slice of text small enough that a step never overruns its time by much.
    constexpr qsizetype Slice = qsizetype(1) << 16;
    if (!m_started || buffer.Revision() != m_revision) {
        m_started = true;
        m_revision = buffer.Revision();
        m_done = !m_matcher.Valid();
        m_pos = 0;
        m_found.clear();
    }
    QElapsedTimer clock;
    clock.start();
    while (!m_done) {
        const qsizetype to = std::min(buffer.Length(), m_pos + Slice);
        m_pos = m_matcher.Scan(buffer, m_pos, to, [this](const Match& m) {
            m_found.emplace_back(m.pos, m.pos + m.length);
            return Count() < m_cap;
        });
        m_done = Count() >= m_cap || m_pos >= buffer.Length();
        if (clock.elapsed() >= milliseconds)
            break;
    }
    return m_done;
}

qsizetype Counter::IndexOf(qsizetype pos, qsizetype length) const {
    const auto at = std::lower_bound(m_found.begin(), m_found.end(), std::pair{pos, qsizetype(0)});
    return at != m_found.end() && at->first == pos && at->second == pos + length
               ? at - m_found.begin() + 1
               : 0;
}

QString Counter::Caption(qsizetype selStart, qsizetype selLength) const {
    const QString total = Capped() ? QStringLiteral("%1+").arg(m_cap) : QString::number(Count());
    if (!m_done)
        return total + u'…';
    const qsizetype index = selLength > 0 ? IndexOf(selStart, selLength) : 0;
    return index > 0 ? QStringLiteral("%1 / %2").arg(index).arg(total)
                     : QStringLiteral("%1 处").arg(total);
}

} // namespace search
