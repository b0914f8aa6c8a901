// The encoding chooser through the real main window: opened by Alt+E or a click on the format
// read-out, driven by keys and by mouse; reading a file again in another encoding, converting
// the text to another, and turning its line ends, with the questions answered both ways and the
// bytes on disk checked after a save.

#include "Application.h"
#include "ControlWidgets.h"
#include "EncodingFormUnit.h"
#include "FileIdentity.h"
#include "InternalProc.h"
#include "MainFormTest.h"
#include "TestSupport.h"

#include <QApplication>
#include <QKeySequence>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::StringLiterals;
using namespace testsupport;

namespace {

// 繁體 in Big5, which reads as GB18030 too, and the guess takes GB18030.
const QByteArray kBig5 = "\xc1\x63\xc5\xe9\r\n";
const QByteArray kUtf8 = "\xe7\xb9\x81\xe9\xab\x94\r\n"; // 繁體 in UTF-8

// Presses keys on whatever has the focus: "Tab Return"; a word in quotes, 'abc', is typed.
void Press(const QString& keys) {
    for (const QString& k : keys.split(u' ', Qt::SkipEmptyParts)) {
        QCoreApplication::processEvents();
        QWidget* target = QApplication::focusWidget();
        QVERIFY2(target, qPrintable("nothing takes the key " + k));
        if (k.startsWith(u'\'')) {
            QTest::keyClicks(target, k.mid(1, k.size() - 2));
        } else {
            const QKeyCombination c = QKeySequence(k)[0];
            QTest::keyClick(target, c.key(), c.keyboardModifiers());
        }
    }
}

} // namespace

class TestEncodingChoice : public QObject {
    Q_OBJECT

    std::unique_ptr<TMainForm> form;
    QTemporaryDir dir;
    QString path;

    void Open(const QByteArray& bytes) {
        QVERIFY(WriteFileBytes(path, bytes));
        LoadDocument(form->Document, path);
        form->AreaTesto.SetModified(false);
        form->AreaTesto.SetFocus();
    }
    void Save() {
        Application()->Guarded([&] { SaveDocument(form->Document); });
    }
    QString Caption() const { return form->FormatLab.Caption(); }

private slots:
    void init() {
        path = dir.filePath(u"file.txt"_s);
        StartMainForm(form);
    }
    void cleanup() { FinishMainForm(form); }

    // Alt+E, then the chooser by keys alone; a question after it answered as given.
    void chosenByKeys_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("edited"); // "!" typed first
        QTest::addColumn<QString>("keys");
        QTest::addColumn<QString>("answer"); // the question's button, empty for none
        QTest::addColumn<QString>("text");   // null: as before the chooser
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("modified");
        QTest::addColumn<QByteArray>("saved"); // after a save; null: not saved
        QTest::addRow("reopen as Big5") << kBig5 << false << "'Big5' Tab Return"
                                        << "" << u"繁體\n"_s << u"Big5 · CRLF"_s << false << kBig5;
        QTest::addRow("reopen with changes, not now")
            << kBig5 << true << "'Big5' Tab Return" << u"取消"_s << QString() << u"GB18030 · CRLF"_s
            << true << QByteArray();
        QTest::addRow("reopen with changes, yes")
            << kBig5 << true << "'Big5' Tab Return" << u"是(&Y)"_s << u"繁體\n"_s
            << u"Big5 · CRLF"_s << false << QByteArray();
        QTest::addRow("reopen in an encoding the bytes are not in")
            << kBig5 << false << "'UTF-8' Tab Return" << u"确定"_s << QString()
            << u"GB18030 · CRLF"_s << false << QByteArray();
        QTest::addRow("convert to Big5") << kUtf8 << false << "'Big5' Tab Tab Return"
                                         << "" << u"繁體\n"_s << u"Big5 · CRLF"_s << true << kBig5;
        QTest::addRow("convert to UTF-16 LE with a mark")
            << kUtf8 << false << "'UTF-16' Tab Tab Tab Space Shift+Tab Return"
            << "" << u"繁體\n"_s << u"UTF-16 LE BOM · CRLF"_s << true
            << QByteArray("\xFF\xFE\x41\x7E\xD4\x9A\r\0\n\0", 10);
        QTest::addRow("line ends to CR") << kUtf8 << false << "Tab Tab Tab Tab Tab Tab Return"
                                         << "" << u"繁體\n"_s << u"UTF-8 · CR"_s << true
                                         << QByteArray("\xe7\xb9\x81\xe9\xab\x94\r");
        QTest::addRow("Escape changes nothing")
            << kUtf8 << false << "'Big5' Escape"
            << "" << u"繁體\n"_s << u"UTF-8 · CRLF"_s << false << kUtf8;
    }
    void chosenByKeys() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, edited);
        QFETCH(QString, keys);
        QFETCH(QString, answer);
        QFETCH(QString, text);
        QFETCH(QString, caption);
        QFETCH(bool, modified);
        QFETCH(QByteArray, saved);
        Open(bytes);
        if (edited)
            form->AreaTesto.SetSelText(u"!"_s);
        const QString before = form->AreaTesto.Text();
        QString title;
        AnswerNextModal([&](QWidget* dialog) {
            title = dialog->windowTitle();
            Press(keys);
        });
        if (!answer.isEmpty())
            PressOnNextModal(answer);
        QTest::keyClick(ViewOf(form->AreaTesto), Qt::Key_E, Qt::AltModifier);
        QCOMPARE(PendingAnswers(), 0);
        QCOMPARE(title, u"编码与换行符"_s);
        QCOMPARE(form->AreaTesto.Text(), text.isNull() ? before : text);
        QCOMPARE(Caption(), caption);
        QCOMPARE(form->AreaTesto.Modified(), modified);
        // The window's own focus child: no window is active here once a modal one has closed.
        QCOMPARE(WidgetOf(*form)->focusWidget(), static_cast<QWidget*>(ViewOf(form->AreaTesto)));
        if (saved.isNull())
            return;
        Save();
        QCOMPARE(ReadFileBytes(path), saved);
        QCOMPARE(Caption(), caption);
    }

    // By mouse: a click on the read-out, then on LF. Undo brings the old line ends back, in the
    // text and in the read-out, and a save writes them.
    void lineEndsByMouseAndUndone() {
        Open("a\r\nb\rc\n");
        QCOMPARE(Caption(), u"UTF-8 · 混合"_s);
        AnswerNextModal([](QWidget* dialog) {
            auto* chooser = dynamic_cast<TEncodingForm*>(ControlOf(dialog));
            QVERIFY(chooser);
            QTest::mouseClick(WidgetOf(chooser->LfButton), Qt::LeftButton);
        });
        QTest::mouseClick(WidgetOf(form->FormatLab), Qt::LeftButton);
        QCOMPARE(PendingAnswers(), 0);
        QCOMPARE(Caption(), u"UTF-8 · LF"_s);
        Save();
        QCOMPARE(ReadFileBytes(path), QByteArray("a\nb\nc\n"));
        form->AreaTesto.Undo();
        QCOMPARE(Caption(), u"UTF-8 · 混合"_s);
        QVERIFY(form->AreaTesto.Modified());
        Save();
        QCOMPARE(ReadFileBytes(path), QByteArray("a\r\nb\rc\n"));
    }

    // Converted to an encoding that cannot hold the text: the save asks as before, and says how
    // many characters and where the first one is; no leaves the file alone.
    void saveTellsWhatTheEncodingCannotHold_data() {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<QByteArray>("saved");
        QTest::addRow("not now") << u"取消"_s << QByteArray("old");
        QTest::addRow("as UTF-8") << u"是(&Y)"_s
                                  << QByteArray("caf\xc3\xa9\r\n\xe4\xb8\xad\xe6\x96\x87");
    }
    void saveTellsWhatTheEncodingCannotHold() {
        QFETCH(QString, answer);
        QFETCH(QByteArray, saved);
        Open("caf\xc3\xa9\r\n");
        form->AreaTesto.SetSelStart(form->AreaTesto.TextLength());
        form->AreaTesto.SetSelText(u"中文"_s);
        TextFileFormat latin1;
        latin1.encoding = TextEncoding::Latin1;
        ConvertDocument(form->Document, latin1);
        QCOMPARE(Caption(), u"Latin-1 · CRLF"_s);
        QVERIFY(WriteFileBytes(path, "old"));
        form->Document.Identity = IdentityOf(path);
        PressOnNextModal(answer);
        Save();
        QCOMPARE(PendingAnswers(), 0);
        const QString said = LastSeenDialog().labels.join(u' ');
        QVERIFY2(said.contains(u"无法保存文档中的某些字符"_s), qPrintable(said));
        QVERIFY2(said.contains(u"共 2 个,第一个在第 2 行"_s), qPrintable(said));
        QCOMPARE(ReadFileBytes(path), saved);
    }
};

QUILLON_TEST_MAIN_APP(TestEncodingChoice)
#include "tst_encoding.moc"
