/*
 * Picks the music track played through the sound engine. It holds at most one map track id and one
 * override id (combat or script track), with -1 meaning none. Start calls stop what is playing and
 * record new ids. update, once per frame, advances the fade, applies the level and forgets ids of
 * tracks that no longer play. When nothing plays, it counts down a random pause and then plays the
 * map track once. Some stops leave the override id set until update sees the track has ended.
 */
#include "sound/MusicController.h"

#include "content/SoundDefinition.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "sound/SoundEngine.h"

// The first map track waits 30 to 60 seconds.
MusicController::MusicController() : pauseRemaining_(randomDouble(30.0, 60.0)) {}

float MusicController::musicLevel() {
    const double m = getOptions().musicVolume;
    // Example: music volume 0.5 gives 0.25.
    return static_cast<float>(m * m);
}

void MusicController::drawPause(const std::string& name) {
    // An unknown name leaves the current pause unchanged.
    if (const SoundDefinition* definition = InfoHandler::getSound(name))
        pauseRemaining_ = randomDouble(definition->backgroundMusicTimeMin, definition->backgroundMusicTimeMax);
}

void MusicController::setMapMusic(const std::string& name) {
    fadingOut_ = false;
    fadeLevel_ = 1.0;
    mapMusicName_ = name;
    SoundEngine& sound = getSoundEngine();
    if (mapTrackId_ >= 0) {
        sound.stopSound(mapTrackId_, true);
        mapTrackId_ = -1;
    }
    if (overrideTrackId_ >= 0) sound.stopSound(overrideTrackId_, false); // its id stays until it has ended
    if (!name.empty()) drawPause(name);
}

void MusicController::startCombatMusic() {
    SoundEngine& sound = getSoundEngine();
    if (overrideTrackId_ >= 0) {
        // An override already playing (script or combat) is replaced only if combatMayInterrupt_
        // is set. It starts false and only playTrack changes it.
        if (!combatMayInterrupt_) return;
        sound.stopSound(overrideTrackId_, false);
    }
    fadingOut_ = false;
    fadeLevel_ = 1.0;
    if (mapTrackId_ >= 0) {
        sound.stopSound(mapTrackId_, false);
        mapTrackId_ = -1;
    }
    overrideTrackId_ = sound.playSound("music_combat", true, 1.0f, 1.0f);
    sound.setVolume(overrideTrackId_, musicLevel());
    // combatMusicActive_ is set only when the engine returned a track id.
    if (overrideTrackId_ >= 0) combatMusicActive_ = true;
}

void MusicController::stopCombatMusic() {
    // Stops only a combat track this controller started. The id is cleared later by update.
    if (!combatMusicActive_) return;
    combatMusicActive_ = false;
    getSoundEngine().stopSound(overrideTrackId_, false);
}

void MusicController::playTrack(const std::string& name, bool loop) {
    fadingOut_ = false;
    fadeLevel_ = 1.0;
    combatMusicActive_ = false;
    SoundEngine& sound = getSoundEngine();
    if (mapTrackId_ >= 0) {
        sound.stopSound(mapTrackId_, false);
        mapTrackId_ = -1;
    }
    if (overrideTrackId_ >= 0) sound.stopSound(overrideTrackId_, false);
    const SoundDefinition* definition = InfoHandler::getSound(name);
    // A track without a definition may be interrupted by combat.
    combatMayInterrupt_ = definition ? definition->combatMusicCanInterrupt : true;
    overrideTrackId_ = sound.playSound(name, loop, 1.0f, 1.0f);
    sound.setVolume(overrideTrackId_, musicLevel());
}

void MusicController::fadeOut() { fadingOut_ = true; }

void MusicController::update(bool mayStart, double dt) {
    SoundEngine& sound = getSoundEngine();
    if (fadingOut_) {
        // Fading at 0.2 per second takes 5 seconds from full to silence.
        fadeLevel_ -= 0.2 * dt;
        if (fadeLevel_ < 0.0) {
            fadingOut_ = false;
            // fadeLevel_ stays 0 until setMapMusic, startCombatMusic or playTrack resets it to 1,
            // so later map plays stay silent.
            fadeLevel_ = 0.0;
            if (mapTrackId_ >= 0) sound.stopSound(mapTrackId_, false);
            if (overrideTrackId_ >= 0) sound.stopSound(overrideTrackId_, false);
            mapTrackId_ = -1;
            overrideTrackId_ = -1;
        }
    }
    const float level = static_cast<float>(musicLevel() * fadeLevel_);
    // Forgetting the id of a track that ended is what lets the pause countdown below start.
    if (sound.isPlaying(mapTrackId_)) sound.setVolume(mapTrackId_, level);
    else mapTrackId_ = -1;
    if (sound.isPlaying(overrideTrackId_)) sound.setVolume(overrideTrackId_, level);
    else overrideTrackId_ = -1;
    // The countdown runs only while no track plays and mayStart is true, so a conversation freezes
    // it.
    if (mayStart && mapTrackId_ < 0 && overrideTrackId_ < 0 && !mapMusicName_.empty()) {
        pauseRemaining_ -= dt;
        if (pauseRemaining_ < 0.0) {
            // The next pause is drawn as the track starts, so the countdown after this play begins
            // from a new value.
            drawPause(mapMusicName_);
            mapTrackId_ = sound.playSound(mapMusicName_, false, 1.0f, 1.0f);
            // The first frame plays at the music level without the fade. The next update applies
            // the fade.
            sound.setVolume(mapTrackId_, musicLevel());
        }
    }
}

MusicController& getMusicController() {
    // Created on first call and kept for the rest of the run.
    static MusicController controller;
    return controller;
}
