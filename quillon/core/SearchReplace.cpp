#include "SearchReplace.h"

#include <QChar>

#include <algorithm>
#include <functional>
#include <vector>

namespace search {

namespace {

// Case folding as Qt's case-insensitive search does it: by code point, so the low half of a
// surrogate pair folds together with the high half before it. Matching case, nothing folds.
char16_t Fold(char16_t unit, char16_t previous, Qt::CaseSensitivity cs) {
    if (cs == Qt::CaseSensitive)
        return unit;
    if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(previous))
        return QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(previous, unit)));
    if (QChar::isSurrogate(unit))
        return unit;
    return char16_t(QChar::toCaseFolded(char32_t(unit)));
}

// The text before any replacement, as the planner reads it.
struct Original {
    // The first occurrence of the needle lying wholly inside [from, to), or -1.
    std::function<qsizetype(qsizetype from, qsizetype to)> find;
    // Appends the units [pos, pos + n) to out.
    std::function<void(qsizetype pos, qsizetype n, std::u16string& out)> read;
};

// Works out what replace all does without touching the text: the replacements, as disjoint
// (original range, new text) edits in order.
//
// The output is built left to right and only its last needle - 1 units can still take part in a
// match together with what comes next; every match ends at the output's end, is taken out of it,
// and its replacement is fed in again unit by unit (through a KMP automaton), so an occurrence it
// forms with the output before it is found just as a search from the start would find it. A match
// may reach back into earlier replacements; they merge into one edit. Past needle - 1 units
// behind the last edit nothing inserted can be part of a match any more, and the search jumps
// to the next occurrence in the original text.
class Planner {
public:
    struct Edit {
        qsizetype from; // the original range replaced
        qsizetype to;
        qsizetype text; // where its new text starts in m_texts; it ends where the next one starts
    };

    Planner(Original original, QStringView needle, QStringView replacement, qsizetype start,
            qsizetype end, Qt::CaseSensitivity cs)
        : m_original(std::move(original)), m_replacement(replacement), m_n(needle.size()),
          m_start(start), m_end(end), m_cs(cs), m_in(start), m_out(start), m_windowStart(start) {
        m_cascade = !replacement.contains(needle, cs);
        m_onlyWithOriginal = replacement.size() >= m_n;
        m_folded.resize(std::size_t(m_n));
        for (qsizetype i = 0; i < m_n; ++i)
            m_folded[std::size_t(i)] =
                Fold(needle[i].unicode(), i > 0 ? needle[i - 1].unicode() : u'\0', cs);
        // fail[i]: the longest proper prefix of needle[0..i] that is also its suffix.
        m_fail.assign(std::size_t(m_n), 0);
        for (std::size_t i = 1, k = 0; i < m_folded.size(); ++i) {
            while (k > 0 && m_folded[i] != m_folded[k])
                k = m_fail[k - 1];
            if (m_folded[i] == m_folded[k])
                ++k;
            m_fail[i] = k;
        }
    }

    void Run() {
        if (m_n == 0 || m_end - m_start < m_n)
            return;
        for (;;) {
            if (!m_pending.empty()) {
                const char16_t c = m_pending.back();
                m_pending.pop_back();
                m_texts.push_back(c);
                ++m_out;
                Step(c);
                continue;
            }
            if (m_windowOpen) {
                m_windowOpen = false;
                m_windowStart = m_in;
                m_ahead.clear();
                m_aheadPos = 0;
                m_original.read(m_in, std::min(m_n - 1, m_end - m_in), m_ahead);
            }
            if (m_aheadPos < m_ahead.size()) {
                const char16_t c = m_ahead[m_aheadPos++];
                ++m_in;
                ++m_out;
                Step(c);
                continue;
            }
            const qsizetype p = FindFrom(m_windowStart);
            if (p < 0)
                break;
            m_out += p + m_n - m_in;
            m_in = p + m_n;
            Matched();
        }
    }

    const std::vector<Edit>& Edits() const { return m_edits; }
    QStringView TextOf(std::size_t i) const {
        const qsizetype end =
            i + 1 < m_edits.size() ? m_edits[i + 1].text : qsizetype(m_texts.size());
        return QStringView(m_texts).sliced(m_edits[i].text, end - m_edits[i].text);
    }
    qsizetype Count() const { return m_count; }
    qsizetype Caret() const { return m_caret; }

private:
    // Feeds one unit to the automaton; true when the needle ends with it.
    bool Advance(char16_t c) {
        const char16_t f = Fold(c, m_last, m_cs);
        m_last = c;
        while (m_state > 0 && m_folded[m_state] != f)
            m_state = m_fail[m_state - 1];
        if (m_folded[m_state] == f)
            ++m_state;
        if (m_state < m_folded.size())
            return false;
        m_state = m_fail[m_state - 1];
        return true;
    }

    void Step(char16_t c) {
        if (Advance(c))
            Matched();
    }

    // The occurrence in the output's last needle units.
    void Matched() {
        const qsizetype at = m_out - m_n;
        if (m_onlyWithOriginal && m_cascade && !m_edits.empty() && m_edits.back().to == m_in &&
            m_out - (qsizetype(m_texts.size()) - m_edits.back().text) <= at)
            return; // made only of inserted text: left alone
        ++m_count;
        m_caret = at + m_n;

        // Every edit the match reaches merges into one that ends here.
        const Spot spot = Locate(at);
        Edit merged{spot.at, m_in, qsizetype(m_texts.size())};
        if (spot.inEdit)
            merged = {m_edits[spot.edit].from, m_in, m_edits[spot.edit].text};
        else if (spot.edit < m_edits.size())
            merged.text = m_edits[spot.edit].text;
        m_edits.resize(spot.edit);
        m_texts.resize(std::size_t(spot.inEdit ? spot.at : merged.text));
        if (!m_edits.empty() && m_edits.back().to == merged.from)
            m_edits.back().to = m_in;
        else
            m_edits.push_back(merged);
        m_out = at;

        if (!m_cascade) {
            m_texts.append(m_replacement.utf16(), std::size_t(m_replacement.size()));
            m_out += m_replacement.size();
            m_windowStart = m_in;
            return;
        }
        // In front of whatever of an earlier replacement is still to come.
        for (qsizetype i = m_replacement.size(); i-- > 0;)
            m_pending.push_back(m_replacement[i].unicode());
        m_windowOpen = true;
        m_ahead.clear();
        m_aheadPos = 0;
        Resume();
    }

    // Where output position pos lies: in the new text of edit `edit` (at its index in m_texts),
    // or in the original text (at that position), in the gap before edit `edit`.
    struct Spot {
        std::size_t edit;
        qsizetype at;
        bool inEdit;
    };
    Spot Locate(qsizetype pos) const {
        qsizetype out = m_out;
        qsizetype in = m_in;
        qsizetype textEnd = qsizetype(m_texts.size());
        for (std::size_t i = m_edits.size();;) {
            if (i > 0 && m_edits[i - 1].to == in) {
                const Edit& e = m_edits[i - 1];
                const qsizetype length = textEnd - e.text;
                if (out - length <= pos)
                    return {i - 1, e.text + pos - (out - length), true};
                out -= length;
                in = e.from;
                textEnd = e.text;
                --i;
                continue;
            }
            const qsizetype gapStart = i > 0 ? m_edits[i - 1].to : 0;
            if (out - (in - gapStart) <= pos || i == 0)
                return {i, in - (out - pos), false};
            out -= in - gapStart;
            in = gapStart;
        }
    }

    // Appends the output [from, m_out) to units.
    void ReadOutput(qsizetype from, std::u16string& units) const {
        const Spot spot = Locate(from);
        std::size_t i = spot.edit;
        qsizetype in = spot.at;
        if (spot.inEdit) {
            const QStringView text = TextOf(i);
            const qsizetype skip = spot.at - m_edits[i].text;
            units.append(text.utf16() + skip, std::size_t(text.size() - skip));
            in = m_edits[i++].to;
        }
        for (;; ++i) {
            const qsizetype gapEnd = i < m_edits.size() ? m_edits[i].from : m_in;
            m_original.read(in, gapEnd - in, units);
            if (i == m_edits.size())
                return;
            const QStringView text = TextOf(i);
            units.append(text.utf16(), std::size_t(text.size()));
            in = m_edits[i].to;
        }
    }

    // Brings the automaton to the output's new end, from the units before it.
    void Resume() {
        std::u16string units;
        ReadOutput(m_out - std::min(m_n - 1, m_out - m_start), units);
        m_state = 0;
        m_last = 0;
        for (const char16_t c : units)
            Advance(c);
    }

    // The next occurrence in the original text from `from`, searched a window at a time so that
    // no search looks further than it must.
    qsizetype FindFrom(qsizetype from) const {
        const qsizetype window = std::max<qsizetype>(qsizetype(1) << 16, 4 * m_n);
        while (m_end - from >= m_n) {
            const qsizetype to = std::min(m_end, from + window);
            if (const qsizetype p = m_original.find(from, to); p >= 0)
                return p;
            if (to == m_end)
                break;
            from = to - (m_n - 1);
        }
        return -1;
    }

    Original m_original;
    QStringView m_replacement;
    qsizetype m_n;
    qsizetype m_start;
    qsizetype m_end;
    Qt::CaseSensitivity m_cs;
    bool m_cascade = true;
    bool m_onlyWithOriginal = false;
    std::vector<char16_t> m_folded;
    std::vector<std::size_t> m_fail;

    qsizetype m_in;  // original units consumed
    qsizetype m_out; // where the output ends, in the final text
    std::size_t m_state = 0;
    char16_t m_last = 0;
    std::u16string m_pending; // replacement units still to feed in, last first
    std::u16string m_ahead;   // the original units just behind the last edit
    std::size_t m_aheadPos = 0;
    bool m_windowOpen = false;
    qsizetype m_windowStart;

    std::vector<Edit> m_edits;
    std::u16string m_texts;
    qsizetype m_count = 0;
    qsizetype m_caret = -1;
};

BufferReplaceResult PlannedReplaceAll(TextBuffer& buffer, QStringView needle,
                                      QStringView replacement, qsizetype start, qsizetype length,
                                      Qt::CaseSensitivity cs, const Progress& progress) {
    BufferReplaceResult result;
    if (start < 0 || start > buffer.Length())
        return result;
    const QString s = BufferForm(needle);
    const QString r = BufferForm(replacement);
    const qsizetype end = std::clamp<qsizetype>(start + length, start, buffer.Length());
    Planner plan({[&](qsizetype from, qsizetype to) {
                      if (progress)
                          progress(from - start, end - start);
                      return buffer.Find(s, from, to, cs);
                  },
                  [&](qsizetype pos, qsizetype n, std::u16string& out) {
                      const QString piece = buffer.Read(pos, n);
                      out.append(reinterpret_cast<const char16_t*>(piece.utf16()),
                                 std::size_t(piece.size()));
                  }},
                 s, r, start, end, cs);
    plan.Run();

    // All at once, in one pass over the text.
    const auto& edits = plan.Edits();
    std::vector<TextBuffer::Replacement> replacements(edits.size());
    for (std::size_t i = 0; i < edits.size(); ++i) {
        // Most new texts are the replacement itself, and then share its one copy.
        const QStringView text = plan.TextOf(i);
        replacements[i] = {edits[i].from, edits[i].to - edits[i].from,
                           text == QStringView(r) ? r : text.toString()};
    }
    buffer.ReplaceMany(replacements);

    result.count = plan.Count();
    result.caret = std::min(plan.Caret(), buffer.Length());
    result.firstChange = edits.empty() ? 0 : edits.front().from;
    return result;
}

// One pass, left to right: each occurrence is found behind the one before in the text as it was,
// and what a replacement puts in is never searched again.
BufferReplaceResult SinglePassReplaceAll(TextBuffer& buffer, const Matcher& matcher,
                                         QStringView replacement, qsizetype start, qsizetype length,
                                         const Progress& progress) {
    BufferReplaceResult result;
    if (start < 0 || start > buffer.Length())
        return result;
    const qsizetype end = std::clamp<qsizetype>(start + length, start, buffer.Length());
    const QString r = BufferForm(replacement);
    const bool expands = matcher.Opts().pattern;
    std::vector<TextBuffer::Replacement> replacements;
    qsizetype growth = 0;
    matcher.Scan(
        buffer, start, end,
        [&](const Match& m) {
            if (m.pos + m.length > end)
                return false; // wholly inside the range, as the planner's are
            // Most new texts are the replacement itself, and then share its one copy.
            replacements.push_back({m.pos, m.length, expands ? matcher.Expand(r, m.captures) : r});
            growth += replacements.back().text.size() - m.length;
            return true;
        },
        expands, progress);
    if (replacements.empty())
        return result;
    buffer.ReplaceMany(replacements);
    const TextBuffer::Replacement& last = replacements.back();
    result.count = qsizetype(replacements.size());
    result.caret = last.pos + last.length + growth;
    result.firstChange = replacements.front().pos;
    return result;
}

} // namespace

BufferReplaceResult ReplaceAll(TextBuffer& buffer, const Matcher& matcher, QStringView replacement,
                               qsizetype start, qsizetype length, const Progress& progress) {
    const Options& o = matcher.Opts();
    if (!matcher.Valid())
        return {};
    if (!o.wholeWord && !o.pattern)
        return PlannedReplaceAll(buffer, matcher.Text(), replacement, start, length,
                                 o.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive, progress);
    return SinglePassReplaceAll(buffer, matcher, replacement, start, length, progress);
}

} // namespace search
