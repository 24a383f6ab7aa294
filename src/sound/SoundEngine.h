#pragma once
// The sound engine: the one place where sound is made. Other code asks it by the name of
// a sound definition to play a sound once or looped, without a position or bound to an
// actor (distance attenuation and pan toward the listener). Playing sounds sit in four
// categories, 0 ambient, 1 default, 2 top, 3 gui (from the definition's bus), that pause
// and resume as a whole; loops fade in, stops fade out, and every update moves each
// sound's level toward what the caller asks for. The engine owns the output device, the
// loaded samples and the decoder thread; each playing sound owns one voice (`CAudio`).
//
// Main thread only, except the decoder thread it owns (see OggDecoderThread.h for the
// audio mutex). Without an output device every play returns -1 and nothing else fails.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/AudioDevice.h"
#include "sound/CAudio.h"
#include "sound/OggDecoderThread.h"
#include "sound/SoundSample.h"

struct SoundDefinition;

constexpr int kSoundCategoryCount = 4;

// The category of a definition's bus text: "ambient" 0, "top" 2, "gui" 3, anything else 1.
int soundCategoryOfBus(const std::string& bus);

// A positional one-shot too quiet to matter is not started: below 0.02 when its sample is
// shorter than 3 s, below 0.01 when shorter than 6 s. `level` is the sound's random volume
// times the requested volume over the attenuation at the distance.
bool isCulledOneShot(float level, float sampleLength);

// One started sound, from its play request until the update removes it.
struct PlayingSound {
    int32_t id = -1;
    int32_t ownerActorId = -1;
    float volume = 1.0f;       // drawn in the definition's [minVol, maxVol)
    float currentLevel = 0.0f; // applied now
    float targetLevel = 0.0f;  // asked for by the caller
    float attenuation1 = 0.0f;
    float attenuation2 = 0.0f;
    float attenuation3 = 0.0f;
    float pitch = 1.0f;        // drawn in the definition's [minFreq, maxFreq)
    float pitchFactor = 1.0f;  // asked for by the caller
    bool paused = false;
    bool ownPaused = false;
    bool stopped = false;
    bool loop = false;
    std::string definitionName;
    std::string fileName;
    SoundSample* sample = nullptr;
    SoundStream* stream = nullptr;
    std::unique_ptr<CAudio> voice;
};

class SoundEngine {
public:
    SoundEngine();
    ~SoundEngine();
    SoundEngine(const SoundEngine&) = delete;
    SoundEngine& operator=(const SoundEngine&) = delete;

    // Logs "Sound engine: Initializing", shuts a previous start down, makes the four
    // category lists and opens the device and the decoder.
    bool init();
    bool initDirectSound();
    // Joins the decoder before any voice, stream or sample is freed; closes the device.
    void shutdown();
    // Frees every playing sound (under the audio mutex).
    void releaseAll();
    // Loads the samples of the sound definitions.
    void loadSounds();

    // The sound id, or -1 when nothing plays.
    int32_t playSound(const std::string& name, bool loop, float volume, float pitch);
    // Bound to the actor; `flag` non-zero loops. Quiet, short one-shots are not played.
    int32_t playPositionalSound(const std::string& name, int32_t ownerActorId, int32_t flag, float volume, float pitch);
    // Fades the sound out, or ends it at once with `immediately`.
    void stopSound(int32_t soundId, bool immediately);
    // Fades out every sound of that name bound to the actor.
    void stopActorSound(const std::string& name, int32_t ownerActorId);
    void stopCategory(int category);
    void stopAll();
    void pauseCategory(int category);
    void resumeCategory(int category);
    void pauseSound(int32_t soundId);
    void resumeSound(int32_t soundId);
    // Clamped to 0..2; NaN changes nothing. A started sound fades to it.
    void setVolume(int32_t soundId, float level);
    float getVolume(int32_t soundId) const;
    void setPitch(int32_t soundId, float factor);
    float getPitch(int32_t soundId) const;
    // Listed (also while fading out after a stop).
    bool isPlaying(int32_t soundId) const;
    bool isDefinitionPlaying(const std::string& name) const;
    int countRecentStreams() const;
    // Ticks, starts, fades and removes the sounds; the listener is the player.
    void update(float dt, float listenerX, float listenerY);

    // For the tests: the playing sounds by id, read only.
    struct SoundView {
        std::string name;
        int32_t actorId = -1;
        int32_t flag = 0;
        float volume = 0.0f; // the level asked for
        float pitch = 1.0f;  // the caller's pitch factor
    };
    const std::map<int32_t, SoundView>& playingSounds() const;
    const std::vector<std::unique_ptr<PlayingSound>>& category(int category) const { return categories_[category]; }
    bool hasDevice() const { return device_ != nullptr; }
    platform::AudioDevice* device() const { return device_.get(); }
    OggDecoderThread* decoder() const { return decoder_.get(); }
    SampleTable& samples() { return samples_; }
    float listenerX() const { return listenerX_; }
    float listenerY() const { return listenerY_; }
    // Test hook: open the device without output, so tests pull the mixer themselves.
    static void setPulledOutputForTests(bool pulled);
    // Test hook: the decoder is made but its thread not started; tests step its passes.
    static void holdDecoderThreadForTests(bool held);

private:
    int32_t start(SoundDefinition& definition, const std::string& name, const std::string& file, SoundSample& sample,
        int32_t ownerActorId, bool loop, float volume, float pitch, float randomVolume, bool positional);
    void remove(int category, size_t index);

    int32_t minFrequency_ = 100;
    int32_t maxFrequency_ = 200000;
    SampleTable samples_;
    std::array<std::vector<std::unique_ptr<PlayingSound>>, kSoundCategoryCount> categories_;
    bool listsMade_ = false;
    float listenerX_ = 0.0f;
    float listenerY_ = 0.0f;
    int32_t nextSoundId_ = 0;
    std::unique_ptr<OggDecoderThread> decoder_;
    std::unique_ptr<platform::AudioDevice> device_;
    mutable std::map<int32_t, SoundView> view_;
};

SoundEngine& getSoundEngine();
