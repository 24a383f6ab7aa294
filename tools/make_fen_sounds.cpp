// Writes the main content's sounds: synthesised Ogg Vorbis files at 44100 Hz (the rate the
// sound loader expects), made from nothing but the formulas below, so the bundled sounds
// belong to the game. Short effects are mono; the ambient loops are mono and seamless (the
// last sample runs on into the first); the music is stereo, the title theme long enough
// that its definition streams it from disk. Deterministic: fixed seeds and the encoder's
// fixed stream serial give the same files every run, and nothing outside the given folder
// is written.
//
// Built with the game (the encoder is tools/OggWriter, shared with the sound tests):
//   build/make_fen_sounds mainmod/sound
#include "OggWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fensounds {
namespace {

constexpr int kRate = 44100;
constexpr double kPi = 3.14159265358979323846;

struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

double clip(double v) { return std::fmax(-1.0, std::fmin(1.0, v)); }
double decay(double t, double rate) { return std::exp(-t * rate); }
double sine(double frequency, double t) { return std::sin(2 * kPi * frequency * t); }

// One-pole low pass, the state kept by the caller's closure.
struct LowPass {
    double value = 0.0;
    double step(double input, double factor) { return value += factor * (input - value); }
};

using MonoWave = std::function<double(double t, Noise&)>;

std::vector<float> renderMono(double seconds, const MonoWave& wave) {
    Noise noise;
    std::vector<float> samples(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<float>(clip(wave(double(i) / kRate, noise)));
    return samples;
}

// A seamless loop of `seconds`: rendered a little longer, the extra tail is cross-faded
// into the head, so sample n-1 runs on into sample 0 as it ran on into sample n.
std::vector<float> renderLoop(double seconds, double fade, const MonoWave& wave) {
    const std::vector<float> raw = renderMono(seconds + fade, wave);
    const size_t n = static_cast<size_t>(seconds * kRate), f = raw.size() - n;
    std::vector<float> loop(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(n));
    for (size_t i = 0; i < f && i < n; ++i) {
        const double w = double(i) / double(f);
        loop[i] = static_cast<float>(raw[i] * w + raw[n + i] * (1.0 - w));
    }
    return loop;
}

// A note of a plucked string: a few harmonics with their own decay.
double pluck(double frequency, double t) {
    if (t < 0) return 0.0;
    return decay(t, 2.5) * (sine(frequency, t) + 0.5 * decay(t, 3) * sine(2 * frequency, t) +
                            0.25 * decay(t, 5) * sine(3 * frequency, t)) * std::fmin(1.0, t * 400);
}

double noteFrequency(int semitonesFromA3) { return 220.0 * std::pow(2.0, semitonesFromA3 / 12.0); }

// The title theme: a slow fen air over a drone and a pad, the voices spread across the two
// channels with a little echo. 72 seconds: four passes of an 18-second tune.
std::vector<float> theme() {
    constexpr double kSeconds = 72.0;
    constexpr double kBeat = 0.75;
    // A minor pentatonic tune in beats; -100 is a rest.
    static const int tune[24] = {0, 3, 5, 7, 5, 3, 0, -100, 10, 7, 5, 3, 5, 7, 12, 10, 7, 5, 3, 0, -2, 0, -100, -100};
    static const int chords[4][3] = {{-12, -5, 0}, {-16, -9, -4}, {-9, -2, 3}, {-14, -7, -2}};
    const size_t frames = static_cast<size_t>(kSeconds * kRate);
    std::vector<float> out(frames * 2);
    std::vector<double> echoLeft(static_cast<size_t>(0.37 * kRate)), echoRight(static_cast<size_t>(0.29 * kRate));
    Noise noise;
    LowPass breath;
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double tuneTime = std::fmod(t, 24 * kBeat);
        const int beat = static_cast<int>(tuneTime / kBeat);
        double melody = 0.0;
        // The sounding note and the tail of the one before it.
        for (int back = 0; back < 2; ++back) {
            const int b = beat - back;
            if (b < 0 || tune[b] == -100) continue;
            melody += pluck(noteFrequency(tune[b]), tuneTime - b * kBeat);
        }
        const int chord = static_cast<int>(t / (6 * kBeat)) % 4;
        double pad = 0.0;
        for (int k = 0; k < 3; ++k) {
            const double f = noteFrequency(chords[chord][k]);
            pad += sine(f, t) + 0.3 * sine(f * 1.003, t);
        }
        const double swell = 0.6 + 0.4 * std::sin(2 * kPi * t / (6 * kBeat) - kPi / 2);
        const double drone = 0.5 * sine(55.0, t) + 0.2 * sine(110.0, t);
        const double air = breath.step(noise.next(), 0.02) * 0.8;
        // Fade in and out over the whole track.
        const double envelope = std::fmin(1.0, t / 3.0) * std::fmin(1.0, (kSeconds - t) / 4.0);
        double left = envelope * (0.22 * melody + 0.05 * pad * swell + 0.08 * drone + air * 0.5);
        double right = envelope * (0.14 * melody + 0.07 * pad * swell + 0.08 * drone + air * 0.4);
        const size_t el = i % echoLeft.size(), er = i % echoRight.size();
        const double delayedLeft = echoLeft[el], delayedRight = echoRight[er];
        echoLeft[el] = left * 0.5 + delayedRight * 0.3;
        echoRight[er] = right * 0.5 + delayedLeft * 0.3;
        left += 0.35 * delayedRight;
        right += 0.35 * delayedLeft;
        out[2 * i] = static_cast<float>(clip(left));
        out[2 * i + 1] = static_cast<float>(clip(right));
    }
    return out;
}

// Fighting music: low drums and a rasping drone at 120 beats a minute; 16 seconds that
// loop seamlessly (whole bars, every voice periodic in the length).
std::vector<float> combat() {
    constexpr double kSeconds = 16.0;
    constexpr double kBeat = 0.5;
    const size_t frames = static_cast<size_t>(kSeconds * kRate);
    std::vector<float> out(frames * 2);
    Noise noise;
    LowPass skin;
    static const int bass[8] = {0, 0, 3, 0, -2, -2, 1, -2};
    for (size_t i = 0; i < frames; ++i) {
        const double t = double(i) / kRate;
        const double inBeat = std::fmod(t, kBeat);
        const int beat = static_cast<int>(t / kBeat);
        const double kick = decay(inBeat, 14) * sine(60 - 25 * inBeat, inBeat);
        const double offBeat = std::fmod(t + kBeat / 2, kBeat);
        const double tom = (beat % 2 == 1 ? 1.0 : 0.4) * decay(offBeat, 20) * skin.step(noise.next(), 0.2);
        const double f = noteFrequency(bass[(beat / 4) % 8] - 24);
        const double drone = 0.5 * sine(f, t) + 0.25 * std::copysign(1.0, sine(f, t)) * 0.3;
        const double left = 0.6 * kick + 0.5 * tom + 0.25 * drone;
        const double right = 0.6 * kick + 0.3 * tom + 0.3 * drone;
        out[2 * i] = static_cast<float>(clip(left));
        out[2 * i + 1] = static_cast<float>(clip(right));
    }
    return out;
}

struct Sound {
    const char* name;
    int channels;
    std::function<std::vector<float>()> render;
};

std::vector<Sound> sounds() {
    auto mono = [](double seconds, MonoWave wave) { return [=] { return renderMono(seconds, wave); }; };
    auto loop = [](double seconds, double fade, MonoWave wave) { return [=] { return renderLoop(seconds, fade, wave); }; };
    return {
        {"click.ogg", 1, mono(0.06, [](double t, Noise&) { return 0.6 * sine(1800, t) * decay(t, 90); })},
        {"chime.ogg", 1, mono(0.9, [](double t, Noise&) {
             return 0.35 * decay(t, 4) * (sine(880, t) + 0.5 * sine(1320, t) + 0.25 * sine(1760, t));
         })},
        {"coins.ogg", 1, mono(0.35, [](double t, Noise&) {
             const double tt = std::fmod(t, 0.09);
             return 0.4 * decay(tt, 40) * sine(2400 + 300 * std::floor(t / 0.09), tt);
         })},
        {"thud.ogg", 1, mono(0.25, [low = LowPass()](double t, Noise& n) mutable {
             return decay(t, 18) * (0.7 * sine(70, t) + 1.5 * low.step(n.next(), 0.04));
         })},
        {"splash.ogg", 1, mono(0.6, [low = LowPass()](double t, Noise& n) mutable {
             return 0.8 * low.step(n.next(), 0.2) * decay(t, 6) * std::fmin(1.0, t * 40);
         })},
        {"frog_croak.ogg", 1, mono(0.5, [](double t, Noise&) {
             const double pulse = std::fmod(t, 0.045) < 0.02 ? 1.0 : 0.2;
             return 0.5 * pulse * sine(140 - 40 * t, t) * std::sin(kPi * t / 0.5);
         })},
        {"heron_call.ogg", 1, mono(0.7, [](double t, Noise& n) {
             const double f = 620 - 260 * t;
             return 0.4 * std::sin(kPi * t / 0.7) * (sine(f, t) + 0.3 * sine(2 * f, t)) + 0.03 * n.next();
         })},
        {"swish.ogg", 1, mono(0.3, [low = LowPass()](double t, Noise& n) mutable {
             return 0.7 * low.step(n.next(), 0.05 + 1.0 * t) * std::sin(kPi * t / 0.3);
         })},
        {"mud_step.ogg", 1, mono(0.2, [low = LowPass()](double t, Noise& n) mutable {
             return 1.6 * low.step(n.next(), 0.06) * decay(t, 22) * std::fmin(1.0, t * 200);
         })},
        // Loops: periodic swells (whole cycles in the length) over filtered noise.
        {"fen_wind.ogg", 1, loop(4.0, 0.5, [low = LowPass()](double t, Noise& n) mutable {
             return 2.2 * low.step(n.next(), 0.015) * (0.6 + 0.4 * std::sin(2 * kPi * t / 2.0));
         })},
        {"reed_rustle.ogg", 1, loop(3.0, 0.4, [low = LowPass()](double t, Noise& n) mutable {
             const double raw = n.next();
             return 0.45 * (raw - low.step(raw, 0.25)) * (0.6 + 0.4 * std::sin(2 * kPi * 2 * t / 3.0));
         })},
        {"tallow_theme.ogg", 2, theme},
        {"combat_drums.ogg", 2, combat},
    };
}

} // namespace
} // namespace fensounds

int main(int argc, char** argv) {
    using namespace fensounds;
    const std::string folder = argc > 1 ? argv[1] : "mainmod/sound";
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    for (const Sound& sound : sounds()) {
        const std::string path = folder + "/" + sound.name;
        if (!oggwriter::writeFile(path, sound.render(), sound.channels, kRate)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
