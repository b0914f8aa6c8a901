// File names are the file system's bytes: a name that is not UTF-8 survives the trip through a
// QString and back, and a file so named can be read and saved.

#include "FileIdentity.h"
#include "FileName.h"
#include "TextBuffer.h"
#include "TextFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

class TestFileName : public QObject {
    Q_OBJECT
private slots:
    void BytesComeBackUnchanged_data();
    void BytesComeBackUnchanged();
    void FileWithLegacyNameOpensAndSaves();
};

void TestFileName::BytesComeBackUnchanged_data() {
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("shown");
    QTest::newRow("ascii") << QByteArray("/tmp/a.txt") << QStringLiteral("/tmp/a.txt");
    QTest::newRow("utf-8 chinese") << QByteArray("笔记.txt") << QStringLiteral("笔记.txt");
    QTest::newRow("utf-8 beyond the BMP")
        << QByteArray("\xF0\x9F\x98\x80.txt") << QStringLiteral("\U0001F600.txt");
    QTest::newRow("latin-1 byte") << QByteArray("caf\xE9.txt") << QStringLiteral("caf\uFFFD.txt");
    QTest::newRow("gbk bytes") << QByteArray("\xC4\xE3\xBA\xC3")
                               << QStringLiteral("\uFFFD\uFFFD\uFFFD\uFFFD");
    QTest::newRow("truncated sequence at the end")
        << QByteArray("a\xE4\xB8") << QStringLiteral("a\uFFFD\uFFFD");
    QTest::newRow("overlong slash") << QByteArray("\xC0\xAF") << QStringLiteral("\uFFFD\uFFFD");
    // What an encoded surrogate would look like: not UTF-8, so it must not turn into one.
    QTest::newRow("encoded surrogate")
        << QByteArray("\xED\xB3\xA9") << QStringLiteral("\uFFFD\uFFFD\uFFFD");
    QTest::newRow("mixed") << QByteArray("\xE6\x96\x87\xFF/x") << QStringLiteral("文\uFFFD/x");
}

void TestFileName::BytesComeBackUnchanged() {
    QFETCH(QByteArray, bytes);
    QFETCH(QString, shown);
    const QString name = FileNameFromBytes(bytes);
    QCOMPARE(FileNameBytes(name), bytes);
    QCOMPARE(FileNameForDisplay(name), shown);
}

void TestFileName::FileWithLegacyNameOpensAndSaves() {
    QTemporaryDir dir;
    const QByteArray leaf = "r\xE9sum\xE9.txt";
    const QByteArray bytes = QFile::encodeName(dir.path()) + '/' + leaf;
    const int fd = ::open(bytes.constData(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    QVERIFY(fd >= 0);
    QCOMPARE(::write(fd, "one\n", 4), 4);
    ::close(fd);

    const QString name = FileNameFromBytes(bytes);
    QVERIFY(IdentityOf(name).exists);
    QVERIFY(!IsFolder(name));
    TextBuffer buffer;
    TextFileFormat format = LoadTextFile(name, buffer);
    QCOMPARE(buffer.Text(), QStringLiteral("one\n"));
    buffer.Insert(buffer.Length(), QStringLiteral("two\n"));
    SaveTextFile(name, buffer, format);
    QCOMPARE(ReadWholeFile(name), QByteArray("one\ntwo\n"));
    // The same file took the text: no second file under a mangled name. (Qt's own listing
    // cannot see such names, so the folder is read directly.)
    QStringList names;
    DIR* folder = ::opendir(QFile::encodeName(dir.path()).constData());
    QVERIFY(folder);
    while (const dirent* entry = ::readdir(folder))
        if (entry->d_name[0] != '.')
            names << FileNameFromBytes(entry->d_name);
    ::closedir(folder);
    QCOMPARE(names, QStringList{FileNameFromBytes(leaf)});
    QCOMPARE(::unlink(bytes.constData()), 0);
}

QTEST_GUILESS_MAIN(TestFileName)
#include "tst_core_filename.moc"
