// Find with the panel's options over a text buffer: both directions, round the ends, whole words,
// patterns read a window at a time, the replacement rules, replace all and the count. Every
// search is checked against a plain reference search over the whole string.

#include "Matcher.h"
#include "SearchReplace.h"

#include <QRegularExpression>
#include <QTest>
#include <QTextBoundaryFinder>

#include <random>
#include <vector>

using namespace Qt::StringLiterals;
using search::Match;
using search::Matcher;
using search::Options;

namespace {

// Builds the options from row letters in any order. The braces fill matchCase, wholeWord and
// pattern by position, so "pw" gives {false, true, true} and an empty string leaves all three off.
Options OptionsOf(const QString& letters) {
    return {letters.contains(u'c'), letters.contains(u'w'), letters.contains(u'p')};
}

// The reference: every occurrence, straight from the whole string as the buffer holds it.
class Reference {
public:
    // Text and needle both go through BufferForm, so the offsets found here can be compared
    // directly with the buffer's: in "one\r\ntwo" the line end counts as one unit and the second
    // word starts at 4, not 5.
    Reference(const QString& text, const QString& needle, Options o)
        : m_text(search::BufferForm(text)), m_needle(search::BufferForm(needle)), m_options(o) {
        // Multiline lets ^ and $ match at each line end inside the text, and the Unicode option
        // lets \w, \d and \b know letters and digits beyond ASCII.
        auto po =
            QRegularExpression::MultilineOption | QRegularExpression::UseUnicodePropertiesOption;
        if (!o.matchCase)
            po |= QRegularExpression::CaseInsensitiveOption;
        // Built for plain needles too, for which it may not even compile. At runs it only when the
        // pattern option is set.
        m_re = QRegularExpression(m_needle, po);
        m_words = QTextBoundaryFinder(QTextBoundaryFinder::Word, m_text);
    }

    // The first occurrence at or after `from`.
    QPair<qsizetype, qsizetype> Next(qsizetype from) const {
        // A rejected match moves the search on by one unit from its start, not past its end, so
        // that an occurrence overlapping the rejected one is still tried. The end of the text
        // itself is a valid place to try.
        for (qsizetype at = from; at <= m_text.size();) {
            const auto [s, n] = At(at);
            if (s < 0)
                break;
            // Empty matches are dropped here, which also guarantees that All and Previous move
            // forward when they go on from s + n.
            if (n > 0 && WholeWordIfAsked(s, n))
                return {s, n};
            at = s + 1;
        }
        return {-1, 0};
    }
    // Every occurrence, as find next walks them from the start.
    std::vector<QPair<qsizetype, qsizetype>> All() const {
        std::vector<QPair<qsizetype, qsizetype>> all;
        // Going on from the end of each occurrence keeps them from overlapping: "aa" in "aaa" is
        // listed once, at 0.
        for (auto m = Next(0); m.first >= 0; m = Next(m.first + m.second))
            all.push_back(m);
        return all;
    }
    // The last of the occurrences find next walks to from the start that ends by `before`.
    QPair<qsizetype, qsizetype> Previous(qsizetype before) const {
        QPair<qsizetype, qsizetype> last{-1, 0};
        if (!m_options.pattern) {
            // For plain needles every start is tried, so overlapping occurrences count: "aa" in
            // "aaa" with `before` 3 gives the one at 1. At searches onward from s, so the test for
            // equality keeps only a match right at s.
            for (qsizetype s = 0; s + m_needle.size() <= before; ++s)
                if (At(s).first == s && WholeWordIfAsked(s, m_needle.size()))
                    last = {s, m_needle.size()};
            return last;
        }
        // Patterns take their matches from the forward walk and never cut one short. For cat\d+ in
        // "cat1 cat22 cat333" with `before` 16, the match at 11 ends at 17 and is passed over, so
        // the answer is the one at 5.
        for (auto [s, n] = Next(0); s >= 0 && s < before; std::tie(s, n) = Next(s + n))
            if (s + n <= before)
                last = {s, n};
        return last;
    }

private:
    // The first place at or after `at` where the needle or pattern matches, and its length.
    QPair<qsizetype, qsizetype> At(qsizetype at) const {
        // The whole string is handed over with an offset, not a part of it, so look-behind, ^ and
        // \b still see the text before `at`.
        if (m_options.pattern) {
            // The text is well-formed: checking it again at every call would take minutes.
            const auto m = m_re.match(m_text, at, QRegularExpression::NormalMatch,
                                      QRegularExpression::DontCheckSubjectStringMatchOption);
            return m.hasMatch() ? qMakePair(m.capturedStart(), m.capturedLength())
                                : qMakePair(qsizetype(-1), qsizetype(0));
        }
        const qsizetype s = m_text.indexOf(
            m_needle, at, m_options.matchCase ? Qt::CaseSensitive : Qt::CaseInsensitive);
        // The length is given even when nothing was found, so callers must look at the position
        // first.
        return {s, m_needle.size()};
    }
    // Both edges must be word boundaries. For "foo" in "foobar" position 0 is one but 3 is not, so
    // the occurrence is refused.
    bool WholeWordIfAsked(qsizetype s, qsizetype n) const {
        if (!m_options.wholeWord)
            return true;
        m_words.setPosition(s);
        // The finder has a single position, so the answer for the start has to be kept before it
        // is moved to the end.
        const bool starts = m_words.isAtBoundary();
        m_words.setPosition(s + n);
        return starts && m_words.isAtBoundary();
    }

    QString m_text;
    QString m_needle;
    Options m_options;
    QRegularExpression m_re;
    // Mutable because the const searches move its position, which makes even const calls on one
    // Reference unfit to run at the same time.
    mutable QTextBoundaryFinder m_words;
};

// Collects the hits of a scan over the whole buffer as plain pairs, which compare directly with
// Reference::All. The callback answers true at each hit so that the scan goes on.
std::vector<QPair<qsizetype, qsizetype>> AllOf(const Matcher& m, const TextBuffer& buffer) {
    std::vector<QPair<qsizetype, qsizetype>> all;
    m.Scan(buffer, 0, buffer.Length(), [&](const Match& hit) {
        all.emplace_back(hit.pos, hit.length);
        return true;
    });
    return all;
}

} // namespace

// Qt Test runs each private slot as a test and takes its rows from the slot of the same name
// ending in _data. The slots build their own buffers and matchers, so they do not depend on their
// order.
class TestMatcher : public QObject {
    Q_OBJECT

private slots:
    // Positions and lengths are in UTF-16 units of the buffer's form of the text. Going backward,
    // `start` is the limit by which a match must end; a position of -1 with length 0 means nothing
    // was found.
    void findsAsTheReferenceDoes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("options"); // c: match case, w: whole word, p: pattern
        QTest::addColumn<bool>("forward");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("pos");
        QTest::addColumn<int>("length");
        QTest::addColumn<bool>("wrapped");
        const auto row = [](const char* name, const QString& text, const QString& needle,
                            const char* options, bool forward, int start, int pos, int length,
                            bool wrapped = false) {
            QTest::newRow(name) << text << needle << QString::fromLatin1(options) << forward
                                << start << pos << length << wrapped;
        };
        row("ignores case", u"xx ABC abc"_s, u"abc"_s, "", true, 0, 3, 3);
        row("matches case", u"xx ABC abc"_s, u"abc"_s, "c", true, 0, 7, 3);
        row("backward, before the start", u"ab ab ab"_s, u"ab"_s, "", false, 5, 3, 2);
        // The nearer occurrence covers 3 to 5 and so ends after 4, which leaves the one at 0.
        row("backward, ending by the start", u"ab ab"_s, u"ab"_s, "", false, 4, 0, 2);
        row("whole word passes over parts of words", u"cat concat cat"_s, u"cat"_s, "w", true, 1,
            11, 3);
        row("whole word backward", u"cat concat cat"_s, u"cat"_s, "w", false, 11, 0, 3);
        row("whole word, not the start of a longer one", u"foobar"_s, u"foo"_s, "w", true, 0, -1,
            0);
        // The word-break rules part Latin letters from ideographs, so position 3 is a boundary
        // without any space there.
        row("whole word, Chinese beside Latin", u"abc中文"_s, u"abc"_s, "w", true, 0, 0, 3);
        row("whole word, part of a Latin word beside Chinese", u"abc中文"_s, u"ab"_s, "w", true, 0,
            -1, 0);
        // Each ideograph is a word of its own to the boundary rules, so any run of them has
        // boundaries at both edges.
        row("whole word, ideographs in a sentence", u"我们学中文。"_s, u"中文"_s, "w", true, 0, 3,
            2);
        // The two letters are one character in its two cases, each two units long. Folding has to
        // work on whole pairs to find the small one at 1; with case matched only the capital at 5
        // is left.
        row("surrogate pair, either case", u"x𐐨y 𐐀"_s, u"𐐀"_s, "", true, 0, 1, 2);
        row("surrogate pair, case matched", u"x𐐨y 𐐀"_s, u"𐐀"_s, "c", true, 0, 5, 2);
        row("pattern over surrogate pairs", u"a😀b😀c"_s, u"😀."_s, "p", true, 0, 1, 3);
        row("pattern backward over surrogate pairs", u"a😀b😀c"_s, u"😀."_s, "p", false, 7, 4, 3);
        // \n matches every line end, as the buffer keeps each as one unit.
        const QString ends = u"one\r\ntwo\rthree\nfour\u2029five"_s;
        // In the buffer's units the words start at 0, 4, 8, 14 and 19, with the line ends at 3, 7,
        // 13 and 18. Each expected match starts one unit before its line end.
        row("\\n matches CR LF", ends, u"\\w\\n\\w"_s, "p", true, 0, 2, 3);
        row("\\n matches CR", ends, u"\\w\\n\\w"_s, "p", true, 5, 6, 3);
        row("\\n matches LF", ends, u"\\w\\n\\w"_s, "p", true, 9, 12, 3);
        row("\\n matches U+2029", ends, u"\\w\\n\\w"_s, "p", true, 15, 17, 3);
        row("$ ends every line", ends, u"\\w+$"_s, "p", false, 13, 8, 5);
        row("a line end in a plain text", ends, u"E\nF"_s, "", true, 0, 12, 3);
        row("pattern backward", u"cat1 cat22 cat333"_s, u"cat\\d+"_s, "p", false, 17, 11, 6);
        row("pattern backward, ending by the start", u"cat1 cat22 cat333"_s, u"cat\\d+"_s, "p",
            false, 10, 5, 5);
        // a* matches emptily at 0, before the b; that is passed over and the one letter at 1 is
        // the first real match.
        row("pattern, never empty", u"bab"_s, u"a*"_s, "p", true, 0, 1, 1);
        // The fo+ at 4 ends inside "foobar" at 7, so the whole-word test refuses it and the search
        // goes on to 11.
        row("pattern and whole word", u"foo foobar foo"_s, u"fo+"_s, "pw", true, 1, 11, 3);
        row("pattern ignoring case", u"ABC abc"_s, u"abc"_s, "p", true, 0, 0, 3);
        row("pattern matching case", u"ABC abc"_s, u"abc"_s, "pc", true, 0, 4, 3);
        // From 4 only the last letter is left, so the search goes on from the beginning and says
        // so through `wrapped`.
        row("forward, round the end", u"ab ab"_s, u"ab"_s, "", true, 4, 0, 2, true);
        row("backward, round the start", u"ab ab"_s, u"ab"_s, "", false, 1, 3, 2, true);
        row("pattern, round the end", u"x1 x2"_s, u"x\\d"_s, "p", true, 4, 0, 2, true);
        // A search that finds nothing reports `wrapped` as false, though it has been round the
        // whole text.
        row("none at all", u"ab ab"_s, u"zz"_s, "", true, 2, -1, 0);
        row("empty text", u""_s, u"a"_s, "", false, 0, -1, 0);
    }
    void findsAsTheReferenceDoes() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, options);
        QFETCH(bool, forward);
        QFETCH(int, start);
        QFETCH(int, pos);
        QFETCH(int, length);
        QFETCH(bool, wrapped);
        TextBuffer buffer;
        buffer.SetText(text);
        const Matcher matcher(needle, OptionsOf(options));
        QVERIFY(matcher.Valid());
        const search::Found found = search::FindWrapping(matcher, buffer, start, forward);
        QCOMPARE(qMakePair(found.match.pos, found.match.length),
                 qMakePair(qsizetype(pos), qsizetype(length)));
        QCOMPARE(found.wrapped, wrapped);

        const Reference reference(text, needle, OptionsOf(options));
        auto expected = forward ? reference.Next(start) : reference.Previous(start);
        // The reference does not wrap by itself, so a miss is searched again from the far end.
        // This checks the expected values of the row as well as the matcher.
        if (expected.first < 0)
            expected = forward ? reference.Next(0) : reference.Previous(buffer.Length());
        QCOMPARE(expected, qMakePair(qsizetype(pos), qsizetype(length)));
    }

    // Patterns are matched a window of about a million units at a time: matches across the
    // windows' edges, long ones among them, are found as in the whole string.
    void patternsAcrossWindows_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addRow("words across line ends") << u"\\w+\\n\\w+"_s;
        QTest::addRow("long runs") << u"x{3,}"_s;
        QTest::addRow("a match of a third of a window") << u"(?s)BEGIN.*?END"_s;
        // A window's edge must not pass for a line start or end, or part of a line would match
        // here. In the same way the look-behind below needs the text before the edge.
        QTest::addRow("whole lines") << u"^\\d+$"_s;
        QTest::addRow("look-behind") << u"(?<=ab)c\\b"_s;
    }
    void patternsAcrossWindows() {
        QFETCH(QString, pattern);
        // The fixed seed gives the same text on each run, so a failure can be repeated.
        std::mt19937 rng(7);
        const QString pieces[] = {u"abc "_s, u"word\n"_s, u"12\r\n"_s,    u"34\r"_s,
                                  u"é😀 "_s,  u"xxxx"_s,   u"中文\u2029"_s};
        QString text;
        while (text.size() < 2'300'000) {
            text += pieces[rng() % std::size(pieces)];
            // Now and then, when the length happens to be a multiple of 997, a run of up to 4999
            // letters goes in for the x{3,} pattern.
            if (text.size() % 997 == 0)
                text += QString(rng() % 5000, u'x');
        }
        // Planted on the first window's edge: a long run, and a long match from before it.
        text.insert(1 << 20, QString(6000, u'x'));
        // The random pieces hold no capitals, so this is the only BEGIN and the next line adds the
        // only END. They make one match of 350,003 units as written here, a little shorter in the
        // buffer, where each CR LF becomes one unit.
        text.insert((1 << 20) - 200'000, u"BEGIN"_s);
        text.insert((1 << 20) + 150'000, u"END"_s);
        TextBuffer buffer;
        buffer.SetText(text);
        const Matcher matcher(pattern, {false, false, true});
        const auto expected = Reference(text, pattern, {false, false, true}).All();
        // Guards against a pattern that matches nothing, for which two empty lists would compare
        // as equal. The whole-word test below does the same.
        QVERIFY(!expected.empty());
        QCOMPARE(AllOf(matcher, buffer), expected);
        // Going backward from the end must give the last match of the forward walk, not one
        // starting later inside it.
        const Match last = matcher.Previous(buffer, buffer.Length());
        QCOMPARE(qMakePair(last.pos, last.length), expected.back());
    }

    // Whole words over a text of words joined and parted in every way the word-break rules
    // know, each occurrence checked against the boundary finder run over the whole string.
    void wholeWordsAsTheBoundaryFinderSays_data() {
        // Each needle can stand alone or be joined to its neighbours: "can" is part of a longer
        // word in "can't", "3" in "3.14", and a combining accent after a letter belongs to that
        // letter.
        QTest::addColumn<QString>("needle");
        QTest::addRow("a word") << u"can"_s;
        QTest::addRow("a number") << u"3"_s;
        QTest::addRow("a letter") << u"t"_s;
        QTest::addRow("a sign") << u"."_s;
        QTest::addRow("an ideograph") << u"文"_s;
    }
    void wholeWordsAsTheBoundaryFinderSays() {
        QFETCH(QString, needle);
        std::mt19937 rng(11);
        // Apostrophe, full stop, comma, colon and underscore can join what is on both sides of
        // them, depending on what that is, while spaces, line ends and "!" part it. Random order
        // brings these cases side by side.
        const QString pieces[] = {u"can"_s, u"'t"_s, u"3"_s, u".14"_s, u"_"_s,     u"t"_s,
                                  u":"_s,   u","_s,  u";"_s, u"\""_s,  u" "_s,     u"\n"_s,
                                  u"é"_s,   u"文"_s, u"!"_s, u"-"_s,   u"\u0301"_s};
        QString text;
        for (int i = 0; i < 20'000; ++i)
            text += pieces[rng() % std::size(pieces)];
        TextBuffer buffer;
        buffer.SetText(text);
        const Options words{false, true, false};
        const auto expected = Reference(text, needle, words).All();
        QVERIFY(!expected.empty());
        QCOMPARE(AllOf(Matcher(needle, words), buffer), expected);
    }

    void replacementRules_data() {
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("expanded");
        // For "ab" matched by (a)(b).
        QTest::addRow("\\1 and \\2") << u"\\1-\\2"_s << u"a-b"_s;
        QTest::addRow("$2$1") << u"$2$1"_s << u"ba"_s;
        QTest::addRow("\\0 and $0, the whole") << u"[\\0|$0]"_s << u"[ab|ab]"_s;
        // Two digits are read as one group number only if the pattern has that many groups;
        // otherwise the second digit is ordinary text.
        QTest::addRow("$12 is $1 then 2 with two groups") << u"$12"_s << u"a2"_s;
        QTest::addRow("a group it does not have") << u"<\\9>"_s << u"<>"_s;
        QTest::addRow("\\n and \\t") << u"\\1\\n\\t"_s << u"a\n\t"_s;
        // The replacement is two backslashes and a 1. The pair is used up as one backslash, so the
        // 1 after it no longer names a group.
        QTest::addRow("\\\\ is a backslash") << u"\\\\1"_s << u"\\1"_s;
        QTest::addRow("$$ is a dollar") << u"$$1"_s << u"$1"_s;
        QTest::addRow("other escapes as written") << u"C:\\x"_s << u"C:\\x"_s;
        QTest::addRow("a backslash at the end") << u"a\\"_s << u"a\\"_s;
        QTest::addRow("a dollar at the end") << u"1$"_s << u"1$"_s;
    }
    void replacementRules() {
        QFETCH(QString, replacement);
        QFETCH(QString, expanded);
        const Matcher pattern(u"(a)(b)"_s, {false, false, true});
        // Expand gets the captured texts directly, without a search: the whole match at index 0,
        // then the groups from 1.
        QCOMPARE(pattern.Expand(replacement, {u"ab"_s, u"a"_s, u"b"_s}), expanded);
        // Without the pattern option nothing is expanded.
        const Matcher plain(u"ab"_s, {});
        QCOMPARE(plain.Expand(replacement, {u"ab"_s}), replacement);
    }

    // `start` opens the range to replace in, which runs to the end of the text. `caret` is where
    // the last replacement ends in the new text, or -1 if there was none.
    void replaceAllWithOptions_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("result"); // as the buffer holds it
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("caret");
        const auto row = [](const char* name, const QString& text, const QString& needle,
                            const char* options, const QString& replacement, int start,
                            const QString& result, int count, int caret) {
            QTest::newRow(name) << text << needle << QString::fromLatin1(options) << replacement
                                << start << result << count << caret;
        };
        row("groups swapped", u"john smith, jane doe"_s, u"(\\w+) (\\w+)"_s, "p", u"\\2 \\1"_s, 0,
            u"smith john, doe jane"_s, 2, 20);
        // The three line ends become one "+" each, at 1, 3 and 5, so the caret ends at 6, before
        // the last letter.
        row("every line end", u"a\r\nb\rc\nd"_s, u"\\n"_s, "p", u"+"_s, 0, u"a+b+c+d"_s, 3, 6);
        row("a new line end", u"a,b"_s, u","_s, "p", u"\\n"_s, 0, u"a\nb"_s, 1, 2);
        // With the pattern option the search goes on after each inserted text, so three letters
        // give three replacements. Searching the inserted text again would never end here.
        row("replacements are not searched again", u"aaa"_s, u"a"_s, "p", u"aa"_s, 0, u"aaaaaa"_s,
            3, 6);
        row("empty matches are none", u"abc"_s, u"x*"_s, "p", u"-"_s, 0, u"abc"_s, 0, -1);
        // The range starts inside the first "a1", at 2, so that one stays and only the two behind
        // it change.
        row("behind the start only", u"a1 a2 a3"_s, u"a(\\d)"_s, "p", u"<$1>"_s, 2, u"a1 <2> <3>"_s,
            2, 10);
        row("whole words", u"cat concat cat"_s, u"cat"_s, "w", u"dog"_s, 0, u"dog concat dog"_s, 2,
            14);
        // Matching case alone keeps the designed rules: formed occurrences are replaced too.
        row("matching case, formed ones too", u"abbb"_s, u"ab"_s, "c", u"a"_s, 0, u"a"_s, 3, 1);
        row("matching case, other cases left", u"aBab"_s, u"ab"_s, "c", u"x"_s, 0, u"aBx"_s, 1, 3);
    }
    void replaceAllWithOptions() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, options);
        QFETCH(QString, replacement);
        QFETCH(int, start);
        QFETCH(QString, result);
        QFETCH(int, count);
        QFETCH(int, caret);
        TextBuffer buffer;
        buffer.SetText(text);
        const auto r = search::ReplaceAll(buffer, Matcher(needle, OptionsOf(options)), replacement,
                                          start, buffer.Length() - start);
        QCOMPARE(buffer.Text(), result);
        QCOMPARE(r.count, count);
        QCOMPARE(r.caret, caret);
        // One undo step.
        if (count > 0) {
            // A single Undo must take back all the replacements together. The text is compared in
            // the buffer's form, since the line ends as first written are not kept there.
            buffer.Undo();
            QCOMPARE(buffer.Text(), search::BufferForm(text));
        }
    }

    void aPatternThatDoesNotCompileIsSaid() {
        const Matcher m(u"ab(c"_s, {false, false, true});
        QVERIFY(!m.Valid());
        // At its last character, where the missing parenthesis was looked for.
        QVERIFY2(m.Error().contains(u"第 4 个字符"), qPrintable(m.Error()));
        // The message holds the expression library's own English reason beside the position in
        // Chinese.
        QVERIFY(m.Error().contains(u"missing closing parenthesis", Qt::CaseInsensitive));
        // The position counts from one: the stray parenthesis is the second character.
        QVERIFY(Matcher(u"a)b"_s, {false, false, true}).Error().contains(u"第 2 个字符"));
        TextBuffer buffer;
        buffer.SetText(u"ab(c"_s);
        // The buffer holds exactly these characters, yet a matcher that is not valid finds nothing
        // and does not fall back to a plain search.
        QVERIFY(!m.Next(buffer, 0).Found());
        // Plain texts are never patterns.
        QVERIFY(Matcher(u"ab(c"_s, {}).Error().isEmpty());
    }

    // Backtracking without end is stopped by the match limit, and nothing is replaced.
    void aRunawayPatternThrows() {
        TextBuffer buffer;
        // The final "!" keeps $ from ever matching, so the pattern below tries every way to split
        // 40 letters into ones and twos, more than 165 million from the first letter alone.
        buffer.SetText(QString(40, u'a') + u'!');
        const Matcher m(u"(a|aa)+$"_s, {false, false, true});
        // The pattern compiles, so Valid cannot warn of it; the trouble shows only while matching,
        // and callers have to be ready for the exception.
        QVERIFY(m.Valid());
        QVERIFY_THROWS_EXCEPTION(search::RunawayPattern, m.Next(buffer, 0));
        QVERIFY_THROWS_EXCEPTION(search::RunawayPattern,
                                 search::ReplaceAll(buffer, m, u"x"_s, 0, buffer.Length()));
        QCOMPARE(buffer.Text(), QString(40, u'a') + u'!');
        // A replace all that throws must leave no undo step behind, or Undo would offer to take
        // back a change that never happened.
        QVERIFY(!buffer.CanUndo());
    }

    // Case is ignored and whole words are not asked for, so the occurrences are at 0, 4, 7 and 10.
    // The caption gives a selection's number, counted from one, only if its position and length
    // both fit an occurrence; otherwise it gives the total alone.
    void countsAndTellsWhichOneIsSelected() {
        TextBuffer buffer;
        buffer.SetText(u"ab xab ab\nAB"_s);
        search::Counter counter(Matcher(u"ab"_s, {}));
        QVERIFY(counter.Step(buffer, 1000));
        QCOMPARE(counter.Count(), 4);
        QCOMPARE(counter.Caption(4, 2), u"2 / 4"_s);
        QCOMPARE(counter.Caption(3, 3), u"4 处"_s); // "xab" is none of them
        QCOMPARE(counter.IndexOf(10, 2), 4);
        // An edit counts again.
        buffer.Insert(0, u"ab"_s);
        // Nothing tells the counter of the edit; the next Step has to notice it from the buffer
        // and start over, not add to the old count.
        QVERIFY(counter.Step(buffer, 1000));
        QCOMPARE(counter.Count(), 5);
    }

    void theCountStopsAtTheCap() {
        TextBuffer buffer;
        // Twice as many occurrences as the cap of 100,000, so the count has to stop halfway.
        buffer.SetText(u"a "_s.repeated(200'000));
        search::Counter counter(Matcher(u"a"_s, {}));
        // A step of no time still counts a slice, and a slice is not the whole text.
        QVERIFY(!counter.Step(buffer, 0));
        QVERIFY(counter.Caption(0, 0).endsWith(u'…'));
        while (!counter.Step(buffer, 1000)) {
        }
        QVERIFY(counter.Capped());
        QCOMPARE(counter.Count(), search::Counter::DefaultCap);
        // The occurrence at 2 is the second one and keeps its number; the plus sign says that the
        // total is only a lower bound.
        QCOMPARE(counter.Caption(2, 1), u"2 / 100000+"_s);
        QCOMPARE(counter.Caption(0, 0), u"100000+ 处"_s);
    }
};

// Runs the tests under a core application, so no display is needed. The moc file has to be
// included because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestMatcher)
#include "tst_core_matcher.moc"
