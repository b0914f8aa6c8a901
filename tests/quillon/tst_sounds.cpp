// The sound effects: the real VelaRes library beside the test program, and PlayEffect's rules for
// switching sounds off, missing sounds and a missing library. Sounds go to the null device, which
// takes as long as a sound card would.

#include "Exception.h"
#include "Modules.h"
#include "Settings.h"
#include "SoundOut.h"
#include "TestSupport.h"
#include "ThrownMessage.h"
#include "USEVelaRes.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QTest>
#include <QtEndian>

#include <dlfcn.h>

namespace {

const QStringList SoundNames = {"START", "EXIT", "EXEC", "WARNING", "POPUP1", "POPUP2", "BEEP"};

// Holds the library open for a test, independently of the program's own handle.
class TLibrary {
public:
    TLibrary() : m_module(LoadLibrary(SoundLibraryName)) {}
    ~TLibrary() { FreeLibrary(m_module); }
    TLibrary(const TLibrary&) = delete;
    TLibrary& operator=(const TLibrary&) = delete;
    HMODULE Module() const { return m_module; }
    QByteArrayView Sound(const QString& name) const {
        return ResourceBytes(m_module, name, QStringLiteral("Wave"));
    }

private:
    HMODULE m_module;
};

int64_t DurationNs(const QString& name) {
    return ParseWave(TLibrary().Sound(name)).DurationNs();
}

// 8-bit mono at 8000 Hz, long enough to be still playing when a test looks.
QByteArray SilentWave(quint32 seconds) {
    constexpr quint32 Rate = 8000;
    const quint32 size = Rate * seconds;
    QByteArray image;
    QDataStream out(&image, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + size);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << Rate << Rate << quint16(1) << quint16(8);
    out.writeRawData("data", 4);
    out << size;
    return image + QByteArray(size, '\x80');
}

// A 16-bit sample of the sound, counted from its start (negative: from its end).
int SampleAt(const TWaveFormat& f, qsizetype frame) {
    if (frame < 0)
        frame += f.Frames();
    return qFromLittleEndian<qint16>(f.Samples.data() + frame * f.BytesPerFrame());
}

} // namespace

class TestSounds : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void libraryHoldsEachSound_data();
    void libraryHoldsEachSound();
    void soundsAreDistinct();
    void namesAndTypeIgnoreCase_data();
    void namesAndTypeIgnoreCase();

    void playEffectFollowsTheModes();
    void silent_data();
    void silent();
    void missingSoundNamesTheSound_data();
    void missingSoundNamesTheSound();
    void missingLibraryLeavesTheProgramSilent();
    void freeWaitsForThePlayingSound_data();
    void freeWaitsForThePlayingSound();
};

void TestSounds::initTestCase() {
    qputenv("QUILLON_SOUND_DEVICE", "null");
}

void TestSounds::init() {
    SoundsOn = true;
}

void TestSounds::cleanup() {
    StopSound();
    FreeSoundLibrary();
    SoundsOn = true;
}

void TestSounds::libraryHoldsEachSound_data() {
    QTest::addColumn<QString>("name");
    for (const QString& name : SoundNames)
        QTest::addRow("%s", qPrintable(name)) << name;
}

void TestSounds::libraryHoldsEachSound() {
    QFETCH(QString, name);
    const TLibrary library;
    QVERIFY(library.Module());
    const QByteArrayView bytes = library.Sound(name);

    // Found in the copy beside the program, and played from its memory.
    Dl_info info{};
    QVERIFY(dladdr(bytes.data(), &info) != 0);
    QCOMPARE(QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath(),
             QCoreApplication::applicationDirPath());

    const TWaveFormat f = ParseWave(bytes);
    QCOMPARE(int(f.BitsPerSample), 16);
    QVERIFY(f.Frames() > 0);
    // Short enough to accompany a click.
    QVERIFY(f.DurationNs() <= 1'000'000'000);
    // Faded in and out: a sound that starts or ends away from zero clicks.
    QVERIFY(qAbs(SampleAt(f, 0)) < 100);
    QVERIFY(qAbs(SampleAt(f, -1)) < 100);
}

void TestSounds::soundsAreDistinct() {
    const TLibrary library;
    QSet<QByteArray> distinct;
    for (const QString& name : SoundNames)
        distinct.insert(library.Sound(name).toByteArray());
    QCOMPARE(distinct.size(), SoundNames.size());
}

void TestSounds::namesAndTypeIgnoreCase_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("type");
    QTest::addRow("lower-case name") << "popup1"
                                     << "Wave";
    QTest::addRow("mixed-case name") << "Popup1"
                                     << "Wave";
    QTest::addRow("upper-case type") << "POPUP1"
                                     << "WAVE";
    QTest::addRow("lower-case type") << "POPUP1"
                                     << "wave";
}

void TestSounds::namesAndTypeIgnoreCase() {
    QFETCH(QString, name);
    QFETCH(QString, type);
    const TLibrary library;
    // The very same bytes: compared as addresses, not as text.
    QCOMPARE(static_cast<const void*>(ResourceBytes(library.Module(), name, type).data()),
             library.Sound("POPUP1").data());
    QCOMPARE(FindResource(library.Module(), name, QStringLiteral("Bitmap")), nullptr);
}

void TestSounds::playEffectFollowsTheModes() {
    LoadSoundLibrary();
    QVERIFY(SoundLibraryLoaded());

    // Asynchronous: plays when nothing else does, and the program goes on meanwhile.
    QElapsedTimer timer;
    timer.start();
    PlayEffect(QStringLiteral("START"), false);
    WaitForSoundEnd();
    QVERIFY(timer.nsecsElapsed() >= DurationNs("START"));

    // Asynchronous while a sound plays: nothing.
    const QByteArray longSound = SilentWave(30);
    PlayWave(longSound, TSoundMode::AsyncNoStop);
    PlayEffect(QStringLiteral("popup2"), false);
    QCOMPARE(PlayingSound(), longSound.constData());

    // Synchronous: cuts the playing sound off and returns when its own has ended.
    timer.restart();
    PlayEffect(QStringLiteral("exec"), true);
    QVERIFY(timer.nsecsElapsed() >= DurationNs("EXEC"));
    QVERIFY(!SoundPlaying());
}

void TestSounds::silent_data() {
    QTest::addColumn<bool>("soundsOn");
    QTest::addColumn<bool>("loaded");
    QTest::addRow("sounds off") << false << true;
    QTest::addRow("library not loaded") << true << false;
}

void TestSounds::silent() {
    QFETCH(bool, soundsOn);
    QFETCH(bool, loaded);
    if (loaded)
        LoadSoundLibrary();
    SoundsOn = soundsOn;

    PlayEffect(QStringLiteral("START"), false);
    QVERIFY(!SoundPlaying());
    PlayEffect(QStringLiteral("EXIT"), true);
    // Nothing is looked up either, so a missing sound raises nothing.
    PlayEffect(QStringLiteral("NOPE"), true);
    QVERIFY(!SoundPlaying());
}

void TestSounds::missingSoundNamesTheSound_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("synchronous");
    QTest::addRow("upper case, asynchronous") << "NOPE" << false;
    QTest::addRow("as passed, synchronous") << "Nope" << true;
}

void TestSounds::missingSoundNamesTheSound() {
    QFETCH(QString, name);
    QFETCH(bool, synchronous);
    LoadSoundLibrary();
    QCOMPARE(testsupport::ThrownMessage<Exception>([&] { PlayEffect(name, synchronous); }),
             QStringLiteral("Resource %1 not found").arg(name));
    QVERIFY(!SoundPlaying());
}

void TestSounds::missingLibraryLeavesTheProgramSilent() {
    LoadSoundLibrary();
    QCOMPARE(testsupport::ThrownMessage<Exception>(
                 [] { LoadSoundLibrary(QStringLiteral("NoSuchSoundLibrary")); }),
             QStringLiteral("Cannot load resource library. #B1"));
    QVERIFY(!SoundLibraryLoaded());

    PlayEffect(QStringLiteral("START"), false);
    QVERIFY(!SoundPlaying());
    FreeSoundLibrary();
    QVERIFY(!SoundLibraryLoaded());
}

void TestSounds::freeWaitsForThePlayingSound_data() {
    QTest::addColumn<bool>("switchOff");
    QTest::addRow("sounds on") << false;
    QTest::addRow("sounds switched off while it plays") << true;
}

void TestSounds::freeWaitsForThePlayingSound() {
    QFETCH(bool, switchOff);
    LoadSoundLibrary();
    QElapsedTimer timer;
    timer.start();
    PlayEffect(QStringLiteral("EXIT"), false);
    if (switchOff)
        SoundsOn = false;

    FreeSoundLibrary();
    // The library's bytes stayed mapped until the sound had played out.
    QVERIFY(timer.nsecsElapsed() >= DurationNs("EXIT"));
    QVERIFY(!SoundPlaying());
    QVERIFY(!SoundLibraryLoaded());
}

QUILLON_TEST_MAIN_CORE(TestSounds)
#include "tst_sounds.moc"
