// Where the caret is, in the words of the top bar, and where a typed or given place leads: lines
// and columns of the text buffer as a person counts them, what the go-to-line field takes, and
// what the command line asks to open.

#include "CaretPlace.h"
#include "StartArguments.h"
#include "TestSupport.h"
#include "TextBuffer.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <limits>

using namespace Qt::StringLiterals;

namespace {

// A text with '|' where the caret is and '[' where the selection's other end is, in the buffer's
// positions (a CR LF break is one unit there).
struct Marked {
    // The text with both marks taken out. Its CR LF pairs stay whole, so text.size() can be larger
    // than the positions below reach.
    QString text;
    qsizetype caret = 0;
    // -1 means that no '[' was met. Unmark swaps it for the caret, so the tests never hand a
    // negative end to the buffer.
    qsizetype anchor = -1;
};
// Copies the text without its marks while pos counts buffer positions. For "a[b\r\nc|" pos is 1 at
// '[', 2 after b, still 2 after the CR, 3 after the LF and 4 after c: anchor 1, caret 4, three
// units selected.
Marked Unmark(const QString& marked) {
    Marked m;
    qsizetype pos = 0;
    for (qsizetype i = 0; i < marked.size(); ++i) {
        const QChar c = marked[i];
        // A mark takes no position itself, and a second one of the same kind overwrites the first.
        // Neither character can therefore be part of a test's text.
        if (c == u'|' || c == u'[') {
            (c == u'|' ? m.caret : m.anchor) = pos;
            continue;
        }
        m.text += c;
        // The CR of a CR LF pair adds nothing and its LF adds the one unit. A lone CR counts by
        // itself, so a mark must not stand between the two: "\r|\n" would count as two breaks. A
        // surrogate pair is two QChars and adds two.
        if (c != u'\r' || i + 1 == marked.size() || marked[i + 1] != u'\n')
            ++pos;
    }
    // Without a '[' both ends are the caret, an empty selection, which makes the caption give line
    // and column.
    if (m.anchor < 0)
        m.anchor = m.caret;
    return m;
}

} // namespace

class TestCaretPlace : public QObject {
    Q_OBJECT
private slots:
    void captionOfEachPlace_data();
    void captionOfEachPlace();
    void fieldTakesLineOrLineColumn_data();
    void fieldTakesLineOrLineColumn();
    void placeLeadsToPosition_data();
    void placeLeadsToPosition();
    void commandLineForms_data();
    void commandLineForms();
};

// Lines are the text's own: CR LF, lone CR and U+2029 end one as LF does.
void TestCaretPlace::captionOfEachPlace_data() {
    // The caption reads "行 L, 列 C" (line, column) for a bare caret and "已选 N 字符, M 行" (N
    // characters selected, on M lines) for a selection.
    QTest::addColumn<QString>("marked");
    QTest::addColumn<QString>("caption");
    QTest::addRow("empty text") << u"|"_s << u"行 1, 列 1"_s;
    // Columns count from 1, so the caret behind three characters is in column 4, still on the line
    // whose break follows it.
    QTest::addRow("end of the first line") << u"abc|\ndef"_s << u"行 1, 列 4"_s;
    QTest::addRow("a tab is one column") << u"x\n\t\t|y"_s << u"行 2, 列 3"_s;
    // The caret's position is 4 here, two units for each pair, yet the column is 3: columns count
    // characters, not units.
    QTest::addRow("a pair is one column") << u"\U0001F600\U0001F600|x"_s << u"行 1, 列 3"_s;
    // Two high halves in a row and then a low one: the first stands alone and the second belongs
    // to the pair. Three units make two characters, hence column 3.
    QTest::addRow("a lone half is one column") << u"\xD83D\U0001F600|"_s << u"行 1, 列 3"_s;
    QTest::addRow("CR LF lines") << u"a\r\nb\r\nc|c"_s << u"行 3, 列 2"_s;
    QTest::addRow("lone CR lines") << u"a\rb\r|"_s << u"行 3, 列 1"_s;
    QTest::addRow("paragraph separator") << u"a\u2029|b"_s << u"行 2, 列 1"_s;
    QTest::addRow("selection in a line") << u"a[bc|d"_s << u"已选 2 字符, 1 行"_s;
    QTest::addRow("selection backwards") << u"a|bc[d"_s << u"已选 2 字符, 1 行"_s;
    QTest::addRow("a pair selected is one character")
        << u"[\U0001F600|"_s << u"已选 1 字符, 1 行"_s;
    QTest::addRow("a CR LF break is one character") << u"a[b\r\nc|"_s << u"已选 3 字符, 2 行"_s;
    QTest::addRow("ending at a line's start leaves that line out")
        << u"[ab\ncd\n|ef"_s << u"已选 6 字符, 2 行"_s;
    QTest::addRow("only a break") << u"ab[\n|cd"_s << u"已选 1 字符, 1 行"_s;
}

void TestCaretPlace::captionOfEachPlace() {
    QFETCH(QString, marked);
    QFETCH(QString, caption);
    const Marked m = Unmark(marked);
    TextBuffer buf;
    buf.SetText(m.text);
    // The caret goes in by itself and the selection's ends in ascending order. In "a|bc[d" the
    // caret is 1 and the anchor 3, so without min and max the start would lie behind the end.
    const CaretPlace place =
        PlaceOf(buf, m.caret, std::min(m.caret, m.anchor), std::max(m.caret, m.anchor));
    QCOMPARE(PlaceCaption(place), caption);
}

void TestCaretPlace::fieldTakesLineOrLineColumn_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    const qint64 most = std::numeric_limits<qint64>::max();
    // A column not typed is 1, the line's start.
    QTest::addRow("line") << u"12"_s << true << qint64(12) << qint64(1);
    QTest::addRow("line and column") << u"12:5"_s << true << qint64(12) << qint64(5);
    QTest::addRow("blanks around") << u"  7 "_s << true << qint64(7) << qint64(1);
    QTest::addRow("full-width, as an input method types")
        << u"\uFF11\uFF12\uFF1A\uFF13"_s << true << qint64(12) << qint64(3);
    QTest::addRow("zero is a number") << u"0"_s << true << qint64(0) << qint64(1);
    // Twenty nines exceed the largest qint64, about 9.2 * 10^18. The number stops at that limit
    // and does not wrap or make the input invalid.
    QTest::addRow("too large for 64 bits")
        << u"99999999999999999999:1"_s << true << most << qint64(1);
    // From here on the input is refused. Line and column are fillers, since the test returns
    // before it compares them.
    QTest::addRow("empty") << QString() << false << qint64(0) << qint64(0);
    QTest::addRow("letters") << u"abc"_s << false << qint64(0) << qint64(0);
    QTest::addRow("a colon and nothing") << u"12:"_s << false << qint64(0) << qint64(0);
    QTest::addRow("a column alone") << u":5"_s << false << qint64(0) << qint64(0);
    QTest::addRow("three numbers") << u"1:2:3"_s << false << qint64(0) << qint64(0);
    QTest::addRow("signed") << u"-3"_s << false << qint64(0) << qint64(0);
    QTest::addRow("a blank inside") << u"1 2"_s << false << qint64(0) << qint64(0);
    QTest::addRow("trailing letters") << u"12a"_s << false << qint64(0) << qint64(0);
}

void TestCaretPlace::fieldTakesLineOrLineColumn() {
    QFETCH(QString, typed);
    QFETCH(bool, valid);
    const std::optional<LineColumn> where = ParseLineColumn(typed);
    QCOMPARE(where.has_value(), valid);
    // A refused input has no value, and reading where->line from an empty optional would be
    // undefined.
    if (!valid)
        return;
    QTEST(where->line, "line");
    QTEST(where->column, "column");
}

// '|' marks where the place leads.
void TestCaretPlace::placeLeadsToPosition_data() {
    QTest::addColumn<QString>("marked");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    const qint64 most = std::numeric_limits<qint64>::max();
    QTest::addRow("a line's start") << u"ab\n|cd"_s << qint64(2) << qint64(1);
    QTest::addRow("a column in it") << u"ab\ncd|e"_s << qint64(2) << qint64(3);
    // A column too large stops before the line's break, at position 2, and does not run on into
    // the next line.
    QTest::addRow("past the line's end") << u"ab|\ncd"_s << qint64(1) << qint64(40);
    // A line too large becomes the last one, and the column is then looked up in that line, so
    // column 1 gives its start and not the text's end.
    QTest::addRow("past the last line") << u"ab\n|cd"_s << qint64(9) << qint64(1);
    // Both limits together end at position 5, the text's end, so the arithmetic on line and column
    // must not overflow.
    QTest::addRow("far past everything") << u"ab\ncd|"_s << most << most;
    QTest::addRow("line 0 is the first") << u"|ab\ncd"_s << qint64(0) << qint64(1);
    QTest::addRow("pairs are one column each")
        << u"\U0001F600\U0001F600|x"_s << qint64(1) << qint64(3);
    QTest::addRow("a tab is one column") << u"\t|x"_s << qint64(1) << qint64(2);
    QTest::addRow("CR LF lines") << u"a\r\nb\r\n|c"_s << qint64(3) << qint64(1);
    QTest::addRow("empty text") << u"|"_s << qint64(5) << qint64(5);
}

void TestCaretPlace::placeLeadsToPosition() {
    QFETCH(QString, marked);
    QFETCH(qint64, line);
    QFETCH(qint64, column);
    const Marked m = Unmark(marked);
    TextBuffer buf;
    buf.SetText(m.text);
    QCOMPARE(PositionOf(buf, {line, column}), m.caret);
}

// The arguments name files of a folder that holds notes.txt, a folder "dir", a file literally
// named "a:3" and one named "+5"; expected is the file opened (empty: untitled), its line and
// column (0: none asked for) and whether the terminal is told something.
void TestCaretPlace::commandLineForms_data() {
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("file");
    QTest::addColumn<qint64>("line");
    QTest::addColumn<qint64>("column");
    QTest::addColumn<bool>("told");
    // The name goes through "%s" because addRow takes a printf format. A file given as {} is a
    // null QString, which compares equal to an empty one.
    auto row = [](const char* name, QStringList args, const QString& file, qint64 line,
                  qint64 column, bool told) {
        QTest::addRow("%s", name) << args << file << line << column << told;
    };
    row("nothing", {}, {}, 0, 0, false);
    row("a file", {u"notes.txt"_s}, u"notes.txt"_s, 0, 0, false);
    row("+N FILE", {u"+12"_s, u"notes.txt"_s}, u"notes.txt"_s, 12, 0, false);
    row("FILE:N", {u"notes.txt:7"_s}, u"notes.txt"_s, 7, 0, false);
    row("FILE:N:C", {u"notes.txt:7:3"_s}, u"notes.txt"_s, 7, 3, false);
    // The ":7" is still cut off the name although its number is not used.
    row("+N wins over FILE:N", {u"+2"_s, u"notes.txt:7"_s}, u"notes.txt"_s, 2, 0, false);
    // The whole argument is tried as a name first, and only when no such file exists is a number
    // taken off its end.
    row("a file named a:3 is that file", {u"a:3"_s}, u"a:3"_s, 0, 0, false);
    row("and a:3:4 is its line 4", {u"a:3:4"_s}, u"a:3"_s, 4, 0, false);
    row("a file named +5 is that file", {u"+5"_s, u"notes.txt"_s}, u"+5"_s, 0, 0, false);
    row("+letters: told, the file opens", {u"+abc"_s, u"notes.txt"_s}, u"notes.txt"_s, 0, 0, true);
    row("+ alone: told", {u"+"_s, u"notes.txt"_s}, u"notes.txt"_s, 0, 0, true);
    row("FILE:letters: told, the file opens", {u"notes.txt:x"_s}, u"notes.txt"_s, 0, 0, true);
    // An empty last part spoils the whole place: the 7 before it is dropped too, and the line
    // stays 0.
    row("FILE:N: told", {u"notes.txt:7:"_s}, u"notes.txt"_s, 0, 0, true);
    // At most two numbers are taken off, and what is left, "notes.txt:1", is no file of the
    // folder.
    row("three numbers name no file", {u"notes.txt:1:2:3"_s}, {}, 0, 0, false);
    row("a missing file: untitled, silent", {u"missing.txt:5"_s}, {}, 0, 0, false);
    row("+N alone: untitled, silent", {u"+7"_s}, {}, 0, 0, false);
    row("+N and a missing file", {u"+7"_s, u"missing.txt"_s}, {}, 0, 0, false);
    row("a folder is no file", {u"dir:5"_s}, {}, 0, 0, false);
}

void TestCaretPlace::commandLineForms() {
    QFETCH(QStringList, args);
    QFETCH(QString, file);
    QTemporaryDir dir;
    for (const char* name : {"notes.txt", "a:3", "+5"})
        QVERIFY(testsupport::WriteFileBytes(dir.filePath(QString::fromUtf8(name)), "text\n"));
    QVERIFY(QDir(dir.path()).mkdir(u"dir"_s));
    // The check looks names up in the temporary folder, so the arguments stay bare names, the
    // working directory plays no part, and r.file can be compared with the name as given.
    const StartRequest r = ReadStartArguments(args, [&](const QString& name) {
        const QFileInfo info(dir.filePath(name));
        return info.exists() && !info.isDir();
    });
    QCOMPARE(r.file, file);
    QTEST(r.line, "line");
    QTEST(r.column, "column");
    QTEST(!r.error.isEmpty(), "told");
    // What the terminal is told names what was not a number and the file that opens anyway.
    if (!r.error.isEmpty())
        QVERIFY2(r.error.contains(u"not a line number") && r.error.contains(file),
                 qPrintable(r.error));
}

QUILLON_TEST_MAIN_CORE(TestCaretPlace)
#include "tst_core_caretplace.moc"
