/*
 * Implements the engine declared in SoundEngine.h. A play request resolves a definition name to a
 * loaded sample, takes a free decoder stream from it, opens a `CAudio` voice on that stream
 * through the decoder thread, and appends a `PlayingSound` to the category list chosen by the
 * definition's bus. `update`, called once per frame, ticks each voice, removes finished ones,
 * starts voices once they have data, fades `currentLevel` toward `targetLevel` and pushes volume,
 * pan and pitch to the voice. A stream's `users` count is raised in `start` and lowered in
 * `remove` and `releaseAll`, which is what lets `acquireStream` hand that stream to a later play.
 */
#include "sound/SoundEngine.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "actor/Actor.h"
#include "content/SoundDefinition.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "sound/SoundProfilerSections.h"
#include "world/World.h"

namespace soundengine {
namespace {
// Both test flags are read only in `initDirectSound`, so they must be set before `init` to have
// any effect.
bool pulledOutputForTests = false;
bool decoderThreadHeldForTests = false;

// The actor a positional sound is bound to, or null when it (or the world) is gone.
Actor* ownerOf(int32_t actorId) { return currentWorld ? currentWorld->getActor(actorId) : nullptr; }
} // namespace
} // namespace soundengine

// The match is exact and case-sensitive, so an empty or misspelled bus lands in category 1.
int soundCategoryOfBus(const std::string& bus) {
    if (bus == "ambient") return 0;
    if (bus == "top") return 2;
    if (bus == "gui") return 3;
    return 1;
}

// Example: level 0.015 with a 2.5 s sample is culled by the first test. The same level with a 4 s
// sample passes both tests and plays. A sample of 6 s or longer is never culled.
bool isCulledOneShot(float level, float sampleLength) {
    return (level < 0.02f && sampleLength < 3.0f) || (level < 0.01f && sampleLength < 6.0f);
}

SoundEngine::SoundEngine() = default;

SoundEngine::~SoundEngine() { shutdown(); }

void SoundEngine::setPulledOutputForTests(bool pulled) { soundengine::pulledOutputForTests = pulled; }

void SoundEngine::holdDecoderThreadForTests(bool held) { soundengine::decoderThreadHeldForTests = held; }

// `shutdown` runs first, so a second `init` frees the previous device, decoder, sounds and
// samples. Because `samples_` is emptied, `loadSounds` must follow every `init` for plays to find
// their files. `listsMade_` is set even when the device fails, so `update` still runs.
bool SoundEngine::init() {
    getGameLog().writeText("Sound engine: Initializing\n");
    shutdown();
    for (auto& list : categories_) list.clear();
    listsMade_ = true;
    return initDirectSound();
}

// On failure `device_` stays null and no decoder is made. The decoder keeps the raw device
// pointer, so the device must outlive it; `shutdown` keeps that order.
bool SoundEngine::initDirectSound() {
    auto device = std::make_unique<platform::AudioDevice>();
    const int32_t result = device->open(!soundengine::pulledOutputForTests);
    if (result != 0) {
        getGameLog().writeText(std::string("Failed in ") + device->failedStep() + " " + std::to_string(result) + "\n");
        return false; // no device: every play returns -1
    }
    device_ = std::move(device);
    minFrequency_ = device_->minFrequency();
    maxFrequency_ = device_->maxFrequency();
    decoder_ = std::make_unique<OggDecoderThread>(device_.get());
    if (!soundengine::decoderThreadHeldForTests) decoder_->start();
    getGameLog().writeText("Directsound initialized.\n");
    return true;
}

// Teardown order matters. The decoder is stopped and joined before anything it reads is freed.
// Voices are detached once the decoder is gone and before `releaseAll` destroys them. Samples,
// which own the streams the sounds point at, go after the sounds, and the device closes last.
void SoundEngine::shutdown() {
    if (decoder_) {
        decoder_->stopAllStreams();
        decoder_->join();
        decoder_.reset();
        for (auto& list : categories_)
            for (auto& sound : list) sound->voice->detach();
    }
    releaseAll();
    samples_.clear(); // clears every decoder state, closing streamed files
    if (device_) device_->close();
    device_.reset();
}

// `users` is zeroed rather than decremented because every sound of every stream is dropped here.
void SoundEngine::releaseAll() {
    std::lock_guard<std::mutex> lock(audioMutex);
    for (auto& list : categories_) {
        for (auto& sound : list) {
            if (sound->stream) sound->stream->users = 0;
            sound->voice.reset();
        }
        list.clear();
    }
}

void SoundEngine::loadSounds() { loadSoundSamples(samples_); }

// `pickRandomFile` may name a file whose load failed, which gives -1. A non-positional sound gets
// owner -1 and draws its own volume in `start`.
int32_t SoundEngine::playSound(const std::string& name, bool loop, float volume, float pitch) {
    ProfilerScope section(soundsections::kPlaySound);
    if (!device_) return -1;
    SoundDefinition* definition = InfoHandler::getSound(name);
    if (!definition) return -1;
    const std::string file = definition->pickRandomFile();
    auto found = samples_.find(file);
    if (found == samples_.end()) return -1;
    return start(*definition, name, file, *found->second, -1, loop, volume, pitch, 0.0f, false);
}

// The owner's distance uses the listener position stored by the last `update`, scaled by 0.4. The
// attenuation is a1·d² + a2·d + a3. Example: owner at (10,0), listener at (0,0) gives d = 4;
// factors 0.01, 0.1, 1 give 1.56; random volume 0.5 times volume 0.05 gives 0.016, so a sample
// under 3 s is culled. Loops and sounds without a live owner are never culled.
int32_t SoundEngine::playPositionalSound(const std::string& name, int32_t ownerActorId, int32_t flag, float volume,
    float pitch) {
    ProfilerScope section(soundsections::kPlayPositionalSound);
    if (!device_) return -1;
    SoundDefinition* definition = InfoHandler::getSound(name);
    if (!definition) return -1;
    const bool loop = flag != 0;
    const float randomVolume = randomFloat(definition->minVol, definition->maxVol);
    const std::string file = definition->pickRandomFile();
    auto found = samples_.find(file);
    if (found == samples_.end()) return -1;
    if (!loop) {
        if (const Actor* owner = soundengine::ownerOf(ownerActorId)) {
            const float d = 0.4f * std::hypot(owner->getX() - listenerX_, owner->getY() - listenerY_);
            const float v = randomVolume * volume /
                ((definition->atnFactor1 * d + definition->atnFactor2) * d + definition->atnFactor3);
            if (isCulledOneShot(v, found->second->length)) return -1;
        }
    }
    return start(*definition, name, file, *found->second, ownerActorId, loop, volume, pitch, randomVolume, true);
}

// `users` is raised before the voice opens and undone if opening fails, so a failed play leaves
// the stream free. A failed play does not consume an id.
int32_t SoundEngine::start(SoundDefinition& definition, const std::string& name, const std::string& file,
    SoundSample& sample, int32_t ownerActorId, bool loop, float volume, float pitch, float randomVolume,
    bool positional) {
    SoundStream* stream = sample.acquireStream(decoder_.get());
    if (!stream) return -1;
    ++stream->users;
    getGameLog().writeText("Play sound " + file + "\n");
    const int category = soundCategoryOfBus(definition.bus);
    auto sound = std::make_unique<PlayingSound>();
    sound->definitionName = name;
    sound->fileName = file;
    sound->id = nextSoundId_;
    sound->targetLevel = volume;
    sound->ownerActorId = ownerActorId;
    sound->pitch = randomFloat(definition.minFreq, definition.maxFreq);
    sound->pitchFactor = pitch;
    sound->volume = positional ? randomVolume : randomFloat(definition.minVol, definition.maxVol);
    sound->sample = &sample;
    sound->stream = stream;
    sound->loop = loop;
    // Loops start silent and `update` fades them in. Example: target 1 and dt 0.1 give a factor of
    // 0.5, so the level goes 0.5, then 0.75. One-shots start at their full level.
    sound->currentLevel = loop ? 0.0f : sound->targetLevel;
    // Attenuation is copied only for positional plays; other sounds keep zeros, and `update` never
    // positions them.
    if (positional) {
        sound->attenuation1 = definition.atnFactor1;
        sound->attenuation2 = definition.atnFactor2;
        sound->attenuation3 = definition.atnFactor3;
    }
    sound->voice = std::make_unique<CAudio>();
    if (!sound->voice->open(stream->vorbisFile.get(), file, decoder_.get(), loop, sample.format,
            definition.randomizePosition, sample.length)) {
        --stream->users;
        return -1;
    }
    categories_[category].push_back(std::move(sound));
    return nextSoundId_++;
}

// `erase` shifts the later sounds down, so an index loop calling this must not advance its index
// (`update` continues without `++i`).
void SoundEngine::remove(int category, size_t index) {
    auto& list = categories_[category];
    PlayingSound& sound = *list[index];
    sound.voice.reset();
    if (sound.stream) --sound.stream->users;
    list.erase(list.begin() + static_cast<std::ptrdiff_t>(index));
}

// Without `immediately`, only `stopped` is set and `update` fades the sound to 0. With
// `immediately`, the first match is stopped and removed at once, and the search returns.
void SoundEngine::stopSound(int32_t soundId, bool immediately) {
    ProfilerScope section(soundsections::kStopVoice);
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        for (size_t i = 0; i < categories_[c].size(); ++i) {
            PlayingSound& sound = *categories_[c][i];
            if (sound.id != soundId) continue;
            sound.stopped = true;
            if (immediately) {
                sound.voice->stop();
                remove(c, i);
                return;
            }
        }
    }
}

// Every matching sound is marked, and each fades out through `update`.
void SoundEngine::stopActorSound(const std::string& name, int32_t ownerActorId) {
    for (auto& list : categories_)
        for (auto& sound : list)
            if (sound->ownerActorId == ownerActorId && sound->definitionName == name) sound->stopped = true;
}

// The voices are stopped directly and `stopped` is not set. An out-of-range category does nothing.
void SoundEngine::stopCategory(int category) {
    if (category < 0 || category >= kSoundCategoryCount) return;
    for (auto& sound : categories_[category]) sound->voice->stop();
}

void SoundEngine::stopAll() {
    for (int c = 0; c < kSoundCategoryCount; ++c) stopCategory(c);
}

// `paused` is the category pause, kept apart from `ownPaused`, which `pauseSound` sets.
void SoundEngine::pauseCategory(int category) {
    if (category < 0 || category >= kSoundCategoryCount) return;
    for (auto& sound : categories_[category]) {
        if (sound->paused) continue;
        sound->paused = true;
        sound->voice->setPaused(true);
    }
}

// Restores `paused` to the sound's own flag, so a sound paused by `pauseSound` stays paused after
// its category resumes.
void SoundEngine::resumeCategory(int category) {
    if (category < 0 || category >= kSoundCategoryCount) return;
    for (auto& sound : categories_[category]) {
        if (sound->paused == sound->ownPaused) continue;
        sound->paused = sound->ownPaused;
        sound->voice->setPaused(sound->paused);
    }
}

// Only `ownPaused` changes. It is read when `update` decides to start a voice and when
// `resumeCategory` restores `paused`, so on a voice already running it has no effect until a
// category resume.
void SoundEngine::pauseSound(int32_t soundId) {
    for (auto& list : categories_)
        for (auto& sound : list)
            if (sound->id == soundId) sound->ownPaused = true;
}

void SoundEngine::resumeSound(int32_t soundId) {
    for (auto& list : categories_)
        for (auto& sound : list)
            if (sound->id == soundId) sound->ownPaused = false;
}

// NaN is rejected first because `std::clamp` returns NaN unchanged. A started, unpaused sound only
// gets a new target and fades to it. A sound not yet started, or paused, jumps straight to the
// level.
void SoundEngine::setVolume(int32_t soundId, float level) {
    if (std::isnan(level)) return;
    level = std::clamp(level, 0.0f, 2.0f);
    for (auto& list : categories_) {
        for (auto& sound : list) {
            if (sound->id != soundId) continue;
            if (!sound->paused && sound->voice->started()) {
                sound->targetLevel = level;
            } else {
                sound->currentLevel = level;
                sound->targetLevel = level;
            }
        }
    }
}

// Returns the asked-for level, not the current faded level; an unlisted id gives 0.
float SoundEngine::getVolume(int32_t soundId) const {
    for (const auto& list : categories_)
        for (const auto& sound : list)
            if (sound->id == soundId) return sound->targetLevel;
    return 0.0f;
}

void SoundEngine::setPitch(int32_t soundId, float factor) {
    for (auto& list : categories_)
        for (auto& sound : list)
            if (sound->id == soundId) sound->pitchFactor = factor;
}

float SoundEngine::getPitch(int32_t soundId) const {
    for (const auto& list : categories_)
        for (const auto& sound : list)
            if (sound->id == soundId) return sound->pitchFactor;
    return 0.0f;
}

// True from the play until removal, including before the voice starts and while it fades out.
bool SoundEngine::isPlaying(int32_t soundId) const {
    for (const auto& list : categories_)
        for (const auto& sound : list)
            if (sound->id == soundId) return true;
    return false;
}

bool SoundEngine::isDefinitionPlaying(const std::string& name) const {
    for (const auto& list : categories_)
        for (const auto& sound : list)
            if (sound->definitionName == name) return true;
    return false;
}

int SoundEngine::countRecentStreams() const { return decoder_ ? decoder_->countRecentStreams() : 0; }

// Runs only after `init`. Each sound is ticked, removed if finished, started when ready, faded,
// and then given its volume or position. The listener is stored after the loop, so positional
// culling uses this frame's position.
void SoundEngine::update(float dt, float lx, float ly) {
    if (!listsMade_) return;
    for (int c = 0; c < kSoundCategoryCount; ++c) {
        auto& list = categories_[c];
        for (size_t i = 0; i < list.size();) {
            PlayingSound& s = *list[i];
            CAudio& voice = *s.voice;
            {
                ProfilerScope section(soundsections::kSoundUpdate);
                voice.tick(dt);
            }
            if (voice.isFinished()) {
                ProfilerScope section(soundsections::kRemove);
                remove(c, i);
                continue;
            }
            // Category 0 is never positioned, even when it has an owner.
            const bool positional = c != 0 && s.ownerActorId >= 0;
            // A voice starts only once the decoder has given it data, and only if it is neither
            // stopped nor paused by its own flag.
            if (!voice.started() && voice.hasData() && !s.stopped && !s.ownPaused) {
                ProfilerScope section(soundsections::kSoundStart);
                const Actor* owner = positional ? soundengine::ownerOf(s.ownerActorId) : nullptr;
                // A positional sound whose owner is gone is marked stopped and never started.
                if (positional && !owner) {
                    s.stopped = true;
                } else if (owner) {
                    voice.updatePositional(s.volume * s.currentLevel, owner->getX(), owner->getY(), lx, ly,
                        s.attenuation1, s.attenuation2, s.attenuation3);
                } else {
                    voice.setVolume(s.volume * s.currentLevel);
                }
                // The frequency passed is the drawn pitch times the caller's factor, together with
                // the device's frequency range.
                voice.setFrequency(s.pitch * s.pitchFactor, minFrequency_, maxFrequency_);
                if (!s.stopped) voice.start();
            }
            // The fade below runs only for a started, unpaused voice, so one that has not started
            // or is paused is stopped at once.
            if (s.stopped) {
                s.targetLevel = 0.0f;
                if (!voice.started() || s.paused) voice.stop();
            }
            if (voice.started() && !s.paused) {
                {
                    ProfilerScope section(soundsections::kSoundUpdateVolume);
                    if (s.currentLevel != s.targetLevel) {
                        // A one-shot's level comes unclamped from the caller's volume, so the fade
                        // starts from within 0..2.
                        const float clamped = std::clamp(s.currentLevel, 0.0f, 2.0f);
                        // At most the whole way in one step, however long the step was.
                        s.currentLevel = clamped + (s.targetLevel - clamped) * std::min(dt * 5.0f, 1.0f);
                    }
                    // Example: from 1 toward 0 with dt 0.05, each step keeps 75%, so the voice
                    // stops once the level drops under 0.0001. A dt of 0.2 or more gets there in
                    // one step.
                    if (s.stopped && s.targetLevel < 0.0001f && s.currentLevel < 0.0001f) voice.stop();
                }
                // The position is refreshed every update from the owner. If the owner is gone, the
                // sound is marked stopped and fades on later updates.
                if (positional) {
                    if (const Actor* owner = soundengine::ownerOf(s.ownerActorId))
                        voice.updatePositional(s.volume * s.currentLevel, owner->getX(), owner->getY(), lx, ly,
                            s.attenuation1, s.attenuation2, s.attenuation3);
                    else
                        s.stopped = true;
                } else {
                    voice.setVolume(s.volume * s.currentLevel);
                }
            }
            ++i;
        }
    }
    listenerX_ = lx;
    listenerY_ = ly;
}

// `view_` is rebuilt on each call, so the returned reference changes with the next call.
const std::map<int32_t, SoundEngine::SoundView>& SoundEngine::playingSounds() const {
    view_.clear();
    for (const auto& list : categories_)
        for (const auto& sound : list)
            view_.emplace(sound->id, SoundView{sound->definitionName, sound->ownerActorId, sound->loop ? 1 : 0,
                                         sound->targetLevel, sound->pitchFactor});
    return view_;
}

// Built on first use; its destructor runs `shutdown` at program exit.
SoundEngine& getSoundEngine() {
    static SoundEngine engine;
    return engine;
}
