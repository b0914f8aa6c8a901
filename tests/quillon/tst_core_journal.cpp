// The recovery journal: what it writes must rebuild the document exactly, merged or not; a
// damaged journal gives back what came before the damage and never more; the writer keeps its
// journal locked, private and small, and what a cut-short save left is cleared only when nobody
// holds it.

#include "Journal.h"
#include "JournalWriter.h"
#include "SafeFile.h"
#include "TestSupport.h"
#include "TextBuffer.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;
using journal::Edit;

Q_DECLARE_METATYPE(std::vector<Edit>)

namespace {

journal::Header FileHeader() {
    journal::Header h;
    h.fromFile = true;
    h.path = u"/home/用户/notes.txt"_s;
    h.size = 123456789;
    h.modified = 1700000000123456789;
    h.hash = QByteArray(32, '\x5a');
    return h;
}

const std::vector<Edit> kEdits = {{0, 0, u"hello"_s}, {5, 0, u"\n世界 😀"_s}, {2, 3, QString()}};

QByteArray Journal(const std::vector<Edit>& edits) {
    QByteArray bytes = journal::Begin(FileHeader());
    for (const Edit& e : edits)
        bytes += journal::EditRecord(e);
    return bytes;
}

QString Applied(QStringView base, const std::vector<Edit>& edits) {
    TextBuffer buffer;
    buffer.SetText(base);
    if (!journal::Replay(buffer, edits))
        return u"<rejected>"_s;
    return buffer.Text();
}

// Lines ending in CR, CR LF, LF and U+2029, as a file read from disk has them.
void Loaded(TextBuffer& buffer) {
    const std::vector<LineEnd> ends{LineEnd::Cr, LineEnd::CrLf, LineEnd::Lf, LineEnd::Paragraph,
                                    LineEnd::Lf};
    buffer.Append(u"alpha\nbeta\ngamma b\ndelta\nbob\nend", ends);
    buffer.SetDefaultLineEnd(LineEnd::Lf);
    buffer.FinishLoad();
}

// The text as it would be saved: each break written as its line end.
QString WithLineEnds(const TextBuffer& buffer) {
    QString out;
    buffer.ForEachSegment(
        0, buffer.Length(), [&out](QStringView text, std::span<const LineEnd> ends) {
            std::size_t k = 0;
            for (QChar c : text) {
                if (c != u'\n') {
                    out += c;
                    continue;
                }
                static const QString kEnds[] = {u"\r\n"_s, u"\n"_s, u"\r"_s,
                                                QString(QChar::ParagraphSeparator)};
                out += kEnds[int(ends[k++])];
            }
        });
    return out;
}

QByteArray ReadAll(const QString& path) {
    return testsupport::ReadFileBytes(path);
}

} // namespace

class TestJournal : public QObject {
    Q_OBJECT
private slots:
    void roundTrip() {
        const journal::Contents c = journal::Parse(Journal(kEdits));
        QVERIFY(c.valid);
        QCOMPARE(c.damage, QString());
        QVERIFY(c.header == FileHeader());
        QVERIFY(c.edits == kEdits);
        QCOMPARE(Applied(u"", c.edits), u"he\n世界 😀"_s);
        // The writer's size bookkeeping counts records without making them.
        for (const Edit& e : kEdits)
            QCOMPARE(journal::EditRecordSize(e), journal::EditRecord(e).size());
    }

    // The format the file was read in rides in the header, and a later change of format in a
    // record of its own; the last one counts. A journal's header from before formats were kept
    // still reads.
    void formatsRoundTrip() {
        journal::Header h = FileHeader();
        const QByteArray old = journal::Begin(h);
        TextFileFormat big5;
        big5.encoding = TextEncoding::Other;
        big5.charset = "BIG5";
        big5.lineEnd = LineEnd::Cr;
        big5.mixedLineEnds = true;
        h.format = big5;
        TextFileFormat utf16 = TextFileFormat::NewDocument();
        utf16.encoding = TextEncoding::Utf16BE;
        utf16.bom = true;
        Edit ends;
        ends.lineEndsOnly = true;
        ends.ends = {LineEnd::Cr, LineEnd::Paragraph};
        const QByteArray bytes = journal::Begin(h) + journal::EditRecord(kEdits[0]) +
                                 journal::FormatRecord(big5) + journal::FormatRecord(utf16) +
                                 journal::EditRecord(kEdits[1]) + journal::EditRecord(ends);
        const journal::Contents c = journal::Parse(bytes);
        QCOMPARE(c.damage, QString());
        QVERIFY(c.header == h);
        QVERIFY(c.format == utf16);
        QCOMPARE(c.edits.size(), std::size_t(3));
        QVERIFY(c.edits[2] == ends);
        QCOMPARE(journal::EditRecordSize(ends), journal::EditRecord(ends).size());
        // Replayed, the line ends change and nothing else; ends of another text are left out.
        TextBuffer buffer;
        buffer.SetText(u"a\nb"_s); // two breaks once the edits put one in
        QVERIFY(journal::Replay(buffer, c.edits));
        QCOMPARE(buffer.LineEnds(), ends.ends);
        buffer.SetText(u"a\nb"_s);
        const std::vector<LineEnd> own = buffer.LineEnds();
        QVERIFY(journal::Replay(buffer, {ends}));
        QCOMPARE(buffer.LineEnds(), own);
        const journal::Contents before = journal::Parse(old);
        QVERIFY(before.valid && !before.header.format && !before.format);
    }

    // What survives a damaged journal: the records before the damage, never a damaged one.
    void damage_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("edits");
        const QByteArray whole = Journal(kEdits);
        const qsizetype lastRecord = whole.size() - journal::EditRecord(kEdits[2]).size();
        QByteArray flipped = whole;
        flipped[lastRecord - 3] = char(flipped[lastRecord - 3] ^ 0x40); // inside the second edit
        QByteArray hugeLength = whole;
        hugeLength[lastRecord + 3] = char(0x7f);
        QTest::addRow("last record cut short") << whole.left(whole.size() - 3) << true << 2;
        QTest::addRow("only the length of the last one") << whole.left(lastRecord + 2) << true << 2;
        QTest::addRow("bad checksum in the middle") << flipped << true << 1;
        QTest::addRow("absurd length") << hugeLength << true << 2;
        QTest::addRow("garbage after the records") << whole + QByteArray(40, '\xee') << true << 3;
        QTest::addRow("header cut short") << whole.left(20) << false << 0;
        QTest::addRow("empty file") << QByteArray() << false << 0;
        QTest::addRow("not a journal") << QByteArray("hello, world\n").repeated(10) << false << 0;
        QByteArray random(4096, Qt::Uninitialized);
        QRandomGenerator rng(7);
        for (char& b : random)
            b = char(rng.bounded(256));
        QTest::addRow("random bytes behind the mark") << whole.left(8) + random << false << 0;
    }
    void damage() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(int, edits);
        const journal::Contents c = journal::Parse(bytes);
        QCOMPARE(c.valid, valid);
        QCOMPARE(int(c.edits.size()), edits);
        QVERIFY(!c.damage.isEmpty());
        QVERIFY(std::equal(c.edits.begin(), c.edits.end(), kEdits.begin()));
    }

    // Merging must never change what the edits make of the text.
    void merge_data() {
        QTest::addColumn<std::vector<Edit>>("edits");
        QTest::addColumn<int>("merged");
        QTest::addRow("typing a run") << std::vector<Edit>{{3, 0, u"a"_s}, {4, 0, u"b"_s}} << 1;
        QTest::addRow("backspace over it")
            << std::vector<Edit>{{3, 0, u"abc"_s}, {5, 1, QString()}, {4, 1, QString()}} << 1;
        QTest::addRow("typed and all taken back")
            << std::vector<Edit>{{3, 0, u"ab"_s}, {3, 2, QString()}} << 0;
        QTest::addRow("typing in front") << std::vector<Edit>{{3, 0, u"b"_s}, {3, 0, u"a"_s}} << 1;
        QTest::addRow("delete reaching into old text on both sides")
            << std::vector<Edit>{{3, 2, u"xy"_s}, {1, 6, u"Z"_s}} << 1;
        QTest::addRow("apart") << std::vector<Edit>{{1, 0, u"a"_s}, {5, 1, u"b"_s}} << 2;
        QTest::addRow("removal touching from the left")
            << std::vector<Edit>{{4, 0, u"q"_s}, {2, 2, QString()}} << 1;
    }
    void merge() {
        QFETCH(std::vector<Edit>, edits);
        QFETCH(int, merged);
        std::vector<Edit> compact;
        for (const Edit& e : edits)
            journal::Append(compact, e);
        QCOMPARE(int(compact.size()), merged);
        const QString base = u"0123456789"_s;
        QCOMPARE(Applied(base, compact), Applied(base, edits));
    }

    // Thousands of random edits through a real buffer whose lines end in CR LF, LF, CR and
    // U+2029, recorded as the program records them: the journal, merged or not, rebuilds the
    // text with every line end it had, and the merged list is much shorter.
    void randomEditsKeepLineEnds() {
        QRandomGenerator rng(20261216);
        TextBuffer live;
        Loaded(live);
        std::vector<Edit> edits, compact;
        live.Subscribe([&](const TextChange& c) {
            const Edit e = journal::EditOf(live, c);
            edits.push_back(e);
            journal::Append(compact, e);
        });
        const QStringList typed = {u"a"_s,  u"b"_s,    u" "_s,  u"\n"_s,
                                   u"中"_s, u"\r\n"_s, u"\r"_s, QString(QChar::ParagraphSeparator)};
        qsizetype caret = 4;
        for (int i = 0; i < 5000; ++i) {
            const int kind = rng.bounded(10);
            if (kind < 6) { // typing at the caret
                caret = live.Replace(caret, 0, typed[rng.bounded(typed.size())]);
            } else if (kind < 8) { // backspace
                caret = live.Replace(std::max<qsizetype>(0, caret - 1), caret > 0 ? 1 : 0, {});
            } else if (kind < 9) { // somewhere else
                const qsizetype pos = rng.bounded(live.Length() + 1);
                caret = live.Replace(pos, rng.bounded(live.Length() - pos + 1) / 4,
                                     u"x\r\nyz"_s.left(rng.bounded(5)));
            } else { // a replace all, or its undo
                if (rng.bounded(3) == 0 && live.CanUndo()) {
                    caret = std::max<qsizetype>(0, live.Undo());
                } else {
                    std::vector<TextBuffer::Replacement> all;
                    for (qsizetype p = live.Find(u"b", 0, live.Length()); p >= 0;
                         p = live.Find(u"b", p + 1, live.Length()))
                        all.push_back({p, 1, u"y\r"_s});
                    live.ReplaceMany(all);
                }
            }
            caret = std::min(caret, live.Length());
        }
        QVERIFY(compact.size() < edits.size() / 4);
        for (const auto* list : {&compact, &edits}) {
            TextBuffer restored;
            Loaded(restored);
            QVERIFY(journal::Replay(restored, journal::Parse(Journal(*list)).edits));
            QCOMPARE(WithLineEnds(restored), WithLineEnds(live));
        }
    }

    // Journals written before records carried line ends still restore, their breaks taking the
    // line end of the line they land in, as they always did.
    void olderJournalsStillRestore() {
        const QByteArray old = journal::EditRecord({5, 0, u"\nnew"_s, {}});
        const journal::Contents c = journal::Parse(journal::Begin({}) + old);
        QVERIFY(c.damage.isEmpty());
        TextBuffer buffer;
        Loaded(buffer);
        QVERIFY(journal::Replay(buffer, c.edits));
        QCOMPARE(WithLineEnds(buffer).left(12), u"alpha\rnew\rbe"_s);
    }

    void replayRejectsEditsOfAnotherText() {
        TextBuffer buffer;
        buffer.SetText(u"short");
        QVERIFY(!journal::Replay(buffer, {{0, 0, u"ok"_s}, {6, 2, u"x"_s}}));
        QCOMPARE(buffer.Text(), u"short"_s);
        QVERIFY(!buffer.Modified());
        QVERIFY(journal::Replay(buffer, {{0, 0, u"ok "_s}, {8, 0, u"!"_s}}));
        QCOMPARE(buffer.Text(), u"ok short!"_s);
        buffer.Undo(); // one step
        QCOMPARE(buffer.Text(), u"short"_s);
    }

    // The writer: a private, locked file that rebuilds the text, gone when discarded, left for
    // the next start only when the writer goes without discarding.
    void writer() {
        QTemporaryDir dir;
        const QString text = u"abc"_s;
        QString path;
        {
            JournalWriter writer(dir.path());
            writer.Start({});
            writer.Flush();
            QCOMPARE(writer.Path(), QString()); // nothing unsaved, no journal
            writer.Add({0, 0, u"ab"_s});
            writer.Add({2, 0, u"c"_s});
            writer.Flush();
            path = writer.Path();
            QVERIFY(QFile::exists(path));
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0600u);
            QVERIFY(!journal::IsOrphaned(path));
            QVERIFY(journal::Orphaned(dir.path()).empty());
            const journal::Contents c = journal::Parse(ReadAll(path));
            QVERIFY(c.valid && !c.header.fromFile);
            QCOMPARE(Applied(u"", c.edits), text);

            writer.Discard();
            writer.Flush();
            QVERIFY(!QFile::exists(path));
            writer.Add({0, 0, text});
        }
        const std::vector<QString> left = journal::Orphaned(dir.path());
        QCOMPARE(left.size(), std::size_t(1));
        QCOMPARE(Applied(u"", journal::Parse(ReadAll(left[0])).edits), text);
    }

    // A file's journal carries the hash of the bytes it was read from, and stays about the size
    // of what was typed however long the typing goes on.
    void writerKeepsFileJournalsSmall() {
        QTemporaryDir dir;
        const QString file = dir.filePath(u"doc.txt"_s);
        QVERIFY(testsupport::WriteFileBytes(file, QByteArray(100000, 'x')));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(file).constData(), &st), 0);
        journal::Header header;
        header.fromFile = true;
        header.path = file;
        header.size = st.st_size;
        header.modified = qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        JournalWriter writer(dir.path());
        writer.Start(header);
        std::vector<Edit> edits;
        for (int i = 0; i < 20000; ++i)
            edits.push_back({500 + i, 0, u"k"_s});
        for (const Edit& e : edits)
            writer.Add(e);
        writer.Flush();
        const QByteArray bytes = ReadAll(writer.Path());
        QVERIFY2(bytes.size() < 200 * 1024, QByteArray::number(bytes.size()));
        const journal::Contents c = journal::Parse(bytes);
        QVERIFY(c.damage.isEmpty());
        QCOMPARE(c.header.hash, journal::HashFile(file));
        QCOMPARE(c.header.hash.size(), 32);
        const QString base(100000, u'x');
        QCOMPARE(Applied(base, c.edits), Applied(base, edits));
        writer.Discard();
    }

    // Leftovers of a save cut short: removed when old and unheld, kept while a save holds them.
    void leftovers() {
        QTemporaryDir dir;
        const auto make = [&](const QString& name, int ageSeconds) {
            const QString path = dir.filePath(name);
            testsupport::WriteFileBytes(path, "old bytes");
            QFile f(path);
            f.open(QIODevice::ReadWrite);
            f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-ageSeconds),
                          QFileDevice::FileModificationTime);
            return path;
        };
        const QString stale = make(u".quillon-save-1a2b"_s, 3600);
        const QString fresh = make(u".quillon-save-3c4d"_s, 0);
        const QString held = make(u".quillon-save-5e6f"_s, 3600);
        const QString oldBackup = make(u"save-backup-77"_s, 8 * 86400);
        const QString newBackup = make(u"save-backup-88"_s, 3600);
        const QString other = make(u"notes.txt"_s, 3600);
        const int fd = ::open(QFile::encodeName(held).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(fd >= 0 && ::flock(fd, LOCK_EX) == 0); // a save in another program
        QCOMPARE(SafeFile::RemoveTemporaries(dir.path()), 1);
        QCOMPARE(SafeFile::RemoveStaleBackups(dir.path(), 7), 1);
        ::close(fd);
        QVERIFY(!QFile::exists(stale));
        QVERIFY(!QFile::exists(oldBackup));
        for (const QString& kept : {fresh, held, newBackup, other})
            QVERIFY2(QFile::exists(kept), qPrintable(kept));
    }
};

QUILLON_TEST_MAIN_CORE(TestJournal)
#include "tst_core_journal.moc"
