// Writes the main content's small sound effects: short synthesised Ogg Vorbis files
// (tones, filtered noise, pulses), made from nothing but the formulas below, so the
// bundled sounds belong to the game. Deterministic: the same files come out every run.
//
// Built with the game (the encoder is tools/OggWriter, shared with the sound tests):
//   build/make_fen_sounds mainmod/sound
#include "OggWriter.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

struct Noise {
    uint32_t state = 12345;
    double next() {
        state = state * 1664525u + 1013904223u;
        return (state >> 8) / double(1u << 24) * 2.0 - 1.0;
    }
};

std::vector<float> render(double seconds, const std::function<double(double, Noise&)>& wave) {
    Noise noise;
    std::vector<float> samples(static_cast<size_t>(seconds * kRate));
    for (size_t i = 0; i < samples.size(); ++i) {
        double v = wave(double(i) / kRate, noise);
        samples[i] = static_cast<float>(std::fmax(-1.0, std::fmin(1.0, v)));
    }
    return samples;
}

double decay(double t, double rate) { return std::exp(-t * rate); }

} // namespace

int main(int argc, char** argv) {
    const std::string folder = argc > 1 ? argv[1] : "mainmod/sound";
    struct Sound {
        const char* name;
        double seconds;
        std::function<double(double, Noise&)> wave;
    };
    double low = 0.0; // one-pole filter memory, reset per sound
    const std::vector<Sound> sounds = {
        {"click.ogg", 0.06, [](double t, Noise&) { return 0.6 * std::sin(2 * kPi * 1800 * t) * decay(t, 90); }},
        {"chime.ogg", 0.9,
            [](double t, Noise&) {
                return 0.35 * decay(t, 4) * (std::sin(2 * kPi * 880 * t) + 0.5 * std::sin(2 * kPi * 1320 * t) +
                    0.25 * std::sin(2 * kPi * 1760 * t));
            }},
        {"coins.ogg", 0.35,
            [](double t, Noise&) {
                const double tt = std::fmod(t, 0.09);
                return 0.4 * decay(tt, 40) * std::sin(2 * kPi * (2400 + 300 * std::floor(t / 0.09)) * tt);
            }},
        {"thud.ogg", 0.25,
            [&low](double t, Noise& n) {
                low += 0.08 * (n.next() - low);
                return decay(t, 18) * (0.7 * std::sin(2 * kPi * 70 * t) + 1.5 * low);
            }},
        {"splash.ogg", 0.6,
            [&low](double t, Noise& n) {
                low += 0.35 * (n.next() - low);
                return 0.8 * low * decay(t, 6) * std::fmin(1.0, t * 40);
            }},
        {"reed_rustle.ogg", 1.2,
            [&low](double t, Noise& n) {
                const double raw = n.next();
                low += 0.5 * (raw - low);
                return 0.45 * (raw - low) * std::sin(kPi * t / 1.2) * (0.6 + 0.4 * std::sin(2 * kPi * 3 * t));
            }},
        {"frog_croak.ogg", 0.5,
            [](double t, Noise&) {
                const double pulse = std::fmod(t, 0.045) < 0.02 ? 1.0 : 0.2;
                return 0.5 * pulse * std::sin(2 * kPi * (140 - 40 * t) * t) * std::sin(kPi * t / 0.5);
            }},
        {"heron_call.ogg", 0.7,
            [](double t, Noise& n) {
                const double f = 620 - 260 * t;
                return 0.4 * std::sin(kPi * t / 0.7) * (std::sin(2 * kPi * f * t) + 0.3 * std::sin(4 * kPi * f * t)) +
                    0.03 * n.next();
            }},
        {"swish.ogg", 0.3,
            [&low](double t, Noise& n) {
                const double raw = n.next();
                low += (0.1 + 2.0 * t) * (raw - low);
                return 0.7 * low * std::sin(kPi * t / 0.3);
            }},
        {"mud_step.ogg", 0.2,
            [&low](double t, Noise& n) {
                low += 0.12 * (n.next() - low);
                return 1.6 * low * decay(t, 22) * std::fmin(1.0, t * 200);
            }},
        {"fen_wind.ogg", 3.0,
            [&low](double t, Noise& n) {
                low += 0.03 * (n.next() - low);
                return 2.2 * low * (0.6 + 0.4 * std::sin(2 * kPi * t / 3.0)) * std::fmin(1.0, std::fmin(t, 3.0 - t) * 4);
            }},
        {"tallow_theme.ogg", 4.0,
            [](double t, Noise&) {
                static const double notes[8] = {220.0, 261.6, 293.7, 261.6, 196.0, 220.0, 246.9, 220.0};
                const int i = static_cast<int>(t / 0.5) % 8;
                const double tt = std::fmod(t, 0.5);
                return 0.3 * decay(tt, 3) * (std::sin(2 * kPi * notes[i] * t) + 0.4 * std::sin(2 * kPi * notes[i] * 2 * t)) +
                    0.08 * std::sin(2 * kPi * 110 * t);
            }},
    };
    for (const Sound& sound : sounds) {
        low = 0.0;
        const std::string path = folder + "/" + sound.name;
        if (!oggwriter::writeFile(path, render(sound.seconds, sound.wave), 1, kRate)) {
            std::fprintf(stderr, "could not write %s\n", path.c_str());
            return 1;
        }
        std::printf("%s\n", path.c_str());
    }
    return 0;
}
