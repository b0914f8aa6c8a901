// The about box's animation arithmetic: tile offset, scroller steps, scroll offset and its wrap,
// the title's place and the credit lines' places. No window system.

#include "Credits.h"
#include "TestSupport.h"

#include <QTest>

using credits::CreditPlacement;
using Placements = std::vector<CreditPlacement>;
// A test table can hold a column of this type only once Qt's meta-type system knows it; addColumn
// and QFETCH in placeCredits depend on that. The macro has to stand at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(Placements)

namespace {

// Every line 16 pixels high and "H" 15, so an empty line is a gap of 7.
int FixedHeight(const QString& text) {
    // "H" is the text PlaceCredits measures to size an empty line. Its odd height makes the
    // halving visible: two gaps add 14 pixels, where one whole "H" would add 15.
    return text == QLatin1String("H") ? 15 : 16;
}

} // namespace

// The tests share no state: each one passes plain numbers to the credits functions. Line heights
// come from a function given as an argument, so no font has to be measured.
class TestAboutBoxCredits : public QObject {
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with its table by the _data suffix, so renaming one means renaming
    // both. The offset stays in 1..81: step 80 gives 81, and step 81 starts again at 1.
    void tileOffset_data() {
        QTest::addColumn<int>("step");
        QTest::addColumn<int>("offset");
        QTest::addRow("first frame") << 0 << 1;
        QTest::addRow("scroller's first frame") << 1 << 2;
        QTest::addRow("last before the repeat") << 80 << 81;
        QTest::addRow("a whole tile later") << 81 << 1;
        QTest::addRow("one past a whole tile") << 82 << 2;
        QTest::addRow("two tiles") << 162 << 1;
    }
    void tileOffset() {
        QFETCH(int, step);
        QFETCH(int, offset);
        QCOMPARE(credits::TileOffset(step), offset);
    }

    // Step 0 is only the starting value. The cycle runs 1..81, so index 80 holds 81 and index 81
    // holds 1 again.
    void scrollerStepsRunOneToATileAndAgain() {
        int step = 0;
        QList<int> seen;
        for (int i = 0; i < 2 * credits::TileSize; ++i) {
            step = credits::NextScrollerStep(step);
            seen << step;
        }
        QCOMPARE(seen.first(), 1);
        QCOMPARE(seen[credits::TileSize - 1], credits::TileSize);
        QCOMPARE(seen[credits::TileSize], 1);
        QCOMPARE(seen.last(), credits::TileSize);
        // Offset 1 at step 81 and at step 0: the scroller's cycle joins the first frame seamlessly.
        QCOMPARE(credits::TileOffset(credits::TileSize), credits::TileOffset(0));
    }

    void scrollOffset_data() {
        QTest::addColumn<double>("offset");
        QTest::addColumn<double>("next");
        QTest::addRow("start") << 0.0 << 0.5;
        QTest::addRow("half pixel") << 0.5 << 1.0;
        QTest::addRow("reaches the wrap point") << 349.5 << 350.0;
        QTest::addRow("wrap point is drawn, then back to 0") << 350.0 << 0.0;
    }
    void scrollOffset() {
        QFETCH(double, offset);
        QFETCH(double, next);
        QCOMPARE(credits::NextScrollOffset(offset), next);
    }

    // Offsets 0, 0.5 and so on up to 350 are 701 values. The first call already counts as a frame,
    // so 350 is reached at frame 700 and 0 at frame 701.
    void scrollCycleHas701Frames() {
        double offset = credits::NextScrollOffset(0.0);
        int frames = 1;
        // Halves are exact in binary, so comparing with 0.0 is reliable here. The cap ends the
        // loop if the offset does not come back to 0.
        while (offset != 0.0 && frames < 10000) {
            offset = credits::NextScrollOffset(offset);
            ++frames;
        }
        QCOMPARE(frames, 701);
    }

    // The values match (305 - width) / 2 - 5 in integer arithmetic. Width 400 gives -95 / 2 = -47,
    // then -52; rounding down would give -53.
    void titleX_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("x");
        QTest::addRow("even remainder") << 201 << 47;
        QTest::addRow("odd remainder truncates") << 200 << 47;
        QTest::addRow("no text") << 0 << 147;
        QTest::addRow("wider than the window by one") << 306 << -5;
        QTest::addRow("much wider: toward zero") << 400 << -52;
    }
    void titleX() {
        QFETCH(int, width);
        QFETCH(int, x);
        QCOMPARE(credits::TitleX(width), x);
    }

    // With a box 70 high, A starts at 70, B at 70 + 16 + 7 = 93 and C at 93 + 16 = 109. Empty
    // lines get no placement but still count in the line index, hence 0, 2, 3. Lines below the
    // bottom edge are returned too; only those that end at or above the top are dropped.
    void placeCredits_data() {
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<double>("offset");
        QTest::addColumn<Placements>("expected");
        const QStringList abc = {"A", "", "B", "C"};
        QTest::addRow("first frame: first line at the bottom edge")
            << abc << 0.0 << Placements{{0, 70}, {2, 93}, {3, 109}};
        QTest::addRow("half pixels do not move the lines")
            << abc << 0.5 << Placements{{0, 70}, {2, 93}, {3, 109}};
        QTest::addRow("whole pixels do") << abc << 1.5 << Placements{{0, 69}, {2, 92}, {3, 108}};
        QTest::addRow("line ending one row into the box is drawn")
            << abc << 85.0 << Placements{{0, -15}, {2, 8}, {3, 24}};
        // A starts at 70 - 86 = -16 and is 16 high, so it ends at 0 and has no row inside the box.
        QTest::addRow("line ending at the box's top is left out")
            << abc << 86.0 << Placements{{2, 7}, {3, 23}};
        QTest::addRow("leading gap") << QStringList{"", "A"} << 0.0 << Placements{{1, 77}};
        QTest::addRow("two gaps are two half heights")
            << QStringList{"A", "", "", "B"} << 0.0 << Placements{{0, 70}, {3, 100}};
        QTest::addRow("all above the box") << abc << 350.0 << Placements{};
    }
    void placeCredits() {
        QFETCH(QStringList, lines);
        QFETCH(double, offset);
        QFETCH(Placements, expected);
        const Placements got = credits::PlaceCredits(lines, FixedHeight, 70, offset);
        // A failed comparison leaves the test, so the loop can index both lists by the same i.
        QCOMPARE(got.size(), expected.size());
        for (size_t i = 0; i < got.size(); ++i) {
            QCOMPARE(got[i].line, expected[i].line);
            QCOMPARE(got[i].y, expected[i].y);
        }
    }

    void gapIsHalfOfHTruncated() {
        // "H" 13 high: a gap of 6, not 6.5 rounded up.
        const auto height = [](const QString& t) { return t == QLatin1String("H") ? 13 : 10; };
        const Placements got = credits::PlaceCredits({"", "A"}, height, 70, 0.0);
        QCOMPARE(got.size(), size_t(1));
        // 70 + 13 / 2 = 76; a gap rounded up would put the line at 77.
        QCOMPARE(got[0].y, 76);
    }

    void creditLines() {
        const QStringList lines = credits::CreditLines(QStringLiteral("http://example.net/"));
        // The count comes first because the fixed indices below rely on it.
        QCOMPARE(lines.size(), 23);
        QCOMPARE(lines[0], QStringLiteral("Brenvik Works"));
        QCOMPARE(lines[2], QStringLiteral("When the BEST solution"));
        QCOMPARE(lines[3], QStringLiteral("is Freeware"));
        QCOMPARE(lines[5], QStringLiteral("http://example.net/"));
        QCOMPARE(lines[7], QStringLiteral("Thanks to:"));
        QCOMPARE(lines[10], QStringLiteral("All the guy of:"));
        QVERIFY(lines[17].startsWith(QLatin1Char('#'))); // the chat channel closes the groups
        QCOMPARE(lines.mid(18, 4), QStringList({"and all the people", "that helped me",
                                                "with their reports", "and suggestions."}));
        for (int gap : {1, 4, 6, 22})
            QVERIFY2(lines[gap].isEmpty(), qPrintable(QString::number(gap + 1)));
        // The reverse check matters because an unexpected empty line would become a half-height
        // gap in PlaceCredits while the count stayed at 23. Failure messages number the lines from
        // 1.
        for (int i = 0; i < lines.size(); ++i) {
            if (i != 1 && i != 4 && i != 6 && i != 22)
                QVERIFY2(!lines[i].isEmpty(), qPrintable(QString::number(i + 1)));
        }
    }
};

QUILLON_TEST_MAIN_CORE(TestAboutBoxCredits)
#include "tst_aboutbox_credits.moc"
