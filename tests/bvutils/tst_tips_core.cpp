// The tips-file reader and the tip walk over small fixture files and generated large ones, and
// the info panel's text placement arithmetic. No window system.

#include "InfoPanelLayout.h"
#include "TestSupport.h"
#include "TipsFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

#include <set>

using namespace tips;

namespace {

QString Fixture(const QString& name) {
    return QStringLiteral(QUILLON_FIXTURES "/tips/") + name;
}

} // namespace

class TipsCoreTest : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

    // Writes into a directory that lives as long as the test object. A name used again, as by the
    // rows of streamsLargeFiles, replaces the earlier file.
    QString Write(const QString& name, const QByteArray& bytes) {
        const QString path = m_dir.filePath(name);
        // QVERIFY returns without a value and cannot be used in a function that returns a string,
        // so a failed write ends the run here.
        if (!testsupport::WriteFileBytes(path, bytes))
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    void readsEveryTipOfAFile_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("tips");
        QTest::addRow("one line") << "one-line.txt" << QStringList{"The only tip."};
        QTest::addRow("three lines")
            << "three-lines.txt" << QStringList{"Tip number 1", "Tip number 2", "Tip number 3"};
        QTest::addRow("empty line is a tip")
            << "empty-line.txt" << QStringList{"Before the gap", "", "After the gap"};
        QTest::addRow("bare LFs stay in one tip")
            << "bare-lf.txt" << QStringList{"first part\nsecond part\nthird part\n"};
        QTest::addRow("Ctrl+Z ends the text")
            << "ctrl-z.txt" << QStringList{"Seen first", "Seen second"};
        QTest::addRow("Ctrl+Z first") << "ctrl-z-first.txt" << QStringList{};
        QTest::addRow("no final break")
            << "no-final-break.txt" << QStringList{"Broken line", "Last line without a break"};
        // A CR takes just one LF with it. In CR LF LF the second LF is text and begins the next
        // tip.
        QTest::addRow("CR, CR LF, then an LF of the text")
            << "mixed-breaks.txt"
            << QStringList{"Ends at CR", "Then CR LF", "\nLF after the break"};
        QTest::addRow("UTF-8") << "utf8.txt" << QStringList{"按 Ctrl+S 保存文件。"};
        QTest::addRow("empty file") << "empty.txt" << QStringList{};
    }
    void readsEveryTipOfAFile() {
        QFETCH(QString, file);
        QFETCH(QStringList, tips);
        const QString path = Fixture(file);
        // A missing file also counts 0 tips and gives the error text, so without this check the
        // rows that expect no tips would pass with their fixture gone.
        QVERIFY(QFile::exists(path));

        QCOMPARE(CountTipsInFile(path), tips.size());
        for (int i = 0; i < tips.size(); ++i)
            QCOMPARE(ReadTipFromFile(path, static_cast<std::uint16_t>(i + 1)), tips[i]);
        // Past the end the last line comes back; with no line at all, the error text.
        const QString pastEnd = tips.isEmpty() ? ErrorLoadingTip() : tips.last();
        QCOMPARE(ReadTipFromFile(path, static_cast<std::uint16_t>(tips.size() + 1)), pastEnd);
        // Tips are numbered from 1. Index 0 gives the error text even when the file has tips,
        // unlike an index past the end.
        QCOMPARE(ReadTipFromFile(path, 0), ErrorLoadingTip());
    }

    void cyclesThroughTheTips_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("start");
        QTest::addColumn<QStringList>("shown");
        QTest::addRow("one line shows itself again")
            << "one-line.txt" << 1 << QStringList{"The only tip.", "The only tip."};
        QTest::addRow("three lines from 2")
            << "three-lines.txt" << 2
            << QStringList{"Tip number 2", "Tip number 3", "Tip number 1", "Tip number 2"};
        QTest::addRow("empty line in the round")
            << "empty-line.txt" << 1 << QStringList{"Before the gap", "", "After the gap"};
    }
    void cyclesThroughTheTips() {
        QFETCH(QString, file);
        QFETCH(int, start);
        QFETCH(QStringList, shown);
        TipCycle cycle(Fixture(file));
        cycle.Start(static_cast<std::uint16_t>(start));
        // Start has to come before the first Text, as it chooses the tip. The number of expected
        // texts then sets how often Next is called: four texts from tip 2 take three calls and
        // pass the wrap from 3 to 1.
        QStringList seen{cycle.Text()};
        while (seen.size() < shown.size()) {
            cycle.Next();
            seen << cycle.Text();
        }
        QCOMPARE(seen, shown);
    }

    // Files larger than one read, or longer than the 16-bit count; tips longer than a tip may be
    // and texts longer than is read.
    void streamsLargeFiles_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("tip");

        QByteArray many;
        for (int i = 1; i <= 70000; ++i)
            many += "tip " + QByteArray::number(i) + "\r\n";
        // The tips past 65535 are not counted, so the count still fits the 16-bit index.
        QTest::addRow("70000 lines count 65535") << many << 65535 << 65535 << "tip 65535";

        // A read is 64 KiB: put the CR as its last byte and the LF as the next read's first.
        const QByteArray filler(65535, 'a');
        // The reader has to remember the CR across the two reads. If it forgot, the LF would be
        // taken as text and the second tip would read "\nsecond".
        QTest::addRow("CR LF split between reads") << filler + "\r\nsecond" << 2 << 2 << "second";
        const QString cut(MaxTipBytes, u'a');
        // A CR as the file's last byte ends tip 1 and opens no empty tip 2. Index 2 is therefore
        // past the end and brings back the last line, cut to MaxTipBytes.
        QTest::addRow("CR ends the last read") << filler + "\r" << 1 << 2 << cut;
        // The Ctrl+Z lies beyond the first 64 KiB, so it has to be looked for in later reads too;
        // otherwise "hidden" would count as part of the text.
        QTest::addRow("Ctrl+Z after the first read")
            << filler + "\r\n" + filler + "b\x1A" + "hidden\r\n"
            << 2 << 2 << cut;
        const QByteArray longLine(300000, 'x');
        // The line spans several reads. What exceeds the tip limit is dropped, but the reader
        // still has to go on to the line's break to find the second tip.
        QTest::addRow("long line then a short one")
            << longLine + "\r\nshort" << 2 << 2 << QStringLiteral("short");
        // Each character takes 3 bytes in UTF-8, so 5461 of them fill 16383 bytes and the limit
        // falls inside the next one. Its leading bytes are dropped rather than decoded into a
        // replacement character.
        QTest::addRow("cut between the bytes of a character")
            << QByteArray("中").repeated(6000) << 1 << 1 << QStringLiteral("中").repeated(5461);
        // Each line is 1024 bytes with its CR, 20480 lines in all. The expected 16384 are the
        // first 16 MiB, the most that is read of a file.
        QByteArray huge = (QByteArray(1023, 'x') + '\r').repeated(20 * 1024);
        QTest::addRow("20 MiB of lines") << huge << 16384 << 16384 << QString(1023, u'x');
    }
    void streamsLargeFiles() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, count);
        QFETCH(int, index);
        QFETCH(QString, tip);
        const QString path = Write(QStringLiteral("large.txt"), bytes);
        QCOMPARE(CountTipsInFile(path), count);
        QCOMPARE(ReadTipFromFile(path, static_cast<std::uint16_t>(index)), tip);
    }

    void wrapsAtTheCappedCount() {
        QByteArray many;
        for (int i = 1; i <= 65540; ++i)
            many += "tip " + QByteArray::number(i) + "\r";
        TipCycle cycle(Write(QStringLiteral("capped.txt"), many));
        QCOMPARE(cycle.Count(), MaxTipCount);
        cycle.Start(MaxTipCount);
        QCOMPARE(cycle.Text(), "tip 65535");
        // Stepping a 16-bit index past 65535 would wrap it to 0, which gives the error text. The
        // cycle has to compare with the count first and go back to 1.
        cycle.Next();
        QCOMPARE(cycle.Index(), 1);
        QCOMPARE(cycle.Text(), "tip 1");
    }

    void noTipsWithoutAReadableFile_data() {
        QTest::addColumn<QString>("path");
        QTest::addRow("empty path") << QString();
        QTest::addRow("missing file") << m_dir.filePath(QStringLiteral("missing.txt"));
        QTest::addRow("a folder") << m_dir.path();
        // Has neither a line break nor an end, so it cannot be read through like a normal file.
        QTest::addRow("a device that never ends") << QStringLiteral("/dev/zero");
        const QString fifo = m_dir.filePath(QStringLiteral("fifo"));
        ::mkfifo(QFile::encodeName(fifo).constData(), 0600);
        // A blocking open for reading waits until someone opens the other end. A reader that tried
        // it would hang the test here instead of failing it.
        QTest::addRow("a named pipe nobody writes") << fifo;
    }
    void noTipsWithoutAReadableFile() {
        QFETCH(QString, path);
        QCOMPARE(CountTipsInFile(path), 0);
        QCOMPARE(ReadTipFromFile(path, 1), ErrorLoadingTip());
    }

    // Each fetch reads the file as it is now.
    void fetchesFollowTheFile() {
        const QString path = Write(QStringLiteral("changing.txt"), "one\r\ntwo\r\nthree\r\n");
        TipCycle cycle(path);
        QCOMPARE(cycle.Count(), 3);
        cycle.Start(1);
        QVERIFY(testsupport::WriteFileBytes(path, "only one left\r\n"));
        // The index goes to 2, by the count of 3 taken before the file changed. The file now has
        // one line, so index 2 is past its end and gives that line.
        cycle.Next();
        QCOMPARE(cycle.Text(), "only one left");
        QVERIFY(QFile::remove(path));
        // With the file gone the walk goes on by the old count: index 3 with the error text, then
        // back to 1.
        cycle.Next();
        QCOMPARE(cycle.Index(), 3);
        QCOMPARE(cycle.Text(), ErrorLoadingTip());
        cycle.Next();
        QCOMPARE(cycle.Index(), 1);
    }

    void randomStartCoversEveryTip() {
        std::set<int> seen;
        // Stops as soon as all three have come up. If they are equally likely, the chance that one
        // is still missing after 400 draws is about 3 × (2/3)^400, so a failure points to the
        // function and not to bad luck.
        for (int i = 0; i < 400 && seen.size() < 3; ++i) {
            const int index = RandomTipIndex(3);
            QVERIFY2(index >= 1 && index <= 3, qPrintable(QString::number(index)));
            seen.insert(index);
        }
        QCOMPARE(seen.size(), 3u);
        QCOMPARE(RandomTipIndex(1), 1);
    }

    void placesInfoPanelTexts_data() {
        QTest::addColumn<int>("secondWidth");
        QTest::addColumn<int>("secondX");
        // Panel 382 wide, title 100 × 29, second line 16 high, credit 110 × 16.
        QTest::addRow("short: under the title's end") << 60 << 150;
        QTest::addRow("ends exactly at the margin") << 222 << 150;
        QTest::addRow("one pixel too long: pulled left") << 223 << 149;
        QTest::addRow("too long: ends 10 before the edge") << 300 << 72;
        // 372 - 500 = -128: the start is not held at 0, so the line's beginning is what falls
        // outside the panel.
        QTest::addRow("wider than the panel: starts left of it") << 500 << -128;
    }
    void placesInfoPanelTexts() {
        QFETCH(int, secondWidth);
        QFETCH(int, secondX);
        const TInfoPanelPlaces places =
            PlaceInfoPanelTexts(382, {100, 29}, {secondWidth, 16}, {110, 16});
        QCOMPARE(places.Title, (TPoint{50, 8}));
        QCOMPARE(places.SecondLine, (TPoint{secondX, 37}));
        // The credit is placed against the same right margin, 372 - 110 = 262, and does not depend
        // on the second line's width.
        QCOMPARE(places.Credit, (TPoint{262, 58}));
    }
};

QUILLON_TEST_MAIN_CORE(TipsCoreTest)
#include "tst_tips_core.moc"
