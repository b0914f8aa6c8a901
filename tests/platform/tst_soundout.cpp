// Sound out: the WAVE reader and the three ways of playing. Everything runs on the null device,
// which takes exactly as long as the sound, so the timing seen here is that of a sound card.

#include "Exception.h"
#include "SoundOut.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QTest>
#include <QtEndian>

#include <future>

namespace {

// Stored low byte first whatever the host's byte order, as RIFF requires: 0x0102 becomes the bytes
// 02 01.
QByteArray U16(quint16 v) {
    QByteArray b(2, '\0');
    qToLittleEndian(v, b.data());
    return b;
}
QByteArray U32(quint32 v) {
    QByteArray b(4, '\0');
    qToLittleEndian(v, b.data());
    return b;
}

// A chunk with its pad byte when the body is odd.
QByteArray Chunk(const char* id, const QByteArray& body, bool pad = true) {
    // The size field counts the body alone, never the pad byte. Chunk("LIST", "abc") states 3 but
    // takes 8 + 3 + 1 = 12 bytes.
    QByteArray c = QByteArray(id, 4) + U32(quint32(body.size())) + body;
    if (pad && body.size() % 2)
        c += '\0';
    return c;
}

// A negative blockAlign derives the frame size from the other fields: 2 channels of 16 bits give
// 4. Passing a value lets a case contradict those fields, or stay non-zero where the integer
// division would give 0.
QByteArray Fmt(quint16 channels, quint32 rate, quint16 bits, quint16 tag = 1, int blockAlign = -1) {
    const quint16 align = blockAlign >= 0 ? quint16(blockAlign) : quint16(channels * bits / 8);
    return Chunk("fmt ",
                 U16(tag) + U16(channels) + U32(rate) + U32(rate * align) + U16(align) + U16(bits));
}

QByteArray Data(qsizetype bytes) {
    return Chunk("data", QByteArray(bytes, '\0'));
}

// The RIFF size covers "WAVE" and the chunks but not the 8 bytes before them, so 40 bytes of
// chunks state 44 in an image of 52.
QByteArray Riff(const QByteArray& chunks) {
    return "RIFF" + U32(quint32(4 + chunks.size())) + "WAVE" + chunks;
}

// A silent sound of that many seconds.
QByteArray Silence(double seconds, quint16 channels = 1, quint32 rate = 8000, quint16 bits = 8) {
    // Fractions of a frame are cut off. With the defaults, 0.25 seconds make 2000 frames and as
    // many bytes.
    const qsizetype frames = qsizetype(seconds * rate);
    return Riff(Fmt(channels, rate, bits) + Data(frames * channels * bits / 8));
}

} // namespace

// Qt Test runs the private slots in order, once per row where a slot of the same name with _data
// fills a table. The player is shared by all of them, so what one test leaves playing would reach
// the next.
class TestSoundOut : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void readsPcmImages_data();
    void readsPcmImages();
    void rejectsOtherImages_data();
    void rejectsOtherImages();
    void rejectedImageLeavesThePlayingSound();

    void synchronousLastsTheSound_data();
    void synchronousLastsTheSound();
    void asyncReturnsAtOnceAndSkipsWhilePlaying();
    void asyncPlaysOnceThePreviousSoundEnded();
    void synchronousInterruptsAsync();
    void waitForSoundEndWaitsForAsync();
};

void TestSoundOut::initTestCase() {
    SetSoundDevice("null");
}

// Runs after every test and every data row, also a failed one, and so ends the 30-second sounds
// that some tests leave playing.
void TestSoundOut::cleanup() {
    StopSound();
}

void TestSoundOut::readsPcmImages_data() {
    QTest::addColumn<QByteArray>("image");
    QTest::addColumn<int>("channels");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("bits");
    QTest::addColumn<int>("frames");

    QTest::addRow("16-bit mono") << Riff(Fmt(1, 8000, 16) + Data(200)) << 1 << 8000 << 16 << 100;
    QTest::addRow("8-bit stereo") << Riff(Fmt(2, 11025, 8) + Data(300)) << 2 << 11025 << 8 << 150;
    QTest::addRow("16-bit stereo")
        << Riff(Fmt(2, 44100, 16) + Data(400)) << 2 << 44100 << 16 << 100;
    // The data chunk states 5 bytes and the image ends right after them, so a reader insisting on
    // the pad byte would run past the end.
    QTest::addRow("8-bit mono, odd data without pad byte at the end")
        << Riff(Fmt(1, 22050, 8) + Chunk("data", QByteArray(5, '\x80'), false)) << 1 << 22050 << 8
        << 5;
    QTest::addRow("data before format")
        << Riff(Data(20) + Fmt(1, 8000, 16)) << 1 << 8000 << 16 << 10;
    // The next chunk starts after the pad byte. Going by the stated size of 3 alone would land one
    // byte early and misread every later chunk.
    QTest::addRow("odd-sized unknown chunk skipped")
        << Riff(Chunk("LIST", "abc") + Fmt(1, 8000, 16) + Data(8)) << 1 << 8000 << 16 << 4;
    // mid(8) strips the chunk's id and size, leaving the 16-byte body. The extra zero length field
    // makes it 18.
    QTest::addRow("format chunk with extension")
        << Riff(Chunk("fmt ", Fmt(1, 8000, 16).mid(8) + U16(0)) + Data(8)) << 1 << 8000 << 16 << 4;
    // 43 bytes at 4 per frame give 10 frames, with 3 bytes left over.
    QTest::addRow("partial last frame dropped")
        << Riff(Fmt(2, 8000, 16) + Data(4 * 10 + 3)) << 2 << 8000 << 16 << 10;
    QTest::addRow("no samples") << Riff(Fmt(1, 8000, 16) + Data(0)) << 1 << 8000 << 16 << 0;
    QTest::addRow("bytes after the RIFF chunk ignored")
        << Riff(Fmt(1, 8000, 16) + Data(8)) + "trailing" << 1 << 8000 << 16 << 4;
}

void TestSoundOut::readsPcmImages() {
    QFETCH(QByteArray, image);
    QFETCH(int, channels);
    QFETCH(int, rate);
    QFETCH(int, bits);
    QFETCH(int, frames);

    // The image has to outlive f, whose samples point into it.
    const TWaveFormat f = ParseWave(image);
    QCOMPARE(int(f.Channels), channels);
    QCOMPARE(int(f.SampleRate), rate);
    QCOMPARE(int(f.BitsPerSample), bits);
    QCOMPARE(f.Frames(), qsizetype(frames));
    // The samples are a view into the image itself.
    QCOMPARE(f.Samples.data(), image.constData() + image.indexOf("data") + 8);
}

void TestSoundOut::rejectsOtherImages_data() {
    QTest::addColumn<QByteArray>("image");

    const QByteArray fmt = Fmt(1, 8000, 16);
    QTest::addRow("empty") << QByteArray();
    // The explicit length is needed because the literal contains zero bytes, at which the array
    // would otherwise end.
    QTest::addRow("shorter than the header") << QByteArray("RIFF\x04\0\0\0", 8);
    QTest::addRow("not RIFF") << "RIFX" + Riff(fmt + Data(8)).mid(4);
    QTest::addRow("not WAVE") << "RIFF" + U32(4 + fmt.size()) + "AVI " + fmt;
    // The size field still counts the two bytes cut off here.
    QTest::addRow("RIFF size beyond the image") << Riff(fmt + Data(8)).chopped(2);
    QTest::addRow("data chunk beyond the image")
        << Riff(fmt + "data" + U32(1000) + QByteArray(8, '\0'));
    QTest::addRow("no format chunk") << Riff(Data(8));
    QTest::addRow("no data chunk") << Riff(fmt);
    // Keeps 14 of the 16 body bytes, so the bits per sample are missing.
    QTest::addRow("format chunk too short") << Riff(Chunk("fmt ", fmt.mid(8, 14)) + Data(8));
    QTest::addRow("A-law samples") << Riff(Fmt(1, 8000, 8, 6) + Data(8));
    QTest::addRow("extensible format") << Riff(Fmt(1, 8000, 16, 0xFFFE) + Data(8));
    QTest::addRow("24-bit") << Riff(Fmt(1, 8000, 24) + Data(9));
    // The block size is given as 1 because 1 * 4 / 8 would come out as 0, and the case should turn
    // on the bit depth.
    QTest::addRow("4-bit") << Riff(Fmt(1, 8000, 4, 1, 1) + Data(8));
    QTest::addRow("no channels") << Riff(Fmt(0, 8000, 16, 1, 2) + Data(8));
    QTest::addRow("three channels") << Riff(Fmt(3, 8000, 16) + Data(12));
    QTest::addRow("zero rate") << Riff(Fmt(1, 0, 16) + Data(8));
    // Two 16-bit channels need 4 bytes per frame, but the chunk states 2.
    QTest::addRow("block size not a frame") << Riff(Fmt(2, 8000, 16, 1, 2) + Data(8));
}

void TestSoundOut::rejectsOtherImages() {
    QFETCH(QByteArray, image);
    QVERIFY_THROWS_EXCEPTION(Exception, ParseWave(image));
    QVERIFY_THROWS_EXCEPTION(Exception, PlayWave(image, TSoundMode::Synchronous));
    QVERIFY_THROWS_EXCEPTION(Exception, PlayWave(image, TSoundMode::AsyncNoStop));
    QVERIFY(!SoundPlaying());
}

void TestSoundOut::rejectedImageLeavesThePlayingSound() {
    const QByteArray running = Silence(30);
    PlayWave(running, TSoundMode::AsyncNoStop);
    // Synchronous mode would interrupt the running sound, so the image must be checked before
    // anything is stopped.
    QVERIFY_THROWS_EXCEPTION(Exception, PlayWave("RIFF", TSoundMode::Synchronous));
    QCOMPARE(PlayingSound(), running.constData());
}

void TestSoundOut::synchronousLastsTheSound_data() {
    QTest::addColumn<QByteArray>("image");

    QTest::addRow("8-bit mono 8000 Hz") << Silence(0.25);
    QTest::addRow("8-bit stereo 11025 Hz") << Silence(0.2, 2, 11025, 8);
    QTest::addRow("16-bit stereo 44100 Hz") << Silence(0.15, 2, 44100, 16);
    QTest::addRow("no samples") << Silence(0);
}

void TestSoundOut::synchronousLastsTheSound() {
    QFETCH(QByteArray, image);
    QElapsedTimer timer;
    timer.start();
    PlayWave(image, TSoundMode::Synchronous);
    // Only a lower bound is checked, since a busy machine can make the call take longer.
    QVERIFY(timer.nsecsElapsed() >= ParseWave(image).DurationNs());
    QVERIFY(!SoundPlaying());
}

void TestSoundOut::asyncReturnsAtOnceAndSkipsWhilePlaying() {
    // Long enough that it still plays when the calls return, unless they waited for it.
    const QByteArray first = Silence(30);
    const QByteArray second = Silence(0.1);
    PlayWave(first, TSoundMode::AsyncNoStop);
    QCOMPARE(PlayingSound(), first.constData());
    // The second sound is dropped, not queued. Sounds are told apart by the address of their image
    // data.
    PlayWave(second, TSoundMode::AsyncNoStop);
    QCOMPARE(PlayingSound(), first.constData());

    StopSound();
    QVERIFY(!SoundPlaying());
}

void TestSoundOut::asyncPlaysOnceThePreviousSoundEnded() {
    const QByteArray first = Silence(0.05);
    const QByteArray second = Silence(30);
    PlayWave(first, TSoundMode::AsyncNoStop);
    // Polls until the first sound is over, because AsyncNoStop would skip the second one while it
    // still played.
    QTRY_VERIFY(!SoundPlaying());
    PlayWave(second, TSoundMode::AsyncNoStop);
    QCOMPARE(PlayingSound(), second.constData());
}

void TestSoundOut::synchronousInterruptsAsync() {
    // 60 seconds is far beyond the polling time below, so the running sound cannot give way merely
    // by ending.
    const QByteArray running = Silence(60);
    const QByteArray interrupting = Silence(60);
    PlayWave(running, TSoundMode::AsyncNoStop);
    // Played from a helper thread so that this one can watch the running sound give way at once
    // instead of playing out.
    auto sync =
        std::async(std::launch::async, [&] { PlayWave(interrupting, TSoundMode::Synchronous); });
    QTRY_COMPARE(PlayingSound(), interrupting.constData());
    // Has to come before get(), which would otherwise wait until the interrupting sound had played
    // out.
    StopSound();
    // Joins the helper's work while the captured image still exists, and rethrows here any
    // exception PlayWave threw there.
    sync.get();
    QVERIFY(!SoundPlaying());
}

void TestSoundOut::waitForSoundEndWaitsForAsync() {
    const QByteArray image = Silence(0.2);
    QElapsedTimer timer;
    // Started before playing, so that the elapsed time spans the whole sound although PlayWave
    // itself returns early.
    timer.start();
    PlayWave(image, TSoundMode::AsyncNoStop);
    WaitForSoundEnd();
    QVERIFY(timer.nsecsElapsed() >= ParseWave(image).DurationNs());
    QVERIFY(!SoundPlaying());
}

QUILLON_TEST_MAIN_CORE(TestSoundOut)
#include "tst_soundout.moc"
