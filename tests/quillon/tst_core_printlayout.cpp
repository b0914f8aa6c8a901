/*
 * Checks how printed text is joined, wrapped into lines and cut into pages, with made-up pixel
 * sizes so that results can be worked out by hand. Fixed supplies the measurements, each data
 * function fills a table, and the slot of the same name runs once for each row. LayoutBody and
 * Paginate report positions in the text, not strings, so LineTexts cuts the strings out again for
 * comparison.
 */
#include "PrintLayout.h"
#include "TestSupport.h"

#include <QCoreApplication>
#include <QTest>

using namespace printlayout;

namespace {

// A fixed-pitch body font: 10 pixels a character, 20 a line. A body 100 wide keeps one average
// character of margin on each side, so 8 characters fit a line.
TextMetrics Fixed() {
    TextMetrics m;
    // Code points are counted, not UTF-16 units, so a surrogate pair is 10 wide like a letter;
    // counted by units it would be 20 and only four would fit a line.
    m.width = [](QStringView s) { return 10 * static_cast<int>(s.toUcs4().size()); };
    m.lineHeight = 20;
    m.aveCharWidth = 10;
    return m;
}

// A line's start and end count from the beginning of the text that was laid out, so the caller
// must pass that same stretch: a page's lines need the text from page.start on.
QStringList LineTexts(QStringView text, const BodyLayout& layout) {
    QStringList out;
    for (const Line& line : layout.lines)
        out << text.mid(line.start, line.end - line.start).toString();
    return out;
}

} // namespace

class TestPrintLayout : public QObject {
    Q_OBJECT

private slots:
    void printTextAndHeader() {
        QCOMPARE(PrintText({}), QString());
        QCOMPARE(PrintText({QStringLiteral("a"), QString(), QStringLiteral("b")}),
                 QStringLiteral("a\n\r\n\rb\n\r"));
        QCOMPARE(Title(QStringLiteral("/home/u/notes.txt")), QStringLiteral("Quillon: notes.txt"));
        QCOMPARE(Title(QStringLiteral("无标题")), QStringLiteral("Quillon: 无标题"));
        QCOMPARE(HeaderLine(QStringLiteral("Quillon: 无标题"), 1),
                 QStringLiteral("Quillon: 无标题   Page:1"));
        QCOMPARE(HeaderLine(QStringLiteral("T"), 120), QStringLiteral("T   Page:120"));
        // Both results are the argument times 1.2, cut off and not rounded: 99.6 gives 99 and 10.8
        // gives 10.
        QCOMPARE(HeaderHeight(83), 99);
        QCOMPARE(HeaderHeight(9), 10);
        // The last number is a height, not a bottom edge: 99 for the header and 5901 for the body
        // make up the 6000.
        QCOMPARE(BodyRect(4000, 6000, 99), (TRect{0, 99, 4000, 5901}));
    }

    void layoutBody_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<int>("processed");

        const int tall = 1000;
        QTest::addRow("empty") << QString() << tall << QStringList() << 0;
        QTest::addRow("one line") << "abc\n\r" << tall << QStringList{"abc"} << 5;
        QTest::addRow("LF CR is one break") << "a\n\rb\n\r" << tall << QStringList{"a", "b"} << 6;
        QTest::addRow("empty line kept")
            << "a\n\r\n\rb\n\r" << tall << QStringList{"a", "", "b"} << 8;
        QTest::addRow("CR LF, lone CR, lone LF")
            << "a\r\nb\rc\nd" << tall << QStringList{"a", "b", "c", "d"} << 8;
        QTest::addRow("exact width fits")
            << "aaaaaaaa\n\r" << tall << QStringList{"aaaaaaaa"} << 10;
        // "aaaa bbbb" would be 90 wide against the 80 available, so each word gets its own line;
        // the blank between them counts as processed but belongs to no line.
        QTest::addRow("wraps between words")
            << "aaaa bbbb cccc\n\r" << tall << QStringList{"aaaa", "bbbb", "cccc"} << 16;
        QTest::addRow("word wider than the body breaks")
            << "abcdefghijkl" << tall << QStringList{"abcdefgh", "ijkl"} << 12;
        QTest::addRow("blanks at a wrap and the break after them are used up")
            << "aaaaaaaa   \n\rc" << tall << QStringList{"aaaaaaaa", "c"} << 14;
        // The five letters end at 50, itself a tab stop, so the tab jumps to 100, past the 80
        // available, and is used up by the wrap.
        QTest::addRow("tab past the right edge wraps")
            << "aaaaa\tb" << tall << QStringList{"aaaaa", "b"} << 7;
        QTest::addRow("surrogate pairs stay whole")
            << QString(QStringLiteral("😀")).repeated(9) << tall
            << QStringList{QString(QStringLiteral("😀")).repeated(8), QStringLiteral("😀")} << 18;
        // Two lines of 20 fit into 50; the third would cross the bottom and waits.
        QTest::addRow("stops at the bottom")
            << "a\n\rb\n\rc\n\r" << 50 << QStringList{"a", "b"} << 6;
        QTest::addRow("exactly full") << "a\n\rb\n\r" << 40 << QStringList{"a", "b"} << 6;
        // With no room for a single line nothing is processed, so a caller that loops until the
        // text is used up has to stop by itself.
        QTest::addRow("lower than a line") << "a\n\r" << 19 << QStringList() << 0;
    }
    void layoutBody() {
        QFETCH(QString, text);
        QFETCH(int, height);
        QFETCH(QStringList, lines);
        QFETCH(int, processed);
        const BodyLayout layout = LayoutBody(text, 100, height, Fixed());
        QCOMPARE(LineTexts(text, layout), lines);
        QCOMPARE(layout.charsProcessed, processed);
        QCOMPARE(layout.heightUsed, 20 * static_cast<int>(lines.size()));
        for (size_t i = 0; i < layout.lines.size(); ++i)
            QCOMPARE(layout.lines[i].y, 20 * static_cast<int>(i));
    }

    // Runs start after the left margin; a tab moves to the next multiple of five average widths.
    void tabsAndMargin() {
        const QString text = QStringLiteral("a\tbc\td");
        const BodyLayout layout = LayoutBody(text, 200, 100, Fixed());
        QCOMPARE(layout.lines.size(), size_t(1));
        const std::vector<Run>& runs = layout.lines[0].runs;
        QCOMPARE(runs.size(), size_t(3));
        QCOMPARE(runs[0].x, 10);
        QCOMPARE(text.mid(runs[0].start, runs[0].length), QStringLiteral("a"));
        // Tab stops count from the margin: "a" ends at 10, so the tab goes to 50; "bc" ends at 70
        // and the next tab goes to 100. The tabs themselves belong to no run.
        QCOMPARE(runs[1].x, 10 + 50);
        QCOMPARE(text.mid(runs[1].start, runs[1].length), QStringLiteral("bc"));
        QCOMPARE(runs[2].x, 10 + 100);
        QCOMPARE(text.mid(runs[2].start, runs[2].length), QStringLiteral("d"));
    }

    void paginate_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("height");
        QTest::addColumn<QList<int>>("linesPerPage");

        QTest::addRow("empty text, no pages") << QString() << 60 << QList<int>{};
        QTest::addRow("exactly one page") << "a\n\rb\n\rc\n\r" << 60 << QList<int>{3};
        QTest::addRow("one line over") << "a\n\rb\n\rc\n\rd\n\r" << 60 << QList<int>{3, 1};
        QString many;
        for (int i = 0; i < 10; ++i)
            many += QStringLiteral("line%1\n\r").arg(i);
        QTest::addRow("many pages") << many << 60 << QList<int>{3, 3, 3, 1};
        // The lines are "w1 w2 w3", "w4 w5 w6", "w7 w8 w9", "w10 w11", "w12 w13" and "w14", so a
        // page can begin in the middle of a text line.
        QTest::addRow("long line across pages")
            << "w1 w2 w3 w4 w5 w6 w7 w8 w9 w10 w11 w12 w13 w14\n\r" << 40 << QList<int>{2, 2, 2};
        // One page without lines is expected, not an endless run of them, since no text is used
        // up.
        QTest::addRow("body lower than a line ends") << "a\n\r" << 10 << QList<int>{0};
    }
    void paginate() {
        QFETCH(QString, text);
        QFETCH(int, height);
        QFETCH(QList<int>, linesPerPage);
        const std::vector<Page> pages = Paginate(text, 100, height, Fixed());
        QCOMPARE(static_cast<int>(pages.size()), linesPerPage.size());
        QString seen;
        qsizetype next = 0;
        for (size_t p = 0; p < pages.size(); ++p) {
            const Page& page = pages[p];
            QCOMPARE(page.number, static_cast<int>(p) + 1);
            QCOMPARE(page.start, next); // each page goes on where the last one stopped
            QCOMPARE(static_cast<int>(page.body.lines.size()), linesPerPage[p]);
            QVERIFY(page.body.heightUsed <= height);
            const QStringView rest = QStringView(text).mid(page.start);
            for (const QString& line : LineTexts(rest, page.body))
                seen += line + QLatin1Char('|');
            next = page.start + page.body.charsProcessed;
        }
        // Every non-blank character once and in order: nothing lost, nothing twice.
        QString expected = text;
        expected.remove(QLatin1Char(' ')).remove(QLatin1Char('\n')).remove(QLatin1Char('\r'));
        // isEmpty must come first, as last() needs an element. A last page with zero lines means
        // that the text was given up unprinted, so there is nothing to compare.
        if (linesPerPage.isEmpty() || linesPerPage.last() > 0)
            QCOMPARE(seen.remove(QLatin1Char('|')).remove(QLatin1Char(' ')), expected);
    }
};

QUILLON_TEST_MAIN_CORE(TestPrintLayout)
#include "tst_core_printlayout.moc"
