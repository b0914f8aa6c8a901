// Reading, decoding, encoding and saving documents, streamed through the text buffer:
// an unchanged file must come back byte for byte whatever the block size, every line end must
// follow the edits around it, typed text must never be lost, and a failed load or save must leave
// things as they were.

#include "DocumentBytes.h"
#include "Exception.h"
#include "FileName.h"
#include "SearchReplace.h"
#include "StateFolder.h"
#include "TestSupport.h"
#include "TextEncoder.h"
#include "TextFile.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(LineEnd)
Q_DECLARE_METATYPE(std::vector<LineEnd>)
Q_DECLARE_METATYPE(TextFileFormat)

using namespace Qt::StringLiterals;
using testsupport::OpenBytes;
using testsupport::OpenedBytes;
using testsupport::SaveBytes;

namespace {

TextFileFormat Format(TextEncoding encoding, LineEnd lineEnd, bool bom = false) {
    TextFileFormat format;
    format.encoding = encoding;
    format.bom = bom;
    format.lineEnd = lineEnd;
    return format;
}

// A file's format with the line ends of its first breaks, where they are not the format's own.
struct Stored {
    TextFileFormat format;
    std::vector<LineEnd> ends;
};

Stored Layout(TextEncoding encoding, LineEnd lineEnd, bool bom = false,
              std::vector<LineEnd> ends = {}) {
    return {Format(encoding, lineEnd, bom), std::move(ends)};
}

QByteArray Contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

void Write(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Saves bytes (no CR, no LF among them) to path as the program saves a document.
void SaveAsDocument(const QString& path, const QByteArray& bytes) {
    TextBuffer buffer;
    buffer.Append(QString::fromLatin1(bytes), {});
    buffer.FinishLoad();
    TextFileFormat format = Format(TextEncoding::Latin1, LineEnd::Lf);
    SaveTextFile(path, buffer, format);
}

// Every entry under a folder with its kind and contents, to prove that nothing changed.
QStringList Snapshot(const QString& folder) {
    QStringList entries;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QFileInfo info(it.next());
        QString entry = info.filePath() + (info.isSymLink() ? " -> " + info.symLinkTarget()
                                           : info.isDir()   ? "/"
                                                            : " ");
        if (info.isFile() && !info.isSymLink())
            entry += QString::fromLatin1(Contents(info.filePath()).toHex());
        entries << entry;
    }
    entries.sort();
    return entries;
}

mode_t CurrentUmask() {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

// Block sizes that put a block edge inside every multi-byte character, CR LF and surrogate pair
// of a short file, then the default one.
const qsizetype SmallBlocks[] = {1, 2, 3, 4, 5, 7, TextFileBlockSize};

// Every line end of the buffer, in order.
std::vector<LineEnd> EndsOf(const TextBuffer& buffer) {
    std::vector<LineEnd> ends;
    for (qsizetype line = 0; line + 1 < buffer.LineCount(); ++line)
        ends.push_back(buffer.LineEndOf(line));
    return ends;
}

// A file written into a folder of its own and loaded into a buffer.
struct LoadedFile {
    explicit LoadedFile(const QByteArray& bytes) {
        Write(path, bytes);
        format = LoadTextFile(path, buffer);
    }
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("file.txt"));
    TextBuffer buffer;
    TextFileFormat format;
};

// A file-size limit fails a write just as a full disk does, even for root. Returns what lifts
// the limit again.
std::function<void()> LimitFileSize(rlim_t bytes) {
    rlimit saved;
    if (::getrlimit(RLIMIT_FSIZE, &saved) != 0)
        qFatal("getrlimit failed");
    rlimit small = saved;
    small.rlim_cur = bytes;
    if (::setrlimit(RLIMIT_FSIZE, &small) != 0)
        qFatal("setrlimit failed");
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    return [saved, oldHandler] {
        ::setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, oldHandler);
    };
}

// A POSIX access ACL as the kernel stores it: {tag, permissions, id} entries after a version.
QByteArray Acl(std::initializer_list<std::array<quint32, 3>> entries) {
    QByteArray acl;
    const auto put = [&acl](quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            acl.append(char(v >> (8 * i) & 0xFF));
    };
    put(2, 4);
    for (const auto& [tag, perm, id] : entries) {
        put(tag, 2);
        put(perm, 2);
        put(tag == 0x02 || tag == 0x08 ? id : 0xFFFFFFFF, 4);
    }
    return acl;
}

// Every extended attribute of a file, names and values, in one comparable value.
QByteArray Attributes(const char* path) {
    QByteArray names(4096, '\0');
    const ssize_t n = ::listxattr(path, names.data(), size_t(names.size()));
    QList<QByteArray> list = names.left(std::max<ssize_t>(n, 0)).split('\0');
    std::sort(list.begin(), list.end());
    QByteArray all;
    for (const QByteArray& name : list) {
        if (name.isEmpty())
            continue;
        QByteArray value(4096, '\0');
        const ssize_t got = ::getxattr(path, name.constData(), value.data(), size_t(value.size()));
        all += name + '=' + value.left(std::max<ssize_t>(got, 0)).toHex() + ';';
    }
    return all;
}

enum class ReadFailure { Missing, Folder, Unreadable, ReadError };
enum class SaveFailure {
    ParentIsFile,
    FolderGiven,
    MissingFolder,
    ProcEntry,
    EmptyPath,
    NamedPipe,
    LinkLoop,
    ReadOnlyFile,
    DiskFull,
};

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    // Saves keep their safety copies in the state folder: a private one, checked to be left empty.
    void initTestCase() {
        qputenv("XDG_STATE_HOME", QFile::encodeName(QDir::tempPath() + u"/state"_s));
    }

    void decodesFixture_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<Stored>("stored");

        using E = TextEncoding;
        using L = LineEnd;
        QTest::newRow("UTF-8") << "utf8-lf.txt" << u"Hello, 世界\nSecond line\n"_s
                               << Layout(E::Utf8, L::Lf);
        QTest::newRow("UTF-8 with BOM")
            << "utf8-bom-crlf.txt" << u"BOM 中文\nline two\n"_s << Layout(E::Utf8, L::CrLf, true);
        QTest::newRow("second BOM is text")
            << "utf8-double-bom.txt" << u"\uFEFFx\n"_s << Layout(E::Utf8, L::Lf, true);
        QTest::newRow("UTF-16 LE")
            << "utf16le-bom.txt" << u"Hi 中文\n😀\n"_s << Layout(E::Utf16LE, L::CrLf, true);
        QTest::newRow("UTF-16 BE")
            << "utf16be-bom.txt" << u"Hi 中文\nL"_s << Layout(E::Utf16BE, L::Lf, true);
        QTest::newRow("UTF-16 lone surrogate kept")
            << "utf16le-lone-surrogate.txt" << QString(QChar(0xD800)) + u"A\n"_s
            << Layout(E::Utf16LE, L::Lf, true);
        QTest::newRow("UTF-16 BOM, odd length")
            << "utf16le-odd-length.txt" << QStringLiteral(u"\u00FF\u00FEA\0B")
            << Layout(E::Latin1, L::Lf);
        QTest::newRow("GBK") << "gbk.txt" << u"中文\n"_s << Layout(E::Gb18030, L::CrLf);
        QTest::newRow("GB18030 four bytes")
            << "gb18030-four-byte.txt" << u"😀\n"_s << Layout(E::Gb18030, L::Lf);
        QTest::newRow("lone CR") << "cr.txt" << u"one\ntwo\nthree\n"_s << Layout(E::Utf8, L::Cr);
        QTest::newRow("mixed") << "mixed.txt" << u"a\nb\nc\nd\n\ne\n\nf"_s
                               << Layout(E::Utf8, L::Cr, false,
                                         {L::CrLf, L::Lf, L::Cr, L::Cr, L::CrLf, L::Lf, L::Cr});
        QTest::newRow("no final line break")
            << "no-final-newline.txt" << u"one\ntwo"_s << Layout(E::Utf8, L::CrLf);
        QTest::newRow("NUL") << "nul.txt" << QStringLiteral(u"a\0b\n") << Layout(E::Utf8, L::Lf);
        QTest::newRow("Latin-1") << "latin1.txt" << u"café\n"_s << Layout(E::Latin1, L::Lf);
        QTest::newRow("invalid UTF-8")
            << "invalid-utf8.txt" << u"abc\u00FF\u00FE\n"_s << Layout(E::Latin1, L::Lf);
        QTest::newRow("empty") << "empty.txt" << QString() << Layout(E::Utf8, L::Lf);
    }

    void decodesFixture() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(Stored, stored);
        const OpenedBytes decoded = OpenBytes(Contents(QUILLON_FIXTURES "/roundtrip/" + file));
        QCOMPARE(decoded.text, text);
        QCOMPARE(int(decoded.format.encoding), int(stored.format.encoding));
        QCOMPARE(decoded.format.bom, stored.format.bom);
        QCOMPARE(int(decoded.format.lineEnd), int(stored.format.lineEnd));
        // Every break keeps its own line end; a file that mixes them says so.
        std::vector<LineEnd> ends(std::size_t(text.count(u'\n')), stored.format.lineEnd);
        std::copy(stored.ends.begin(), stored.ends.end(), ends.begin());
        QVERIFY(decoded.ends == ends);
        QCOMPARE(decoded.format.mixedLineEnds, !stored.ends.empty());
    }

    // Megabytes of text, with surrogate pairs at every phase: a GB18030 file is verified piece
    // by piece, and a pair split between pieces must not make a good file look undecodable.
    void decodesLargeText_data() {
        QTest::addColumn<QString>("unit");
        QTest::addColumn<TextEncoding>("encoding");
        for (const auto& [name, encoding] : {std::pair{"UTF-8", TextEncoding::Utf8},
                                             std::pair{"GB18030", TextEncoding::Gb18030}}) {
            QTest::addRow("%s, period 2", name) << u"😀"_s << encoding;
            QTest::addRow("%s, period 3", name) << u"😀a"_s << encoding;
            QTest::addRow("%s, period 4", name) << u"😀ab"_s << encoding;
            QTest::addRow("%s, period 5", name) << u"😀abc"_s << encoding;
            QTest::addRow("%s, lines of Chinese", name) << u"中文中文中\n"_s << encoding;
        }
    }

    void decodesLargeText() {
        QFETCH(QString, unit);
        QFETCH(TextEncoding, encoding);
        const QString text = unit.repeated(3'000'000 / unit.size());
        // Qt's own encoder is the independent reference where it has one.
        const QByteArray bytes = encoding == TextEncoding::Utf8
                                     ? text.toUtf8()
                                     : SaveBytes(text, Format(encoding, LineEnd::Lf));
        const OpenedBytes decoded = OpenBytes(bytes);
        QCOMPARE(int(decoded.format.encoding), int(encoding));
        QVERIFY(decoded.text == text);
        QCOMPARE(SaveBytes(decoded.text, decoded.format, decoded.ends), bytes);
    }

    // A file of several slabs of UTF-8, each checked in place and cut into chunks apart (on other
    // threads, while the next is read): the text, its line ends and its longest line come out as
    // from one piece, and it saves as it was read. A slab is cut after a line break where it can
    // be; a line longer than a slab is cut between characters, never between a CR and what
    // follows it. Block sizes move where the cuts fall.
    void readsAFileOfSeveralSlabs_data() {
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<QByteArray>("lineEnd");
        QTest::addColumn<int>("linesBefore");
        QTest::addColumn<qsizetype>("blockSize");
        // Short lines, then one of 8 MB across the first slab's edge, then short lines again.
        QTest::newRow("CR LF, a long line across an edge")
            << QByteArray("中😀x").repeated(1 << 20) << QByteArray("\r\n") << 2'000'000
            << TextFileBlockSize;
        // One line of 40 MB that holds no LF: lone CRs after every two wide characters.
        for (const qsizetype block : {TextFileBlockSize, qsizetype((1 << 20) + 3)})
            QTest::addRow("lone CRs, no LF, blocks of %lld", static_cast<long long>(block))
                << QByteArray("中😀\r").repeated(5 << 20) << QByteArray() << 0 << block;
        QTest::newRow("no line break at all")
            << QByteArray("中😀x").repeated(5 << 20) << QByteArray() << 0 << TextFileBlockSize;
    }

    void readsAFileOfSeveralSlabs() {
        QFETCH(QByteArray, line);
        QFETCH(QByteArray, lineEnd);
        QFETCH(int, linesBefore);
        QFETCH(qsizetype, blockSize);
        const QByteArray shortLine = QByteArray("short é line") + lineEnd;
        const QByteArray bytes =
            shortLine.repeated(linesBefore) + line + lineEnd + shortLine.repeated(linesBefore);
        const QString shortText = u"short é line"_s + (lineEnd.isEmpty() ? u""_s : u"\n"_s);
        const QString expected =
            shortText.repeated(linesBefore) + QString::fromUtf8(line).replace(u'\r', u'\n') +
            (lineEnd.isEmpty() ? u""_s : u"\n"_s) + shortText.repeated(linesBefore);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"slabs.txt"_s);
        Write(path, bytes);
        TextBuffer buffer;
        TextFileFormat format = LoadTextFile(path, buffer, blockSize);
        QCOMPARE(int(format.encoding), int(TextEncoding::Utf8));
        QVERIFY(buffer.Text() == expected);
        qsizetype longest = 0;
        for (const QStringView l : QStringView(expected).tokenize(u'\n'))
            longest = std::max(longest, l.size());
        QCOMPARE(buffer.LongestLine(), longest);
        QVERIFY(buffer.CheckInvariants());
        SaveTextFile(path, buffer, format);
        QVERIFY(Contents(path) == bytes);
    }

    // UTF-8 is read and written in blocks of plain ASCII; whatever interrupts a block must be
    // noticed at every offset within it.
    void utf8InterruptionAtEveryOffset_data() {
        QTest::addColumn<QString>("insert");
        QTest::newRow("LF") << u"\n"_s;
        QTest::newRow("CR LF") << u"\r\n"_s;
        QTest::newRow("lone CR") << u"\r"_s;
        QTest::newRow("NUL") << QString(QChar(0));
        QTest::newRow("two bytes") << u"é"_s;
        QTest::newRow("three bytes") << u"中"_s;
        QTest::newRow("four bytes") << u"😀"_s;
    }

    void utf8InterruptionAtEveryOffset() {
        QFETCH(QString, insert);
        for (int at = 0; at <= 20; ++at) {
            const QString raw = QString(at, u'a') + insert + QString(20 - at, u'b');
            const QByteArray bytes = raw.toUtf8();
            QString expected = raw;
            expected.replace(u"\r\n"_s, u"\n"_s).replace(u'\r', u'\n');
            const OpenedBytes decoded = OpenBytes(bytes);
            const QByteArray where = "at offset " + QByteArray::number(at);
            QVERIFY2(decoded.format.encoding == TextEncoding::Utf8, where);
            QVERIFY2(decoded.text == expected, where);
            QVERIFY2(SaveBytes(decoded.text, decoded.format, decoded.ends) == bytes, where);
        }
    }

    void encodesLineEnds_data() {
        QTest::addColumn<Stored>("stored");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        using E = TextEncoding;
        using L = LineEnd;
        QTest::newRow("new document")
            << Stored{TextFileFormat::NewDocument(), {}} << u"a\nb\n"_s << QByteArray("a\r\nb\r\n");
        QTest::newRow("LF") << Layout(E::Utf8, L::Lf) << u"a\nb\n"_s << QByteArray("a\nb\n");
        QTest::newRow("lone CR") << Layout(E::Utf8, L::Cr) << u"a\nb\n"_s << QByteArray("a\rb\r");
        QTest::newRow("breaks at both ends")
            << Layout(E::Utf8, L::CrLf) << u"\nx\n"_s << QByteArray("\r\nx\r\n");
        QTest::newRow("no break") << Layout(E::Utf8, L::CrLf) << u"abc"_s << QByteArray("abc");
        QTest::newRow("empty, BOM")
            << Layout(E::Utf8, L::CrLf, true) << QString() << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("mixed, then the common style")
            << Layout(E::Utf8, L::Lf, false, {L::Cr, L::CrLf}) << u"a\nb\nc\nd\n"_s
            << QByteArray("a\rb\r\nc\nd\n");
        QTest::newRow("mixed, fewer breaks than remembered")
            << Layout(E::Utf8, L::Lf, false, {L::Cr, L::CrLf, L::Cr}) << u"a\nb"_s
            << QByteArray("a\rb");
        QTest::newRow("UTF-16 LE, CR LF") << Layout(E::Utf16LE, L::CrLf, true) << u"a\nb"_s
                                          << QByteArray("\xFF\xFE"
                                                        "a\0\r\0\n\0b\0",
                                                        10);
        QTest::newRow("UTF-16 BE, mixed")
            << Layout(E::Utf16BE, L::CrLf, true, {L::Lf}) << u"a\n\n"_s
            << QByteArray("\xFE\xFF\0a\0\n\0\r\0\n", 10);
        QTest::newRow("UTF-16 LE, no BOM")
            << Layout(E::Utf16LE, L::Lf) << u"中\n"_s << QByteArray("\x2D\x4E\n\0", 4);
        QTest::newRow("GB18030, CR LF")
            << Layout(E::Gb18030, L::CrLf) << u"中文\n"_s << QByteArray("\xD6\xD0\xCE\xC4\r\n");
        QTest::newRow("Latin-1, lone CR")
            << Layout(E::Latin1, L::Cr) << u"café\n"_s << QByteArray("caf\xE9\r");
    }

    void encodesLineEnds() {
        QFETCH(Stored, stored);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        bool fellBack = true;
        QCOMPARE(SaveBytes(text, stored.format, stored.ends, &fellBack), bytes);
        QVERIFY(!fellBack);
    }

    void fallsBackToUtf8_data() {
        QTest::addColumn<TextFileFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("fellBack");

        using E = TextEncoding;
        using L = LineEnd;
        QTest::newRow("Latin-1 with Chinese typed in")
            << Format(E::Latin1, L::CrLf) << u"café\n中"_s
            << QByteArray("caf\xC3\xA9\r\n\xE4\xB8\xAD") << true;
        QTest::newRow("Latin-1, just beyond")
            << Format(E::Latin1, L::Lf) << u"\u0100"_s << QByteArray("\xC4\x80") << true;
        QTest::newRow("Latin-1, last that fits")
            << Format(E::Latin1, L::Lf) << u"\u00FF"_s << QByteArray("\xFF") << false;
        QTest::newRow("GB18030 holds everything")
            << Format(E::Gb18030, L::Lf) << u"中😀"_s << QByteArray("\xD6\xD0\x94\x39\xFC\x36")
            << false;
    }

    void fallsBackToUtf8() {
        QFETCH(TextFileFormat, format);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, fellBack);
        bool reported = !fellBack;
        const QByteArray written = SaveBytes(text, format, {}, &reported);
        QCOMPARE(written, bytes);
        QCOMPARE(reported, fellBack);
        QCOMPARE(OpenBytes(written).text, text);
    }

    // Files under /proc report a size of zero; reading must go on to the real end.
    void readsFileOfUnreportedSize() {
        const QByteArray status = ReadWholeFile(QStringLiteral("/proc/self/status"));
        QVERIFY(status.startsWith("Name:"));
        QVERIFY(status.contains("\nPid:"));
    }

    void readFailures_data() {
        QTest::addColumn<ReadFailure>("failure");
        QTest::newRow("missing") << ReadFailure::Missing;
        QTest::newRow("folder") << ReadFailure::Folder;
        QTest::newRow("permission denied") << ReadFailure::Unreadable;
        QTest::newRow("read error after open") << ReadFailure::ReadError;
    }

    void readFailures() {
        QFETCH(ReadFailure, failure);
        QTemporaryDir dir;
        QString path = dir.filePath(QStringLiteral("file.txt"));
        switch (failure) {
        case ReadFailure::Missing:
            break;
        case ReadFailure::Folder:
            path = dir.path();
            break;
        case ReadFailure::Unreadable:
            if (::geteuid() == 0)
                QSKIP("root reads files whatever their permission bits");
            Write(path, "secret");
            QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
            break;
        case ReadFailure::ReadError:
            // Opens fine, but the first page of our address space is never mapped.
            path = QStringLiteral("/proc/self/mem");
            break;
        }
        QCOMPARE(testsupport::ThrownMessage<EFOpenError>([&] { ReadWholeFile(path); }),
                 "Cannot open file " + path);
    }

    void saveKeepsPermissions_data() {
        QTest::addColumn<int>("mode");
        QTest::newRow("owner only") << 0600;
        QTest::newRow("group readable") << 0640;
        QTest::newRow("executable") << 0755;
        QTest::newRow("world writable") << 0666;
    }

    void saveKeepsPermissions() {
        QFETCH(int, mode);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file.txt"));
        Write(path, "old contents, longer than the new ones");
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), mode_t(mode)), 0);

        SaveAsDocument(path, "new");

        QCOMPARE(Contents(path), QByteArray("new"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), mode);
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{"file.txt"});
    }

    void saveCreatesNewFileWithUmask() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("new.txt"));
        SaveAsDocument(path, QByteArray());
        QVERIFY(QFileInfo::exists(path));
        QCOMPARE(Contents(path), QByteArray());
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &st), 0);
        QCOMPARE(int(st.st_mode & 07777), int(0666 & ~CurrentUmask()));
    }

    // Each link is "name -> target", made in order inside the test folder.
    void saveWritesThroughSymlinks_data() {
        QTest::addColumn<QStringList>("links");
        QTest::addColumn<QString>("saveAs");
        QTest::addColumn<QString>("written");
        QTest::newRow("absolute") << QStringList{"link -> @/real.txt"} << "link"
                                  << "real.txt";
        QTest::newRow("relative, from its own folder")
            << QStringList{"sub/link -> ../real.txt"} << "sub/link"
            << "real.txt";
        QTest::newRow("chain") << QStringList{"sub/second -> ../real.txt", "first -> sub/second"}
                               << "first"
                               << "real.txt";
        QTest::newRow("dangling") << QStringList{"link -> sub/fresh.txt"} << "link"
                                  << "sub/fresh.txt";
    }

    void saveWritesThroughSymlinks() {
        QFETCH(QStringList, links);
        QFETCH(QString, saveAs);
        QFETCH(QString, written);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        Write(dir.filePath(QStringLiteral("real.txt")), "old");
        for (const QString& link : links) {
            const QStringList parts = link.split(QStringLiteral(" -> "));
            const QString target = QString(parts[1]).replace('@', dir.path());
            QCOMPARE(::symlink(QFile::encodeName(target).constData(),
                               QFile::encodeName(dir.filePath(parts[0])).constData()),
                     0);
        }
        const QString linkPath = dir.filePath(saveAs);
        const QString linkTarget = QFile::symLinkTarget(linkPath);

        SaveAsDocument(linkPath, "new");

        QVERIFY(QFileInfo(linkPath).isSymLink());
        QCOMPARE(QFile::symLinkTarget(linkPath), linkTarget);
        QCOMPARE(Contents(dir.filePath(written)), QByteArray("new"));
        QVERIFY(!QFileInfo(dir.filePath(written)).isSymLink());
    }

    // Saves where a new file could not take the old one's place whole write in place; every
    // name, the owner, the mode, the ACL and the extended attributes stay, and nothing is left
    // behind beside the file or in the state folder.
    void saveKeepsTheFileWhatItIs_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("two hard links") << u"hard link"_s;
        QTest::newRow("read-only folder, writable file") << u"read-only folder"_s;
        QTest::newRow("ACL and an extended attribute") << u"attributes"_s;
        QTest::newRow("another owner's file") << u"owner"_s;
    }
    void saveKeepsTheFileWhatItIs() {
        QFETCH(QString, kind);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.txt"_s);
        const QByteArray name = QFile::encodeName(path);
        Write(path, "old contents, longer than the new ones");
        QStringList expected{u"file.txt"_s};
        const auto guard = qScopeGuard([&] { ::chmod(QFile::encodeName(dir.path()), 0700); });
        if (kind == u"hard link") {
            QCOMPARE(::link(name, QFile::encodeName(dir.filePath(u"other name"_s))), 0);
            expected << u"other name"_s;
        } else if (kind == u"read-only folder") {
            if (::geteuid() == 0)
                QSKIP("root may write in any folder whatever its permission bits");
            QCOMPARE(::chmod(QFile::encodeName(dir.path()), 0500), 0);
        } else if (kind == u"attributes") {
            QCOMPARE(::chmod(name, 0640), 0);
            if (::setxattr(name, "user.origin", "kept", 4, 0) != 0)
                QSKIP("this file system keeps no extended attributes");
            // user::rw- user:4321:rw- group::r-- mask::rw- other::---, the mask in the group bits.
            const QByteArray acl =
                Acl({{0x01, 6, 0}, {0x02, 6, 4321}, {0x04, 4, 0}, {0x10, 6, 0}, {0x20, 0, 0}});
            if (::setxattr(name, "system.posix_acl_access", acl.constData(), size_t(acl.size()),
                           0) != 0)
                QSKIP("this file system keeps no ACL");
        } else if (kind == u"owner") {
            if (::geteuid() != 0)
                QSKIP("only root can give a file to another user");
            QCOMPARE(::chown(name, 4321, 4321), 0);
        }
        const QByteArray attributesBefore = Attributes(name);
        struct stat before;
        QCOMPARE(::stat(name, &before), 0);

        SaveAsDocument(path, "new");

        QCOMPARE(Contents(path), QByteArray("new"));
        for (const QString& other : expected)
            QCOMPARE(Contents(dir.filePath(other)), QByteArray("new"));
        struct stat after;
        QCOMPARE(::stat(name, &after), 0);
        QCOMPARE(after.st_mode, before.st_mode);
        QCOMPARE(after.st_uid, before.st_uid);
        QCOMPARE(after.st_gid, before.st_gid);
        QCOMPARE(after.st_nlink, before.st_nlink);
        QCOMPARE(Attributes(name), attributesBefore);
        QStringList entries =
            QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        expected.sort();
        QCOMPARE(entries, expected);
        QCOMPARE(QDir(StateFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // Written in place, a save that fails half-way puts the old bytes back at every name.
    void failedSaveInPlaceRestoresTheFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.txt"_s);
        Write(path, "old contents");
        QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(dir.filePath(u"other"_s))), 0);
        const QStringList before = Snapshot(dir.path());
        {
            const auto undo = qScopeGuard(LimitFileSize(4096));
            const QString message = testsupport::ThrownMessage<EFCreateError>(
                [&] { SaveAsDocument(path, QByteArray(64 * 1024, 'x')); });
            QCOMPARE(message, "Cannot create file " + path);
        }
        QCOMPARE(Snapshot(dir.path()), before);
        QCOMPARE(QDir(StateFolder()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A file written in place needs a copy of its old bytes in the state folder first; where
    // that folder cannot take one, nothing is written and the message names the folder.
    void saveInPlaceWithoutAStateFolderSaysWhy() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.txt"_s);
        Write(path, "old contents");
        QCOMPARE(::link(QFile::encodeName(path), QFile::encodeName(dir.filePath(u"other"_s))), 0);
        const QByteArray state = qgetenv("XDG_STATE_HOME");
        const auto restore = qScopeGuard([&] { qputenv("XDG_STATE_HOME", state); });
        qputenv("XDG_STATE_HOME", QFile::encodeName(dir.filePath(u"state"_s)));
        QVERIFY(QDir().mkpath(dir.filePath(u"state"_s)));
        Write(dir.filePath(u"state/quillon"_s), "a file where the folder belongs");
        const QString message =
            testsupport::ThrownMessage<EFCreateError>([&] { SaveAsDocument(path, "new"); });
        QCOMPARE(message, "Cannot create file " + path +
                              ": no copy of its old content could be kept in " +
                              dir.filePath(u"state/quillon"_s));
        QCOMPARE(Contents(path), QByteArray("old contents"));
    }

    // While a save is under way its new file has no name: killed then, it leaves nothing behind.
    void saveInProgressShowsNoTemporaryFile() {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.txt"_s);
        Write(path, "old");
        TextBuffer buffer;
        buffer.Append(QString(3 << 20, u'x'), {});
        buffer.FinishLoad();
        TextFileFormat format;
        QStringList seen;
        SaveTextFile(path, buffer, format, nullptr, 64 * 1024, [&](qint64, qint64) {
            seen << QDir(dir.path())
                        .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        });
        QVERIFY(!seen.isEmpty());
        seen.removeDuplicates();
        QCOMPARE(seen, QStringList{u"file.txt"_s});
        QCOMPARE(QFileInfo(path).size(), qint64(3 << 20));
    }

    void canEncode_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("fits");
        QTest::newRow("Latin-1, e acute") << TextEncoding::Latin1 << u"café"_s << true;
        QTest::newRow("Latin-1, euro sign") << TextEncoding::Latin1 << u"5 €"_s << false;
        QTest::newRow("GB18030, Chinese and euro") << TextEncoding::Gb18030 << u"中文 €"_s << true;
        QTest::newRow("UTF-16, anything") << TextEncoding::Utf16LE << u"€ 中 😀"_s << true;
    }
    void canEncode() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QString, text);
        QFETCH(bool, fits);
        TextBuffer buffer;
        buffer.Append(text, {});
        buffer.FinishLoad();
        QCOMPARE(CanEncode(buffer, Format(encoding, LineEnd::Lf)), fits);
    }

    void saveFailures_data() {
        QTest::addColumn<SaveFailure>("failure");
        QTest::newRow("parent is a file") << SaveFailure::ParentIsFile;
        QTest::newRow("folder given") << SaveFailure::FolderGiven;
        QTest::newRow("missing folder") << SaveFailure::MissingFolder;
        QTest::newRow("under /proc") << SaveFailure::ProcEntry;
        QTest::newRow("empty path") << SaveFailure::EmptyPath;
        QTest::newRow("named pipe") << SaveFailure::NamedPipe;
        QTest::newRow("loop of links") << SaveFailure::LinkLoop;
        QTest::newRow("read-only file") << SaveFailure::ReadOnlyFile;
        QTest::newRow("disk full mid-write") << SaveFailure::DiskFull;
    }

    void saveFailures() {
        QFETCH(SaveFailure, failure);
        QTemporaryDir dir;
        const QString old = dir.filePath(QStringLiteral("old.txt"));
        Write(old, "old contents");
        QString path = old;
        QByteArray bytes("new contents");
        std::function<void()> undo;
        const auto guard = qScopeGuard([&] {
            if (undo)
                undo();
        });
        switch (failure) {
        case SaveFailure::ParentIsFile:
            path = old + "/new.txt";
            break;
        case SaveFailure::FolderGiven:
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
            path = dir.filePath(QStringLiteral("folder"));
            break;
        case SaveFailure::MissingFolder:
            path = dir.filePath(QStringLiteral("missing/new.txt"));
            break;
        case SaveFailure::ProcEntry:
            path = QStringLiteral("/proc/quillon-new.txt");
            break;
        case SaveFailure::EmptyPath:
            path.clear();
            break;
        case SaveFailure::NamedPipe:
            path = dir.filePath(QStringLiteral("pipe"));
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
            break;
        case SaveFailure::LinkLoop:
            path = dir.filePath(QStringLiteral("a"));
            QCOMPARE(::symlink("b", QFile::encodeName(path).constData()), 0);
            QCOMPARE(::symlink("a", QFile::encodeName(dir.filePath("b")).constData()), 0);
            break;
        case SaveFailure::ReadOnlyFile:
            if (::geteuid() == 0)
                QSKIP("root may write any file whatever its permission bits");
            QVERIFY(QFile::setPermissions(old, QFile::ReadOwner));
            break;
        case SaveFailure::DiskFull:
            undo = LimitFileSize(4096);
            bytes = QByteArray(64 * 1024, 'x');
            break;
        }
        const QStringList before = Snapshot(dir.path());

        const QString message =
            testsupport::ThrownMessage<EFCreateError>([&] { SaveAsDocument(path, bytes); });
        if (undo)
            std::exchange(undo, nullptr)();

        QCOMPARE(message, "Cannot create file " + path);
        QCOMPARE(Snapshot(dir.path()), before);
        QCOMPARE(Contents(old), QByteArray("old contents"));
    }

    // Each fixture decodes as it does with the default block size, whatever the block size, and
    // saves back to the very same bytes.
    void streamsEveryFixture_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<qsizetype>("block");
        const QDir folder(QStringLiteral(QUILLON_FIXTURES "/roundtrip"));
        for (const QString& name : folder.entryList(QDir::Files, QDir::Name))
            for (qsizetype block : SmallBlocks)
                QTest::addRow("%s, %lld-byte blocks", qPrintable(name), qlonglong(block))
                    << folder.filePath(name) << block;
    }
    void streamsEveryFixture() {
        QFETCH(QString, path);
        QFETCH(qsizetype, block);
        const QByteArray bytes = Contents(path);
        const OpenedBytes whole = OpenBytes(bytes);

        TextBuffer buffer;
        TextFileFormat format = LoadTextFile(path, buffer, block);
        QVERIFY(buffer.CheckInvariants());
        QCOMPARE(buffer.Text(), whole.text);
        QVERIFY(format == whole.format);
        QVERIFY(buffer.LineEnds() == whole.ends);
        QCOMPARE(buffer.DefaultLineEnd(), format.lineEnd);
        QVERIFY(!buffer.Modified());

        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("copy"));
        bool fellBack = true;
        SaveTextFile(copy, buffer, format, &fellBack, block);
        QVERIFY(!fellBack);
        QCOMPARE(Contents(copy), bytes);
    }

    // Mixed line ends, characters of every width, surrogate pairs and the noncharacters U+FDD0
    // and U+FDD1, in each encoding, read a few bytes at a time.
    void roundTripsEveryEncoding_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<bool>("bom");
        QTest::addColumn<QString>("raw"); // as in the file, line ends and all
        const QString wide = u"x\r\né中😀\nab\rc\u2029\uFDD0\uFDD1 😀\r\n\r\r\n😀"_s;
        const QString latin = u"x\r\nécafé\n\rab\r\xFF\r"_s;
        using E = TextEncoding;
        QTest::newRow("UTF-8") << E::Utf8 << false << wide;
        QTest::newRow("UTF-8, BOM") << E::Utf8 << true << wide;
        QTest::newRow("UTF-16 LE, BOM") << E::Utf16LE << true << wide;
        QTest::newRow("UTF-16 BE, BOM") << E::Utf16BE << true << wide;
        QTest::newRow("GB18030") << E::Gb18030 << false << u"中文\r\n😀\n\rab\u2029\uFDD0"_s;
        QTest::newRow("Latin-1") << E::Latin1 << false << latin;
    }
    void roundTripsEveryEncoding() {
        QFETCH(TextEncoding, encoding);
        QFETCH(bool, bom);
        QFETCH(QString, raw);
        // What the buffer must hold: one '\n' per break, each with its own line end.
        QString text;
        std::vector<LineEnd> ends;
        for (qsizetype i = 0; i < raw.size(); ++i) {
            const QChar c = raw[i];
            if (c == u'\r' || c == u'\n' || c == QChar::ParagraphSeparator) {
                const bool crlf = c == u'\r' && i + 1 < raw.size() && raw[i + 1] == u'\n';
                ends.push_back(crlf                             ? LineEnd::CrLf
                               : c == u'\r'                     ? LineEnd::Cr
                               : c == QChar::ParagraphSeparator ? LineEnd::Paragraph
                                                                : LineEnd::Lf);
                text += u'\n';
                i += crlf;
            } else {
                text += c;
            }
        }
        // The file: the text as it stands, every break written with its own line end.
        const QByteArray bytes = SaveBytes(text, Format(encoding, LineEnd::Lf, bom), ends);
        QVERIFY(!bytes.isEmpty());

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("file"));
        Write(path, bytes);
        for (qsizetype block : SmallBlocks) {
            const QByteArray where = "blocks of " + QByteArray::number(block);
            TextBuffer buffer;
            TextFileFormat format = LoadTextFile(path, buffer, block);
            QVERIFY2(format.encoding == encoding && format.bom == bom, where);
            QVERIFY2(buffer.Text() == text, where);
            QVERIFY2(EndsOf(buffer) == ends, where);
            SaveTextFile(path, buffer, format, nullptr, block);
            QVERIFY2(Contents(path) == bytes, where);
        }
    }

    // The buffer holds its text in pieces that may end between the halves of a surrogate pair;
    // the pair is still saved as one character.
    void savesPairsAcrossPieces_data() {
        QTest::addColumn<TextEncoding>("encoding");
        QTest::addColumn<QByteArray>("charset"); // iconv's name
        QTest::newRow("UTF-8") << TextEncoding::Utf8 << "UTF-8"_ba;
        QTest::newRow("UTF-16 BE") << TextEncoding::Utf16BE << "UTF-16BE"_ba;
        QTest::newRow("GB18030") << TextEncoding::Gb18030 << "GB18030"_ba;
    }
    void savesPairsAcrossPieces() {
        QFETCH(TextEncoding, encoding);
        QFETCH(QByteArray, charset);
        // An odd start puts the high halves at odd positions, the pieces' edges at even ones.
        const QString text = u"x"_s + u"😀"_s.repeated(20'000) + u"\n"_s;
        TextBuffer buffer;
        buffer.SetText(text);
        TextFileFormat format;
        format.encoding = encoding;
        format.lineEnd = LineEnd::CrLf;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("pairs.txt"));
        bool fellBack = true;
        SaveTextFile(path, buffer, format, &fellBack, 100);
        QVERIFY(!fellBack);
        // iconv as an independent witness.
        QCOMPARE(Contents(path),
                 testsupport::Encoded(QString(text).replace(u"\n"_s, u"\r\n"_s), charset));
    }

    // A guess that fails late (a stray byte in the last block) starts over from the beginning,
    // leaving nothing of the failed attempt behind.
    void failedGuessStartsOver() {
        QByteArray bytes;
        for (int i = 0; i < 50; ++i)
            bytes += "line \xC3\xA9 ok\r\n"; // valid UTF-8 for many blocks
        bytes += "caf\xE9\xFF";              // neither UTF-8 nor GB18030
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("late.txt"));
        Write(path, bytes);

        TextBuffer buffer;
        buffer.SetText(u"old text");
        TextFileFormat format = LoadTextFile(path, buffer, 7);
        QCOMPARE(format.encoding, TextEncoding::Latin1);
        QCOMPARE(format.lineEnd, LineEnd::CrLf);
        QString expected = QString::fromLatin1(bytes);
        expected.replace(u"\r\n"_s, u"\n"_s);
        QCOMPARE(buffer.Text(), expected);
        QCOMPARE(buffer.LineCount(), 51);
        SaveTextFile(path, buffer, format);
        QCOMPARE(Contents(path), bytes);
    }

    // The file a buffer of mixed line ends goes back to after an edit: untouched lines keep their
    // own line ends, a new break takes the line end of the line it splits, and a joined line
    // keeps the line end of its last part.
    void lineEndsFollowEdits_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("removed");
        QTest::addColumn<QString>("inserted");
        QTest::addColumn<QByteArray>("saved");

        // Text "a\nb\nc\nd": a 0, b 2, c 4, d 6.
        const QByteArray mixed("a\r\nb\nc\r\nd");
        QTest::newRow("line typed at the very top")
            << mixed << 0 << 0 << u"top\n"_s << QByteArray("top\r\na\r\nb\nc\r\nd");
        QTest::newRow("line typed above the LF line")
            << mixed << 2 << 0 << u"new\n"_s << QByteArray("a\r\nnew\nb\nc\r\nd");
        QTest::newRow("typed inside the CR LF line")
            << mixed << 1 << 0 << u"X"_s << QByteArray("aX\r\nb\nc\r\nd");
        QTest::newRow("typed inside the LF line")
            << mixed << 3 << 0 << u"X"_s << QByteArray("a\r\nbX\nc\r\nd");
        QTest::newRow("line added below, the common style")
            << mixed << 7 << 0 << u"\ne"_s << QByteArray("a\r\nb\nc\r\nd\r\ne");
        QTest::newRow("LF line joined with the next")
            << mixed << 3 << 1 << QString() << QByteArray("a\r\nbc\r\nd");
        QTest::newRow("CR LF line joined with the next")
            << mixed << 1 << 1 << QString() << QByteArray("ab\nc\r\nd");
        QTest::newRow("LF line deleted")
            << mixed << 2 << 2 << QString() << QByteArray("a\r\nc\r\nd");
        QTest::newRow("several lines pasted into the LF line")
            << mixed << 3 << 0 << u"1\n2\n3"_s << QByteArray("a\r\nb1\n2\n3\nc\r\nd");

        // Text "one\ntwo\nthree\nfour\nfive": two 4, three 8, four 14, five 19.
        const QByteArray kinds("one\r\ntwo\nthree\rfour\xE2\x80\xA9"
                               "five");
        QTest::newRow("lone CR line split") << kinds << 10 << 0 << u"\n"_s
                                            << QByteArray("one\r\ntwo\nth\rree\rfour\xE2\x80\xA9"
                                                          "five");
        QTest::newRow("lone CR line joined with the next")
            << kinds << 13 << 1 << QString()
            << QByteArray("one\r\ntwo\nthreefour\xE2\x80\xA9"
                          "five");
        QTest::newRow("paragraph line split")
            << kinds << 16 << 0 << u"\n"_s
            << QByteArray("one\r\ntwo\nthree\rfo\xE2\x80\xA9ur\xE2\x80\xA9"
                          "five");
        QTest::newRow("typed above the paragraph line")
            << kinds << 14 << 0 << u"new\n"_s
            << QByteArray("one\r\ntwo\nthree\rnew\xE2\x80\xA9"
                          "four\xE2\x80\xA9"
                          "five");
        QTest::newRow("replaced across two kinds") << kinds << 5 << 5 << u"X"_s
                                                   << QByteArray("one\r\ntXree\rfour\xE2\x80\xA9"
                                                                 "five");
        QTest::newRow("CR LF typed in becomes the line's own")
            << kinds << 6 << 0 << u"\r\n"_s
            << QByteArray("one\r\ntw\no\nthree\rfour\xE2\x80\xA9"
                          "five");
        QTest::newRow("UTF-16, line typed at the top")
            << QByteArray("\xFF\xFE"
                          "a\0\r\0\n\0b\0\n\0c\0",
                          14)
            << 0 << 0 << u"t\n"_s
            << QByteArray("\xFF\xFE"
                          "t\0\r\0\n\0a\0\r\0\n\0b\0\n\0c\0",
                          20);
    }
    void lineEndsFollowEdits() {
        QFETCH(QByteArray, file);
        QFETCH(int, at);
        QFETCH(int, removed);
        QFETCH(QString, inserted);
        QFETCH(QByteArray, saved);
        LoadedFile f(file);
        f.buffer.Replace(at, removed, inserted);
        SaveTextFile(f.path, f.buffer, f.format);
        QCOMPARE(Contents(f.path), saved);

        // Undone, the file comes back as it was.
        f.buffer.Undo();
        SaveTextFile(f.path, f.buffer, f.format);
        QCOMPARE(Contents(f.path), file);
    }

    // Replace all edits only what it replaces, so every other line keeps its line end.
    void replaceAllKeepsLineEnds() {
        LoadedFile f("alpha\r\nbeta\nalpha\ralpha\xE2\x80\xA9gamma alpha");
        search::ReplaceAll(f.buffer, search::Matcher(u"alpha", {}), u"omegas", 0,
                           f.buffer.Length());
        search::ReplaceAll(f.buffer, search::Matcher(u"s\nb", {}), u"S\nB", 0, f.buffer.Length());
        SaveTextFile(f.path, f.buffer, f.format);
        QCOMPARE(Contents(f.path),
                 QByteArray("omegaS\r\nBeta\nomegas\romegas\xE2\x80\xA9gamma omegas"));
    }

    // Characters the file's encoding cannot hold: the whole file is written as UTF-8 without a
    // byte-order mark, line ends kept, and the format says so from then on.
    void saveFallsBackToUtf8_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("at");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray latin = QByteArray("caf\xE9\r\nx\n") + QByteArray(300, 'y');
        const QByteArray utf8 = QByteArray("caf\xC3\xA9\r\nx\n") + QByteArray(300, 'y');
        QTest::newRow("in the first block") << latin << 0 << u"中"_s << "\xE4\xB8\xAD" + utf8;
        // Blocks of the old encoding have been written by then, and must not stay.
        QTest::newRow("in the last block") // two units before the end
            << latin << 305 << u"\u0100"_s
            << utf8.first(utf8.size() - 2) + "\xC4\x80" + utf8.last(2);
    }
    void saveFallsBackToUtf8() {
        QFETCH(QByteArray, file);
        QFETCH(int, at);
        QFETCH(QString, typed);
        QFETCH(QByteArray, saved);
        LoadedFile f(file);
        QCOMPARE(f.format.encoding, TextEncoding::Latin1);
        f.buffer.Insert(at, typed);
        bool fellBack = false;
        SaveTextFile(f.path, f.buffer, f.format, &fellBack, 64);
        QVERIFY(fellBack);
        QCOMPARE(f.format.encoding, TextEncoding::Utf8);
        QVERIFY(!f.format.bom);
        QCOMPARE(Contents(f.path), saved);
        QCOMPARE(
            QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"file.txt"});
    }

    // A save that fails leaves the old file, no temporary file, and the format as it was.
    void failedSaveChangesNothing() {
        LoadedFile f("caf\xE9");
        f.buffer.Insert(0, QString(64 * 1024, u'中')); // not Latin-1, and past the size limit
        bool fellBack = false;
        QString message;
        {
            const auto lift = qScopeGuard(LimitFileSize(4096));
            message = testsupport::ThrownMessage<EFCreateError>(
                [&] { SaveTextFile(f.path, f.buffer, f.format, &fellBack, 1024); });
        }
        QCOMPARE(message, "Cannot create file " + f.path);
        QCOMPARE(Contents(f.path), QByteArray("caf\xE9"));
        QCOMPARE(
            QDir(f.dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"file.txt"});
        QCOMPARE(f.format.encoding, TextEncoding::Latin1);
        QVERIFY(!fellBack);
    }

    // A file that cannot be read leaves the buffer as it was.
    void loadFailureKeepsTheText_data() {
        QTest::addColumn<QString>("path");
        QTest::newRow("missing") << QStringLiteral("/nonexistent/file.txt");
        QTest::newRow("folder") << QDir::tempPath();
        // Opens fine, but the first page of our address space is never mapped.
        QTest::newRow("read error after open") << QStringLiteral("/proc/self/mem");
    }
    void loadFailureKeepsTheText() {
        QFETCH(QString, path);
        TextBuffer buffer;
        buffer.SetText(u"kept\ntext");
        buffer.Insert(0, u"x");
        QCOMPARE(testsupport::ThrownMessage<EFOpenError>([&] { LoadTextFile(path, buffer); }),
                 "Cannot open file " + path);
        QCOMPARE(buffer.Text(), u"xkept\ntext"_s);
        QVERIFY(buffer.Modified());
    }
};

QUILLON_TEST_MAIN_CORE(TestTextFile)
#include "tst_core_textfile.moc"
