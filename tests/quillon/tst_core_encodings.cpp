// Files in the encodings of the world: texts of our own in several scripts, pushed through iconv
// into each encoding, must open as the text they were made from, and save back to the very same
// bytes unedited, whether the whole file is read at once or a few bytes at a time.

#include "FormatNames.h"
#include "TestSupport.h"
#include "TextFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <iconv.h>

using namespace Qt::StringLiterals;

namespace {

// The text in the named encoding, as iconv writes it (with the reset a stateful one ends in).
QByteArray Encoded(const QString& text, const char* charset) {
    iconv_t cd = iconv_open(charset, "UTF-16LE");
    if (cd == reinterpret_cast<iconv_t>(-1))
        qFatal("iconv cannot write %s", charset);
    QByteArray out(text.size() * 8 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(reinterpret_cast<const char*>(text.utf16()));
    size_t inLeft = size_t(text.size()) * 2;
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    const bool ok = iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1) &&
                    iconv(cd, nullptr, nullptr, &dst, &outLeft) != size_t(-1);
    iconv_close(cd);
    if (!ok)
        qFatal("the text has no form in %s", charset);
    out.truncate(dst - out.data());
    return out;
}

const QString kTraditional =
    u"我們的編輯器能夠正確地開啟繁體中文檔案，並且保存每一個字節。\r\n"
    u"當檔案使用大五碼時，文字不會變成亂碼，存檔後的內容與原來完全相同。\r\n"_s;
const QString kJapanese = u"日本語のテキストファイルを正しく開くことができます。\n"
                          u"保存したファイルは元のファイルと同じバイトになります。\n"_s;
const QString kKorean = u"한국어 텍스트 파일을 올바르게 열 수 있습니다.\n"
                        u"저장한 파일은 원래 파일과 같은 바이트가 됩니다.\n"_s;
const QString kRussian = u"Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
                         u"Широкая электрификация южных губерний даст мощный толчок.\n"_s;
const QString kGreek = u"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία και τη γλώσσα μας.\n"
                       u"Το κείμενο ανοίγει σωστά και αποθηκεύεται ακριβώς όπως ήταν.\n"_s;
const QString kSimplified = u"简体中文的文件可以正确地打开和保存，每一个字节都不会改变。\n"_s;

} // namespace

class TestEncodings : public QObject {
    Q_OBJECT
private slots:
    void opensAsItsTextAndSavesTheSameBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("charset");
        const auto row = [](const char* name, const QString& text, const char* charset) {
            QTest::addRow("%s", name) << text << QByteArray(charset);
        };
        row("Big5", kTraditional, "BIG5");
        row("Big5, ten characters", u"繁體中文的檔案打開了"_s, "BIG5");
        row("Big5-HKSCS", kTraditional, "BIG5-HKSCS");
        row("Shift_JIS", kJapanese, "SHIFT_JIS");
        row("Shift_JIS, twelve characters", u"こんにちは、世界の皆さん"_s, "SHIFT_JIS");
        row("EUC-JP", kJapanese, "EUC-JP");
        row("EUC-JP, twelve characters", u"こんにちは、世界の皆さん"_s, "EUC-JP");
        row("ISO-2022-JP", kJapanese, "ISO-2022-JP");
        row("EUC-KR", kKorean, "EUC-KR");
        row("ISO-2022-KR", kKorean, "ISO-2022-KR");
        row("KOI8-R", kRussian, "KOI8-R");
        row("windows-1251", kRussian, "WINDOWS-1251");
        row("ISO-8859-5", kRussian, "ISO-8859-5");
        row("ISO-8859-7", kGreek, "ISO-8859-7");
        row("GB18030 still first for Chinese", kSimplified, "GB18030");
        row("GBK, two characters", u"中文\n"_s, "GBK");
        const QString mixed = u"Release notes 发布说明, version 2.\r\nŠtěstí, Glück, 幸福.\r\n"_s;
        row("UTF-16 LE without a mark", mixed, "UTF-16LE");
        row("UTF-16 BE without a mark", mixed, "UTF-16BE");
        row("UTF-32 LE without a mark", mixed, "UTF-32LE");
        row("UTF-32 BE without a mark", mixed, "UTF-32BE");
    }
    void opensAsItsTextAndSavesTheSameBytes() {
        QFETCH(QString, text);
        QFETCH(QByteArray, charset);
        const QByteArray bytes = Encoded(text, charset.constData());
        const DecodedText whole = DecodeText(bytes);
        QCOMPARE(whole.text, QString(text).replace(u"\r\n"_s, u"\n"_s));
        QCOMPARE(EncodeText(whole.text, whole.format), bytes);

        // Streamed a few bytes at a time, through a real file.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.txt"_s);
        QVERIFY(testsupport::WriteFileBytes(path, bytes));
        for (const qsizetype block : {qsizetype(7), TextFileBlockSize}) {
            TextBuffer buffer;
            TextFileFormat format = LoadTextFile(path, buffer, block);
            QCOMPARE(buffer.Text(), whole.text);
            QVERIFY(format == whole.format);
            QVERIFY(testsupport::WriteFileBytes(path, "other"));
            SaveTextFile(path, buffer, format, nullptr, block);
            QCOMPARE(testsupport::ReadFileBytes(path), bytes);
        }
    }

    // What the frame says of a file, as read.
    void captionOfAFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("caption");
        QTest::addRow("empty file") << QByteArray() << u"UTF-8 · LF"_s;
        QTest::addRow("UTF-8, CR LF") << QByteArray("a\r\nb\r\n") << u"UTF-8 · CRLF"_s;
        QTest::addRow("UTF-8 with a mark, CR") << QByteArray("\xEF\xBB\xBF"
                                                             "a\rb")
                                               << u"UTF-8 BOM · CR"_s;
        QTest::addRow("UTF-16 LE with a mark")
            << QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10) << u"UTF-16 LE BOM · CRLF"_s;
        QTest::addRow("mixed line ends") << QByteArray("a\r\nb\nc\r\n") << u"UTF-8 · 混合"_s;
        QTest::addRow("Big5") << Encoded(kTraditional, "BIG5") << u"Big5 · CRLF"_s;
        QTest::addRow("Shift_JIS") << Encoded(kJapanese, "SHIFT_JIS") << u"Shift_JIS · LF"_s;
        QTest::addRow("windows-1251")
            << Encoded(kRussian, "WINDOWS-1251") << u"windows-1251 · LF"_s;
        QTest::addRow("UTF-32 LE") << Encoded(u"ab\ncd\n"_s, "UTF-32LE") << u"UTF-32 LE · LF"_s;
        QTest::addRow("GB18030") << Encoded(kSimplified, "GB18030") << u"GB18030 · LF"_s;
        QTest::addRow("raw bytes") << QByteArray("caf\xE9\r\n") << u"Latin-1 · CRLF"_s;
    }
    void captionOfAFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, caption);
        QCOMPARE(FormatCaption(DecodeText(bytes).format), caption);
    }

    // An edit the encoding can hold is saved in it; one it cannot makes the file UTF-8.
    void editsStayInTheEncoding() {
        const DecodedText decoded = DecodeText(Encoded(kJapanese, "SHIFT_JIS"));
        QCOMPARE(decoded.format.encoding, TextEncoding::Other);
        QCOMPARE(decoded.format.charset, QByteArray("SHIFT_JIS"));
        bool fellBack = true;
        const QString edited = u"追加。"_s + decoded.text;
        QCOMPARE(EncodeText(edited, decoded.format, &fellBack), Encoded(edited, "SHIFT_JIS"));
        QVERIFY(!fellBack);
        const QString foreign = u"한국어 "_s + decoded.text;
        QCOMPARE(EncodeText(foreign, decoded.format, &fellBack), foreign.toUtf8());
        QVERIFY(fellBack);
    }
};

QUILLON_TEST_MAIN_CORE(TestEncodings)
#include "tst_core_encodings.moc"
