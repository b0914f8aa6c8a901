// Find and replace all over a text buffer, as the search panel runs them.

#include "SearchReplace.h"
#include "TestSupport.h"

#include <QTest>

#include <algorithm>
#include <functional>
#include <random>
#include <vector>

using namespace Qt::StringLiterals;

// The tables pin down single cases by hand; the random test then compares search::ReplaceAll with
// SlowReplaceAll, a plain model kept at the end of the class. The replace tests pass a Matcher
// without options, which ignores case.
class TestSearch : public QObject {
    Q_OBJECT

private slots:
    void find_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("found");
        QTest::addRow("ignores case") << "xx ABC"
                                      << "abc" << 0 << 6 << 3;
        QTest::addRow("behind the start") << "ab ab"
                                          << "ab" << 1 << 4 << 3;
        // The range ends at 1 + 3 = 4, but the second "ab" starts at 3 and ends at 5.
        QTest::addRow("must end inside the range") << "ab ab"
                                                   << "ab" << 1 << 3 << -1;
        QTest::addRow("empty needle") << "abc"
                                      << "" << 0 << 3 << -1;
        QTest::addRow("empty text") << ""
                                    << "a" << 0 << 0 << -1;
        QTest::addRow("start past the end") << "abc"
                                            << "a" << 4 << 0 << -1;
        QTest::addRow("across a line break") << "a\nb"
                                             << "A\nB" << 0 << 3 << 0;
    }
    void find() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(int, start);
        QFETCH(int, length);
        QFETCH(int, found);
        // What the panel's find runs when no option is set (see Matcher.h).
        TextBuffer buffer;
        buffer.SetText(text);
        // Find takes an end position where the table gives a length; -1 stands for nothing found.
        QCOMPARE(buffer.Find(needle, start, start + length), qsizetype(found));
    }

    void replaceAll_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("result");
        // The caret is expected where the last search text ended before it was replaced, but no
        // further than the end of the result. Caret and first change are compared only if
        // something was replaced, so the -1 and 0 in the rows with a count of 0 are fillers.
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("firstChange");
        auto row = [](const char* name, const QString& text, const QString& needle,
                      const QString& replacement, int start, const QString& result, int caret,
                      int count, int firstChange) {
            QTest::newRow(name) << text << needle << replacement << start << result << caret
                                << count << firstChange;
        };
        // The text goes abbb, abb, ab, a, with three replacements at 0. The caret would be 0 + 2 =
        // 2 and is cut to the length, 1.
        row("formed occurrences are replaced too", "abbb", "ab", "a", 0, "a", 1, 3, 0);
        row("caret behind the last", "abcb", "b", "c", 0, "accc", 4, 2, 1);
        row("only behind the start", "b b b", "b", "x", 2, "b x x", 5, 2, 2);
        row("ignores case", "Cat cAT", "cat", "dog", 0, "dog dog", 7, 2, 0);
        row("nothing found", "abc", "z", "y", 0, "abc", -1, 0, 0);
        row("empty needle ends at once", "abc", "", "y", 0, "abc", -1, 0, 0);
        row("empty replacement removes", "a-b-c", "-", "", 0, "abc", 3, 2, 1);
        // The search goes on behind the inserted text: a hit at 0, then one at 2 in "aaa", so the
        // caret is 2 + 1 = 3.
        row("replacement holding the needle ends", "aa", "a", "aa", 0, "aaaa", 3, 2, 0);
        row("replacement holding it in another case", "x", "x", "<X>", 0, "<X>", 1, 1, 0);
        row("longer replacement near the end", "ab", "b", "bcd", 0, "abcd", 2, 1, 1);
        // The first replacement moves the second "b" from 3 to 4, which is the old end of the
        // range, so the end has to grow with the text.
        row("longer replacements reach the last one", "abab", "b", "xy", 0, "axyaxy", 5, 2, 1);
        // The text in front of the first occurrence takes part as well, so the first change lies
        // in front of it.
        row("formed with the text in front", "aab", "ab", "b", 0, "b", 1, 2, 0);
        row("cascades through many earlier ones", "aaaab", "ab", "b", 1, "ab", 2, 3, 1);
        row("not in front of the start", "aab", "ab", "b", 1, "ab", 2, 1, 1);
        // The needle is three units long and holds the small letter that the capital pair folds
        // to. Removing the hit at 1 joins the first "a" with the second pair, which makes another
        // hit at 0.
        row("pair folds as one character", u"aa\U00010400\U00010400"_s, u"a\U00010428"_s, "", 0, "",
            0, 2, 0);
        // Growing replacements that would feed themselves for ever, or multiply: an occurrence
        // made only of inserted text is left alone.
        row("replacement feeding itself ends", "aab", "ab", "bbaa", 0, "bbaabaa", 2, 2, 0);
        row("equal length stops at inserted text", "abab", "ab", "ba", 0, "baba", 4, 2, 0);
        row("equal length still cascades over the original", "aab", "ab", "ba", 0, "baa", 2, 2, 0);
    }
    void replaceAll() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(int, start);
        QFETCH(QString, result);
        QFETCH(int, caret);
        QFETCH(int, count);
        QFETCH(int, firstChange);
        // One undo step, however many replacements.
        TextBuffer buffer;
        buffer.SetText(text);
        const auto b = search::ReplaceAll(buffer, search::Matcher(needle, {}), replacement, start,
                                          text.size() - start);
        QCOMPARE(buffer.Text(), result);
        QCOMPARE(b.count, qsizetype(count));
        QCOMPARE(buffer.Modified(), count > 0);
        if (count > 0) {
            QCOMPARE(b.caret, qsizetype(caret));
            QCOMPARE(b.firstChange, qsizetype(firstChange));
            buffer.Undo();
            QCOMPARE(buffer.Text(), text);
            QVERIFY(!buffer.Modified());
        }
    }

    // Against the definition done the slow way, on short random texts whose letters
    // come in two cases and as surrogate pairs, with every kind of replacement: shorter, equal,
    // longer, holding the search text.
    void replaceAllMatchesTheRescanningDefinition() {
        const QStringList letters = {u"a"_s, u"A"_s,          u"b"_s,
                                     u"B"_s, u"\U00010400"_s, u"\U00010428"_s};
        // A fixed seed gives the same rounds on every run with the same standard library, so a
        // failure can be repeated.
        std::mt19937 rng(20240611);
        int kinds = 0; // how many of the letters a round uses
        auto word = [&](int minLength, int maxLength) {
            QString w;
            for (int i = std::uniform_int_distribution<int>(minLength, maxLength)(rng); i > 0; --i)
                w += letters[std::uniform_int_distribution<int>(0, kinds - 1)(rng)];
            return w;
        };
        for (int round = 0; round < 20000; ++round) {
            // Every fourth round mixes in the surrogate pairs; the others have just a and b in
            // both cases, which makes matches frequent in such short texts.
            kinds = round % 4 == 0 ? 6 : 4;
            const QString text = word(0, 12);
            // At least one letter, as SlowReplaceAll would loop for ever on an empty search text.
            const QString needle = word(1, 3);
            const QString replacement = word(0, 5);
            // Counted in UTF-16 units and up to the full length, so the search can begin between
            // the halves of a pair or with nothing left to search.
            const int start = std::uniform_int_distribution<int>(0, int(text.size()))(rng);
            const Expected slow = SlowReplaceAll(text, needle, replacement, start);
            const QByteArray where = QStringLiteral("%1: %2 -> %3 from %4")
                                         .arg(text, needle, replacement)
                                         .arg(start)
                                         .toUtf8();

            TextBuffer buffer;
            buffer.SetText(text);
            const auto b = search::ReplaceAll(buffer, search::Matcher(needle, {}), replacement,
                                              start, text.size() - start);
            QVERIFY2(buffer.Text() == slow.text, where);
            QVERIFY2(b.count == slow.count, where);
            QVERIFY2(slow.count == 0 ||
                         (b.caret == slow.caret && b.firstChange == slow.firstChange),
                     where);
        }
    }

    // The buffer keeps its breaks as '\n'; a break in the search or replacement text is one.
    void replaceAllTakesLineBreaksAsTheBuffersOwn_data() {
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<QString>("result");
        QTest::newRow("CR LF found as a break") << u"b\r\nc"_s << u"x"_s << u"a\nx\nd"_s;
        QTest::newRow("lone CR found as a break") << u"b\rc"_s << u"x"_s << u"a\nx\nd"_s;
        QTest::newRow("paragraph separator put in as a break")
            << u"c"_s << u"1\u20292"_s << u"a\nb\n1\n2\nd"_s;
    }
    void replaceAllTakesLineBreaksAsTheBuffersOwn() {
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(QString, result);
        TextBuffer buffer;
        buffer.SetText(u"a\nb\nc\nd");
        const auto r = search::ReplaceAll(buffer, search::Matcher(needle, {}), replacement, 0,
                                          buffer.Length());
        QCOMPARE(buffer.Text(), result);
        QCOMPARE(r.count, 1);
        // "b\r\nc" has four units but matches three in the buffer; a caret taken from the raw
        // length, 2 + 4 = 6, would lie behind the end of "a\nx\nd" at 5.
        QVERIFY(r.caret <= buffer.Length());
    }

private:
    struct Expected {
        QString text;
        int count = 0;
        int caret = -1;
        int firstChange = 0;
    };

    // Searching again from the start position after every replacement, done the slow way, with
    // each unit remembering whether replace all inserted it.
    static Expected SlowReplaceAll(QString text, const QString& s, const QString& r, int start) {
        Expected e;
        const qsizetype n = s.size();
        // A replacement that holds the search text would be found again for ever, so in that case
        // the search goes on behind it.
        const bool selfMatching = r.contains(s, Qt::CaseInsensitive);
        // A shorter replacement shrinks the text, so rescanning ends by itself. With one at least
        // as long, each replacement has to use up at least one original unit, so there can be no
        // more of them than the text had units at first.
        const bool growing = r.size() >= n && !selfMatching;
        // One flag per UTF-16 unit, changed along with text at each replacement so that positions
        // in both agree.
        std::vector<bool> inserted(std::size_t(text.size()), false);
        qsizetype end = text.size();
        qsizetype from = start;
        e.firstChange = int(text.size());
        for (;;) {
            qsizetype p = -1;
            for (qsizetype q = from; q + n <= end && p < 0; ++q) {
                const bool onlyInserted =
                    std::all_of(inserted.begin() + q, inserted.begin() + q + n, std::identity());
                if (QStringView(text).sliced(q, n).compare(s, Qt::CaseInsensitive) == 0 &&
                    !(growing && onlyInserted))
                    p = q;
            }
            if (p < 0)
                break;
            text.replace(p, n, r);
            inserted.erase(inserted.begin() + p, inserted.begin() + p + n);
            inserted.insert(inserted.begin() + p, std::size_t(r.size()), true);
            end += r.size() - n;
            // Adds the length of the search text, not of the replacement, so the caret can lie
            // past the end until it is cut after the loop.
            e.caret = int(p + n);
            // A later replacement can lie in front of an earlier one: "aab" with "ab" to "b" is
            // changed at 1, then at 0.
            e.firstChange = std::min(e.firstChange, int(p));
            ++e.count;
            if (selfMatching)
                from = p + r.size();
        }
        e.caret = std::min(e.caret, int(text.size()));
        e.text = std::move(text);
        return e;
    }
};

QUILLON_TEST_MAIN_CORE(TestSearch)
#include "tst_core_search.moc"
