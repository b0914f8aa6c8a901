#pragma once
// What the search panel looks for, with its options: letters of either case or of the case typed,
// anywhere or only as whole words (Unicode word boundaries, so a Chinese character counts as a
// word of its own), a plain text or a Perl-style pattern. Without options it finds exactly what
// TextBuffer::Find finds.
//
// Occurrences are never empty: a pattern that matches nothing at a place (a* before b) is passed
// over there. A line break is one unit in the buffer, '\n', whatever ends the line in the file,
// so \n in a pattern (and \s, \R, $) matches every line end, CR LF, CR, LF and U+2029 alike.
// Patterns are matched a window of the text at a time, and a match that may go on past a window
// is tried again with more text, so nothing is ever copied whole; each attempt is bounded by a
// match limit, past which the search throws RunawayPattern instead of freezing the window.
//
//   search::Matcher m(u"(\\w+)@", {.pattern = true});
//   const search::Match hit = m.Next(buffer, 0);     // {pos, length}, or pos -1
//   m.Expand(u"<\\1>", hit.captures);                 // "<name>"

#include "TextBuffer.h"

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace search {

struct Options {
    bool matchCase = false;
    bool wholeWord = false;
    bool pattern = false;
    bool Any() const { return matchCase || wholeWord || pattern; }
    friend bool operator==(const Options&, const Options&) = default;
};

struct Match {
    qsizetype pos = -1;
    qsizetype length = 0;
    // For patterns, the texts of group 0 (the whole match) and of every group after it; a group
    // that took no part is empty. Filled only where asked for (Scan's withCaptures), and never
    // for plain texts, which replace as written.
    QStringList captures;
    bool Found() const { return pos >= 0; }
};

// A pattern ran past the match limit: it would backtrack for ages on this text.
class RunawayPattern : public std::runtime_error {
public:
    RunawayPattern() : std::runtime_error("pattern ran past the match limit") {}
};

// Hears how far a long search has come (done of total units) and may throw to stop it.
using Progress = std::function<void(qint64 done, qint64 total)>;

class Matcher {
public:
    Matcher(QStringView text, Options options);

    const Options& Opts() const { return m_options; }
    // What is looked for, its line breaks as the buffer keeps them.
    const QString& Text() const { return m_needle; }
    // False for an empty text and for a pattern that does not compile.
    bool Valid() const;
    // Why the pattern does not compile, in words; empty when it does.
    QString Error() const;

    // The first occurrence starting at or after `from`.
    Match Next(const TextBuffer& buffer, qsizetype from, const Progress& progress = {}) const;
    // The last occurrence ending at or before `before`.
    Match Previous(const TextBuffer& buffer, qsizetype before, const Progress& progress = {}) const;
    // Every occurrence starting in [from, to), left to right, each found behind the one before
    // (as find next walks them), until found returns false. Returns where a later scan goes on:
    // behind the last occurrence handed out when found stopped it, otherwise `to` or behind the
    // last occurrence, whichever is further.
    qsizetype Scan(const TextBuffer& buffer, qsizetype from, qsizetype to,
                   const std::function<bool(const Match&)>& found, bool withCaptures = false,
                   const Progress& progress = {}) const;

    // The replacement for an occurrence: for patterns \0 to \9 and $0 to $99 are the groups'
    // texts, \n a line break, \t a tab, \\ and $$ a backslash and a dollar sign; anything else is
    // taken as written. Without the pattern option the replacement is taken as written.
    QString Expand(QStringView replacement, const QStringList& captures) const;

    // Whether [pos, pos + length) begins and ends on word boundaries of the buffer's text.
    static bool IsWholeWord(const TextBuffer& buffer, qsizetype pos, qsizetype length);

private:
    Match NextPlain(const TextBuffer& buffer, qsizetype from, const Progress& progress) const;
    Match PreviousPlain(const TextBuffer& buffer, qsizetype before, const Progress& progress) const;
    Match PreviousPattern(const TextBuffer& buffer, qsizetype before,
                          const Progress& progress) const;
    qsizetype ScanPattern(const TextBuffer& buffer, qsizetype from, qsizetype to,
                          const std::function<bool(const Match&)>& found, bool withCaptures,
                          const Progress& progress) const;
    bool Accept(const TextBuffer& buffer, qsizetype pos, qsizetype length) const;

    Options m_options;
    QString m_needle; // the plain text, its breaks as the buffer keeps them
    QRegularExpression m_re;
};

// Find next from `from` on, or find previous before it; where nothing lies that way the search
// goes on from the other end of the text, and wrapped says so.
struct Found {
    Match match;
    bool wrapped = false;
};
Found FindWrapping(const Matcher& matcher, const TextBuffer& buffer, qsizetype from, bool forward,
                   const Progress& progress = {});

// Counts the occurrences a slice at a time, so that a window can count between keystrokes and
// never waits for it; the count stops at the cap. An edit of the text starts it again. What it
// has counted is kept, to tell which occurrence a selection is.
//
//   search::Counter counter(matcher);
//   while (!counter.Step(buffer, 10)) { /* run events */ }
//   counter.Caption(selStart, selLength);   // "3 / 57"
class Counter {
public:
    static constexpr qsizetype DefaultCap = 100'000;

    explicit Counter(Matcher matcher, qsizetype cap = DefaultCap);

    // Counts on for about `milliseconds` (at least one slice of text); true once done. Throws
    // RunawayPattern as the search does.
    bool Step(const TextBuffer& buffer, int milliseconds);
    bool Done() const { return m_done; }
    qsizetype Count() const { return qsizetype(m_found.size()); }
    // Stopped at the cap: there are more.
    bool Capped() const { return m_done && Count() >= m_cap; }
    // Which occurrence [pos, pos + length) is, from 1; 0 when it is none of those counted.
    qsizetype IndexOf(qsizetype pos, qsizetype length) const;
    // "3 / 57" with a selected occurrence, "57 处" without one, "100000+" past the cap and
    // "57…" while counting.
    QString Caption(qsizetype selStart, qsizetype selLength) const;

private:
    Matcher m_matcher;
    qsizetype m_cap;
    std::uint64_t m_revision = 0;
    bool m_started = false;
    bool m_done = false;
    qsizetype m_pos = 0;                                  // where counting goes on
    std::vector<std::pair<qsizetype, qsizetype>> m_found; // start and end of each
};

// A line break is one unit in the buffer, '\n', whatever it was typed or pasted as.
QString BufferForm(QStringView text);

} // namespace search
