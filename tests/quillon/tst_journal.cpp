// Unsaved work outlives the program: the journal follows the document through typing, saving and
// discarding; the next start restores it (or sets a journal it cannot use aside and says so);
// a declined restore is offered once more; SIGTERM ends the program as a close does, without a
// question and keeping the journal.

#include "Application.h"
#include "ControlWidgets.h"
#include "InternalProc.h"
#include "Journal.h"
#include "JournalWriter.h"
#include "MainFormTest.h"
#include "Progress.h"
#include "RecoveryUnit.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <functional>
#include <memory>

#include <sys/stat.h>

using namespace Qt::StringLiterals;
using namespace testsupport;

class TestJournalUnit : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    QTemporaryDir dir;
    QString state;
    QString path;

    void Type(const char* keys) {
        form->AreaTesto.SetSelStart(form->AreaTesto.TextLength());
        QTest::keyClicks(ViewOf(form->AreaTesto), QString::fromLatin1(keys));
    }
    void TypeText(const QString& text) {
        form->AreaTesto.SetSelStart(form->AreaTesto.TextLength());
        form->AreaTesto.SetSelText(text);
    }

    // What a program that ended without saving leaves: a journal nobody holds.
    QString LeaveJournal(const QString& file, const QString& typed) {
        return LeaveJournal(file, [&] { TypeText(typed); });
    }
    QString LeaveJournal(const QString& file, const std::function<void()>& edit) {
        StartRecovery(*form, form->Document);
        if (file.isEmpty())
            ClearDocument(form->Document);
        else
            LoadDocument(form->Document, file);
        edit();
        const QString journal = FlushJournal();
        StopRecovery(true);
        FinishMainForm(form);
        StartMainForm(form);
        StartRecovery(*form, form->Document);
        return journal;
    }

    QStringList StateFiles() const { return QDir(state + u"/quillon"_s).entryList(QDir::Files); }

private slots:
    void initTestCase() {
        state = dir.filePath(u"state"_s);
        qputenv("XDG_STATE_HOME", QFile::encodeName(state));
        path = dir.filePath(u"notes.txt"_s);
    }
    void init() {
        QVERIFY(WriteFileBytes(path, "first line\r\nsecond line\r\n"));
        StartMainForm(form);
    }
    void cleanup() {
        StopRecovery(false);
        FinishMainForm(form);
        QDir(state).removeRecursively();
    }

    void journalFollowsTheDocument() {
        StartRecovery(*form, form->Document);
        QCOMPARE(FlushJournal(), QString()); // nothing unsaved, nothing kept
        Type("abc");
        QString journal = FlushJournal();
        QVERIFY(QFile::exists(journal));
        QCOMPARE(QFileInfo(journal).absolutePath(), state + u"/quillon"_s);
        struct stat folder;
        QCOMPARE(::stat(QFile::encodeName(state + u"/quillon"_s).constData(), &folder), 0);
        QCOMPARE(folder.st_mode & 0777, 0700u);
        const journal::Contents c = journal::Parse(ReadFileBytes(journal));
        QVERIFY(c.valid && !c.header.fromFile);
        TextBuffer typed;
        QVERIFY(journal::Replay(typed, c.edits));
        QCOMPARE(typed.Text(), u"abc"_s);

        // Saved: gone. Typing again starts a journal against the file.
        const QString saved = dir.filePath(u"saved.txt"_s);
        QFile::remove(saved);
        ChooseFileInNextModal(saved);
        Application()->Guarded([&] { SaveDocument(form->Document); });
        QCOMPARE(ReadFileBytes(saved), QByteArray("abc"));
        QCOMPARE(FlushJournal(), QString());
        QVERIFY(!QFile::exists(journal));
        TypeText(u"!"_s);
        journal = FlushJournal();
        const journal::Contents f = journal::Parse(ReadFileBytes(journal));
        QVERIFY(f.header.fromFile);
        QCOMPARE(f.header.path, saved);
        QCOMPARE(f.header.hash, journal::HashFile(saved));

        // Undone to the saved text: nothing left to keep.
        form->AreaTesto.Undo();
        QCOMPARE(FlushJournal(), QString());
        TypeText(u"?"_s);
        QVERIFY(!FlushJournal().isEmpty());
        // Discarded: New, answered No.
        PressOnNextModal(u"否(&N)"_s);
        NewDocument(form->Document);
        QCOMPARE(FlushJournal(), QString());
        QCOMPARE(StateFiles(), QStringList());
    }

    // A journal that cannot be written is told in the frame, leaving the keyboard to the text:
    // typing goes on where it was going; a click on the notice shows it whole.
    void unwritableJournalDoesNotTakeTheKeyboard() {
        StartRecovery(*form, form->Document, [this](const QString& caption, const QString& text) {
            form->ShowNotice(caption, text);
        });
        QDir(state + u"/quillon"_s).removeRecursively();
        QVERIFY(WriteFileBytes(state + u"/quillon"_s, "a file where the folder belongs"));
        QWidget* view = ViewOf(form->AreaTesto);
        view->setFocus();
        QTest::keyClicks(QApplication::focusWidget(), u"abc"_s);
        FlushJournal();
        QTRY_VERIFY(form->NoticeLab.Visible());
        QCOMPARE(form->NoticeLab.Caption(), u"恢复文件无法写入!"_s);
        QTest::keyClicks(QApplication::focusWidget(), u"def"_s);
        QCOMPARE(form->AreaTesto.Text(), u"abcdef"_s);
        QCOMPARE(QApplication::focusWidget(), view);
        PressOnNextModal(u"确定"_s);
        QTest::mouseClick(WidgetOf(form->NoticeLab), Qt::LeftButton);
        QCOMPARE(PendingAnswers(), 0);
        const QString told = LastSeenDialog().labels.join(u' ');
        QVERIFY(told.contains(u"无法写入恢复文件"_s));
        QVERIFY(told.contains(state + u"/quillon/journal-"_s));
        QVERIFY(!form->NoticeLab.Visible());
        QFile::remove(state + u"/quillon"_s);
    }

    // The next start: one question; yes restores, marked modified, the file untouched.
    void restore_data() {
        QTest::addColumn<bool>("fromFile");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addRow("untitled") << false << UntitledName << u"typed 未保存"_s;
        QTest::addRow("file") << true << u"@"_s << u"first line\nsecond line\ntyped 未保存"_s;
    }
    void restore() {
        QFETCH(bool, fromFile);
        QFETCH(QString, name);
        QFETCH(QString, text);
        const QByteArray before = ReadFileBytes(path);
        const QString journal = LeaveJournal(fromFile ? path : QString(), u"typed 未保存"_s);
        QVERIFY(journal::IsOrphaned(journal));
        PressOnNextModal(u"是(&Y)"_s);
        OfferRestore(form->Document);
        QCOMPARE(PendingAnswers(), 0);
        const SeenDialog question = LastSeenDialog();
        QCOMPARE(question.defaultButton, u"是(&Y)"_s);
        QVERIFY(question.labels.join(u' ').contains(u"恢复这些改变吗?"_s));
        QVERIFY(question.labels.join(u' ').contains(fromFile ? u"notes.txt"_s : UntitledName));
        QCOMPARE(form->AreaTesto.Text(), text);
        QVERIFY(form->AreaTesto.Modified());
        QCOMPARE(form->Document.FileName, name == u"@"_s ? path : name);
        QCOMPARE(ReadFileBytes(path), before);
        // The old journal is gone; the document has its own, which holds the restored text.
        QVERIFY(!QFile::exists(journal));
        const journal::Contents now = journal::Parse(ReadFileBytes(FlushJournal()));
        TextBuffer rebuilt;
        if (fromFile)
            LoadTextFile(path, rebuilt);
        QVERIFY(journal::Replay(rebuilt, now.edits));
        QCOMPARE(rebuilt.Text(), text);
    }

    // The restored document saves the very bytes the live one would have: a replace all as the
    // first edit is journaled, and every break keeps its line end, whatever line it lands in.
    void restoredTextSavesTheSameBytes_data() {
        QTest::addColumn<int>("edit");
        QTest::addColumn<QByteArray>("saved");
        QTest::addRow("replace all across a CR and a CR LF line")
            << 0 << QByteArray("omega\rbeta\r\nomega\n");
        QTest::addRow("lines deleted, undone") << 1 << QByteArray("alpha\rbeta\r\nalpha\n!");
    }
    void restoredTextSavesTheSameBytes() {
        QFETCH(int, edit);
        QFETCH(QByteArray, saved);
        QVERIFY(WriteFileBytes(path, "alpha\rbeta\r\nalpha\n"));
        const QString journal = LeaveJournal(path, [&] {
            TTextArea& area = form->AreaTesto;
            if (edit == 0) {
                form->ShowReplacePanel();
                form->SRtts.SetText(u"ALPHA"_s);
                form->ttr.SetText(u"omega"_s);
                PressOnNextModal(u"确定"_s);
                QTest::mouseClick(WidgetOf(form->SRReplaceAll), Qt::LeftButton);
            } else {
                TypeText(u"!"_s);
                area.Select(3, 10);
                area.SetSelText({});
                area.Undo();
            }
        });
        QVERIFY(!journal.isEmpty());
        PressOnNextModal(u"是(&Y)"_s);
        OfferRestore(form->Document);
        QCOMPARE(PendingAnswers(), 0);
        QVERIFY(form->AreaTesto.Modified());
        Application()->Guarded([&] { SaveDocument(form->Document); });
        QCOMPARE(ReadFileBytes(path), saved);
    }

    // What the user chose of the format outlives a crash: the encoding a file was reopened in,
    // the one it was converted to, its new line ends; with the edits or without any.
    void restoreKeepsTheChosenFormat_data() {
        QTest::addColumn<int>("change");
        QTest::addColumn<QByteArray>("saved");
        const QByteArray big5 = "\xc1\x63\xc5\xe9\r\n"; // 繁體, which reads as GB18030 too
        QTest::addRow("reopened as Big5, then typed") << 0 << big5 + "!";
        QTest::addRow("converted to UTF-16 BE with a mark")
            << 1 << QByteArray("\xFE\xFF\x7E\x41\x9A\xD4\0\r\0\n", 10);
        QTest::addRow("line ends made LF") << 2 << QByteArray("\xe7\xb9\x81\xe9\xab\x94\n");
    }
    void restoreKeepsTheChosenFormat() {
        QFETCH(int, change);
        QFETCH(QByteArray, saved);
        QVERIFY(WriteFileBytes(path, change == 0 ? QByteArray("\xc1\x63\xc5\xe9\r\n")
                                                 : QByteArray("\xe7\xb9\x81\xe9\xab\x94\r\n")));
        TextFileFormat expected;
        const QString journal = LeaveJournal(path, [&] {
            TDocument& doc = form->Document;
            if (change == 0) {
                TextFileFormat big5;
                big5.encoding = TextEncoding::Other;
                big5.charset = "BIG5";
                ReopenDocumentAs(doc, big5);
                QCOMPARE(form->AreaTesto.Text(), u"繁體\n"_s);
                TypeText(u"!"_s);
            } else if (change == 1) {
                TextFileFormat utf16;
                utf16.encoding = TextEncoding::Utf16BE;
                utf16.bom = true;
                ConvertDocument(doc, utf16);
            } else {
                ConvertLineEnds(doc, LineEnd::Lf);
            }
            expected = doc.Format;
        });
        QVERIFY(!journal.isEmpty());
        PressOnNextModal(u"是(&Y)"_s);
        OfferRestore(form->Document);
        QCOMPARE(PendingAnswers(), 0);
        QVERIFY(form->AreaTesto.Modified());
        QVERIFY(form->Document.Format == expected);
        Application()->Guarded([&] { SaveDocument(form->Document); });
        QCOMPARE(ReadFileBytes(path), saved);
    }

    // The file changed after the journal was written: the same bytes under a new time give a
    // new document with the text; other bytes cannot take the edits, which is said, and the
    // journal is kept aside, never applied.
    void restoreAfterTheFileChanged_data() {
        QTest::addColumn<QByteArray>("newBytes");
        QTest::addRow("only touched") << QByteArray("first line\r\nsecond line\r\n");
        QTest::addRow("rewritten") << QByteArray("other\n");
    }
    void restoreAfterTheFileChanged() {
        QFETCH(QByteArray, newBytes);
        const QString journal = LeaveJournal(path, u"typed"_s);
        QVERIFY(WriteFileBytes(path, newBytes));
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(60),
                              QFileDevice::FileModificationTime));
        f.close();
        const bool same = newBytes.startsWith("first");
        PressOnNextModal(u"是(&Y)"_s);
        if (!same)
            PressOnNextModal(u"确定"_s);
        OfferRestore(form->Document);
        QCOMPARE(PendingAnswers(), 0);
        QCOMPARE(form->Document.FileName, UntitledName);
        QCOMPARE(ReadFileBytes(path), newBytes);
        if (same) {
            QCOMPARE(form->AreaTesto.Text(), u"first line\nsecond line\ntyped"_s);
            QVERIFY(form->AreaTesto.Modified());
        } else {
            QVERIFY(LastSeenDialog().labels.join(u' ').contains(u"无法恢复"_s));
            QCOMPARE(form->AreaTesto.Text(), QString());
            QVERIFY(!QFile::exists(journal));
            QVERIFY(StateFiles().join(u' ').contains(u"damaged-journal-"_s));
        }
    }

    // Damaged journals are reported and set aside, and never stop the start.
    void damagedJournal_data() {
        QTest::addColumn<int>("cut"); // bytes cut off the end; -1: garbage only
        QTest::addColumn<QString>("text");
        QTest::addRow("garbage") << -1 << QString();
        QTest::addRow("last record cut short") << 3 << u"one"_s;
    }
    void damagedJournal() {
        QFETCH(int, cut);
        QFETCH(QString, text);
        QDir().mkpath(state + u"/quillon"_s);
        const QString journal = state + u"/quillon/journal-0123.qj"_s;
        QByteArray bytes = journal::Begin({}) + journal::EditRecord({0, 0, u"one"_s}) +
                           journal::EditRecord({3, 0, u" two"_s});
        bytes = cut < 0 ? QByteArray("\x13\x37 not a journal at all") : bytes.chopped(cut);
        QVERIFY(WriteFileBytes(journal, bytes));
        if (cut >= 0)
            PressOnNextModal(u"是(&Y)"_s);
        PressOnNextModal(u"确定"_s);
        OfferRestore(form->Document);
        QCOMPARE(PendingAnswers(), 0);
        QVERIFY(LastSeenDialog().labels.join(u' ').contains(u"已损坏"_s));
        QCOMPARE(form->AreaTesto.Text(), text);
        QVERIFY(!QFile::exists(journal));
        QCOMPARE(ReadFileBytes(state + u"/quillon/damaged-journal-0123.qj"_s), bytes);
    }

    // No keeps the journal for one more start; No again removes it; then nothing is asked.
    void declineKeepsItOneMoreStart() {
        const QString journal = LeaveJournal(QString(), u"keep me"_s);
        PressOnNextModal(u"否(&N)"_s);
        OfferRestore(form->Document);
        QCOMPARE(PendingAnswers(), 0);
        QCOMPARE(form->AreaTesto.Text(), QString());
        QCOMPARE(journal::Orphaned(state + u"/quillon"_s).size(), std::size_t(1));
        PressOnNextModal(u"否(&N)"_s);
        OfferRestore(form->Document);
        QCOMPARE(PendingAnswers(), 0);
        QVERIFY(journal::Orphaned(state + u"/quillon"_s).empty());
        OfferRestore(form->Document); // would block on a question nobody answers
        QCOMPARE(StateFiles(), QStringList());
    }

    // A save of the file that was cut short left its temporary beside it: reading the file
    // clears it away.
    void saveTemporaryBesideTheFileIsRemoved() {
        const QString stale = dir.filePath(u".quillon-save-5eed"_s);
        QVERIFY(WriteFileBytes(stale, "half a save"));
        QFile f(stale);
        QVERIFY(f.open(QIODevice::ReadWrite));
        QVERIFY(f.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-3600),
                              QFileDevice::FileModificationTime));
        f.close();
        StartRecovery(*form, form->Document);
        LoadDocument(form->Document, path);
        FlushJournal();
        QVERIFY(!QFile::exists(stale));
        QVERIFY(QFile::exists(path));
    }

    // A journal some running program holds is not offered.
    void heldJournalIsNotOffered() {
        JournalWriter other(state + u"/quillon"_s);
        QDir().mkpath(state + u"/quillon"_s);
        other.Start({});
        other.Add({0, 0, u"theirs"_s});
        other.Flush();
        OfferRestore(form->Document);
        QCOMPARE(form->AreaTesto.Text(), QString());
        QVERIFY(QFile::exists(other.Path()));
        other.Discard();
    }

    // SIGTERM: no question even with the save question up, settings stored, journal kept.
    void sigtermEndsKeepingTheJournal_data() {
        QTest::addColumn<bool>("questionUp");
        QTest::addRow("typing") << false;
        QTest::addRow("save question up") << true;
    }
    void sigtermEndsKeepingTheJournal() {
        QFETCH(bool, questionUp);
        StartRecovery(*form, form->Document);
        TypeText(u"unsaved"_s);
        const QString registry = ConfigHome() + u"/quillon/registry.reg"_s;
        QFile::remove(registry);
        if (questionUp) {
            QTimer::singleShot(200, [] { std::raise(SIGTERM); });
            NewDocument(form->Document); // waits in the question until the signal cancels it
        } else {
            std::raise(SIGTERM);
        }
        QTRY_VERIFY(!form->IsShowing());
        QVERIFY(EndingOnRequest());
        QVERIFY(QFile::exists(registry));
        QCOMPARE(form->AreaTesto.Text(), u"unsaved"_s);
        const std::vector<QString> left = journal::Orphaned(state + u"/quillon"_s);
        QCOMPARE(left.size(), std::size_t(1));
        TextBuffer rebuilt;
        QVERIFY(journal::Replay(rebuilt, journal::Parse(ReadFileBytes(left[0])).edits));
        QCOMPARE(rebuilt.Text(), u"unsaved"_s);
    }

    // SIGTERM while a long save shows its bar: the save runs to its end, then the program ends.
    void sigtermLetsALongSaveFinish() {
        QByteArray big;
        while (big.size() < (40 << 20))
            big += "a line of the big file, long enough to take a while\r\n";
        QVERIFY(WriteFileBytes(path, big));
        StartRecovery(*form, form->Document);
        LoadDocument(form->Document, path);
        form->AreaTesto.SetSelStart(0);
        form->AreaTesto.SetSelText(u"typed "_s);
        const int delay = TProgress::Delay;
        TProgress::Delay = 0;
        QTimer::singleShot(0, [] { std::raise(SIGTERM); });
        SaveDocument(form->Document);
        TProgress::Delay = delay;
        QCOMPARE(ReadFileBytes(path), "typed " + big);
        QTRY_VERIFY(!form->IsShowing());
        QVERIFY(journal::Orphaned(state + u"/quillon"_s).empty()); // saved: nothing to keep
    }
};

QUILLON_TEST_MAIN_APP(TestJournalUnit)
#include "tst_journal.moc"
