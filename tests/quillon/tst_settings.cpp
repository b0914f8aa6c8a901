// The settings: defaults, what LoadSettings takes from the registry and what SaveSettings writes.

#include "Exception.h"
#include "Registry.h"
#include "Settings.h"
#include "TestSupport.h"
#include "ThrownMessage.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include "Font.h"

#include <atomic>
#include <csignal>
#include <limits>
#include <thread>

#include <sys/resource.h>

namespace {

// Tests compare saved files with this text byte for byte, so the blank line after the version line
// counts too.
const QByteArray Header = "Windows Registry Editor Version 5.00\n\n";
// Ends with a line break, so value lines can be appended to it directly.
const QByteArray Section = "[HKEY_CURRENT_USER\\SOFTWARE\\BrenvikSoft\\Quillon]\n";

// A stored key that differs from the defaults in every value, in the order LoadSettings reads.
const QList<QByteArray> StoredLines = {
    "\"WrapText\"=dword:00000001",
    "\"VelaSounds\"=dword:00000000",
    "\"EditorFont\"=\"Arial\"",
    "\"EditorFontSize\"=dword:0000000e",
    "\"EditorFontStyle\"=hex:02",
    "\"Colors\"=hex:01,00,00,00,02,00,00,00,03,00,00,00,04,00,00,00,05,00,00,00",
};

QString RegFile() {
    return SettingsFilePath();
}
// The tests delete this folder with everything in it, so the path must stay inside the test's own
// settings folder. firstRun checks that it does.
QString RegFolder() {
    return QFileInfo(RegFile()).absolutePath();
}

// Replaces the whole file, so our key is the only one in it afterwards. join puts no break after
// the last line, hence the one added at the end.
void StoreKey(const QList<QByteArray>& lines) {
    QVERIFY(testsupport::WriteFileBytes(RegFile(), Header + Section + lines.join('\n') + "\n"));
}

// The stored lines with the one for name replaced (or dropped when line is empty).
QList<QByteArray> StoredWith(const QByteArray& name, const QByteArray& line) {
    QList<QByteArray> lines;
    for (const QByteArray& stored : StoredLines) {
        // The closing quote belongs to the match. Without it, replacing EditorFont would also hit
        // the EditorFontSize and EditorFontStyle lines.
        if (!stored.startsWith('"' + name + '"'))
            lines.append(stored);
        else if (!line.isEmpty())
            lines.append(line);
    }
    return lines;
}

// The order is that of the four-byte groups in the stored Colors value: the first group is
// InterfaceColor1, the last ButtonTextColor.
QList<TColor> ThemeColors() {
    return {InterfaceColor1, InterfaceColor2, ButtonNormalColor, ButtonHighlightColor,
            ButtonTextColor};
}

// Must keep the order of ThemeColors, or the comparisons would mix up the colours. The list needs
// five entries, as the indexes are not checked here.
void SetThemeColors(const QList<TColor>& colors) {
    InterfaceColor1 = colors[0];
    InterfaceColor2 = colors[1];
    ButtonNormalColor = colors[2];
    ButtonHighlightColor = colors[3];
    ButtonTextColor = colors[4];
}

const QList<TColor> DefaultColors = {0xFF0000, 0xFF8000, 0xFF0000, 0xFF8000, 0xFFFFFF};
// What the Colors line in StoredLines decodes to: 01,00,00,00 is 1, and so on up to 5. None of
// them equals a default, so a colour that was not read shows up.
const QList<TColor> StoredColors = {1, 2, 3, 4, 5};

} // namespace

// Checks settings that live in global variables against one registry file on disk. Both are shared
// by the tests, so init puts them back before each test function and each data row, and no test
// relies on an earlier one. A typical test writes a file by hand, calls LoadSettings and compares
// the globals, or sets the globals, calls SaveSettings and compares the bytes. Functions ending in
// _data supply the rows for the test of the same name.
class TestSettings : public QObject {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void firstRun();
    void roundTrip();
    void saveKeepsOtherValues();
    void load_data();
    void load();
    void readErrorKeepsTheOtherValues_data();
    void readErrorKeepsTheOtherValues();
    void hugeFontSizeIsClamped();
    void corruptFile();
    void writeErrorStopsSaving();
    void failedWriteKeepsTheOldFile();
    void concurrentSavesLoseNothing();
};

void TestSettings::init() {
    ResetSettingsToDefaults();
    QDir(RegFolder()).removeRecursively();
    // writeErrorStopsSaving leaves a plain file at the folder's path. removeRecursively does not
    // touch that, so it is removed separately; otherwise the next test could not store anything.
    QFile::remove(RegFolder());
}

// Qt Test calls this after a failed check as well, so even the last test leaves no settings
// behind.
void TestSettings::cleanup() {
    init();
}

void TestSettings::firstRun() {
    // The file lies in a folder of the program's own in the user's settings folder.
    QCOMPARE(RegFile(), testsupport::ConfigHome() + QStringLiteral("/quillon/registry.reg"));
    // With no file present, loading must neither throw nor move a setting away from its default.
    LoadSettings();
    QCOMPARE(WrapText, false);
    QCOMPARE(SoundsOn, true);
    QCOMPARE(EditorFont, QStringLiteral("Courier New"));
    QCOMPARE(EditorFontSize, 10);
    QCOMPARE(EditorFontStyle, uint8_t(0));
    QCOMPARE(ThemeColors(), DefaultColors);
    // Loading alone must not create the file; that is left to the save below.
    QVERIFY(!QFile::exists(RegFile()));

    SaveSettings();
    // Pins the order and format of the values as well as their content. Size 10 becomes 0000000a,
    // and the colour 0xFF8000 is written lowest byte first as 00,80,ff,00. The empty line at the
    // end of the literal is part of the expected file.
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), Header + Section +
                                                        R"("WrapText"=dword:00000000
"VelaSounds"=dword:00000001
"EditorFont"="Courier New"
"EditorFontSize"=dword:0000000a
"EditorFontStyle"=hex:00
"Colors"=hex:00,00,ff,00,00,80,ff,00,00,00,ff,00,00,80,ff,00,ff,ff,ff,00
"FindMatchCase"=dword:00000000
"FindWholeWord"=dword:00000000
"FindPattern"=dword:00000000

)");
}

void TestSettings::roundTrip() {
    // These values are there to be overwritten. Most differ from those of the second save, so a
    // save that kept an old value would be noticed after loading.
    WrapText = true;
    SoundsOn = true;
    EditorFont = QStringLiteral("宋体");
    EditorFontSize = 14;
    EditorFontStyle = 0x0F;
    FindMatchCase = FindPattern = true;
    SaveSettings();

    // The second save overwrites every value: both switches go off.
    const QList<TColor> colors = {0x123456, 0x000001, -16, static_cast<TColor>(0x80000005),
                                  0x00ABCDEF};
    WrapText = false;
    SoundsOn = false;
    EditorFont = QStringLiteral("DejaVu Sans Mono");
    EditorFontSize = 9;
    EditorFontStyle = 0x05;
    // -16 and 0x80000005 have the top bit set, so they check that the four stored bytes bring back
    // negative colours unchanged.
    SetThemeColors(colors);
    // FindPattern is not set again and stays true from the first part, which is why false, true,
    // true is expected below.
    FindMatchCase = false;
    FindWholeWord = true;
    SaveSettings();

    // Without this reset the globals would still hold the saved values, and the checks would pass
    // even if LoadSettings read nothing.
    ResetSettingsToDefaults();
    LoadSettings();
    QCOMPARE(WrapText, false);
    QCOMPARE(SoundsOn, false);
    QCOMPARE(EditorFont, QStringLiteral("DejaVu Sans Mono"));
    QCOMPARE(EditorFontSize, 9);
    QCOMPARE(EditorFontStyle, uint8_t(0x05));
    QCOMPARE(ThemeColors(), colors);
    QCOMPARE((QList<bool>{FindMatchCase, FindWholeWord, FindPattern}),
             (QList<bool>{false, true, true}));
}

void TestSettings::saveKeepsOtherValues() {
    // The other key has a value with the same name as one of ours, but set to 1 where the save
    // writes 0. A save that looked for the name without regard to its section would change it.
    const QByteArray other = "[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"WrapText\"=dword:00000001\n";
    QVERIFY(testsupport::WriteFileBytes(RegFile(),
                                        Header + Section + "\"Extra\"=\"kept\"\n\n" + other));
    SaveSettings();
    const QByteArray stored = testsupport::ReadFileBytes(RegFile());
    // Values already in our key stay in front, and the new ones are added after them.
    QVERIFY(
        stored.startsWith(Header + Section + "\"Extra\"=\"kept\"\n\"WrapText\"=dword:00000000\n"));
    // New values go in before the blank line that ends our section, so the next section still
    // starts after one and keeps its bytes.
    QVERIFY(stored.endsWith("\n\n" + other));
}

void TestSettings::load_data() {
    QTest::addColumn<QList<QByteArray>>("lines");
    QTest::addColumn<QString>("font");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("style");
    QTest::addColumn<QList<TColor>>("colors");
    // Before each load: size 22, style 0x05, default colours.
    QTest::addRow("everything") << StoredLines << "Arial" << 14 << 0x02 << StoredColors;
    // A missing size resets the font as a whole: size 22 becomes the default 10, and style 0x05
    // becomes 0 although a style of 02 is stored.
    QTest::addRow("no size, style ignored")
        << StoredWith("EditorFontSize", {}) << "Arial" << 10 << 0x00 << StoredColors;
    // The reverse case is different: with a size but no style, the size is read and the current
    // style 0x05 stays.
    QTest::addRow("size without style keeps the style")
        << StoredWith("EditorFontStyle", {}) << "Arial" << 14 << 0x05 << StoredColors;
    // Only the low four bits are taken: 0xf9 is 1111 1001 in binary, which leaves 1001, or 0x09.
    QTest::addRow("style bits beyond the four flags")
        << StoredWith("EditorFontStyle", "\"EditorFontStyle\"=hex:f9") << "Arial" << 14 << 0x09
        << StoredColors;
    QTest::addRow("empty style keeps the style")
        << StoredWith("EditorFontStyle", "\"EditorFontStyle\"=hex:") << "Arial" << 14 << 0x05
        << StoredColors;
    // An empty name counts as no name, so the default font is used and no error is raised.
    QTest::addRow("empty font") << StoredWith("EditorFont", "\"EditorFont\"=\"\"") << "Courier New"
                                << 14 << 0x02 << StoredColors;
    QTest::addRow("no font") << StoredWith("EditorFont", {}) << "Courier New" << 14 << 0x02
                             << StoredColors;
    QTest::addRow("no colours") << StoredWith("Colors", {}) << "Arial" << 14 << 0x02
                                << DefaultColors;
    // Ten bytes hold two whole colours. The remaining 03,00 is dropped, not padded to 3, so the
    // third colour onwards keeps its default.
    QTest::addRow("colours, two whole and part of a third")
        << StoredWith("Colors", "\"Colors\"=hex:01,00,00,00,02,00,00,00,03,00") << "Arial" << 14
        << 0x02 << QList<TColor>{1, 2, 0xFF0000, 0xFF8000, 0xFFFFFF};
    // The lowest byte comes first: 01,02,03,00 is 0x030201, and 00,00,00,80 sets only the sign
    // bit. The high byte is kept, as 10,00,00,ff gives 0xFF000010.
    QTest::addRow("colours, little-endian and signed")
        << StoredWith("Colors", "\"Colors\"=hex:01,02,03,00,00,00,00,80,00,00,00,00,"
                                "10,00,00,ff,ef,cd,ab,00")
        << "Arial" << 14 << 0x02
        << QList<TColor>{0x030201, static_cast<TColor>(0x80000000), 0,
                         static_cast<TColor>(0xFF000010), 0xABCDEF};
}

void TestSettings::load() {
    QFETCH(QList<QByteArray>, lines);
    QFETCH(QString, font);
    QFETCH(int, size);
    QFETCH(int, style);
    QFETCH(QList<TColor>, colors);
    StoreKey(lines);
    // 22 is neither the default 10 nor the stored 14, and 0x05 is neither 0 nor 0x02. The result
    // therefore tells whether a value was read, reset or left alone.
    EditorFontSize = 22;
    EditorFontStyle = 0x05;
    LoadSettings();
    QCOMPARE(WrapText, true);
    QCOMPARE(SoundsOn, false);
    QCOMPARE(EditorFont, font);
    QCOMPARE(EditorFontSize, size);
    QCOMPARE(int(EditorFontStyle), style);
    QCOMPARE(ThemeColors(), colors);
}

// Only the two switches fail when missing. The font, size, style and colours may be absent, as the
// rows of load_data show, so their rows here use a wrong type or length.
void TestSettings::readErrorKeepsTheOtherValues_data() {
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("line"); // replaces the stored value; empty removes it
    QTest::addColumn<QString>("error");
    QTest::addRow("WrapText missing")
        << QByteArray("WrapText") << QByteArray() << "Failed to get data for 'WrapText'";
    QTest::addRow("VelaSounds missing")
        << QByteArray("VelaSounds") << QByteArray() << "Failed to get data for 'VelaSounds'";
    QTest::addRow("WrapText a string") << QByteArray("WrapText") << QByteArray("\"WrapText\"=\"1\"")
                                       << "Invalid data type for 'WrapText'";
    QTest::addRow("EditorFont a number")
        << QByteArray("EditorFont") << QByteArray("\"EditorFont\"=dword:00000001")
        << "Invalid data type for 'EditorFont'";
    QTest::addRow("EditorFontSize binary")
        << QByteArray("EditorFontSize") << QByteArray("\"EditorFontSize\"=hex:0e,00,00,00")
        << "Invalid data type for 'EditorFontSize'";
    // No bytes are accepted and keep the style, one byte is read, and two are an error.
    QTest::addRow("EditorFontStyle two bytes")
        << QByteArray("EditorFontStyle") << QByteArray("\"EditorFontStyle\"=hex:01,00")
        << "Invalid data type for 'EditorFontStyle'";
    QTest::addRow("EditorFontStyle a number")
        << QByteArray("EditorFontStyle") << QByteArray("\"EditorFontStyle\"=dword:00000001")
        << "Invalid data type for 'EditorFontStyle'";
    // Six colours, one more than there is room for. Too few bytes are read as far as they go, but
    // too many are refused.
    QTest::addRow("Colors 24 bytes")
        << QByteArray("Colors")
        << QByteArray("\"Colors\"=hex:01,00,00,00,02,00,00,00,03,00,00,00,04,00,00,00,"
                      "05,00,00,00,06,00,00,00")
        << "Invalid data type for 'Colors'";
    QTest::addRow("Colors a string") << QByteArray("Colors") << QByteArray("\"Colors\"=\"blue\"")
                                     << "Invalid data type for 'Colors'";
}

void TestSettings::readErrorKeepsTheOtherValues() {
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, line);
    QFETCH(QString, error);
    StoreKey(StoredWith(name, line));
    QCOMPARE(testsupport::ThrownMessage<ERegistryException>(LoadSettings), error);
    // Only the bad value keeps its default: every other one is read, so the close cannot write
    // defaults over them.
    const auto stored = [&](const char* value) { return name != value; };
    QCOMPARE(WrapText, stored("WrapText"));
    // Turned round because the stored value is 0 and the default is on: the sounds stay on only
    // when their own value is the bad one.
    QCOMPARE(SoundsOn, !stored("VelaSounds"));
    QCOMPARE(EditorFont,
             stored("EditorFont") ? QStringLiteral("Arial") : QStringLiteral("Courier New"));
    QCOMPARE(EditorFontSize, stored("EditorFontSize") ? 14 : 10);
    // A size of the wrong type does not take the style with it as a missing size does: the
    // "EditorFontSize binary" row still expects 0x02 here.
    QCOMPARE(int(EditorFontStyle), stored("EditorFontStyle") ? 0x02 : 0);
    QCOMPARE(ThemeColors(), stored("Colors") ? StoredColors : DefaultColors);
}

void TestSettings::corruptFile() {
    // One bad line costs its own value only.
    const QByteArray damaged =
        Header + Section + "\"WrapText\"=dword:\n" + "\"EditorFont\"=\"Arial\"\n";
    QVERIFY(testsupport::WriteFileBytes(RegFile(), damaged));
    const QString error = testsupport::ThrownMessage<ERegistryException>(LoadSettings);
    // The damage belongs to the file and not to one setting, so the message has to name the file.
    QVERIFY2(error.contains(RegFile()), qPrintable(error));
    QCOMPARE(WrapText, false);
    QCOMPARE(EditorFont, QStringLiteral("Arial"));

    // The close still stores the settings, in a new file beside the kept one.
    WrapText = true;
    SaveSettings();
    // The end of the name varies, so the kept file is found by pattern. There must be exactly one,
    // with the damaged bytes unchanged.
    const QStringList aside =
        QDir(RegFolder()).entryList({QStringLiteral("registry.reg.corrupt-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    QCOMPARE(testsupport::ReadFileBytes(RegFolder() + "/" + aside[0]), damaged);
    ResetSettingsToDefaults();
    // Not wrapped in ThrownMessage: the new file has to load without an error.
    LoadSettings();
    QCOMPARE(WrapText, true);
}

void TestSettings::writeErrorStopsSaving() {
    // A file where the settings folder should be: nothing can be stored, even as root.
    QVERIFY(testsupport::WriteFileBytes(RegFolder(), "not a folder"));
    // WrapText is the first value written, so its name in the message shows that the save ended at
    // the first failure.
    QCOMPARE(testsupport::ThrownMessage<ERegistryException>(SaveSettings),
             QStringLiteral("Failed to set data for 'WrapText'"));
}

void TestSettings::hugeFontSizeIsClamped() {
    // 7fffffff is the largest positive value of a 32-bit int. It is brought down to 1000 without
    // an error.
    StoreKey(StoredWith("EditorFontSize", "\"EditorFontSize\"=dword:7fffffff"));
    LoadSettings();
    QCOMPARE(EditorFontSize, 1000);
    // No stored size can overflow the conversions either way.
    TFont font;
    // Turning the largest size into a height must stop at the largest int instead of wrapping to a
    // negative number, and turning it back must still give a positive size.
    font.SetSize(std::numeric_limits<int>::max());
    QCOMPARE(font.Height(), std::numeric_limits<int>::max());
    QVERIFY(font.Size() > 0);
}

// What the user keeps in the file beside our key.
const QByteArray Foreign =
    "; kept by hand\n[HKEY_CURRENT_USER\\SOFTWARE\\Other]\n\"Keep\"=dword:00000007\n\n";

void TestSettings::failedWriteKeepsTheOldFile() {
    // A file-size limit fails the write as a full disk does, even for root.
    const QByteArray before = Header + Foreign + Section + StoredLines.join('\n') + "\n";
    QVERIFY(testsupport::WriteFileBytes(RegFile(), before));
    WrapText = false;
    rlimit old{};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &old), 0);
    // Writing past the limit raises SIGXFSZ, which ends the process by default. When the signal is
    // ignored, the write just fails and SaveSettings can report it.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    // The new content is longer than the old, so a limit of half the old size is certain to be
    // hit.
    small.rlim_cur = rlim_t(before.size() / 2);
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // The message is kept and compared only after the limit is lifted, since the limit holds for
    // the whole process and could also stop the test's own output.
    const QString error = testsupport::ThrownMessage<ERegistryException>(SaveSettings);
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    QCOMPARE(error, QStringLiteral("Failed to set data for 'WrapText'"));
    // The old file must survive byte for byte, other keys and comment line included.
    QCOMPARE(testsupport::ReadFileBytes(RegFile()), before);
    // Nothing half-written is left beside it.
    QCOMPARE(QDir(RegFolder()).entryList(QDir::Files),
             QStringList({"registry.reg", "registry.reg.lock"}));
}

// Two threads update different keys of the same file, each through its own registry object. If one
// wrote back a state it had read before the other's change, that change would be gone at the end.
void TestSettings::concurrentSavesLoseNothing() {
    QVERIFY(testsupport::WriteFileBytes(RegFile(), Header + Foreign));
    // Each round of the second writer stores a new value: one lost update shows as a missing one.
    constexpr int Rounds = 60;
    std::atomic<bool> failed = false;
    std::thread other([&] {
        for (int i = 0; i < Rounds; ++i) {
            // An exception that leaves a thread's function ends the whole process, so it is caught
            // here and passed on through the atomic flag.
            try {
                TRegistry reg(RegFile());
                // Opening the key and writing the value lie within one update, so each round
                // reaches the file as a unit.
                reg.BeginUpdate();
                reg.OpenKey(QStringLiteral("\\SOFTWARE\\Second"), true);
                reg.WriteInteger(QStringLiteral("N%1").arg(i), i);
                reg.EndUpdate();
            } catch (...) {
                failed = true;
            }
        }
    });
    for (int i = 0; i < Rounds; ++i) {
        // Alternates between 0 and 1, so every save has a changed value to write.
        WrapText = i % 2;
        SaveSettings();
        // A fresh object reads the file while the other thread may be writing. A half-written file
        // would show here as a missing key or value.
        TRegistry reg(RegFile());
        QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Other"), false));
        QCOMPARE(reg.ReadInteger(QStringLiteral("Keep")), 7);
    }
    // The final checks must wait for the thread to end, as it may still have rounds to write after
    // this loop.
    other.join();
    QVERIFY(!failed);
    const QByteArray after = testsupport::ReadFileBytes(RegFile());
    QVERIFY(after.startsWith(Header + Foreign));
    TRegistry reg(RegFile());
    QVERIFY(reg.OpenKey(QStringLiteral("\\SOFTWARE\\Second"), false));
    // N0 to N59 each hold their own number, so both a lost value and a mixed-up one are found.
    for (int i = 0; i < Rounds; ++i)
        QCOMPARE(reg.ReadInteger(QStringLiteral("N%1").arg(i)), i);
}

QUILLON_TEST_MAIN_CORE(TestSettings)
#include "tst_settings.moc"
