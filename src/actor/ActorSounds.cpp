// Sounds at an actor: one-off sounds that follow it, and looping sounds it remembers by
// name (at most one per name) so that they can be stopped later. A remembered loop whose
// sound cannot start keeps its entry with the id -1 (nothing plays).
#include <algorithm>

#include "actor/Actor.h"
#include "sound/SoundEngine.h"

namespace {
constexpr int32_t kNoLooping = 0;
constexpr int32_t kLooping = 1;
} // namespace

int32_t Actor::playSound(const std::string& name) {
    if (name.empty()) return 0;
    return getSoundEngine().playPositionalSound(name, id, kNoLooping, 1.0f, 1.0f);
}

void Actor::stopSound(const std::string& name) {
    if (name.empty()) return;
    getSoundEngine().stopActorSound(name, id);
}

int32_t Actor::startLoopSound(const std::string& name) {
    SoundEngine& sound = getSoundEngine();
    auto it = std::find_if(loopSounds.begin(), loopSounds.end(),
                           [&](const ActorLoopSound& entry) { return entry.name == name; });
    if (it != loopSounds.end()) {
        if (sound.isPlaying(it->soundId)) return it->soundId;
        // The actor keeps its loop while it cannot be heard (no device, a missing sound):
        // the entry stays with -1, so a save still holds it and a later call tries again.
        it->soundId = sound.playPositionalSound(name, id, kLooping, 1.0f, 1.0f);
        return it->soundId;
    }
    const int32_t soundId = sound.playPositionalSound(name, id, kLooping, 1.0f, 1.0f);
    if (soundId >= 0) loopSounds.push_back(ActorLoopSound{name, soundId});
    return soundId;
}

void Actor::stopLoopSound(const std::string& name) {
    auto it = std::find_if(loopSounds.begin(), loopSounds.end(),
                           [&](const ActorLoopSound& entry) { return entry.name == name; });
    if (it == loopSounds.end()) return;
    getSoundEngine().stopSound(it->soundId, false);
    loopSounds.erase(it);
}

void Actor::stopAllLoopSounds() {
    for (const ActorLoopSound& sound : loopSounds) getSoundEngine().stopSound(sound.soundId, false);
    loopSounds.clear();
}
