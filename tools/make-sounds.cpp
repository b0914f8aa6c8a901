// Synthesises the sound effects of the VelaRes library as 16-bit mono PCM WAVE files:
//
//     make-sounds <output folder> <NAME>...
//
// writes <NAME>.wav for each name. Every sound is a short recipe of notes; each note swells in and
// dies away smoothly, so no sound starts or ends with a click. The output depends on nothing but
// this file, so every build makes the same bytes.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <string>
#include <vector>

namespace {

constexpr int Rate = 22050;

// Overtones as {multiple of the pitch, strength}.
using Timbre = std::vector<std::pair<double, double>>;
// A small bell: a slightly stretched fourth partial gives it shimmer.
const Timbre Bell = {{1, 1.0}, {2, 0.3}, {3, 0.1}, {4.2, 0.05}};
const Timbre Pure = {{1, 1.0}};
// Strong low partials so that a low tone still carries on small speakers.
const Timbre Reed = {{1, 1.0}, {2, 0.5}, {3, 0.3}, {4, 0.12}};
const Timbre Hollow = {{1, 1.0}, {3, 0.15}};

struct Note {
    double Start;  // seconds
    double Length; // seconds
    double Pitch;  // Hz
    double Decay;  // per second
    const Timbre* Tone;
    double Glide = 0; // the pitch moves by this fraction over the note
};

struct Sound {
    double Length; // seconds
    double Peak;   // of full scale
    std::vector<Note> Notes;
};

// Pitches of the equal-tempered scale.
constexpr double A3 = 220.00, E5 = 659.26, B5 = 987.77, A5 = 880.00, G6 = 1567.98, C7 = 2093.00;

const std::map<std::string, Sound> Sounds = {
    // A rising fifth: the editor opens.
    {"START", {0.5, 0.45, {{0.00, 0.30, E5, 6, &Bell}, {0.15, 0.35, B5, 6, &Bell}}}},
    // The same fifth falling, a little slower: the editor closes.
    {"EXIT", {0.6, 0.45, {{0.00, 0.30, B5, 6, &Bell}, {0.18, 0.42, E5, 5, &Bell}}}},
    // A short blip that drops in pitch: a command runs.
    {"EXEC", {0.08, 0.35, {{0.00, 0.08, 1400, 30, &Pure, -0.3}}}},
    // Two low pulses: something needs attention.
    {"WARNING", {0.3, 0.45, {{0.00, 0.12, A3, 4, &Reed}, {0.16, 0.14, A3, 4, &Reed}}}},
    // Two ticks a fifth apart, for the pointer passing over buttons.
    {"POPUP1", {0.04, 0.25, {{0.00, 0.04, C7, 80, &Pure}}}},
    {"POPUP2", {0.04, 0.25, {{0.00, 0.04, G6, 80, &Pure}}}},
    // A plain short tone.
    {"BEEP", {0.1, 0.35, {{0.00, 0.10, A5, 5, &Hollow}}}},
};

// Raised-cosine ramps at both ends of a note.
double Envelope(double t, double length, double decay) {
    const double attack = std::min(0.005, length / 4);
    const double release = std::min(0.015, length / 3);
    auto ramp = [](double x) { return 0.5 - 0.5 * std::cos(std::numbers::pi * x); };
    double gain = std::exp(-decay * t);
    if (t < attack)
        gain *= ramp(t / attack);
    if (t > length - release)
        gain *= ramp(std::max(0.0, length - t) / release);
    return gain;
}

std::vector<int16_t> Render(const Sound& sound) {
    std::vector<double> mix(std::size_t(std::lround(sound.Length * Rate)), 0.0);
    for (const Note& note : sound.Notes) {
        const auto first = std::size_t(std::lround(note.Start * Rate));
        const auto count = std::size_t(std::lround(note.Length * Rate));
        double phase = 0; // in cycles of the fundamental, so that a glide stays continuous
        for (std::size_t i = 0; i < count && first + i < mix.size(); ++i) {
            const double t = double(i) / Rate;
            double v = 0;
            for (const auto& [multiple, strength] : *note.Tone)
                v += strength * std::sin(2 * std::numbers::pi * multiple * phase);
            mix[first + i] += v * Envelope(t, note.Length, note.Decay);
            phase += note.Pitch * (1 + note.Glide * t / note.Length) / Rate;
        }
    }
    double peak = 0;
    for (double v : mix)
        peak = std::max(peak, std::abs(v));
    const double scale = peak > 0 ? sound.Peak * 32767 / peak : 0;
    std::vector<int16_t> samples;
    samples.reserve(mix.size());
    for (double v : mix)
        samples.push_back(int16_t(std::lround(v * scale)));
    return samples;
}

void Put16(std::ofstream& out, uint16_t v) {
    const char b[] = {char(v & 0xFF), char(v >> 8)};
    out.write(b, 2);
}
void Put32(std::ofstream& out, uint32_t v) {
    Put16(out, uint16_t(v & 0xFFFF));
    Put16(out, uint16_t(v >> 16));
}

bool WriteWave(const std::filesystem::path& path, const std::vector<int16_t>& samples) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    const auto dataSize = uint32_t(samples.size() * 2);
    out.write("RIFF", 4);
    Put32(out, 36 + dataSize);
    out.write("WAVEfmt ", 8);
    Put32(out, 16);       // format chunk size
    Put16(out, 1);        // PCM
    Put16(out, 1);        // mono
    Put32(out, Rate);     // frames per second
    Put32(out, Rate * 2); // bytes per second
    Put16(out, 2);        // bytes per frame
    Put16(out, 16);       // bits per sample
    out.write("data", 4);
    Put32(out, dataSize);
    for (int16_t s : samples)
        Put16(out, uint16_t(s));
    return bool(out.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: make-sounds <output folder> <NAME>...\n");
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    for (int i = 2; i < argc; ++i) {
        const auto found = Sounds.find(argv[i]);
        if (found == Sounds.end()) {
            std::fprintf(stderr, "make-sounds: no recipe for %s\n", argv[i]);
            return 1;
        }
        const auto path = folder / (found->first + ".wav");
        if (!WriteWave(path, Render(found->second))) {
            std::fprintf(stderr, "make-sounds: cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
