#pragma once
// Sound out: plays a RIFF WAVE image held in memory, one sound at a time, on a playback thread
// that feeds ALSA. Where no audio device opens (no sound card, a headless machine) a null device
// stands in that takes exactly as long as the sound, so callers see the same timing either way.
//
// The image is read in place, never copied: the caller must keep the bytes alive and unchanged
// until the sound has ended (SoundPlaying() false, or WaitForSoundEnd() returned). A resource
// library whose sounds play from its own memory must therefore outlive them.

#include <QByteArray>
#include <QByteArrayView>

#include <cstdint>

enum class TSoundMode {
    // Stops any sound that is playing, plays this one and returns when it has ended.
    Synchronous,
    // Starts the sound and returns at once; plays nothing when a sound is still playing.
    AsyncNoStop,
};

// The PCM format of a WAVE image and where its samples lie inside the image.
struct TWaveFormat {
    uint16_t Channels = 0;      // 1 or 2
    uint32_t SampleRate = 0;    // frames per second
    uint16_t BitsPerSample = 0; // 8 (unsigned) or 16 (signed, little-endian)
    QByteArrayView Samples;     // whole frames only
    qsizetype BytesPerFrame() const { return qsizetype(Channels) * BitsPerSample / 8; }
    qsizetype Frames() const { return BytesPerFrame() ? Samples.size() / BytesPerFrame() : 0; }
    // Rounded down, so a wait of this length is never longer than the sound.
    int64_t DurationNs() const;
};

// Reads the header of a WAVE image. Throws Exception for anything but an intact PCM image with
// 8 or 16 bits per sample and one or two channels.
TWaveFormat ParseWave(QByteArrayView wave);

// The ALSA device the next sounds play on ("default" when empty, and until the program chooses);
// "null" forces the null device, which is how the tests run without a sound card.
void SetSoundDevice(const QByteArray& device);
// Throws Exception, as ParseWave, before anything is stopped or started.
void PlayWave(QByteArrayView wave, TSoundMode mode);
// Stops the sound playing, if any, and returns when it has stopped.
void StopSound();
// Returns when no sound plays; for callers about to release the bytes of one.
void WaitForSoundEnd();
bool SoundPlaying();
// The first byte of the image playing now, nullptr when silent.
const void* PlayingSound();
