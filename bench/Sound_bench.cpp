#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <cstring>
#include <memory>
#include <vector>

#include "OggWriter.h"
#include "content/SoundDefinition.h"
#include "platform/AudioDevice.h"
#include "sound/SoundEngine.h"

namespace {

// The mixer with 100 playing voices (mono and stereo, 22050 and 44100 Hz, pitch 0.5 to
// 2), their volume, pan and frequency changed before every 1024-frame period, as the
// engine's updates do. Target: under 50 ms of CPU per second of output, i.e. under
// 1.16 ms per period (the counter "cpu_ms_per_s" is that figure).
void BM_Mixer100Voices(benchmark::State& state) {
    platform::AudioDevice device;
    device.open(false);
    std::vector<platform::AudioBuffer*> voices;
    for (int i = 0; i < 100; ++i) {
        const platform::AudioFormat format{1 + i % 2, i % 4 < 2 ? 22050 : 44100};
        platform::AudioBuffer* buffer = device.createBuffer(format, 98304);
        uint8_t* bytes = device.lock(buffer, 0, 98304);
        for (uint32_t s = 0; s < 98304 / 2; ++s) {
            const auto v = static_cast<int16_t>(8000.0 * std::sin(s * (0.01 + i * 0.001)));
            std::memcpy(bytes + 2 * s, &v, 2);
        }
        device.unlock(buffer);
        buffer->play();
        voices.push_back(buffer);
    }
    std::vector<int16_t> out(2 * 1024);
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (size_t i = 0; i < voices.size(); ++i) {
            platform::AudioBuffer* buffer = voices[i];
            buffer->setVolume(-static_cast<int32_t>((step * 7 + i * 13) % 3000));
            buffer->setPan(static_cast<int32_t>((step * 11 + i * 17) % 2000) - 1000);
            const double pitch = 0.5 + 1.5 * static_cast<double>((step + i) % 16) / 15.0;
            buffer->setFrequency(static_cast<int32_t>(buffer->format().samplesPerSecond * pitch));
        }
        device.mix(out.data(), 1024);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * 1024);
    // CPU time over output time, in milliseconds per second of output.
    state.counters["cpu_ms_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()) * 1024.0 / 44100.0 / 1000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_Mixer100Voices)->Repetitions(5)->ReportAggregatesOnly(true);

// SoundEngine::update with 100 started sounds (five samples, 20 plays each, loops),
// positional-free, volumes moving. Target: at most 50 microseconds median.
void BM_SoundEngineUpdate100Sounds(benchmark::State& state) {
    SoundEngine::setPulledOutputForTests(true);
    SoundEngine engine;
    engine.init();
    std::vector<float> pcm(22050);
    for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = 0.3f * static_cast<float>(std::sin(i * 0.05));
    const std::vector<uint8_t> ogg = oggwriter::encode(pcm, 1, 22050);
    for (int d = 0; d < 5; ++d) {
        SoundDefinition definition;
        definition.name = "bench" + std::to_string(d);
        definition.files = {"bench/" + definition.name + ".ogg"};
        soundDefinitions.push_back(definition);
        auto sample = std::make_unique<SoundSample>();
        sample->data = ogg;
        sample->inMemory = true;
        auto stream = SoundStream::openFromMemory(*sample);
        sample->format.channels = 1;
        sample->format.samplesPerSecond = 22050;
        sample->format.blockAlign = 2;
        sample->length = 1.0f;
        sample->streams.push_back(std::move(stream));
        engine.samples()[definition.files[0]] = std::move(sample);
    }
    std::vector<int32_t> ids;
    for (int i = 0; i < 100; ++i) ids.push_back(engine.playSound("bench" + std::to_string(i % 5), true, 1.0f, 1.0f));
    // The decoder fills the rings; each sound starts once its first block is in.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (size_t started = 0; started < ids.size() && std::chrono::steady_clock::now() < deadline;) {
        engine.update(0.0f, 0.0f, 0.0f);
        started = 0;
        for (const auto& sound : engine.category(1)) started += sound->voice->started() ? 1 : 0;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    int step = 0;
    for (auto _ : state) {
        ++step;
        for (size_t i = 0; i < ids.size(); i += 10) engine.setVolume(ids[i], (step % 10) * 0.1f);
        engine.update(0.016f, 0.0f, 0.0f);
    }
    engine.shutdown();
    soundDefinitions.clear();
    SoundEngine::setPulledOutputForTests(false);
}
BENCHMARK(BM_SoundEngineUpdate100Sounds)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
