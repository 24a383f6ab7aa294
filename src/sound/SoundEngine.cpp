#include "sound/SoundEngine.h"

#include <string>

#include "engine/GameLog.h"
#include "engine/StandInCalls.h"

void SoundEngine::init() {
    getGameLog().writeText("Sound engine: Initializing\n");
    shutdown();
    initialized_ = true;
    paused_.fill(false);
    noteStandInCall("SoundEngine::init");
}

void SoundEngine::shutdown() {
    if (!initialized_) return;
    initialized_ = false;
    noteStandInCall("SoundEngine::shutdown");
}

void SoundEngine::loadSounds() {
    noteStandInCall("SoundEngine::loadSounds");
}

void SoundEngine::pauseCategory(int category) {
    if (category < 0 || category >= kSoundCategoryCount) return;
    paused_[category] = true;
    noteStandInCall("SoundEngine::pauseCategory " + std::to_string(category));
}

void SoundEngine::resumeCategory(int category) {
    if (category < 0 || category >= kSoundCategoryCount) return;
    paused_[category] = false;
    noteStandInCall("SoundEngine::resumeCategory " + std::to_string(category));
}

bool SoundEngine::categoryPaused(int category) const {
    return category >= 0 && category < kSoundCategoryCount && paused_[category];
}

SoundEngine& getSoundEngine() {
    static SoundEngine engine;
    return engine;
}
