// The questions a save asks before it could lose something: a file another program changed since
// it was opened, and text the file's encoding cannot hold. Each answer is taken for real.

#include "Application.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testsupport;

class TestSave : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    QTemporaryDir dir;
    QString path;

    void OpenAndType(const QByteArray& bytes, const QString& typed) {
        QVERIFY(WriteFileBytes(path, bytes));
        LoadDocument(form->Document, path);
        form->AreaTesto.SetSelStart(form->AreaTesto.TextLength());
        form->AreaTesto.SetSelText(typed);
        QVERIFY(form->AreaTesto.Modified());
    }

    void Save(const QString& button) {
        PressOnNextModal(button);
        Application()->Guarded([&] { SaveDocument(form->Document); });
        QCOMPARE(PendingAnswers(), 0);
    }

private slots:
    void init() {
        path = dir.filePath(u"file.txt"_s);
        StartMainForm(form);
    }
    void cleanup() {
        FinishMainForm(form);
        QFile::remove(path);
    }

    // A line appended from outside after the file was opened: cancelling keeps both versions as
    // they were; agreeing writes the document over it.
    void fileChangedOutside_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("written");
        QTest::newRow("cancel") << u"取消"_s << false;
        QTest::newRow("save anyway") << u"是(&Y)"_s << true;
    }
    void fileChangedOutside() {
        QFETCH(QString, button);
        QFETCH(bool, written);
        OpenAndType("first line\n", u"typed"_s);
        QFile file(path);
        QVERIFY(file.open(QIODevice::Append));
        file.write("appended from outside\n");
        file.close();

        Save(button);

        QVERIFY(LastSeenDialog().labels.join(u' ').contains(u"已被其他程序修改"_s));
        QCOMPARE(LastSeenDialog().defaultButton, u"取消"_s);
        QCOMPARE(ReadFileBytes(path), written ? QByteArray("first line\ntyped")
                                              : QByteArray("first line\nappended from outside\n"));
        QCOMPARE(form->AreaTesto.Modified(), !written);
        QCOMPARE(form->AreaTesto.Text(), u"first line\ntyped"_s);
        // Once saved, the file is the document's again: the next save asks nothing.
        if (written) {
            form->AreaTesto.SetSelText(u"!"_s);
            Application()->Guarded([&] { SaveDocument(form->Document); });
            QCOMPARE(ReadFileBytes(path), QByteArray("first line\ntyped!"));
        }
    }

    // A euro sign typed into a file read as raw bytes: never re-encoded without asking.
    // The frame shows the format the file has on disk, before and after.
    void textTheEncodingCannotHold_data() {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QByteArray>("expected");
        QTest::addColumn<QString>("shown");
        QTest::newRow("cancel") << u"取消"_s << QByteArray("\x89PNG caf\xE9\n")
                                << u"Latin-1 · LF"_s;
        QTest::newRow("as UTF-8") << u"是(&Y)"_s
                                  << QByteArray("\xC2\x89PNG caf\xC3\xA9\n\xE2\x82\xAC")
                                  << u"UTF-8 · LF"_s;
    }
    void textTheEncodingCannotHold() {
        QFETCH(QString, button);
        QFETCH(QByteArray, expected);
        QFETCH(QString, shown);
        OpenAndType("\x89PNG caf\xE9\n", u"€"_s);
        QCOMPARE(form->FormatLab.Caption(), u"Latin-1 · LF"_s);

        Save(button);

        QVERIFY(LastSeenDialog().labels.join(u' ').contains(u"UTF-8"_s));
        QCOMPARE(ReadFileBytes(path), expected);
        QCOMPARE(form->AreaTesto.Modified(), button == u"取消"_s);
        QCOMPARE(form->FormatLab.Caption(), shown);
    }

    // An edit the encoding can hold keeps every other byte as it was, without a question.
    void rawBytesKeepWhatWasNotEdited() {
        OpenAndType("\x89PNG caf\xE9\n", u"\u00FF"_s);
        Application()->Guarded([&] { SaveDocument(form->Document); });
        QCOMPARE(ReadFileBytes(path), QByteArray("\x89PNG caf\xE9\n\xFF"));
        QVERIFY(!form->AreaTesto.Modified());
    }
};

QUILLON_TEST_MAIN_APP(TestSave)
#include "tst_save.moc"
