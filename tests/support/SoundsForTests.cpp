/*
 * Gives tests a sound engine and playable sound names without real audio files.
 * playableSoundsForTests opens the engine on pulled output when it has no device and frees every
 * playing sound. It then gives each requested name a definition if it has none and puts a copy of
 * one shared Ogg tone into the engine's sample map for every file of that name's definition.
 * updateSoundsForTests runs engine updates, and before each one waits for new voices to get their
 * first decoded block.
 */
#include "support/SoundsForTests.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "content/SoundDefinition.h"
#include "platform/WholeFile.h"
#include "sound/SoundEngine.h"

namespace testsupport {

namespace {

// The tone is encoded once per build (tools/make_test_tone.cpp) into the build tree.
const std::vector<uint8_t>& toneBytes() {
    // Read once through a function-local static, capped at 1 << 20 = 1,048,576 bytes; on failure
    // the test gets a non-fatal failure and every later call returns the same empty vector.
    static const std::vector<uint8_t> bytes = [] {
        std::vector<uint8_t> read;
        if (platform::readWholeFile(TALLOWFEN_TEST_TONE_PATH, uint64_t(1) << 20, read) != platform::WholeFileRead::Read)
            ADD_FAILURE() << "The test tone " << TALLOWFEN_TEST_TONE_PATH << " could not be read; build make_test_tone";
        return read;
    }();
    return bytes;
}

} // namespace

void playableSoundsForTests(const std::vector<std::string>& names, const std::string& bus) {
    SoundEngine& engine = getSoundEngine();
    if (!engine.hasDevice()) {
        // Pulled output is switched on before init, so the init that follows opens with it.
        SoundEngine::setPulledOutputForTests(true);
        engine.init();
    }
    // Sounds left by an earlier test are freed before this test's names are set up.
    engine.releaseAll();
    for (const std::string& name : names) {
        auto found = std::find_if(soundDefinitions.begin(), soundDefinitions.end(),
            [&](const SoundDefinition& definition) { return definition.name == name; });
        std::vector<std::string> files;
        // The new definition stays in the global soundDefinitions, so a later call with the same
        // name takes the else branch and reuses its files.
        if (found == soundDefinitions.end()) {
            SoundDefinition definition;
            definition.name = name;
            definition.bus = bus;
            definition.files = {"tests/sound/" + name + ".ogg"};
            soundDefinitions.push_back(definition);
            files = definition.files;
        } else {
            files = found->files; // a loaded definition: its files get the test sample
        }
        for (const std::string& file : files) {
            // A file that already has a sample keeps it, so repeated calls add nothing.
            if (engine.samples().count(file) != 0) continue;
            auto sample = std::make_unique<SoundSample>();
            // Each sample owns its own copy of the tone bytes, and the stream below reads from
            // that copy.
            sample->data = toneBytes();
            sample->inMemory = true;
            auto stream = SoundStream::openFromMemory(*sample);
            // When the stream cannot open, the sample is dropped and the file stays without a
            // sample.
            if (!stream) continue;
            // Mono at 22050 Hz with 2-byte frames, so avgBytesPerSecond = 22050 × 2 = 44100.
            sample->format.channels = 1;
            sample->format.samplesPerSecond = 22050;
            sample->format.blockAlign = 2;
            sample->format.avgBytesPerSecond = 44100;
            // With link -1, ov_time_total gives the length in seconds of the whole stream.
            sample->length = static_cast<float>(ov_time_total(stream->vorbisFile.get(), -1));
            sample->streams.push_back(std::move(stream));
            engine.samples()[file] = std::move(sample);
        }
    }
}

void updateSoundsForTests(int updates) {
    SoundEngine& engine = getSoundEngine();
    for (int i = 0; i < updates; ++i) {
        // Let the decoder put its first block into the new voices, so they can start.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        // Stops polling once no voice in any category is waiting (not started, no data, not
        // finished) or the 2-second deadline of this update has passed.
        for (bool waiting = true; waiting && std::chrono::steady_clock::now() < deadline;) {
            waiting = false;
            for (int c = 0; c < kSoundCategoryCount; ++c)
                for (const auto& sound : engine.category(c))
                    waiting = waiting || (!sound->voice->started() && !sound->voice->hasData() &&
                                             !sound->voice->isFinished());
            if (waiting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Each update advances 0.25 s with the listener at 0, 0.
        engine.update(0.25f, 0.0f, 0.0f);
    }
}

} // namespace testsupport
