// Replace all and find, as plain functions.

#include "SearchReplace.h"
#include "TestSupport.h"

#include <QTest>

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
        QCOMPARE(search::Find(text, needle, start, length), found);
    }

    void replaceAll_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("needle");
        QTest::addColumn<QString>("replacement");
        QTest::addColumn<int>("start");
        QTest::addColumn<QString>("result");
        QTest::addColumn<int>("caret");
        QTest::addColumn<int>("count");
        QTest::addRow("formed occurrences are replaced too") << "abbb"
                                                             << "ab"
                                                             << "a" << 0 << "a" << 1 << 3;
        QTest::addRow("caret behind the last") << "abcb"
                                               << "b"
                                               << "c" << 0 << "accc" << 4 << 2;
        QTest::addRow("only behind the start") << "b b b"
                                               << "b"
                                               << "x" << 2 << "b x x" << 5 << 2;
        QTest::addRow("ignores case") << "Cat cAT"
                                      << "cat"
                                      << "dog" << 0 << "dog dog" << 7 << 2;
        QTest::addRow("nothing found") << "abc"
                                       << "z"
                                       << "y" << 0 << "abc" << -1 << 0;
        QTest::addRow("empty needle ends at once") << "abc"
                                                   << ""
                                                   << "y" << 0 << "abc" << -1 << 0;
        QTest::addRow("empty replacement removes") << "a-b-c"
                                                   << "-"
                                                   << "" << 0 << "abc" << 3 << 2;
        QTest::addRow("replacement holding the needle ends") << "aa"
                                                             << "a"
                                                             << "aa" << 0 << "aaaa" << 3 << 2;
        QTest::addRow("replacement holding it in another case") << "x"
                                                                << "x"
                                                                << "<X>" << 0 << "<X>" << 1 << 1;
        QTest::addRow("longer replacement near the end") << "ab"
                                                         << "b"
                                                         << "bcd" << 0 << "abcd" << 2 << 1;
        QTest::addRow("longer replacements reach the last one") << "abab"
                                                                << "b"
                                                                << "xy" << 0 << "axyaxy" << 5 << 2;
    }
    void replaceAll() {
        QFETCH(QString, text);
        QFETCH(QString, needle);
        QFETCH(QString, replacement);
        QFETCH(int, start);
        QFETCH(QString, result);
        QFETCH(int, caret);
        QFETCH(int, count);
        const auto r =
            search::ReplaceAll(text, needle, replacement, start, int(text.size()) - start);
        QCOMPARE(r.text, result);
        QCOMPARE(r.count, count);
        if (count > 0)
            QCOMPARE(r.caret, caret);
    }

    void replaceAllMatchesTheRescanningDefinition() {
        // Searching again from the start position after every replacement, done the slow way.
        const auto slow = [](QString text, const QString& s, const QString& r, int start) {
            int end = int(text.size());
            for (int p; (p = search::Find(text, s, start, end - start)) >= 0;) {
                text.replace(p, s.size(), r);
                end += int(r.size() - s.size());
            }
            return text;
        };
        const QString alphabet = QStringLiteral("abAB");
        for (int seed = 0; seed < 300; ++seed) {
            QString text;
            for (uint32_t i = 0, v = uint32_t(seed) * 7919u + 1u; i < 12;
                 ++i, v = v * 1103515245u + 12345u)
                text += alphabet[(v >> 16) & 3];
            for (const auto& [s, r] : {std::pair{"ab", "a"}, {"ba", ""}, {"bb", "b"}, {"a", "b"}}) {
                const auto fast = search::ReplaceAll(text, s, r, 2, int(text.size()) - 2);
                QCOMPARE(fast.text, slow(text, s, r, 2));
            }
        }
    }
};

QUILLON_TEST_MAIN_CORE(TestSearch)
#include "tst_core_search.moc"
