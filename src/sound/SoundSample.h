#pragma once
// Sound samples: every file a sound definition names, opened once per content load and
// kept under its resolved path. A sample is held whole in memory (and may serve up to 20
// plays at once, each on a stream of its own) or streamed from its open file (one play at
// a time). Main thread, except that the decoder thread reads a stream's decoder state
// under the audio mutex while a play holds it.
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"

class OggDecoderThread;
// libvorbisfile's decoder state; only the sound .cpp files see its fields.
struct OggVorbis_File;

// The PCM layout handed to the output: always 16-bit, the stream's channels and rate.
struct WaveFormat {
    uint16_t formatTag = 1; // PCM
    uint16_t channels = 2;
    uint32_t samplesPerSecond = 44100;
    uint32_t avgBytesPerSecond = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
    uint16_t extraSize = 18;
    platform::AudioFormat audioFormat() const {
        return platform::AudioFormat{channels, static_cast<int32_t>(samplesPerSecond)};
    }
};

// One decoder state over a sample: the memory source (in-memory samples) and the number
// of plays holding it (free below 1).
struct SoundStream {
    SoundStream();
    ~SoundStream();
    SoundStream(const SoundStream&) = delete;
    SoundStream& operator=(const SoundStream&) = delete;

    const uint8_t* data = nullptr;
    uint64_t dataSize = 0;
    uint64_t position = 0;
    std::unique_ptr<OggVorbis_File> vorbisFile; // zeroed by the constructor, never null
    bool vorbisOpen = false;
    int32_t users = 0;

    // A new stream on the sample's memory; null (logged) when the bytes are not Ogg Vorbis.
    static std::unique_ptr<SoundStream> openFromMemory(const struct SoundSample& sample);
};

struct SoundSample {
    static constexpr size_t kMaxStreams = 20;
    WaveFormat format;
    bool inMemory = false;
    std::vector<uint8_t> data; // the whole file; empty for a streamed sample
    std::vector<std::unique_ptr<SoundStream>> streams;
    float length = 0.0f; // seconds

    // A stream for one more play (the caller raises its users), or null: the first free
    // stream that no decoder slot still reads (handed-back slots are made to forget it,
    // OggDecoderThread::claimStream), else a new one while the sample is in memory and has
    // fewer than 20. Only then may the caller seek it outside the audio mutex.
    SoundStream* acquireStream(OggDecoderThread* decoder = nullptr);
};

// Resolved path -> sample. Ordered, so reports list files in path order.
using SampleTable = std::map<std::string, std::unique_ptr<SoundSample>>;

// libvorbisfile's callbacks over a SoundStream's memory.
size_t VorbisRead(void* destination, size_t size, size_t count, void* source);
int VorbisSeek(void* source, int64_t offset, int whence); // offset: libogg's ogg_int64_t
long VorbisTell(void* source);
int VorbisClose(void* source);

// Loads every file of every sound definition into the table (files already there are
// skipped), with the reports on unreferenced, missing, broken, large and off-rate files,
// and logs the total read into memory.
void loadSoundSamples(SampleTable& samples);

// The names of all sound definitions, in definition order.
std::vector<std::string> listSoundDefinitionNames();
