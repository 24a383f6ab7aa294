/*
 * Loads every file named by a sound definition into a `SoundSample`, keyed by path. A
 * `streamFromDisk` file keeps one Vorbis stream reading the open file; any other file is read
 * whole into `data`, and its streams decode it through the memory callbacks. `acquireStream` hands
 * out a stream with no users that the decoder agrees to release. For in-memory samples it opens
 * further streams, up to `kMaxStreams`, so one sample can play several times at once. Loading also
 * reports sound files that no definition names and files not at 44100 Hz.
 */
#include "sound/SoundSample.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <type_traits>

#include "content/LoaderConventions.h"
#include "content/SoundDefinition.h"
#include "engine/FileHelpers.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "sound/OggDecoderThread.h"
#include "sound/SoundProfilerSections.h"
#include "platform/TextEncoding.h"
#include "platform/WholeFile.h"

namespace soundsample {
namespace {

// No sound file of ours comes near this; a larger one is refused before it sizes memory.
constexpr uint64_t kMaxSoundFileBytes = uint64_t(256) * 1024 * 1024;
// Larger in-memory files still load; they only log a warning.
constexpr uint64_t kLargeFileBytes = 512000;

// Turns backslashes into slashes and collapses runs of slashes. The search restarts from the start
// each time, so "a\\/b" becomes "a//b" and then "a/b".
std::string slashes(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    for (size_t at = path.find("//"); at != std::string::npos; at = path.find("//"))
        path.erase(at, 1);
    return path;
}

// Lists every .ogg in the sound folder (the empty first entry) and its subfolders, and reports
// each one whose normalized, resolved path matches no definition's normalized path. String
// comparison is exact and case-sensitive.
void reportUnreferencedFiles() {
    ModConfig& config = getModConfig();
    std::vector<std::string> referenced;
    for (const SoundDefinition& definition : soundDefinitions)
        for (const std::string& file : definition.files) referenced.push_back(slashes(file));
    std::vector<std::string> folders{""};
    for (const std::string& sub : listSubfolders(config.getModFilePath("sound"), "*", true)) folders.push_back(sub);
    std::string list;
    for (const std::string& folder : folders) {
        const std::string pattern = config.getModFilePath(folder.empty() ? "sound/*.ogg" : "sound/" + folder + "/*.ogg");
        for (const std::string& name : listFolder(pattern)) {
            // A name from disk becomes the game's text here; the lookup finds the file by it.
            const std::string listed = platform::diskNameToText(folder + "/" + name);
            const std::string candidate = slashes(config.resolvePath("sound/" + listed));
            if (std::find(referenced.begin(), referenced.end(), candidate) == referenced.end())
                list += listed + "\n";
        }
    }
    if (!list.empty()) reportError("Unreferenced sound files:\n" + list, false);
}

// Assumes 16-bit samples: stereo at 44100 Hz gives a block align of 4 and 176400 bytes per second.
// Without stream info the default format is returned.
WaveFormat formatOf(OggVorbis_File& file) {
    WaveFormat format;
    const vorbis_info* info = ov_info(&file, -1);
    if (!info) return format;
    format.channels = static_cast<uint16_t>(info->channels);
    format.samplesPerSecond = static_cast<uint32_t>(info->rate);
    format.blockAlign = static_cast<uint16_t>(format.channels * 2);
    format.avgBytesPerSecond = format.samplesPerSecond * format.blockAlign;
    return format;
}

// Loads one file; null after its report.
std::unique_ptr<SoundSample> loadSample(const std::string& path, const SoundDefinition& definition, uint64_t& total) {
    // `errno` is cleared so the report shows this open's error, with ENOENT when the open set
    // none.
    ModConfig& config = getModConfig();
    errno = 0;
    std::FILE* file = config.openContentFile(path);
    if (!file) {
        reportError("Error: Could not find sound file " + path + " in sound " + definition.name + " : " +
                std::strerror(errno != 0 ? errno : ENOENT) + "\n",
            false);
        return nullptr;
    }
    auto sample = std::make_unique<SoundSample>();
    // After a successful open the library owns the file, and `ov_clear` in the destructor closes
    // it.
    if (definition.streamFromDisk) {
        auto stream = std::make_unique<SoundStream>();
        if (ov_open_callbacks(file, stream->vorbisFile.get(), nullptr, 0, OV_CALLBACKS_DEFAULT) != 0) {
            std::fclose(file); // the library leaves a refused file open
            reportError("Error: Could not open ogg file " + path + " in sound " + definition.name + " :" + "\n", false);
            return nullptr;
        }
        stream->vorbisOpen = true;
        sample->streams.push_back(std::move(stream));
        sample->inMemory = false;
    } else {
        // The handle served only to check that the file exists; the bytes are re-read by path with
        // a size cap.
        std::fclose(file);
        std::vector<uint8_t> bytes;
        const std::string filePath = config.contentFilePath(path);
        if (platform::readWholeFile(filePath, kMaxSoundFileBytes, bytes) != platform::WholeFileRead::Read) {
            reportError("Broken sound file " + path, false);
            return nullptr;
        }
        // `total` counts only in-memory bytes.
        total += bytes.size();
        if (bytes.size() > kLargeFileBytes)
            getGameLog().writeText("Audio load warning, file " + path + " is " + std::to_string(bytes.size() / 1024) +
                "kB. It would be better to use streamFromDisk=true" + "\n");
        sample->data = std::move(bytes);
        sample->inMemory = true;
        if (auto stream = SoundStream::openFromMemory(*sample)) sample->streams.push_back(std::move(stream));
    }
    // Reached when the memory open failed.
    if (sample->streams.empty()) {
        reportError("Broken sound file " + path, false);
        return nullptr;
    }
    OggVorbis_File& first = *sample->streams.front()->vorbisFile;
    sample->format = formatOf(first);
    // A negative time (an error) is stored as 0.
    const double length = ov_time_total(&first, -1);
    sample->length = length > 0.0 ? static_cast<float>(length) : 0.0f;
    return sample;
}

} // namespace
} // namespace soundsample

// The header declares VorbisSeek with int64_t so that it need not include libogg.
static_assert(std::is_same_v<ogg_int64_t, int64_t>);

// `vorbisOpen` stays false until an open succeeds, so the destructor clears only opened decoder
// state.
SoundStream::SoundStream() : vorbisFile(std::make_unique<OggVorbis_File>()) {}

SoundStream::~SoundStream() {
    if (vorbisOpen) ov_clear(vorbisFile.get()); // closes a streamed file
}

// Returns a byte count clipped to what is left; 0 at the end of the data. If `count > left /
// size`, the request exceeds the rest, so `left` is used without multiplying. Example: size 1,
// count 4096, 1000 bytes left gives 1000.
size_t VorbisRead(void* destination, size_t size, size_t count, void* source) {
    auto* stream = static_cast<SoundStream*>(source);
    if (size == 0 || count == 0) return 0;
    const uint64_t left = stream->dataSize - std::min(stream->position, stream->dataSize);
    uint64_t n = count > left / size ? left : static_cast<uint64_t>(size) * count; // no overflow
    n = std::min(n, left);
    if (n > 0) std::memcpy(destination, stream->data + stream->position, n);
    stream->position += n;
    return static_cast<size_t>(n);
}

// Every target is clamped to 0..size, and 0 (success) is returned even for an unknown `whence`.
// Example: size 1000, position 900, SEEK_CUR 500: 500 ≥ 100, so the position becomes 1000.
int VorbisSeek(void* source, ogg_int64_t offset, int whence) {
    auto* stream = static_cast<SoundStream*>(source);
    const auto size = static_cast<ogg_int64_t>(stream->dataSize);
    const auto position = static_cast<ogg_int64_t>(stream->position);
    ogg_int64_t target = position;
    switch (whence) {
    case SEEK_SET: target = std::min(offset, size); break;
    case SEEK_CUR: target = offset >= size - position ? size : position + offset; break;
    case SEEK_END: target = size + offset; break;
    default: std::printf("*** ERROR *** Unknown seek command in VorbisSeek\n"); break;
    }
    stream->position = static_cast<uint64_t>(std::clamp<ogg_int64_t>(target, 0, size)); // never before the start
    return 0;
}

long VorbisTell(void* source) { return static_cast<long>(static_cast<SoundStream*>(source)->position); }

// Nothing to close: the bytes belong to the sample.
int VorbisClose(void*) { return 0; }

// The stream points into `sample.data`, so those bytes must not move or be freed while the stream
// lives.
std::unique_ptr<SoundStream> SoundStream::openFromMemory(const SoundSample& sample) {
    auto stream = std::make_unique<SoundStream>();
    stream->data = sample.data.data();
    stream->dataSize = sample.data.size();
    stream->position = 0;
    const ov_callbacks callbacks{VorbisRead, VorbisSeek, VorbisClose, VorbisTell};
    int result = 0;
    {
        ProfilerScope section(soundsections::kOpenVorbisFromMemory);
        result = ov_open_callbacks(stream.get(), stream->vorbisFile.get(), nullptr, 0, callbacks);
    }
    if (result != 0) {
        getGameLog().writeText("Error: Could not open ogg file (non-streaming)\n");
        return nullptr;
    }
    stream->vorbisOpen = true;
    return stream;
}

// A stream is reused only if it has no users and the decoder can release its state; with no
// decoder, that check is skipped. A `streamFromDisk` sample never gets a second stream, so a
// second play of it fails while the first holds the stream.
SoundStream* SoundSample::acquireStream(OggDecoderThread* decoder) {
    for (const auto& stream : streams)
        if (stream->users < 1 && (!decoder || decoder->claimStream(stream->vorbisFile.get()))) return stream.get();
    if (inMemory && streams.size() < kMaxStreams) {
        if (auto stream = SoundStream::openFromMemory(*this)) {
            streams.push_back(std::move(stream));
            return streams.back().get();
        }
    }
    return nullptr;
}

// The first definition naming a path loads it. A path whose load failed is tried again by any
// later definition naming it. The rate check covers every sample in the table, including ones
// loaded before this call.
void loadSoundSamples(SampleTable& samples) {
    if (InfoHandler::ownModRuleApplies()) soundsample::reportUnreferencedFiles();
    uint64_t total = 0;
    for (const SoundDefinition& definition : soundDefinitions) {
        for (const std::string& path : definition.files) {
            if (samples.count(path) != 0) continue;
            if (auto sample = soundsample::loadSample(path, definition, total)) samples[path] = std::move(sample);
        }
    }
    std::string offRate;
    for (const auto& [path, sample] : samples)
        if (sample->format.samplesPerSecond != 44100)
            offRate += path + ": " + std::to_string(sample->format.samplesPerSecond) + "\n";
    if (!offRate.empty())
        reportError("The following files have sample rates that are not recommended. Convert them to the sample rate "
                    "of 44100.\n" +
                offRate,
            false);
    getGameLog().writeText("Preloaded sounds: " + std::to_string(total / 1024) + "kB" + "\n");
}

// In definition order; duplicate names are kept.
std::vector<std::string> listSoundDefinitionNames() {
    std::vector<std::string> names;
    for (const SoundDefinition& definition : soundDefinitions) names.push_back(definition.name);
    return names;
}
