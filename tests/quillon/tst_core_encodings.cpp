// Files in the encodings of the world: texts of our own in several scripts, pushed through iconv
// into each encoding, must open as the text they were made from, and save back to the very same
// bytes unedited, whether the whole file is read at once or a few bytes at a time.

#include "DocumentBytes.h"
#include "FormatNames.h"
#include "TestSupport.h"
#include "TextEncoder.h"
#include "TextFile.h"

#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <optional>

using namespace Qt::StringLiterals;
using testsupport::Encoded;

namespace {

// The only one of these texts with CR LF ends. Opening folds them to LF, so the saved bytes match
// only if the line ends are kept beside the text.
const QString kTraditional =
    u"我們的編輯器能夠正確地開啟繁體中文檔案，並且保存每一個字節。\r\n"
    u"當檔案使用大五碼時，文字不會變成亂碼，存檔後的內容與原來完全相同。\r\n"_s;
const QString kJapanese = u"日本語のテキストファイルを正しく開くことができます。\n"
                          u"保存したファイルは元のファイルと同じバイトになります。\n"_s;
const QString kKorean = u"한국어 텍스트 파일을 올바르게 열 수 있습니다.\n"
                        u"저장한 파일은 원래 파일과 같은 바이트가 됩니다.\n"_s;
// Used for three single-byte encodings that place the Cyrillic letters differently, so the same
// bytes are readable Russian in just one of them.
const QString kRussian = u"Съешь же ещё этих мягких французских булок, да выпей чаю.\n"
                         u"Широкая электрификация южных губерний даст мощный толчок.\n"_s;
const QString kGreek = u"Ξεσκεπάζω την ψυχοφθόρα βδελυγμία και τη γλώσσα μας.\n"
                       u"Το κείμενο ανοίγει σωστά και αποθηκεύεται ακριβώς όπως ήταν.\n"_s;
const QString kSimplified = u"简体中文的文件可以正确地打开和保存，每一个字节都不会改变。\n"_s;

} // namespace

// The bytes come from iconv, not from the program's own encoder, so an error made alike in reading
// and writing cannot cancel itself out. Guessing is tested through OpenBytes and LoadTextFile, a
// choice made by the user through LoadTextFileAs.
class TestEncodings : public QObject {
    Q_OBJECT
private slots:
    // The charset column only says how the bytes are made. The name of the guessed encoding is not
    // compared here, so a guess passes if it gives the right text and the same bytes back; the
    // caption rows below check names.
    void opensAsItsTextAndSavesTheSameBytes_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("charset");
        const auto row = [](const char* name, const QString& text, const char* charset) {
            QTest::addRow("%s", name) << text << QByteArray(charset);
        };
        row("Big5", kTraditional, "BIG5");
        // Twenty bytes with no line end, far less for the guess to go by than the full text above.
        row("Big5, ten characters", u"繁體中文的檔案打開了"_s, "BIG5");
        row("Big5-HKSCS", kTraditional, "BIG5-HKSCS");
        row("Shift_JIS", kJapanese, "SHIFT_JIS");
        row("Shift_JIS, twelve characters", u"こんにちは、世界の皆さん"_s, "SHIFT_JIS");
        row("EUC-JP", kJapanese, "EUC-JP");
        row("EUC-JP, twelve characters", u"こんにちは、世界の皆さん"_s, "EUC-JP");
        // ISO-2022-JP switches character sets with escape sequences and uses 7-bit bytes only, so
        // the file would also pass as valid UTF-8 and must be recognised before that is settled
        // on.
        row("ISO-2022-JP", kJapanese, "ISO-2022-JP");
        row("EUC-KR", kKorean, "EUC-KR");
        row("ISO-2022-KR", kKorean, "ISO-2022-KR");
        row("KOI8-R", kRussian, "KOI8-R");
        row("windows-1251", kRussian, "WINDOWS-1251");
        row("ISO-8859-5", kRussian, "ISO-8859-5");
        row("ISO-8859-7", kGreek, "ISO-8859-7");
        row("GB18030 still first for Chinese", kSimplified, "GB18030");
        // Five bytes in all, two for each character and one for the line end.
        row("GBK, two characters", u"中文\n"_s, "GBK");
        // Latin letters, accented letters and Chinese together, so that in UTF-16 and UTF-32 some
        // units have zero high bytes and others do not, and no mark tells the byte order.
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
        const testsupport::OpenedBytes whole = testsupport::OpenBytes(bytes);
        // An opened text has LF for each break; which kind each one was is in whole.ends, and
        // SaveBytes needs that to write CR LF again.
        QCOMPARE(whole.text, QString(text).replace(u"\r\n"_s, u"\n"_s));
        QCOMPARE(testsupport::SaveBytes(whole.text, whole.format, whole.ends), bytes);

        // Streamed a few bytes at a time, through a real file.
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.txt"_s);
        QVERIFY(testsupport::WriteFileBytes(path, bytes));
        // Seven is odd, so the block borders fall inside two-byte and four-byte characters, and
        // the decoder must carry the cut part over to the next block. The second pass uses the
        // program's own block size.
        for (const qsizetype block : {qsizetype(7), TextFileBlockSize}) {
            TextBuffer buffer;
            TextFileFormat format = LoadTextFile(path, buffer, block);
            QCOMPARE(buffer.Text(), whole.text);
            // Guessing from a stream must come to the same format as guessing from the whole file
            // at once.
            QVERIFY(format == whole.format);
            // The file is overwritten first, so a save that wrote nothing could not pass on the
            // old bytes. readAsChosen does the same.
            QVERIFY(testsupport::WriteFileBytes(path, "other"));
            SaveTextFile(path, buffer, format, nullptr, block);
            QCOMPARE(testsupport::ReadFileBytes(path), bytes);
        }
    }

    // What the frame says of a file, as read.
    void captionOfAFile_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("caption");
        // No bytes give nothing to guess from, so this row fixes the defaults.
        QTest::addRow("empty file") << QByteArray() << u"UTF-8 · LF"_s;
        QTest::addRow("UTF-8, CR LF") << QByteArray("a\r\nb\r\n") << u"UTF-8 · CRLF"_s;
        // The literal is split because a hex escape takes every hex digit that follows: written in
        // one piece, the 'a' would become part of "\xBF".
        QTest::addRow("UTF-8 with a mark, CR") << QByteArray("\xEF\xBB\xBF"
                                                             "a\rb")
                                               << u"UTF-8 BOM · CR"_s;
        // The size is given because the bytes contain zeros, at the first of which a QByteArray
        // made from a plain literal would end: two bytes of mark and four units of two bytes make
        // 10.
        QTest::addRow("UTF-16 LE with a mark")
            << QByteArray("\xFF\xFEh\0i\0\r\0\n\0", 10) << u"UTF-16 LE BOM · CRLF"_s;
        // Two CR LF against one LF: the caption says mixed (混合) and does not name the more
        // frequent kind.
        QTest::addRow("mixed line ends") << QByteArray("a\r\nb\nc\r\n") << u"UTF-8 · 混合"_s;
        QTest::addRow("Big5") << Encoded(kTraditional, "BIG5") << u"Big5 · CRLF"_s;
        QTest::addRow("Shift_JIS") << Encoded(kJapanese, "SHIFT_JIS") << u"Shift_JIS · LF"_s;
        QTest::addRow("windows-1251")
            << Encoded(kRussian, "WINDOWS-1251") << u"windows-1251 · LF"_s;
        QTest::addRow("UTF-32 LE") << Encoded(u"ab\ncd\n"_s, "UTF-32LE") << u"UTF-32 LE · LF"_s;
        QTest::addRow("GB18030") << Encoded(kSimplified, "GB18030") << u"GB18030 · LF"_s;
        // In UTF-8 the byte E9 must be followed by continuation bytes, and here a CR follows, so
        // the file is not UTF-8.
        QTest::addRow("raw bytes") << QByteArray("caf\xE9\r\n") << u"Latin-1 · CRLF"_s;
    }
    void captionOfAFile() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, caption);
        QCOMPARE(FormatCaption(testsupport::OpenBytes(bytes).format), caption);
    }

    // Read again as the user says: the bytes either decode in the chosen encoding, and then save
    // back unchanged, or the read says no and the buffer holds nothing of them.
    void readAsChosen_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("as"); // iconv's name, or UTF-8 / GB18030 / Latin-1
        QTest::addColumn<QString>("text");  // null: the bytes are not in that encoding
        QTest::addColumn<bool>("bom");
        const QString big5 = u"繁體中文的檔案\n"_s;
        QTest::addRow("short Big5 guessed otherwise, read as Big5")
            << Encoded(big5, "BIG5") << "BIG5"_ba << big5 << false;
        QTest::addRow("Big5 read as UTF-8")
            << Encoded(big5, "BIG5") << "UTF-8"_ba << QString() << false;
        // The two UTF-8 bytes of "ä", C3 and A4, become two Latin-1 characters. The text is not
        // what was meant, but it still saves to the same bytes.
        QTest::addRow("UTF-8 read as Latin-1")
            << u"ä\n"_s.toUtf8() << "Latin-1"_ba << u"Ã¤\n"_s << false;
        // The mark is reported in the format and does not appear as a character of the text.
        QTest::addRow("UTF-8 with its mark read as UTF-8") << "\xEF\xBB\xBFok\n"_ba
                                                           << "UTF-8"_ba << u"ok\n"_s << true;
        // Latin-1 gives each of the 256 byte values a character, so this choice cannot be refused.
        QTest::addRow("any bytes read as Latin-1") << "caf\xE9\n"_ba
                                                   << "Latin-1"_ba << u"café\n"_s << false;
        QTest::addRow("Shift_JIS read as EUC-KR")
            << Encoded(kJapanese, "SHIFT_JIS") << "EUC-KR"_ba << QString() << false;
        // Two characters are four bytes in EUC-JP and three are left. The incomplete character
        // shows only at the end of the file, and the read must still be refused.
        QTest::addRow("a file cut inside a character")
            << Encoded(u"日本"_s, "EUC-JP").chopped(1) << "EUC-JP"_ba << QString() << false;
    }
    void readAsChosen() {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, as);
        QFETCH(QString, text);
        QFETCH(bool, bom);
        const auto& choices = EncodingChoices();
        // A choice with a charset is found by that name; one without, such as UTF-8 or Latin-1, by
        // the name it shows.
        const auto choice = std::find_if(choices.begin(), choices.end(), [&](const auto& c) {
            return c.charset == as || (c.charset.isEmpty() && c.Name().toLatin1() == as);
        });
        QVERIFY(choice != choices.end());
        QTemporaryDir dir;
        const QString path = dir.filePath(u"file.txt"_s);
        QVERIFY(testsupport::WriteFileBytes(path, bytes));
        TextBuffer buffer;
        // Old text in the buffer proves that a refused read empties it and does not just leave it
        // alone.
        buffer.SetText(u"before"_s);
        // No mark is asked for, yet the row with a marked file expects bom to be true: the mark is
        // taken from the bytes, not from the choice.
        const TextFileFormat chosen = choice->Applied({}, false);
        std::optional<TextFileFormat> format = LoadTextFileAs(path, buffer, &chosen, 5);
        // A null text, unlike an empty one, stands for a refused read.
        if (text.isNull()) {
            QVERIFY(!format);
            QCOMPARE(buffer.Length(), 0);
            return;
        }
        QVERIFY(format);
        QCOMPARE(buffer.Text(), text);
        QCOMPARE(format->bom, bom);
        QVERIFY(choice->Matches(*format));
        QVERIFY(testsupport::WriteFileBytes(path, "other"));
        SaveTextFile(path, buffer, *format);
        QCOMPARE(testsupport::ReadFileBytes(path), bytes);
    }

    // Every encoding offered writes a text it holds and reads it back, with and without a mark.
    void everyChoiceWritesWhatItReads() {
        const QString text = u"Plain words, 42.\r\nSecond line\r\n"_s;
        // Keeps the loop below from passing over an empty or badly shortened list.
        QVERIFY(EncodingChoices().size() >= 30);
        for (const EncodingChoice& c : EncodingChoices()) {
            for (bool bom : {false, true}) {
                const TextFileFormat format = c.Applied(TextFileFormat::NewDocument(), bom);
                // Starts at the wrong answer, so the check below also proves that the save sets
                // it.
                bool fellBack = true;
                const QByteArray bytes = testsupport::SaveBytes(
                    QString(text).replace(u"\r\n"_s, u"\n"_s), format, {}, &fellBack);
                QVERIFY2(!fellBack, qPrintable(c.Name()));
                // A mark is expected only if it was asked for and the encoding has one; for the
                // others the request must have no effect.
                QCOMPARE(bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") ||
                             bytes.startsWith("\xFE\xFF"),
                         bom && c.HasBom());
                QTemporaryDir dir;
                const QString path = dir.filePath(u"file.txt"_s);
                QVERIFY(testsupport::WriteFileBytes(path, bytes));
                TextBuffer buffer;
                const std::optional<TextFileFormat> read = LoadTextFileAs(path, buffer, &format);
                QVERIFY2(read && *read == format, qPrintable(c.Name()));
                QCOMPARE(buffer.Text(), QString(text).replace(u"\r\n"_s, u"\n"_s));
            }
        }
    }

    // What a save in an encoding that cannot hold the text tells: how many characters, and where
    // the first one is.
    void charactersAnEncodingCannotHold_data() {
        // count is in characters and first is a position in the buffer, -1 if the encoding holds
        // everything.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("charset");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("first");
        QTest::addRow("all held") << u"Привет\n"_s << "KOI8-R"_ba << 0 << -1;
        // a, b and the line end take positions 0 to 2, so the first of the two Chinese characters
        // is at 3.
        QTest::addRow("Chinese in Latin-1") << u"ab\n中文 c\n"_s << "Latin-1"_ba << 2 << 3;
        // Each occurrence counts, at positions 1 and 3, not each different character.
        QTest::addRow("the same character twice") << u"x€y€\n"_s << "ISO-8859-1"_ba << 2 << 1;
        QTest::addRow("a character beyond the BMP is one")
            << u"ok 😀 ok\n"_s << "SHIFT_JIS"_ba << 1 << 3;
        QTest::addRow("Korean in Big5") << u"繁體 한국\n"_s << "BIG5"_ba << 2 << 3;
        // GB18030 covers all Unicode characters, but half a surrogate pair is not one, so even
        // there something can be left over.
        QTest::addRow("a lone surrogate in GB18030")
            << u"a"_s + QChar(0xD800) + u"b"_s << "GB18030"_ba << 1 << 1;
    }
    void charactersAnEncodingCannotHold() {
        QFETCH(QString, text);
        QFETCH(QByteArray, charset);
        QFETCH(int, count);
        QFETCH(int, first);
        TextFileFormat format;
        // Latin-1 and GB18030 have encodings of their own in the format; the rest share Other and
        // are told apart by the charset name.
        if (charset == "Latin-1")
            format.encoding = TextEncoding::Latin1;
        else if (charset == "GB18030")
            format.encoding = TextEncoding::Gb18030;
        else
            format.encoding = TextEncoding::Other, format.charset = charset;
        TextBuffer buffer;
        buffer.SetText(text);
        const UnencodableChars found = FindUnencodable(buffer, format);
        QCOMPARE(found.count, count);
        QCOMPARE(found.first, first);
        // The quick question and the full count must agree, or a save could be let through with
        // characters missing from its report.
        QCOMPARE(CanEncode(buffer, format), count == 0);
    }

    // An edit the encoding can hold is saved in it; one it cannot makes the file UTF-8.
    void editsStayInTheEncoding() {
        const testsupport::OpenedBytes decoded =
            testsupport::OpenBytes(Encoded(kJapanese, "SHIFT_JIS"));
        QCOMPARE(decoded.format.encoding, TextEncoding::Other);
        QCOMPARE(decoded.format.charset, QByteArray("SHIFT_JIS"));
        bool fellBack = true;
        // The added words contain no break, so decoded.ends still has one entry for each break of
        // the edited text.
        const QString edited = u"追加。"_s + decoded.text;
        QCOMPARE(testsupport::SaveBytes(edited, decoded.format, decoded.ends, &fellBack),
                 Encoded(edited, "SHIFT_JIS"));
        QVERIFY(!fellBack);
        // Shift_JIS has no Hangul. The whole text then turns to UTF-8 without a mark, not just the
        // characters that do not fit.
        const QString foreign = u"한국어 "_s + decoded.text;
        QCOMPARE(testsupport::SaveBytes(foreign, decoded.format, decoded.ends, &fellBack),
                 foreign.toUtf8());
        QVERIFY(fellBack);
    }
};

QUILLON_TEST_MAIN_CORE(TestEncodings)
#include "tst_core_encodings.moc"
