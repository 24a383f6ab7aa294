#pragma once
// The sound engine: sound categories 0 ambient, 1 default, 2 top, 3 gui. For now a
// stand-in without a device: it logs its start, keeps each category's pause state and
// notes the engine's calls. Main thread only.
#include <array>
#include <cstdint>
#include <map>
#include <string>

constexpr int kSoundCategoryCount = 4;

class SoundEngine {
public:
    // Logs "Sound engine: Initializing", shuts down a previous device, opens a new one.
    void init();
    // Frees all sounds and closes the device.
    void shutdown();
    // Loads the samples of the sound definitions.
    void loadSounds();
    // Pauses the sounds of the category (0..3) that are not yet paused.
    void pauseCategory(int category);
    // Gives the sounds of the category back their own pause state.
    void resumeCategory(int category);

    // Positional sounds bound to an actor. For now no sample plays: each call gets the
    // next id and the sound counts as playing until it is stopped.
    // Plays a definition bound to the actor (flag 0, or the looping flag); the sound id,
    // or -1 when nothing plays (an empty name).
    int32_t playPositionalSound(const std::string& name, int32_t actorId, int32_t flag, float volume, float pitch);
    // Stops every sound of that name bound to the actor.
    void stopActorSound(const std::string& name, int32_t actorId);
    // Asks a sound to stop (at once with the flag); the call is noted.
    void stopSound(int32_t soundId, bool immediately);
    // Stops every playing sound of all categories; the call is noted.
    void stopAll();
    // Frees every playing sound; the call is noted.
    void releaseAll();
    // The sound is still in one of the category lists.
    bool isPlaying(int32_t soundId) const;
    // Clamped to 0..2.
    void setVolume(int32_t soundId, float volume);
    // 0 when there is no such sound.
    float getVolume(int32_t soundId) const;
    void setPitch(int32_t soundId, float pitch);
    float getPitch(int32_t soundId) const;
    // Plays a sound definition not bound to an actor; the sound id, or -1 when nothing
    // plays (an empty name).
    int32_t playSound(const std::string& name, float volume, float pitch);
    // The same, looping while `loop` is set (flag 1) until it is stopped.
    int32_t playSound(const std::string& name, bool loop, float volume, float pitch);
    // A sound started from that definition still plays.
    bool isDefinitionPlaying(const std::string& name) const;

    struct PlayingSound {
        std::string name;
        int32_t actorId = -1;
        int32_t flag = 0;
        float volume = 1.0f;
        float pitch = 1.0f;
    };
    // The sounds playing, by id (for the tests).
    const std::map<int32_t, PlayingSound>& playingSounds() const { return sounds_; }

    bool initialized() const { return initialized_; }
    bool categoryPaused(int category) const;

private:
    bool initialized_ = false;
    std::array<bool, kSoundCategoryCount> paused_{};
    std::map<int32_t, PlayingSound> sounds_;
    int32_t nextSoundId_ = 0;
};

SoundEngine& getSoundEngine();
