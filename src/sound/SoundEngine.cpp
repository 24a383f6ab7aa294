#include "sound/SoundEngine.h"

#include <algorithm>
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
    sounds_.clear();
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

int32_t SoundEngine::playPositionalSound(const std::string& name, int32_t actorId, int32_t flag, float volume,
                                         float pitch) {
    if (name.empty()) return -1;
    const int32_t soundId = nextSoundId_++;
    sounds_[soundId] = PlayingSound{name, actorId, flag, std::clamp(volume, 0.0f, 2.0f), pitch};
    return soundId;
}

int32_t SoundEngine::playSound(const std::string& name, float volume, float pitch) {
    return playPositionalSound(name, -1, 0, volume, pitch);
}

int32_t SoundEngine::playSound(const std::string& name, bool loop, float volume, float pitch) {
    return playPositionalSound(name, -1, loop ? 1 : 0, volume, pitch);
}

bool SoundEngine::isDefinitionPlaying(const std::string& name) const {
    for (const auto& entry : sounds_)
        if (entry.second.name == name) return true;
    return false;
}

void SoundEngine::stopActorSound(const std::string& name, int32_t actorId) {
    std::erase_if(sounds_, [&](const auto& entry) { return entry.second.name == name && entry.second.actorId == actorId; });
}

void SoundEngine::stopSound(int32_t soundId, bool immediately) {
    noteStandInCall("SoundEngine::stopSound " + std::to_string(soundId) + (immediately ? " immediately" : ""));
    sounds_.erase(soundId);
}

void SoundEngine::stopAll() {
    noteStandInCall("SoundEngine::stopAll");
    sounds_.clear();
}

void SoundEngine::releaseAll() {
    noteStandInCall("SoundEngine::releaseAll");
    sounds_.clear();
}

bool SoundEngine::isPlaying(int32_t soundId) const {
    return sounds_.count(soundId) != 0;
}

void SoundEngine::setVolume(int32_t soundId, float volume) {
    auto it = sounds_.find(soundId);
    if (it != sounds_.end()) it->second.volume = std::clamp(volume, 0.0f, 2.0f);
}

float SoundEngine::getVolume(int32_t soundId) const {
    auto it = sounds_.find(soundId);
    return it == sounds_.end() ? 0.0f : it->second.volume;
}

void SoundEngine::setPitch(int32_t soundId, float pitch) {
    auto it = sounds_.find(soundId);
    if (it != sounds_.end()) it->second.pitch = pitch;
}

float SoundEngine::getPitch(int32_t soundId) const {
    auto it = sounds_.find(soundId);
    return it == sounds_.end() ? 0.0f : it->second.pitch;
}

bool SoundEngine::categoryPaused(int category) const {
    return category >= 0 && category < kSoundCategoryCount && paused_[category];
}

SoundEngine& getSoundEngine() {
    static SoundEngine engine;
    return engine;
}
