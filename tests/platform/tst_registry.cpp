// The registry store: typed values in a .reg text file that people can read and edit, rewritten
// atomically without disturbing anything it did not write.

#include "Exception.h"
#include "Registry.h"
#include "TestSupport.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// The leading backslash makes the key absolute, so it means the same whichever key is open.
// CurrentPath reports it without that backslash, and the file spells it with its root, as in
// Section.
const QString Key = QStringLiteral("\\SOFTWARE\\BrenvikSoft\\Quillon");
// Ends in the blank line that stands before the first key, so Header + Section is byte for byte
// how a fresh store begins.
const QByteArray Header = "Windows Registry Editor Version 5.00\n\n";
const QByteArray Section = "[HKEY_CURRENT_USER\\SOFTWARE\\BrenvikSoft\\Quillon]\n";

// Worked out anew on each call, because it follows XDG_CONFIG_HOME; a test that changes the
// variable has to put it back before this is used again.
QString RegFile() {
    return TRegistry::UserConfigDir() + QStringLiteral("/quillon/registry.reg");
}
QString RegFolder() {
    return QFileInfo(RegFile()).absolutePath();
}

// Bare file names in name order, so callers put RegFolder() in front to open one.
QStringList AsideFiles() {
    return QDir(RegFolder())
        .entryList({QStringLiteral("registry.reg.corrupt-*")}, QDir::Files, QDir::Name);
}

// Permission bits do not stop root from writing, so the tests that rely on a read-only folder have
// to skip themselves.
bool RunningAsRoot() {
    return geteuid() == 0;
}

// Which read the readErrors rows perform. The rows carry it as a plain int, and OpBinary4 reads
// into a buffer of exactly four bytes.
enum ReadOp { OpInteger, OpBool, OpString, OpBinary4 };

} // namespace

// Most round trips write through one TRegistry, check the bytes on disk, then read through a
// second one, so a value that lived only in the first object's memory would not pass. Many tests
// put hand-written text in place first, to pin what the parser accepts and what a rewrite must
// leave alone.
class TestRegistry : public QObject {
    Q_OBJECT

private slots:
    // Qt Test runs init before and cleanup after every data row, not just every function, so no
    // row sees the store of another.
    void init();
    void cleanup();

    void userConfigDir_data();
    void userConfigDir();

    void integerRoundTrip_data();
    void integerRoundTrip();
    void stringRoundTrip_data();
    void stringRoundTrip();
    void binaryRoundTrip_data();
    void binaryRoundTrip();
    void longBinaryIsWrapped();
    void boolIsAnInteger();
    void writeReplacesTheType();

    void fileIsReadableRegText();
    void rewriteKeepsEverythingElse_data();
    void rewriteKeepsEverythingElse();
    void newKeyGoesAtTheEnd();
    void lookupIgnoresCase();
    void keysAndParents();

    void readErrors_data();
    void readErrors();
    void missingValuesReadQuietly();
    void noOpenKey();
    void emptyStores_data();
    void emptyStores();

    void corruptFileIsKeptAside_data();
    void corruptFileIsKeptAside();
    void damagedLineIsSkipped_data();
    void damagedLineIsSkipped();
    void onlyARegularFileIsRead();
    void folderInTheWayFailsToSet();
    void readOnlyFolderFailsToSet();
    void writeKeepsTheStoreWhatItIs_data();
    void writeKeepsTheStoreWhatItIs();
    void corruptFileInReadOnlyFolderIsLeftAlone();
};

void TestRegistry::init() {
    // Write permission comes back first: a test may have left the folder read-only, and then
    // nothing inside it could be deleted.
    QFile::setPermissions(RegFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QDir(RegFolder()).removeRecursively();
    // For the case where a plain file stands in the folder's place, which removeRecursively does
    // not delete.
    QFile::remove(RegFolder());
}

// Runs even when a check has failed half-way, so a read-only folder or a stray file is not left
// behind after the last test.
void TestRegistry::cleanup() {
    init();
}

void TestRegistry::userConfigDir_data() {
    QTest::addColumn<QByteArray>("xdgConfigHome"); // null: unset
    QTest::addColumn<QString>("expected");
    const QString home = QDir::homePath();
    QTest::addRow("set") << QByteArray("/srv/cfg") << QStringLiteral("/srv/cfg");
    QTest::addRow("unset") << QByteArray() << home + "/.config";
    // QByteArray("") is empty but not null, so this row sets the variable to nothing, while the
    // row above unsets it. Both must fall back to ~/.config.
    QTest::addRow("empty") << QByteArray("") << home + "/.config";
    // A relative path would depend on the working directory, so it counts as not set.
    QTest::addRow("relative") << QByteArray("cfg") << home + "/.config";
}

void TestRegistry::userConfigDir() {
    QFETCH(QByteArray, xdgConfigHome);
    QFETCH(QString, expected);
    const QByteArray saved = qgetenv("XDG_CONFIG_HOME");
    if (xdgConfigHome.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", xdgConfigHome);
    const QString path = TRegistry::UserConfigDir();
    // Restored before the comparison, since a failing QCOMPARE returns at once and would leave the
    // changed folder to all later tests.
    qputenv("XDG_CONFIG_HOME", saved);
    QCOMPARE(path, expected);
}

void TestRegistry::integerRoundTrip_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("line");
    QTest::addRow("zero") << 0 << R"("V"=dword:00000000)";
    QTest::addRow("ten") << 10 << R"("V"=dword:0000000a)";
    // Negative numbers are stored as their 32-bit two's complement pattern, always eight
    // lower-case digits: -1 is ffffffff and the lowest value is 80000000.
    QTest::addRow("minus one") << -1 << R"("V"=dword:ffffffff)";
    QTest::addRow("lowest") << INT32_MIN << R"("V"=dword:80000000)";
    QTest::addRow("highest") << INT32_MAX << R"("V"=dword:7fffffff)";
}

void TestRegistry::integerRoundTrip() {
    QFETCH(int, value);
    QFETCH(QString, line);
    {
        // The inner scope destroys the writer before the file is examined, and the reader below is
        // a new object that knows only the file.
        TRegistry reg(RegFile());
        QVERIFY(reg.OpenKey(Key, true));
        reg.WriteInteger("V", value);
    }
    QVERIFY(testsupport::ReadFileBytes(RegFile()).contains(Section + line.toUtf8() + "\n"));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    QCOMPARE(reg.ReadInteger("V"), value);
    QCOMPARE(reg.GetDataSize("V"), 4);
}

void TestRegistry::stringRoundTrip_data() {
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("line");
    QTest::addRow("plain") << "Courier New"
                           << R"("V"="Courier New")";
    QTest::addRow("empty") << ""
                           << R"("V"="")";
    QTest::addRow("escapes") << R"(C:\dir "x")"
                             << R"("V"="C:\\dir \"x\"")";
    // The backslash has to be doubled here, or it would escape the closing quote and leave the
    // string unterminated.
    QTest::addRow("trailing backslash") << R"(C:\)"
                                        << R"("V"="C:\\")";
    QTest::addRow("not ASCII") << QStringLiteral("宋体") << QStringLiteral(R"("V"="宋体")");
    // A line break cannot stand inside quotes: the hex form of a string keeps the file parseable.
    QTest::addRow("line break") << "a\nb"
                                << R"("V"=hex(1):61,00,0a,00,62,00,00,00)";
}

void TestRegistry::stringRoundTrip() {
    QFETCH(QString, value);
    QFETCH(QString, line);
    {
        TRegistry reg(RegFile());
        QVERIFY(reg.OpenKey(Key, true));
        reg.WriteString("V", value);
    }
    QVERIFY(testsupport::ReadFileBytes(RegFile()).contains(Section + line.toUtf8() + "\n"));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    QCOMPARE(reg.ReadString("V"), value);
    // Sizes are those of UTF-16 text with its terminator, whatever form the line takes. "Courier
    // New" has 11 units, so (11 + 1) * 2 = 24 bytes; the empty string has 2; "a\nb" has 8, just
    // the eight bytes of its hex form.
    QCOMPARE(reg.GetDataSize("V"), (value.size() + 1) * 2);
}

void TestRegistry::binaryRoundTrip_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<QString>("line");
    QByteArray twenty;
    for (char i = 0; i < 20; ++i)
        twenty.append(i);
    // An empty binary value still exists: its size is 0, where a missing value reports -1.
    QTest::addRow("empty") << QByteArray("") << R"("V"=hex:)";
    QTest::addRow("one byte") << QByteArray("\x03") << R"("V"=hex:03)";
    QTest::addRow("twenty bytes")
        << twenty << R"("V"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13)";
}

void TestRegistry::binaryRoundTrip() {
    QFETCH(QByteArray, value);
    QFETCH(QString, line);
    {
        TRegistry reg(RegFile());
        QVERIFY(reg.OpenKey(Key, true));
        reg.WriteBinaryData("V", value.constData(), static_cast<int>(value.size()));
    }
    QVERIFY(testsupport::ReadFileBytes(RegFile()).contains(Section + line.toUtf8() + "\n"));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    QCOMPARE(reg.GetDataSize("V"), value.size());
    // Larger than the longest row, 20 bytes, so index size is within the buffer for every row and
    // the filler there shows whether the read stopped in time.
    QByteArray buffer(32, '\x7f');
    const int size = reg.ReadBinaryData("V", buffer.data(), static_cast<int>(buffer.size()));
    QCOMPARE(size, value.size());
    QCOMPARE(buffer.left(size), value);
    QCOMPARE(buffer.at(size), '\x7f'); // nothing written past the value
}

void TestRegistry::longBinaryIsWrapped() {
    QByteArray value;
    // Steps of 7 wrap round at 256 (i = 37 gives 259, stored as 3). As 7 and 256 share no factor,
    // the first 256 steps already produce every byte value once.
    for (int i = 0; i < 300; ++i)
        value.append(static_cast<char>(i * 7));
    {
        TRegistry reg(RegFile());
        QVERIFY(reg.OpenKey(Key, true));
        // The long name takes up room on the first line, so the wrapping has to count the name as
        // well as the bytes.
        reg.WriteBinaryData("A rather long value name", value.constData(), 300);
        // A value behind the wrapped one shows that the parser finds where the continuation ends.
        reg.WriteInteger("After", 5);
    }
    const QList<QByteArray> lines = testsupport::ReadFileBytes(RegFile()).split('\n');
    int continued = 0;
    for (const QByteArray& line : lines) {
        QVERIFY2(line.size() <= 80, line.constData());
        continued += line.endsWith(",\\") ? 1 : 0;
    }
    // Each byte takes three characters with its comma, so 300 bytes need about 900. Lines of at
    // most 80 make that 12 lines or more, and all but the last end in a continuation mark.
    QVERIFY(continued >= 10);
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    QByteArray buffer(300, '\0');
    // The name is given in another case than it was written in; lookup must still find it.
    QCOMPARE(reg.ReadBinaryData("a rather long value name", buffer.data(), 300), 300);
    QCOMPARE(buffer, value);
    QCOMPARE(reg.ReadInteger("After"), 5);
}

void TestRegistry::boolIsAnInteger() {
    // Written as text because WriteBool stores only 1 or 0: a 2 checks that any non-zero dword
    // reads as true.
    QVERIFY(testsupport::WriteFileBytes(RegFile(), Header + Section + "\"Two\"=dword:00000002\n"));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    QCOMPARE(reg.ReadBool("Two"), true);
    reg.WriteBool("On", true);
    reg.WriteBool("Off", false);
    QCOMPARE(reg.ReadInteger("On"), 1);
    QCOMPARE(reg.ReadInteger("Off"), 0);
    QCOMPARE(reg.ReadBool("Off"), false);
}

// A value has one type at a time. Writing a string over an integer swaps the line for a new one,
// after which the integer read is refused instead of being converted.
void TestRegistry::writeReplacesTheType() {
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, true));
    reg.WriteInteger("V", 7);
    reg.WriteString("V", "seven");
    QCOMPARE(reg.ReadString("V"), QStringLiteral("seven"));
    QCOMPARE(testsupport::ThrownMessage<ERegistryException>([&] { reg.ReadInteger("V"); }),
             "Invalid data type for 'V'");
    // A second line for the same name would also read back as "seven", so only counting the lines
    // shows that the old one is gone.
    QCOMPARE(testsupport::ReadFileBytes(RegFile()).count("\"V\"="), 1);
}

void TestRegistry::fileIsReadableRegText() {
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, true));
    reg.WriteInteger("EditorFontSize", 10);
    reg.WriteString("EditorFont", R"(C:\dir "x")");
    const char style[] = {'\x01', '\xab'};
    reg.WriteBinaryData("Style", style, 2);
    reg.WriteBool("WrapText", true);
    // The file is read while reg is still open, so every write must have reached the disk by the
    // time it returned. Values stand in the order they were first written, and a blank line closes
    // the key.
    QCOMPARE(testsupport::ReadFileBytes(RegFile()),
             QByteArray(R"(Windows Registry Editor Version 5.00

[HKEY_CURRENT_USER\SOFTWARE\BrenvikSoft\Quillon]
"EditorFontSize"=dword:0000000a
"EditorFont"="C:\\dir \"x\""
"Style"=hex:01,ab
"WrapText"=dword:00000001

)"));
}

// The same edit is made to a file with each kind of line ending and with a byte order mark; all of
// these must survive the rewrite.
void TestRegistry::rewriteKeepsEverythingElse_data() {
    QTest::addColumn<QByteArray>("newline");
    QTest::addColumn<QByteArray>("bom");
    QTest::addRow("LF") << QByteArray("\n") << QByteArray();
    QTest::addRow("CRLF") << QByteArray("\r\n") << QByteArray();
    QTest::addRow("byte order mark") << QByteArray("\n") << QByteArray("\xEF\xBB\xBF");
}

void TestRegistry::rewriteKeepsEverythingElse() {
    QFETCH(QByteArray, newline);
    QFETCH(QByteArray, bom);
    // Holds what the class never writes by itself but must carry through: a comment, types it has
    // no write method for, a continued line, spaces round the equals sign, a short dword, a
    // deletion mark, a default value and the same key under another root.
    const QByteArray before = R"(Windows Registry Editor Version 5.00

; edited by hand
[HKEY_CURRENT_USER\SOFTWARE\Other]
"Path"=hex(2):25,00,48,00,4f,00,4d,00,45,00,25,00,00,00
"List"=hex(7):61,00,00,00,62,00,00,00,\
  00,00
"Big"=hex(b):01,00,00,00,00,00,00,00

[HKEY_CURRENT_USER\SOFTWARE\BrenvikSoft\Quillon]
"WrapText"=dword:00000001
"Spaced" = dword:1
"Gone"=-
@="default"

[HKEY_LOCAL_MACHINE\SOFTWARE\BrenvikSoft\Quillon]
"WrapText"=dword:00000001
)";
    QByteArray after = before;
    // The pattern takes in the start of the following line because replace changes every match.
    // "WrapText" alone would also alter the line under HKEY_LOCAL_MACHINE, which must stay as it
    // is.
    after.replace("\"WrapText\"=dword:00000001\n\"Spaced\"",
                  "\"WrapText\"=dword:00000000\n\"Spaced\"");
    // A new value goes behind the last one of its own key, ahead of the blank line that separates
    // the next key.
    after.replace("@=\"default\"\n", "@=\"default\"\n\"EditorFont\"=\"Arial\"\n");
    // Takes its text by value, since replace works in place. It is used for both before and after,
    // so the line added by the rewrite must carry the file's own line ending too.
    auto encode = [&](QByteArray text) { return bom + text.replace("\n", newline); };
    QVERIFY(testsupport::WriteFileBytes(RegFile(), encode(before)));

    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    QCOMPARE(reg.ReadInteger("Spaced"), 1);
    // The empty name addresses the key's default value, the line that starts with @.
    QCOMPARE(reg.ReadString(""), QStringLiteral("default"));
    // "=-" is the .reg notation for deleting a value, so the name counts as absent although its
    // line stays in the file.
    QVERIFY(!reg.ValueExists("Gone"));
    reg.WriteInteger("WrapText", 0);
    reg.WriteString("EditorFont", "Arial");
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), encode(after));

    QVERIFY(reg.OpenKey("\\SOFTWARE\\Other", false));
    // The text comes back as stored: the reference between the percent signs is not expanded.
    QCOMPARE(reg.ReadString("Path"), QStringLiteral("%HOME%"));
    // Eight bytes on the first line and two on the continued one; without the continuation the
    // size would be 8.
    QCOMPARE(reg.GetDataSize("List"), 10);
}

void TestRegistry::newKeyGoesAtTheEnd() {
    // The file ends without a line break.
    QVERIFY(testsupport::WriteFileBytes(
        RegFile(), Header + "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"A\"=dword:00000001"));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, true));
    reg.WriteInteger("B", 2);
    // The missing line break is supplied first, then a blank line, then the new key. Appending
    // directly would have glued the key to the last value and damaged both.
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), Header +
                                                        "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n"
                                                        "\"A\"=dword:00000001\n"
                                                        "\n" +
                                                        Section + "\"B\"=dword:00000002\n\n");
}

void TestRegistry::lookupIgnoresCase() {
    // The same value is given twice with different data, 0 and then 1, so the read below shows
    // which line counts.
    const QByteArray stored = Header + "[hkey_current_user\\software\\brenviksoft\\QUILLON]\n"
                                       "\"wraptext\"=dword:00000000\n"
                                       "\"WRAPTEXT\"=dword:00000001\n";
    QVERIFY(testsupport::WriteFileBytes(RegFile(), stored));
    TRegistry reg(RegFile());
    QVERIFY(reg.KeyExists(Key));
    QVERIFY(reg.OpenKey(Key, false));
    QVERIFY(reg.ValueExists("WRAPTEXT"));
    QCOMPARE(reg.ReadBool("WrapText"), true);
    reg.WriteInteger("WrapText", 0);
    // Same key, same value, spelled as they were; a value given twice is its last line, as an
    // import would leave it.
    QByteArray expected = stored;
    // QByteArray::replace minds the case, so this changes the second line alone; the first keeps
    // its old data in the expected file.
    expected.replace("\"WRAPTEXT\"=dword:00000001", "\"WRAPTEXT\"=dword:00000000");
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), expected);
}

void TestRegistry::keysAndParents() {
    TRegistry reg(RegFile());
    QVERIFY(!reg.KeyExists(Key));
    QVERIFY(!reg.OpenKey(Key, false));
    // Looking for a key, or opening it without leave to create, must not bring a file into being.
    QVERIFY(!QFile::exists(RegFile()));

    QVERIFY(reg.OpenKey(Key, true));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("SOFTWARE\\BrenvikSoft\\Quillon"));
    // A created key is stored at once, even before it holds a value.
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), Header + Section + "\n");
    // The parents have no line of their own in the file; they exist because a stored key lies
    // below them.
    QVERIFY(reg.KeyExists("\\SOFTWARE"));
    QVERIFY(reg.KeyExists("\\SOFTWARE\\BrenvikSoft"));
    // Paths are matched by whole components: a name that is merely the beginning of another is not
    // a key.
    QVERIFY(!reg.KeyExists("\\SOFTWARE\\Brenvik"));
    QVERIFY(!reg.KeyExists("\\SOFTWARE\\BrenvikSoft\\Quillon\\Sub"));

    // Without a leading backslash a key is relative to the open one.
    QVERIFY(reg.OpenKey("Sub", true));
    QCOMPARE(reg.CurrentPath(), QStringLiteral("SOFTWARE\\BrenvikSoft\\Quillon\\Sub"));
    QVERIFY(!reg.OpenKey("\\Missing", false));
    // A failed open leaves the key opened before it in force, so later calls still work on that
    // one.
    QCOMPARE(reg.CurrentPath(), QStringLiteral("SOFTWARE\\BrenvikSoft\\Quillon\\Sub"));
    reg.CloseKey();
    // With no key open, a path without a leading backslash starts at the root.
    QVERIFY(reg.KeyExists("SOFTWARE\\BrenvikSoft\\Quillon\\Sub"));
}

void TestRegistry::readErrors_data() {
    QTest::addColumn<QByteArray>("stored"); // what follows "V"=, empty when there is no value
    QTest::addColumn<int>("op");
    QTest::addColumn<QString>("error");
    // Two different failures: the value is not there, or it is there but cannot be delivered as
    // asked, because of its type or because it does not fit.
    const QString missing = QStringLiteral("Failed to get data for 'V'");
    const QString invalid = QStringLiteral("Invalid data type for 'V'");
    QTest::addRow("integer, missing") << QByteArray() << int(OpInteger) << missing;
    QTest::addRow("bool, missing") << QByteArray() << int(OpBool) << missing;
    QTest::addRow("binary, missing") << QByteArray() << int(OpBinary4) << missing;
    QTest::addRow("integer of string") << QByteArray("\"10\"") << int(OpInteger) << invalid;
    // Four bytes would be the right size for an integer, but the type decides, not the size.
    QTest::addRow("integer of binary")
        << QByteArray("hex:0a,00,00,00") << int(OpInteger) << invalid;
    QTest::addRow("integer of hex(2)")
        << QByteArray("hex(2):31,00,00,00") << int(OpInteger) << invalid;
    QTest::addRow("bool of string") << QByteArray("\"1\"") << int(OpBool) << invalid;
    QTest::addRow("string of dword") << QByteArray("dword:00000001") << int(OpString) << invalid;
    QTest::addRow("string of binary") << QByteArray("hex:41,00,00,00") << int(OpString) << invalid;
    QTest::addRow("binary of dword") << QByteArray("dword:00000001") << int(OpBinary4) << invalid;
    QTest::addRow("binary of string") << QByteArray("\"ab\"") << int(OpBinary4) << invalid;
    // Five bytes for a buffer of four: the read is refused whole instead of being cut short.
    QTest::addRow("binary larger than the buffer")
        << QByteArray("hex:01,02,03,04,05") << int(OpBinary4) << invalid;
}

void TestRegistry::readErrors() {
    QFETCH(QByteArray, stored);
    QFETCH(int, op);
    QFETCH(QString, error);
    // With nothing stored the key is written without a value, so opening it still succeeds and the
    // error can only come from the value.
    QVERIFY(testsupport::WriteFileBytes(
        RegFile(), Header + Section + (stored.isEmpty() ? "" : "\"V\"=" + stored + "\n")));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    char buffer[4] = {};
    const QString message = testsupport::ThrownMessage<ERegistryException>([&] {
        switch (op) {
        case OpInteger:
            reg.ReadInteger("V");
            break;
        case OpBool:
            reg.ReadBool("V");
            break;
        case OpString:
            reg.ReadString("V");
            break;
        case OpBinary4:
            reg.ReadBinaryData("V", buffer, 4);
            break;
        }
    });
    QCOMPARE(message, error);
    // A refused read must not touch the caller's buffer, not even with the first four of the five
    // bytes.
    QCOMPARE(QByteArray(buffer, 4), QByteArray(4, '\0'));
}

void TestRegistry::missingValuesReadQuietly() {
    QVERIFY(testsupport::WriteFileBytes(RegFile(), Header + Section + "\"Short\"=hex:01,02\n"));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, false));
    QVERIFY(!reg.ValueExists("V"));
    // Unlike the integer, bool and binary reads, a missing string gives an empty result without an
    // exception. ValueExists or the size of -1 tells it apart from a stored empty string.
    QCOMPARE(reg.ReadString("V"), QString());
    QCOMPARE(reg.GetDataSize("V"), -1);
    // A value shorter than the buffer fills its start.
    char buffer[4] = {'x', 'x', 'x', 'x'};
    QCOMPARE(reg.ReadBinaryData("Short", buffer, 4), 2);
    QCOMPARE(QByteArray(buffer, 4), QByteArray("\x01\x02xx"));
}

// Before any key is open, a read fails like that of a missing value and a write fails like one
// that could not be stored. Neither may create the file.
void TestRegistry::noOpenKey() {
    TRegistry reg(RegFile());
    QVERIFY(!reg.ValueExists("V"));
    QCOMPARE(testsupport::ThrownMessage<ERegistryException>([&] { reg.ReadInteger("V"); }),
             "Failed to get data for 'V'");
    QCOMPARE(testsupport::ThrownMessage<ERegistryException>([&] { reg.WriteInteger("V", 1); }),
             "Failed to set data for 'V'");
    QVERIFY(!QFile::exists(RegFile()));
}

void TestRegistry::emptyStores_data() {
    QTest::addColumn<QByteArray>("content"); // null: no file
    QTest::addRow("no file") << QByteArray();
    QTest::addRow("empty file") << QByteArray("");
    QTest::addRow("blank lines") << QByteArray("\n  \n");
    QTest::addRow("header only") << QByteArray("Windows Registry Editor Version 5.00\n");
    QTest::addRow("older header") << QByteArray("REGEDIT4\n\n; nothing yet\n");
}

void TestRegistry::emptyStores() {
    QFETCH(QByteArray, content);
    // Tests for null, not for emptiness: the "empty file" row needs a real file of no bytes, while
    // "no file" must have none.
    if (!content.isNull())
        QVERIFY(testsupport::WriteFileBytes(RegFile(), content));
    TRegistry reg(RegFile());
    QVERIFY(!reg.KeyExists(Key));
    QVERIFY(!reg.OpenKey(Key, false));
    QVERIFY(reg.OpenKey(Key, true));
    reg.WriteInteger("V", 1);
    // A second object opened while reg is alive sees the key, so what is on disk is already up to
    // date.
    QCOMPARE(TRegistry(RegFile()).KeyExists(Key), true);
    QCOMPARE(reg.ReadInteger("V"), 1);
    // None of these contents counts as damage, so nothing may have been set aside.
    QVERIFY(AsideFiles().isEmpty());
}

// Faults that put the whole file in doubt: a header that is absent or unknown, or bytes that are
// not UTF-8. Here no line is salvaged, unlike in damagedLineIsSkipped.
void TestRegistry::corruptFileIsKeptAside_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addRow("no header") << QByteArray(Section + "\"A\"=dword:00000001\n");
    QTest::addRow("unknown header") << QByteArray("REGEDIT5\n\n" + Section);
    QTest::addRow("not UTF-8") << QByteArray(Header + Section + "\"A\"=\"\xff\xfe\"\n");
}

// One line that does not parse costs that line only: the others are read, a copy of the file
// as it was is kept, the file is mended and the damage told once.
void TestRegistry::damagedLineIsSkipped_data() {
    QTest::addColumn<QByteArray>("bad");
    // A broken key line leaves the values below it without a key. "Z" must be dropped with it and
    // not slip into the key that was open above.
    QTest::addRow("unterminated key") << QByteArray("[HKEY_CURRENT_USER\\X\n\"Z\"=dword:1\n");
    QTest::addRow("unterminated string") << QByteArray("\"A\"=\"abc\n");
    QTest::addRow("text after a string") << QByteArray("\"A\"=\"abc\" x\n");
    QTest::addRow("no equals sign") << QByteArray("\"A\" dword:00000001\n");
    QTest::addRow("bad dword") << QByteArray("\"A\"=dword:zzzz\n");
    // Nine digits, one more than 32 bits can hold; the line is refused, not truncated.
    QTest::addRow("dword too long") << QByteArray("\"A\"=dword:123456789\n");
    QTest::addRow("bad hex") << QByteArray("\"A\"=hex:01,zz\n");
    QTest::addRow("unknown type") << QByteArray("\"A\"=qword:1\n");
    QTest::addRow("stray text") << QByteArray("hello\n");
}

void TestRegistry::damagedLineIsSkipped() {
    QFETCH(QByteArray, bad);
    const QByteArray good = "\"B\"=dword:00000002\n";
    const QByteArray content = Header + Section + "\"C\"=\"kept\"\n" + bad + Section + good;
    QVERIFY(testsupport::WriteFileBytes(RegFile(), content));
    TRegistry reg(RegFile());
    // Inside an update the damage is held back: the reads below work with what could be parsed,
    // and EndUpdate throws the message.
    reg.BeginUpdate();
    QVERIFY(reg.OpenKey(Key, false));
    QCOMPARE(reg.ReadInteger("B"), 2);
    QCOMPARE(reg.ReadString("C"), QStringLiteral("kept"));
    QVERIFY(!reg.ValueExists("A"));
    QVERIFY(!reg.ValueExists("Z"));
    const QString error = testsupport::ThrownMessage<ERegistryException>([&] { reg.EndUpdate(); });
    QVERIFY2(error.contains(RegFile()) && error.contains(QStringLiteral("line 5")),
             qPrintable(error));
    const QStringList aside = AsideFiles();
    QCOMPARE(aside.size(), 1);
    QVERIFY2(error.contains(RegFolder() + "/" + aside[0]), qPrintable(error));
    // The copy is the file exactly as it was, bad line included, so nothing the user typed is lost
    // by the mending.
    QCOMPARE(testsupport::ReadFileBytes(RegFolder() + "/" + aside[0]), content);
    // Told once: the file holds what was read, and reads without a word from now on.
    QCOMPARE(testsupport::ReadFileBytes(RegFile()),
             Header + Section + "\"C\"=\"kept\"\n" + Section + good);
    // A fresh object reads the mended file without an exception, and the count below stays at one
    // because there is nothing left to set aside.
    TRegistry again(RegFile());
    QVERIFY(again.OpenKey(Key, false));
    QCOMPARE(again.ReadInteger("B"), 2);
    QCOMPARE(AsideFiles().size(), 1);
}

// A registry file that is not a regular file is refused at once: a named pipe would block the
// start for ever, a folder or a device is no settings file.
void TestRegistry::onlyARegularFileIsRead() {
    QVERIFY(QDir().mkpath(RegFolder()));
    QCOMPARE(::mkfifo(QFile::encodeName(RegFile()).constData(), 0600), 0);
    TRegistry reg(RegFile());
    QVERIFY(testsupport::ThrownMessage<ERegistryException>([&] {
                reg.KeyExists(Key);
            }).contains(QStringLiteral("not a regular file")));
    // The same object is used for both halves, so it must look at the path again after the pipe
    // has given way to a folder.
    QVERIFY(QFile::remove(RegFile()));
    QVERIFY(QDir().mkpath(RegFile()));
    QVERIFY(testsupport::ThrownMessage<ERegistryException>([&] {
                reg.KeyExists(Key);
            }).contains(QStringLiteral("not a regular file")));
    QVERIFY(QDir(RegFile()).removeRecursively());
}

void TestRegistry::corruptFileIsKeptAside() {
    QFETCH(QByteArray, content);
    QVERIFY(testsupport::WriteFileBytes(RegFile(), content));
    TRegistry reg(RegFile());
    // A mere query is enough to discover the damage, move the file and throw.
    const QString error =
        testsupport::ThrownMessage<ERegistryException>([&] { reg.KeyExists(Key); });
    QVERIFY2(error.contains(RegFile()), qPrintable(error));
    const QStringList aside = AsideFiles();
    QCOMPARE(aside.size(), 1);
    // The suffix is eight digits and six digits, with nothing behind them for the first file set
    // aside.
    QVERIFY(
        QRegularExpression(R"(^registry\.reg\.corrupt-\d{8}-\d{6}$)").match(aside[0]).hasMatch());
    QVERIFY2(error.contains(RegFolder() + "/" + aside[0]), qPrintable(error));
    // The file was moved, not copied as for a single bad line. That is why the next query finds an
    // empty store and does not throw again.
    QVERIFY(!QFile::exists(RegFile()));
    QCOMPARE(testsupport::ReadFileBytes(RegFolder() + "/" + aside[0]), content);

    // From then on the store is empty, and writing leaves the kept file alone.
    QVERIFY(!reg.KeyExists(Key));
    QVERIFY(reg.OpenKey(Key, true));
    reg.WriteInteger("A", 1);
    QCOMPARE(reg.ReadInteger("A"), 1);
    QCOMPARE(testsupport::ReadFileBytes(RegFolder() + "/" + aside[0]), content);

    // A second damaged file, possibly within the same second, is kept as well.
    QVERIFY(testsupport::WriteFileBytes(RegFile(), content));
    // The object that has just written notices that the file on disk was replaced and reads it
    // anew.
    QVERIFY(testsupport::ThrownMessage<ERegistryException>([&] {
                reg.ValueExists("A");
            }).contains(RegFile()));
    const QStringList both = AsideFiles();
    // The names only resolve to digits of a time stamp, so two in quick succession must still come
    // out different; reusing the name would destroy the first kept file.
    QCOMPARE(both.size(), 2);
    for (const QString& name : both)
        QCOMPARE(testsupport::ReadFileBytes(RegFolder() + "/" + name), content);
}

void TestRegistry::folderInTheWayFailsToSet() {
    // A file where the settings folder should be: nothing can be created there, even as root.
    QVERIFY(testsupport::WriteFileBytes(RegFolder(), "not a folder"));
    TRegistry reg(RegFile());
    // Failing to create the key is reported by the result, whereas the write below reports by
    // exception, naming the value concerned.
    QVERIFY(!reg.OpenKey(Key, true));
    QCOMPARE(
        testsupport::ThrownMessage<ERegistryException>([&] { reg.WriteInteger("WrapText", 1); }),
        "Failed to set data for 'WrapText'");
    QCOMPARE(testsupport::ReadFileBytes(RegFolder()), QByteArray("not a folder"));
}

void TestRegistry::readOnlyFolderFailsToSet() {
    if (RunningAsRoot())
        QSKIP("folder permissions do not bind root");
    // The store is made while the folder is still writable, so there is an old value to protect
    // when the next write fails.
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, true));
    reg.WriteInteger("WrapText", 1);
    const QByteArray before = testsupport::ReadFileBytes(RegFile());
    // Only the folder loses its write permission; the file keeps its own. The write fails all the
    // same, because it replaces the file through the folder instead of writing into it.
    QVERIFY(QFile::setPermissions(RegFolder(), QFile::ReadOwner | QFile::ExeOwner));
    QCOMPARE(
        testsupport::ThrownMessage<ERegistryException>([&] { reg.WriteInteger("WrapText", 0); }),
        "Failed to set data for 'WrapText'");
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), before);
    QCOMPARE(QDir(RegFolder()).entryList(QDir::Files | QDir::Hidden), {"registry.reg"});
}

// A write replaces the store whole: a new store is the user's alone, an old one keeps its mode, a
// link to it stays a link, and nothing is left beside it.
void TestRegistry::writeKeepsTheStoreWhatItIs_data() {
    QTest::addColumn<QString>("before"); // none, a mode in octal, or "link"
    QTest::newRow("new store") << "none";
    QTest::newRow("old store's mode") << "0640";
    QTest::newRow("link to the store") << "link";
}

void TestRegistry::writeKeepsTheStoreWhatItIs() {
    QFETCH(QString, before);
    QVERIFY(QDir().mkpath(RegFolder()));
    // Only the permission bits, without the file type. stat follows links, so for a link this is
    // the mode of the store it points to; a path that cannot be examined gives 0.
    const auto modeOf = [](const QString& path) {
        struct stat st {};
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    QString written = RegFile();
    mode_t mode = 0;
    if (before == u"none") {
        // The umask can only be read by setting it, so it is put back straight away on the next
        // line.
        const mode_t mask = ::umask(0);
        ::umask(mask);
        // A new store asks for 0600 and the umask can only take bits away: with 022 the mode stays
        // 0600, and group and others never gain access.
        mode = 0600 & ~mask;
    } else if (before == u"link") {
        // The target lies in a folder of its own, so replacing the link with a plain file would
        // leave the target unchanged and be noticed.
        written = RegFolder() + QStringLiteral("/elsewhere/real.reg");
        QVERIFY(testsupport::WriteFileBytes(written, Header));
        QVERIFY(QFile::link(written, RegFile()));
        mode = modeOf(written);
    } else {
        QVERIFY(testsupport::WriteFileBytes(RegFile(), Header));
        // Read in base 8, and set by chmod because the mode given at creation would pass through
        // the umask.
        mode = mode_t(before.toUInt(nullptr, 8));
        QCOMPARE(::chmod(QFile::encodeName(RegFile()).constData(), mode), 0);
    }

    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(Key, true));
    reg.WriteInteger("WrapText", 1);

    QVERIFY(testsupport::ReadFileBytes(written).contains("\"WrapText\"=dword:00000001"));
    // Checked on the file that really holds the data. Replacing it creates a new file, so the old
    // mode has to be carried over on purpose.
    QCOMPARE(modeOf(written), mode);
    QCOMPARE(QFileInfo(RegFile()).isSymLink(), before == u"link");
    // The lock file is expected to remain beside the store; anything more, such as a temporary
    // file, fails the comparison, hidden or not. For a link it is the link's folder that is
    // listed, with "elsewhere" first in name order.
    QStringList expected = {QStringLiteral("registry.reg"), QStringLiteral("registry.reg.lock")};
    if (before == u"link")
        expected.prepend(QStringLiteral("elsewhere"));
    QCOMPARE(QDir(RegFolder())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
             expected);
}

void TestRegistry::corruptFileInReadOnlyFolderIsLeftAlone() {
    if (RunningAsRoot())
        QSKIP("folder permissions do not bind root");
    const QByteArray content = Header + Section + "\"A\"=\"\xff\xfe\"\n";
    QVERIFY(testsupport::WriteFileBytes(RegFile(), content));
    // Without write permission the folder does not allow the damaged file to be renamed, so it
    // cannot be set aside.
    QVERIFY(QFile::setPermissions(RegFolder(), QFile::ReadOwner | QFile::ExeOwner));
    TRegistry reg(RegFile());
    QVERIFY(testsupport::ThrownMessage<ERegistryException>([&] {
                reg.KeyExists(Key);
            }).contains(RegFile()));
    // Still damaged, so still refused rather than overwritten.
    QVERIFY(testsupport::ThrownMessage<ERegistryException>([&] {
                // Leave to create the key makes no difference: this throws where a missing key
                // would be made, since starting an empty store would overwrite the only copy of
                // the user's data.
                reg.OpenKey(Key, true);
            }).contains(RegFile()));
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), content);
}

QUILLON_TEST_MAIN_CORE(TestRegistry)
#include "tst_registry.moc"
