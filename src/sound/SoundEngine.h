#pragma once
// The sound engine: sound categories 0 ambient, 1 default, 2 top, 3 gui. For now a
// stand-in without a device: it logs its start, keeps each category's pause state and
// notes the engine's calls. Main thread only.
#include <array>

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

    bool initialized() const { return initialized_; }
    bool categoryPaused(int category) const;

private:
    bool initialized_ = false;
    std::array<bool, kSoundCategoryCount> paused_{};
};

SoundEngine& getSoundEngine();
