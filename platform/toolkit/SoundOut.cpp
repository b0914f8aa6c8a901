/*
 * Checks a WAVE image held in memory and plays its samples through ALSA on one background thread.
 * PlayWave parses first, then hands the player singleton a job under its mutex; the thread takes
 * it, feeds the device in short pieces and looks for a stop request between them. Counts of
 * submitted and finished jobs tell waiting callers when a sound is over. Where the device fails, a
 * timed wait takes the place of the remaining frames.
 */
#include "SoundOut.h"

#include "Exception.h"

#include <QtEndian>

#include <alsa/asoundlib.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int64_t NsPerSecond = 1'000'000'000;
// Small enough that a stop is heard at once, large enough to ride out a busy machine.
constexpr unsigned DeviceLatencyUs = 100'000;

// The remainder is below rate, so its product with NsPerSecond stays under 4.3e18 and fits
// int64_t. For 66150 frames at 44100 Hz the parts are 1 s and 0.5 s. rate must not be zero.
int64_t FramesToNs(int64_t frames, uint32_t rate) {
    // In two parts so that a long image cannot overflow; rounded down like DurationNs.
    return frames / rate * NsPerSecond + frames % rate * NsPerSecond / rate;
}

[[noreturn]] void Reject(const char* why) {
    throw Exception(QStringLiteral("Cannot play the sound: %1").arg(QLatin1StringView(why)));
}

quint16 U16At(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint16>(bytes.data() + at);
}
quint32 U32At(QByteArrayView bytes, qsizetype at) {
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

void ReadFormatChunk(QByteArrayView chunk, TWaveFormat& format) {
    if (chunk.size() < 16)
        Reject("the format chunk is too short");
    constexpr quint16 WaveFormatPcm = 1;
    if (U16At(chunk, 0) != WaveFormatPcm)
        Reject("only PCM samples can be played");
    format.Channels = U16At(chunk, 2);
    format.SampleRate = U32At(chunk, 4);
    format.BitsPerSample = U16At(chunk, 14);
    if (format.Channels != 1 && format.Channels != 2)
        Reject("only mono and stereo sounds can be played");
    if (format.BitsPerSample != 8 && format.BitsPerSample != 16)
        Reject("only 8-bit and 16-bit samples can be played");
    if (format.SampleRate == 0)
        Reject("the sample rate is zero");
    // For 16-bit stereo this must be 2 * 16 / 8 = 4; playback steps through the samples by
    // BytesPerFrame().
    if (U16At(chunk, 12) != format.BytesPerFrame())
        Reject("the block size does not match the format");
}

// Serves one sound at a time on its own thread. The mutex guards every member below it; the
// thread holds it only while it waits, never while it talks to the device.
class TPlayer {
public:
    TPlayer() = default;
    ~TPlayer();
    TPlayer(const TPlayer&) = delete;
    TPlayer& operator=(const TPlayer&) = delete;

    void Play(QByteArrayView wave, const TWaveFormat& format, TSoundMode mode);
    void SetDevice(const QByteArray& device);
    void Stop();
    void WaitIdle();
    const void* Playing();

private:
    // Format.Samples still points into the caller's image, while Device is the job's own, so
    // SetDevice leaves a running job alone.
    struct TJob {
        TWaveFormat Format;
        QByteArray Device;
    };

    bool Busy() const { return m_finished != m_submitted; }
    void StopLocked(std::unique_lock<std::mutex>& lock);
    void Run();
    void Perform(const TJob& job);
    int64_t PlayOnDevice(const TJob& job);
    // False when a stop cut the wait short.
    bool WaitUntil(Clock::time_point deadline);
    bool StopRequested();

    std::mutex m_mutex;
    std::condition_variable m_wake; // the thread: a job, a stop or the end
    std::condition_variable m_idle; // callers: a job has finished
    std::optional<TJob> m_pending;
    QByteArray m_device = "default";
    const void* m_current = nullptr;
    uint64_t m_submitted = 0;
    uint64_t m_finished = 0;
    bool m_stop = false;
    bool m_quit = false;
    std::thread m_thread;
};

TPlayer& Player() {
    static TPlayer player;
    return player;
}

// The stop flag cuts a sound short, which join() would otherwise sit through. The lock is released
// before the join because Run needs it to see m_quit.
TPlayer::~TPlayer() {
    {
        std::lock_guard lock(m_mutex);
        m_quit = true;
        m_stop = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void TPlayer::Play(QByteArrayView wave, const TWaveFormat& format, TSoundMode mode) {
    std::unique_lock lock(m_mutex);
    // The device is read before StopLocked, whose wait releases the mutex: a SetDevice in that gap
    // applies to a later sound.
    TJob job{format, m_device};
    if (mode == TSoundMode::AsyncNoStop && Busy())
        return;
    StopLocked(lock);
    m_pending = std::move(job);
    // Set on submission, not when the thread takes the job, so SoundPlaying() reports the sound
    // from the start.
    m_current = wave.data();
    m_stop = false;
    const uint64_t id = ++m_submitted;
    if (!m_thread.joinable())
        m_thread = std::thread(&TPlayer::Run, this);
    m_wake.notify_all();
    // Waits for this job's own number, not for an idle player, so a sound another thread starts
    // afterwards does not prolong the wait.
    if (mode == TSoundMode::Synchronous)
        m_idle.wait(lock, [&] { return m_finished >= id; });
}

// The caller holds the lock; the wait releases it so that the thread can finish, and it is held
// again on return. A job the thread has not taken yet is still performed, but ends at its first
// look at m_stop.
void TPlayer::StopLocked(std::unique_lock<std::mutex>& lock) {
    if (!Busy())
        return;
    m_stop = true;
    m_wake.notify_all();
    m_idle.wait(lock, [&] { return !Busy(); });
}

void TPlayer::Stop() {
    std::unique_lock lock(m_mutex);
    StopLocked(lock);
}

void TPlayer::WaitIdle() {
    std::unique_lock lock(m_mutex);
    m_idle.wait(lock, [&] { return !Busy(); });
}

const void* TPlayer::Playing() {
    std::lock_guard lock(m_mutex);
    return m_current;
}

void TPlayer::Run() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [&] { return m_quit || m_pending; });
        if (m_quit)
            return;
        const TJob job = std::move(*m_pending);
        // Moving out of the optional leaves it engaged; without the reset the wait above would
        // pass again for the same job.
        m_pending.reset();
        // Perform locks the mutex itself in StopRequested and WaitUntil, so holding it here would
        // deadlock.
        lock.unlock();
        Perform(job);
        lock.lock();
        m_current = nullptr;
        m_stop = false;
        ++m_finished;
        m_idle.notify_all();
    }
}

void TPlayer::Perform(const TJob& job) {
    const int64_t frames = job.Format.Frames();
    // If the device fails after 11025 of 44100 frames at 44100 Hz, the 33075 left are waited out
    // as 750 ms.
    const int64_t played = job.Device == "null" ? 0 : PlayOnDevice(job);
    // No device, or it failed part-way: the rest takes its time all the same.
    if (played < frames)
        WaitUntil(Clock::now() +
                  std::chrono::nanoseconds(FramesToNs(frames - played, job.Format.SampleRate)));
}

bool TPlayer::StopRequested() {
    std::lock_guard lock(m_mutex);
    return m_stop;
}

bool TPlayer::WaitUntil(Clock::time_point deadline) {
    std::unique_lock lock(m_mutex);
    return !m_wake.wait_until(lock, deadline, [&] { return m_stop; });
}

// ALSA reports every failed open on stderr; a machine without sound is normal for us.
void QuietAlsaError(const char*, int, const char*, int, const char*, ...) {}

// The frames the device took (all of them when a stop ended the sound); 0 when it did not open.
int64_t TPlayer::PlayOnDevice(const TJob& job) {
    static std::once_flag quiet;
    std::call_once(quiet, [] { snd_lib_error_set_handler(QuietAlsaError); });

    snd_pcm_t* raw = nullptr;
    if (snd_pcm_open(&raw, job.Device.constData(), SND_PCM_STREAM_PLAYBACK, 0) < 0)
        return 0;
    const std::unique_ptr<snd_pcm_t, decltype(&snd_pcm_close)> pcm(raw, snd_pcm_close);
    const TWaveFormat& f = job.Format;
    const snd_pcm_format_t format =
        f.BitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
    if (snd_pcm_set_params(pcm.get(), format, SND_PCM_ACCESS_RW_INTERLEAVED, f.Channels,
                           f.SampleRate, 1, DeviceLatencyUs) < 0)
        return 0;

    const int64_t frames = f.Frames();
    // A fiftieth of a second per write, 882 frames at 44100 Hz, keeps the looks at the stop flag
    // close together; the floor of 64 applies below 3200 Hz.
    const int64_t chunk = std::max<int64_t>(f.SampleRate / 50, 64);
    int64_t done = 0;
    while (done < frames) {
        if (StopRequested()) {
            snd_pcm_drop(pcm.get());
            return frames;
        }
        // After an underrun or a suspend snd_pcm_recover readies the device, and the same frames
        // are written again because done has not moved. If it cannot, the count so far lets
        // Perform wait out the rest.
        const snd_pcm_sframes_t n = snd_pcm_writei(
            pcm.get(), f.Samples.data() + done * f.BytesPerFrame(), std::min(chunk, frames - done));
        if (n >= 0)
            done += n;
        else if (snd_pcm_recover(pcm.get(), int(n), 1) < 0)
            return done;
    }
    // Wait out what is still in the device's buffer where a stop can cut it short.
    snd_pcm_sframes_t queued = 0;
    if (snd_pcm_delay(pcm.get(), &queued) < 0 || queued < 0)
        queued = 0;
    // A stop discards what is still queued; once the deadline has passed, drain plays out any
    // remainder.
    if (!WaitUntil(Clock::now() + std::chrono::nanoseconds(FramesToNs(queued, f.SampleRate))))
        snd_pcm_drop(pcm.get());
    else
        snd_pcm_drain(pcm.get());
    return frames;
}

} // namespace

int64_t TWaveFormat::DurationNs() const {
    return SampleRate ? FramesToNs(Frames(), SampleRate) : 0;
}

TWaveFormat ParseWave(QByteArrayView wave) {
    if (wave.size() < 12 || wave.first(4) != "RIFF" || wave.sliced(8, 4) != "WAVE")
        Reject("not a RIFF WAVE image");
    // The size field leaves out the first 8 bytes. The sum is 64-bit so that it cannot wrap; bytes
    // beyond riffEnd are ignored.
    const quint64 riffEnd = 8ull + U32At(wave, 4);
    if (riffEnd > quint64(wave.size()))
        Reject("the image is truncated");

    TWaveFormat format;
    bool haveFormat = false;
    bool haveData = false;
    QByteArrayView data;
    // Chunks start on even offsets; unknown ones (LIST, fact, ...) are skipped.
    for (quint64 at = 12; at + 8 <= riffEnd;) {
        const QByteArrayView id = wave.sliced(qsizetype(at), 4);
        const quint64 size = U32At(wave, qsizetype(at) + 4);
        const quint64 body = at + 8;
        // The loop condition keeps body at or below riffEnd, so the subtraction cannot wrap.
        if (size > riffEnd - body)
            Reject("the image is truncated");
        // The first chunk of each kind counts, in either order; repeats are skipped.
        if (id == "fmt " && !haveFormat) {
            ReadFormatChunk(wave.sliced(qsizetype(body), qsizetype(size)), format);
            haveFormat = true;
        } else if (id == "data" && !haveData) {
            data = wave.sliced(qsizetype(body), qsizetype(size));
            haveData = true;
        }
        // An odd-sized body is followed by a pad byte its size leaves out: 5 bytes advance at by 8
        // + 5 + 1 = 14.
        at = body + size + (size & 1);
    }
    if (!haveFormat)
        Reject("the image has no format chunk");
    if (!haveData)
        Reject("the image has no data chunk");
    // A partial frame at the end cannot be played.
    format.Samples = data.first(data.size() - data.size() % format.BytesPerFrame());
    return format;
}

void TPlayer::SetDevice(const QByteArray& device) {
    std::lock_guard lock(m_mutex);
    m_device = device.isEmpty() ? QByteArray("default") : device;
}

void SetSoundDevice(const QByteArray& device) {
    Player().SetDevice(device);
}

void PlayWave(QByteArrayView wave, TSoundMode mode) {
    // The whole image goes along with its format because Playing() reports the image's first byte,
    // not the first sample's.
    Player().Play(wave, ParseWave(wave), mode);
}

void StopSound() {
    Player().Stop();
}

void WaitForSoundEnd() {
    Player().WaitIdle();
}

bool SoundPlaying() {
    return Player().Playing() != nullptr;
}

const void* PlayingSound() {
    return Player().Playing();
}
