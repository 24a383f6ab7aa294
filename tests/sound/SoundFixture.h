#pragma once
// A content root for the sound tests (the content tests' fixture: "mainmod/" and a mod
// folder, reports collected) with Ogg files made at test time from synthesised sines, and
// sound definitions written straight into the table.
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "OggWriter.h"
#include "content/ContentFixture.h"
#include "content/SoundDefinition.h"

namespace soundtest {

// A sine of `hz` at amplitude 0.5, `seconds` long, both channels alike.
inline std::vector<uint8_t> sineOgg(double seconds, int channels = 1, int rate = 44100, double hz = 441.0) {
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<float> pcm(frames * channels);
    for (size_t f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            pcm[f * channels + c] = static_cast<float>(0.5 * std::sin(2 * 3.14159265358979323846 * hz * f / rate));
    return oggwriter::encode(pcm, channels, rate);
}

inline std::string asText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

class SoundFixture : public contenttest::ContentFixture {
protected:
    void SetUp() override {
        ContentFixture::SetUp();
        soundDefinitions.clear();
    }
    void TearDown() override {
        soundDefinitions.clear();
        ContentFixture::TearDown();
    }

    // A definition named `name` over files written relative to the content ("sound/a.ogg").
    SoundDefinition& define(const std::string& name, const std::vector<std::string>& files, bool stream = false) {
        SoundDefinition definition;
        definition.name = name;
        for (const std::string& file : files) definition.files.push_back(getModConfig().resolvePath(file));
        definition.streamFromDisk = stream;
        soundDefinitions.push_back(definition);
        return soundDefinitions.back();
    }
    // Writes a file into the active mod and indexes it.
    void modSound(const std::string& relative, const std::string& bytes) {
        writeMod(relative, bytes);
        reindex();
    }
};

} // namespace soundtest
