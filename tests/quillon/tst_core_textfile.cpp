// Reading, decoding, encoding and saving documents: an unchanged file must come back byte for
// byte, typed text must never be lost, and a failed save must leave the old file alone.

#include "Exception.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

Q_DECLARE_METATYPE(TextEncoding)
Q_DECLARE_METATYPE(LineEnd)
Q_DECLARE_METATYPE(std::vector<LineEnd>)
Q_DECLARE_METATYPE(TextFileFormat)

using namespace Qt::StringLiterals;

namespace {

template <typename Error, typename Action> QString MessageOf(Action&& action) {
    try {
        action();
    } catch (const Error& error) {
        return error.Message();
    }
    return QStringLiteral("(nothing thrown)");
}

TextFileFormat Format(TextEncoding encoding, LineEnd lineEnd, bool bom = false,
                      std::vector<LineEnd> lineEnds = {}) {
    TextFileFormat format;
    format.encoding = encoding;
    format.bom = bom;
    format.lineEnd = lineEnd;
    format.lineEnds = std::move(lineEnds);
    return format;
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
    ReadOnlyFolder,
    DiskFull,
};

} // namespace

class TestTextFile : public QObject {
    Q_OBJECT

private slots:
    void roundTripsEveryFixture_data() {
        QTest::addColumn<QString>("path");
        const QDir folder(QStringLiteral(QUILLON_FIXTURES "/roundtrip"));
        const QStringList names = folder.entryList(QDir::Files, QDir::Name);
        QVERIFY2(!names.isEmpty(), qPrintable("no fixtures in " + folder.path()));
        for (const QString& name : names)
            QTest::addRow("%s", qPrintable(name)) << folder.filePath(name);
    }

    void roundTripsEveryFixture() {
        QFETCH(QString, path);
        const QByteArray bytes = ReadWholeFile(path);
        QCOMPARE(bytes, Contents(path));
        const DecodedText decoded = DecodeText(bytes);
        bool fellBack = true;
        QCOMPARE(EncodeText(decoded.text, decoded.format, &fellBack), bytes);
        QVERIFY(!fellBack);
    }

    void decodesFixture_data() {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("text");
        QTest::addColumn<TextFileFormat>("format");

        using E = TextEncoding;
        using L = LineEnd;
        QTest::newRow("UTF-8") << "utf8-lf.txt" << u"Hello, 世界\nSecond line\n"_s
                               << Format(E::Utf8, L::Lf);
        QTest::newRow("UTF-8 with BOM")
            << "utf8-bom-crlf.txt" << u"BOM 中文\nline two\n"_s << Format(E::Utf8, L::CrLf, true);
        QTest::newRow("second BOM is text")
            << "utf8-double-bom.txt" << u"\uFEFFx\n"_s << Format(E::Utf8, L::Lf, true);
        QTest::newRow("UTF-16 LE")
            << "utf16le-bom.txt" << u"Hi 中文\n😀\n"_s << Format(E::Utf16LE, L::CrLf, true);
        QTest::newRow("UTF-16 BE")
            << "utf16be-bom.txt" << u"Hi 中文\nL"_s << Format(E::Utf16BE, L::Lf, true);
        QTest::newRow("UTF-16 lone surrogate kept")
            << "utf16le-lone-surrogate.txt" << QString(QChar(0xD800)) + u"A\n"_s
            << Format(E::Utf16LE, L::Lf, true);
        QTest::newRow("UTF-16 BOM, odd length")
            << "utf16le-odd-length.txt" << QStringLiteral(u"\u00FF\u00FEA\0B")
            << Format(E::Latin1, L::Lf);
        QTest::newRow("GBK") << "gbk.txt" << u"中文\n"_s << Format(E::Gb18030, L::CrLf);
        QTest::newRow("GB18030 four bytes")
            << "gb18030-four-byte.txt" << u"😀\n"_s << Format(E::Gb18030, L::Lf);
        QTest::newRow("lone CR") << "cr.txt" << u"one\ntwo\nthree\n"_s << Format(E::Utf8, L::Cr);
        QTest::newRow("mixed") << "mixed.txt" << u"a\nb\nc\nd\n\ne\n\nf"_s
                               << Format(E::Utf8, L::Cr, false,
                                         {L::CrLf, L::Lf, L::Cr, L::Cr, L::CrLf, L::Lf, L::Cr});
        QTest::newRow("no final line break")
            << "no-final-newline.txt" << u"one\ntwo"_s << Format(E::Utf8, L::CrLf);
        QTest::newRow("NUL") << "nul.txt" << QStringLiteral(u"a\0b\n") << Format(E::Utf8, L::Lf);
        QTest::newRow("Latin-1") << "latin1.txt" << u"café\n"_s << Format(E::Latin1, L::Lf);
        QTest::newRow("invalid UTF-8")
            << "invalid-utf8.txt" << u"abc\u00FF\u00FE\n"_s << Format(E::Latin1, L::Lf);
        QTest::newRow("empty") << "empty.txt" << QString() << Format(E::Utf8, L::Lf);
    }

    void decodesFixture() {
        QFETCH(QString, file);
        QFETCH(QString, text);
        QFETCH(TextFileFormat, format);
        const DecodedText decoded = DecodeText(Contents(QUILLON_FIXTURES "/roundtrip/" + file));
        QCOMPARE(decoded.text, text);
        QCOMPARE(int(decoded.format.encoding), int(format.encoding));
        QCOMPARE(decoded.format.bom, format.bom);
        QCOMPARE(int(decoded.format.lineEnd), int(format.lineEnd));
        QVERIFY(decoded.format.lineEnds == format.lineEnds);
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
                                     : EncodeText(text, Format(encoding, LineEnd::Lf));
        const DecodedText decoded = DecodeText(bytes);
        QCOMPARE(int(decoded.format.encoding), int(encoding));
        QVERIFY(decoded.text == text);
        QCOMPARE(EncodeText(decoded.text, decoded.format), bytes);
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
            const DecodedText decoded = DecodeText(bytes);
            const QByteArray where = "at offset " + QByteArray::number(at);
            QVERIFY2(decoded.format.encoding == TextEncoding::Utf8, where);
            QVERIFY2(decoded.text == expected, where);
            QVERIFY2(EncodeText(decoded.text, decoded.format) == bytes, where);
        }
    }

    void encodesLineEnds_data() {
        QTest::addColumn<TextFileFormat>("format");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("bytes");

        using E = TextEncoding;
        using L = LineEnd;
        QTest::newRow("new document")
            << TextFileFormat::NewDocument() << u"a\nb\n"_s << QByteArray("a\r\nb\r\n");
        QTest::newRow("LF") << Format(E::Utf8, L::Lf) << u"a\nb\n"_s << QByteArray("a\nb\n");
        QTest::newRow("lone CR") << Format(E::Utf8, L::Cr) << u"a\nb\n"_s << QByteArray("a\rb\r");
        QTest::newRow("breaks at both ends")
            << Format(E::Utf8, L::CrLf) << u"\nx\n"_s << QByteArray("\r\nx\r\n");
        QTest::newRow("no break") << Format(E::Utf8, L::CrLf) << u"abc"_s << QByteArray("abc");
        QTest::newRow("empty, BOM")
            << Format(E::Utf8, L::CrLf, true) << QString() << QByteArray("\xEF\xBB\xBF");
        QTest::newRow("mixed, then the common style")
            << Format(E::Utf8, L::Lf, false, {L::Cr, L::CrLf}) << u"a\nb\nc\nd\n"_s
            << QByteArray("a\rb\r\nc\nd\n");
        QTest::newRow("mixed, fewer breaks than remembered")
            << Format(E::Utf8, L::Lf, false, {L::Cr, L::CrLf, L::Cr}) << u"a\nb"_s
            << QByteArray("a\rb");
        QTest::newRow("UTF-16 LE, CR LF") << Format(E::Utf16LE, L::CrLf, true) << u"a\nb"_s
                                          << QByteArray("\xFF\xFE"
                                                        "a\0\r\0\n\0b\0",
                                                        10);
        QTest::newRow("UTF-16 BE, mixed")
            << Format(E::Utf16BE, L::CrLf, true, {L::Lf}) << u"a\n\n"_s
            << QByteArray("\xFE\xFF\0a\0\n\0\r\0\n", 10);
        QTest::newRow("UTF-16 LE, no BOM")
            << Format(E::Utf16LE, L::Lf) << u"中\n"_s << QByteArray("\x2D\x4E\n\0", 4);
        QTest::newRow("GB18030, CR LF")
            << Format(E::Gb18030, L::CrLf) << u"中文\n"_s << QByteArray("\xD6\xD0\xCE\xC4\r\n");
        QTest::newRow("Latin-1, lone CR")
            << Format(E::Latin1, L::Cr) << u"café\n"_s << QByteArray("caf\xE9\r");
    }

    void encodesLineEnds() {
        QFETCH(TextFileFormat, format);
        QFETCH(QString, text);
        QFETCH(QByteArray, bytes);
        bool fellBack = true;
        QCOMPARE(EncodeText(text, format, &fellBack), bytes);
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
        const QByteArray written = EncodeText(text, format, &reported);
        QCOMPARE(written, bytes);
        QCOMPARE(reported, fellBack);
        QCOMPARE(DecodeText(written).text, text);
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
        QCOMPARE(MessageOf<EFOpenError>([&] { ReadWholeFile(path); }), "Cannot open file " + path);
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

        WriteFileAtomically(path, "new");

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
        WriteFileAtomically(path, QByteArray());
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

        WriteFileAtomically(linkPath, "new");

        QVERIFY(QFileInfo(linkPath).isSymLink());
        QCOMPARE(QFile::symLinkTarget(linkPath), linkTarget);
        QCOMPARE(Contents(dir.filePath(written)), QByteArray("new"));
        QVERIFY(!QFileInfo(dir.filePath(written)).isSymLink());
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
        QTest::newRow("read-only folder") << SaveFailure::ReadOnlyFolder;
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
        case SaveFailure::ReadOnlyFolder:
            if (::geteuid() == 0)
                QSKIP("root may write in any folder whatever its permission bits");
            QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner));
            undo = [&] {
                QFile::setPermissions(dir.path(),
                                      QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            };
            break;
        case SaveFailure::DiskFull: {
            // A file-size limit fails the write just as a full disk does, even for root.
            rlimit saved;
            QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
            rlimit small = saved;
            small.rlim_cur = 4096;
            QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
            const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
            undo = [saved, oldHandler] {
                ::setrlimit(RLIMIT_FSIZE, &saved);
                std::signal(SIGXFSZ, oldHandler);
            };
            bytes = QByteArray(64 * 1024, 'x');
            break;
        }
        }
        const QStringList before = Snapshot(dir.path());

        const QString message = MessageOf<EFCreateError>([&] { WriteFileAtomically(path, bytes); });
        if (undo)
            std::exchange(undo, nullptr)();

        QCOMPARE(message, "Cannot create file " + path);
        QCOMPARE(Snapshot(dir.path()), before);
        QCOMPARE(Contents(old), QByteArray("old contents"));
    }
};

QUILLON_TEST_MAIN_CORE(TestTextFile)
#include "tst_core_textfile.moc"
