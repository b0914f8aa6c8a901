// Loading only what is a regular file: a named pipe or a device is refused at once with the usual
// message, and a file that grows while it loads stops at the size it had when opened.

#include "Exception.h"
#include "TextBuffer.h"
#include "TextFile.h"
#include "ThrownMessage.h"

#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

class TestRegularFile : public QObject {
    Q_OBJECT
private slots:
    void NonRegularFilesAreRefused_data();
    void NonRegularFilesAreRefused();
    void GrowingFileStopsAtItsSizeWhenOpened();
};

void TestRegularFile::NonRegularFilesAreRefused_data() {
    QTest::addColumn<QString>("kind");
    QTest::newRow("named pipe") << QStringLiteral("fifo");
    QTest::newRow("pipe holding text") << QStringLiteral("pipe");
    QTest::newRow("endless device") << QStringLiteral("/dev/zero");
    QTest::newRow("folder") << QStringLiteral("dir");
}

void TestRegularFile::NonRegularFilesAreRefused() {
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QString path = kind;
    int fds[2] = {-1, -1};
    const auto closeRead = qScopeGuard([&] {
        if (fds[0] >= 0)
            ::close(fds[0]);
    });
    if (kind == QLatin1String("fifo")) {
        path = dir.filePath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0644), 0);
    } else if (kind == QLatin1String("pipe")) {
        // Even a pipe whose writer has finished is not a file to edit and save back.
        QCOMPARE(::pipe(fds), 0);
        QCOMPARE(::write(fds[1], "text\n", 5), 5);
        ::close(fds[1]);
        path = QStringLiteral("/proc/self/fd/%1").arg(fds[0]);
    } else if (kind == QLatin1String("dir")) {
        path = dir.path();
    }
    TextBuffer buffer;
    // A pipe without a writer would block here for ever.
    const QString message =
        testsupport::ThrownMessage<EFOpenError>([&] { LoadTextFile(path, buffer); });
    QCOMPARE(message, "Cannot open file " + path);
    QCOMPARE(buffer.Length(), 0);
}

void TestRegularFile::GrowingFileStopsAtItsSizeWhenOpened() {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("log.txt"));
    const QByteArray first(3000, 'a');
    {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(first);
    }
    // Each block read makes the file longer, as a log written to by another program would be.
    QFile writer(path);
    QVERIFY(writer.open(QIODevice::Append));
    int grown = 0;
    TextBuffer buffer;
    LoadTextFile(path, buffer, 1024, [&](qint64, qint64) {
        writer.write(QByteArray(1024, 'b'));
        writer.flush();
        ++grown;
    });
    QVERIFY(grown > 0);
    QCOMPARE(buffer.Text(), QString::fromLatin1(first));
}

QTEST_GUILESS_MAIN(TestRegularFile)
#include "tst_core_regularfile.moc"
