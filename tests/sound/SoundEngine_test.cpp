// The engine through its play requests and updates, on a device opened without output
// (the decoder thread runs; the tests wait for its first block where a start needs it).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "engine/GameLog.h"
#include "engine/Options.h"
#include "sound/SoundEngine.h"
#include "sound/SoundFixture.h"
#include "world/World.h"

namespace soundenginetest {
namespace {

using contenttest::reports;
using platform::AudioDevice;
using soundtest::asText;
using soundtest::sineOgg;

// A content root with two sine files (0.5 s and 2.0 s), one definition per bus name plus "tone",
// "long" and "streamed", and a fresh SoundEngine that is built but not initialised; each test
// calls start() itself, so a failing init can be tested too.
class Engine : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        // Pulled output is switched on before the engine is made, so the mixing is driven by the
        // tests (device()->mix) rather than by an output device.
        SoundEngine::setPulledOutputForTests(true);
        // The option and the world are saved here and put back in TearDown; with the volume at 1.0
        // the tests compare levels directly against the values they pass to the play calls.
        savedVolume_ = getOptions().soundVolume;
        getOptions().soundVolume = 1.0;
        savedWorld_ = currentWorld;
        // With no world, any actor id a positional play names cannot be found, which
        // GoneOwnerStopsItsSound relies on.
        currentWorld = nullptr;
        const std::string tone = asText(sineOgg(0.5));
        modSound("sound/tone.ogg", tone);
        modSound("sound/long.ogg", asText(sineOgg(2.0)));
        // "Ambient" differs from "ambient" only in case; CategoriesComeFromTheBus expects it in
        // category 1, not 0.
        const char* buses[] = {"ambient", "ingame", "top", "gui", "Ambient"};
        for (const char* bus : buses) {
            define(std::string("bus_") + bus, {"sound/tone.ogg"}).bus = bus;
        }
        define("tone", {"sound/tone.ogg"});
        define("long", {"sound/long.ogg"});
        define("streamed", {"sound/long.ogg"}, true); // shares the file: loaded once, in memory
        // Every test gets a new engine, so ids, pools and decoder slots start empty.
        engine = std::make_unique<SoundEngine>();
    }
    void TearDown() override {
        // The engine is destroyed first, while the hold and failure switches the test set are
        // still in force; the static switches are then cleared so they cannot carry into the next
        // test.
        engine.reset();
        SoundEngine::holdDecoderThreadForTests(false);
        AudioDevice::setFailureForTests(AudioDevice::Failure::None);
        SoundEngine::setPulledOutputForTests(false);
        getOptions().soundVolume = savedVolume_;
        currentWorld = savedWorld_;
        SoundFixture::TearDown();
    }
    void start() {
        // Calling start() again reinitialises the engine, as IdsGrowFromZeroAcrossReinitialisation
        // does.
        ASSERT_TRUE(engine->init());
        engine->loadSounds();
    }
    // Updates (dt 0) until every listed sound has been started or stopped by the update.
    void settle() {
        // The loop also returns once the 10 s deadline passes, so a decoder that never delivers a
        // block makes the following assertions fail instead of hanging the test.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            // dt 0 keeps every level where it is, so settling never moves a fade on.
            engine->update(0.0f, 0.0f, 0.0f);
            bool waiting = false;
            for (int c = 0; c < kSoundCategoryCount; ++c)
                for (const auto& sound : engine->category(c))
                    waiting = waiting || (!sound->voice->started() && !sound->stopped && !sound->ownPaused);
            if (!waiting || std::chrono::steady_clock::now() > deadline) return;
            // The sleep gives the running decoder thread time to write the first block that a
            // start waits for.
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    const PlayingSound* find(int32_t id) const {
        // A linear search over every category; it returns nullptr once the id is gone, so callers
        // dereference only ids they know are still listed.
        for (int c = 0; c < kSoundCategoryCount; ++c)
            for (const auto& sound : engine->category(c))
                if (sound->id == id) return sound.get();
        return nullptr;
    }
    // Updates until the sound is gone; false when it stays.
    bool removedWithin(int32_t id, int updates, float dt) {
        // At most `updates` updates run, and fewer once the sound is gone; 200 updates of 0.1 s
        // give a fade 20 s of simulated time.
        for (int i = 0; i < updates && engine->isPlaying(id); ++i) engine->update(dt, 0.0f, 0.0f);
        return !engine->isPlaying(id);
    }

    // Decoder slots in use that read the stream's decoder state.
    int slotsReading(const SoundStream* stream) {
        // The slots are read under audioMutex.
        std::lock_guard<std::mutex> lock(audioMutex);
        int count = 0;
        for (int i = 0; i < kDecoderSlotCount; ++i) {
            const DecoderSlot& slot = engine->decoder()->slot(i);
            // A slot counts when it is in use and its vorbisFile is this stream's own decoder
            // state; comparing the pointers shows whether a handed-back slot still reads a state a
            // new play is about to seek.
            count += !slot.free.load() && slot.vorbisFile == stream->vorbisFile.get();
        }
        return count;
    }

    std::unique_ptr<SoundEngine> engine;

private:
    double savedVolume_ = 1.0;
    World* savedWorld_ = nullptr;
};

TEST_F(Engine, CategoriesComeFromTheBus) {
    start();
    // The four lower-case buses map to categories 0 to 3 in that order.
    const std::pair<const char*, int> cases[] = {
        {"bus_ambient", 0}, {"bus_ingame", 1}, {"bus_top", 2}, {"bus_gui", 3}, {"bus_Ambient", 1}};
    for (const auto& [name, category] : cases) {
        const int32_t id = engine->playSound(name, false, 1.0f, 1.0f);
        ASSERT_GE(id, 0) << name;
        ASSERT_FALSE(engine->category(category).empty()) << name;
        // A new sound is appended to the end of its category's list, which back() checks.
        EXPECT_EQ(engine->category(category).back()->id, id) << name;
    }
}

TEST_F(Engine, IdsGrowFromZeroAcrossReinitialisation) {
    start();
    // Flushing empties the log, so logText() holds only the lines of the two plays.
    getGameLog().flush();
    EXPECT_EQ(engine->playSound("tone", false, 1.0f, 1.0f), 0);
    EXPECT_EQ(engine->playSound("tone", false, 1.0f, 1.0f), 1);
    EXPECT_EQ(logText(), "Play sound " + getModConfig().resolvePath("sound/tone.ogg") + "\nPlay sound " +
            getModConfig().resolvePath("sound/tone.ogg") + "\n");
    // The second start frees every old sound, but ids go on from 2 instead of starting again at 0.
    start();
    EXPECT_FALSE(engine->isPlaying(1)); // the new start freed the old sounds
    EXPECT_EQ(engine->playSound("tone", false, 1.0f, 1.0f), 2);
}

TEST_F(Engine, LoopsFadeInOneShotsStartAtTheirLevel) {
    start();
    const int32_t loop = engine->playSound("long", true, 1.0f, 1.0f);
    const int32_t once = engine->playSound("long", false, 0.8f, 1.0f);
    // A loop starts silent and fades in; a one-shot starts at its requested 0.8.
    EXPECT_EQ(find(loop)->currentLevel, 0.0f);
    EXPECT_EQ(find(once)->currentLevel, 0.8f);
    // The fade moves only once the voice has started, so the test settles first.
    settle();
    ASSERT_TRUE(find(loop)->voice->started());
    engine->update(0.1f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(find(loop)->currentLevel, 0.5f); // rate 5 per second
    engine->update(0.1f, 0.0f, 0.0f);
    // Each update closes dt × 5 of the gap to the target: 0 + 0.5 × 1 = 0.5, then 0.5 + 0.5 × 0.5
    // = 0.75.
    EXPECT_FLOAT_EQ(find(loop)->currentLevel, 0.75f);
    EXPECT_FLOAT_EQ(find(once)->currentLevel, 0.8f);
    // The record's flag is 1 for the looping play and 0 for the one-shot.
    EXPECT_EQ(engine->playingSounds().at(loop).flag, 1);
    EXPECT_EQ(engine->playingSounds().at(once).flag, 0);
}

TEST_F(Engine, SetVolumeClampsAndFadesOnlyOnceStarted) {
    start();
    const int32_t id = engine->playSound("long", false, 1.0f, 1.0f);
    struct Case { float level, expected; };
    // Levels are clamped to 0..2; the infinities go to the nearer end and NaN goes to 0.
    const Case cases[] = {{0.5f, 0.5f}, {5.0f, 2.0f}, {-1.0f, 0.0f}, {INFINITY, 2.0f}, {-INFINITY, 0.0f},
        {std::nanf(""), 0.0f}, {0.25f, 0.25f}};
    for (const Case& c : cases) {
        engine->setVolume(id, c.level);
        EXPECT_EQ(engine->getVolume(id), c.expected) << c.level;
        EXPECT_EQ(find(id)->currentLevel, c.expected) << c.level; // not started: at once
    }
    settle();
    // Once the voice has started, setVolume changes only the target that getVolume reports; the
    // level fades toward it on updates.
    engine->setVolume(id, 1.0f);
    EXPECT_EQ(engine->getVolume(id), 1.0f);
    EXPECT_EQ(find(id)->currentLevel, 0.25f);
    engine->update(0.1f, 0.0f, 0.0f);
    // 0.25 + 0.1 × 5 × (1.0 − 0.25) = 0.625.
    EXPECT_FLOAT_EQ(find(id)->currentLevel, 0.625f);
    // An unknown id reads as 0.
    EXPECT_EQ(engine->getVolume(999), 0.0f);
}

TEST_F(Engine, StopsFadeOrEndAtOnce) {
    start();
    const int32_t faded = engine->playSound("long", true, 1.0f, 1.0f);
    const int32_t cut = engine->playSound("long", true, 1.0f, 1.0f);
    settle();
    // Ten updates of 0.1 s bring both loops close to full level, so a fade-out shows as a drop
    // below 1.0.
    for (int i = 0; i < 10; ++i) engine->update(0.1f, 0.0f, 0.0f);
    engine->stopSound(faded, false);
    // Stopping at once removes the sound from the list immediately, with no update needed.
    engine->stopSound(cut, true);
    EXPECT_FALSE(engine->isPlaying(cut));
    EXPECT_TRUE(engine->isPlaying(faded)); // while it fades out
    engine->update(0.1f, 0.0f, 0.0f);
    EXPECT_TRUE(engine->isPlaying(faded));
    EXPECT_LT(find(faded)->currentLevel, 1.0f);
    EXPECT_TRUE(removedWithin(faded, 200, 0.1f));
}

TEST_F(Engine, PausedOrUnstartedSoundStopsAtOnce) {
    start();
    const int32_t paused = engine->playSound("long", true, 1.0f, 1.0f);
    settle();
    // "long" names no bus, so its sounds are in category 1.
    engine->pauseCategory(1);
    engine->stopSound(paused, false);
    EXPECT_TRUE(removedWithin(paused, 2, 0.0f)); // no fade while paused
    const int32_t fresh = engine->playSound("long", true, 1.0f, 1.0f);
    // This loop was never settled, so its voice has not started and the stop skips the fade.
    engine->stopSound(fresh, false);
    EXPECT_TRUE(removedWithin(fresh, 2, 0.0f));
}

TEST_F(Engine, CategoryPauseRestoresTheSoundsOwnPause) {
    start();
    const int32_t own = engine->playSound("long", true, 1.0f, 1.0f);
    const int32_t other = engine->playSound("long", true, 1.0f, 1.0f);
    settle();
    engine->pauseSound(own);
    engine->pauseCategory(1);
    EXPECT_TRUE(find(own)->paused);
    // A category pause pauses the voice but leaves each sound's own pause flag as it was.
    EXPECT_TRUE(find(other)->voice->paused());
    engine->resumeCategory(1);
    EXPECT_TRUE(find(own)->paused); // its own pause stays
    EXPECT_FALSE(find(other)->paused);
    EXPECT_FALSE(find(other)->voice->paused());
    engine->pauseCategory(7); // ignored
    engine->resumeSound(own);
    // Once its own pause is lifted, the sound follows category pauses and resumes with the others.
    engine->pauseCategory(1);
    engine->resumeCategory(1);
    EXPECT_FALSE(find(own)->paused);
}

TEST_F(Engine, GoneOwnerStopsItsSound) {
    start();
    const int32_t id = engine->playPositionalSound("tone", 42, 1, 1.0f, 1.0f); // no world: the actor is gone
    ASSERT_GE(id, 0);
    // The record keeps the owning actor's id.
    EXPECT_EQ(engine->playingSounds().at(id).actorId, 42);
    settle();
    // The update finds no actor 42 and marks the sound stopped.
    EXPECT_TRUE(find(id)->stopped);
    EXPECT_TRUE(removedWithin(id, 3, 0.0f));
    // An ambient sound is never positional in the update: it plays on.
    const int32_t ambient = engine->playPositionalSound("bus_ambient", 42, 1, 1.0f, 1.0f);
    settle();
    EXPECT_TRUE(find(ambient)->voice->started());
    EXPECT_FALSE(find(ambient)->stopped);
}

TEST_F(Engine, StopActorSoundStopsOnlyThatNameAndOwner) {
    start();
    // a and b share a name but not an owner; c shares a's owner but not its name.
    const int32_t a = engine->playPositionalSound("bus_ambient", 3, 1, 1.0f, 1.0f);
    const int32_t b = engine->playPositionalSound("bus_ambient", 4, 1, 1.0f, 1.0f);
    const int32_t c = engine->playPositionalSound("long", 3, 1, 1.0f, 1.0f);
    engine->stopActorSound("bus_ambient", 3);
    EXPECT_TRUE(find(a)->stopped);
    EXPECT_FALSE(find(b)->stopped);
    EXPECT_FALSE(find(c)->stopped);
    // b still plays under that name; bus_top was never played.
    EXPECT_TRUE(engine->isDefinitionPlaying("bus_ambient"));
    EXPECT_FALSE(engine->isDefinitionPlaying("bus_top"));
}

TEST(SoundCulling, QuietShortOneShots) {
    struct Case { float level, length; bool culled; };
    // The cases bracket where culling stops: at level 0.015 the limit lies between 2 s and 5 s, at
    // 0.005 between 5 s and 7 s; at 0.02 a 1 s sound is kept, and a silent 2.9 s sound is culled.
    const Case cases[] = {{0.015f, 2.0f, true}, {0.015f, 5.0f, false}, {0.005f, 5.0f, true}, {0.005f, 7.0f, false},
        {0.02f, 1.0f, false}, {0.0f, 2.9f, true}};
    for (const Case& c : cases) EXPECT_EQ(isCulledOneShot(c.level, c.length), c.culled) << c.level << " " << c.length;
}

TEST_F(Engine, MissingBrokenAndUndefinedSoundsPlayNothing) {
    modSound("sound/broken.ogg", "not an ogg");
    define("missing", {"sound/nothere.ogg"});
    define("broken", {"sound/broken.ogg"});
    start();
    getGameLog().flush();
    // Missing and broken files were left out when the sounds were loaded, so these plays fail
    // without a log line; only an unknown definition name is logged.
    EXPECT_EQ(engine->playSound("missing", false, 1.0f, 1.0f), -1);
    EXPECT_EQ(engine->playSound("broken", false, 1.0f, 1.0f), -1);
    EXPECT_EQ(engine->playPositionalSound("broken", 1, 0, 1.0f, 1.0f), -1);
    EXPECT_EQ(logText(), "");
    EXPECT_EQ(engine->playSound("nosuch", false, 1.0f, 1.0f), -1);
    EXPECT_EQ(logText(), "ERROR: Could not find sound: nosuch\n");
}

TEST_F(Engine, StreamPoolsLimitPlays) {
    modSound("sound/disk.ogg", asText(sineOgg(1.0)));
    define("disk", {"sound/disk.ogg"}, true);
    start();
    // A streamed definition has one stream, so only one play can hold it at a time.
    const int32_t first = engine->playSound("disk", false, 1.0f, 1.0f);
    EXPECT_GE(first, 0);
    EXPECT_EQ(engine->playSound("disk", false, 1.0f, 1.0f), -1); // one play at a time
    // Stopping at once hands the stream back, so the next play can take it.
    engine->stopSound(first, true);
    EXPECT_GE(engine->playSound("disk", false, 1.0f, 1.0f), 0);
    // An in-memory sample has 20 streams, so the 21st play finds none.
    for (int i = 0; i < 20; ++i) EXPECT_GE(engine->playSound("tone", false, 1.0f, 1.0f), 0) << i;
    EXPECT_EQ(engine->playSound("tone", false, 1.0f, 1.0f), -1); // the 21st
}

// A sound ended at once and asked for again gets the same decoder state back; the slot
// the old voice handed back must have let go of it before the new play seeks it, since
// the decoder thread may still be reading it. Streamed (one state) and in memory.
TEST_F(Engine, RestartAtOnceLeavesTheStateToTheNewPlayAlone) {
    // With the thread held, the test steps the decoder by hand through pass(), so each check sees
    // a known number of passes.
    SoundEngine::holdDecoderThreadForTests(true);
    modSound("sound/disk.ogg", asText(sineOgg(1.0)));
    define("disk", {"sound/disk.ogg"}, true);
    start();
    for (const char* name : {"disk", "tone"}) {
        SCOPED_TRACE(name);
        const int32_t first = engine->playSound(name, false, 1.0f, 1.0f);
        ASSERT_GE(first, 0);
        // The pass gives the new play's slot its first block.
        engine->decoder()->pass();
        const SoundStream* stream = find(first)->stream;
        EXPECT_EQ(slotsReading(stream), 1);
        engine->stopSound(first, true);
        const int32_t second = engine->playSound(name, false, 1.0f, 1.0f);
        ASSERT_GE(second, 0);
        ASSERT_EQ(find(second)->stream, stream);
        // The new play has taken the same state, yet only one slot reads it, both before the pass
        // that frees the handed-back slot and after it.
        EXPECT_EQ(slotsReading(stream), 1);
        engine->decoder()->pass(); // frees the handed-back slot, fills the new one
        EXPECT_EQ(slotsReading(stream), 1);
        EXPECT_TRUE(find(second)->voice->hasData());
        engine->stopSound(second, true);
        engine->decoder()->pass();
        // After a stop and one pass, no slot reads the state.
        EXPECT_EQ(slotsReading(stream), 0);
    }
}

// The same with the decoder thread running (tools/tsan_sound.sh watches it for races).
// Each play is given a few of the decoder's passes to read the state; the test reads
// nothing the decoder writes in between, so only the engine's own locking orders that
// read before the next play's seek.
TEST_F(Engine, StopAndRestartAtOnceWhileTheDecoderRuns) {
    modSound("sound/disk.ogg", asText(sineOgg(1.0)));
    define("disk", {"sound/disk.ogg"}, true);
    start();
    // The decoder thread runs freely here; nothing is held.
    int32_t id = engine->playSound("disk", true, 1.0f, 1.0f);
    for (int round = 0; round < 40; ++round) {
        ASSERT_GE(id, 0) << round;
        // 3 ms lets the running decoder make a few passes over the play before it is stopped.
        std::this_thread::sleep_for(std::chrono::milliseconds(3));
        engine->stopSound(id, true);
        id = engine->playSound("disk", true, 1.0f, 1.0f);
    }
    ASSERT_GE(id, 0);
    // After 40 stops and restarts exactly one slot reads the state: none of the handed-back slots
    // still holds it.
    EXPECT_EQ(slotsReading(find(id)->stream), 1);
}

TEST_F(Engine, FailedInitMakesEveryPlayFail) {
    // Opening the device fails, so init returns false.
    AudioDevice::setFailureForTests(AudioDevice::Failure::Open);
    getGameLog().flush();
    EXPECT_FALSE(engine->init());
    EXPECT_NE(logText().find("Sound engine: Initializing\nFailed in DirectSoundCreate8 -1\n"), std::string::npos);
    // After a failed init, plays return -1 and every other call returns without effect.
    engine->loadSounds();
    EXPECT_EQ(engine->playSound("tone", false, 1.0f, 1.0f), -1);
    EXPECT_EQ(engine->playPositionalSound("tone", 1, 1, 1.0f, 1.0f), -1);
    engine->update(0.1f, 1.0f, 2.0f);
    engine->pauseCategory(0);
    engine->resumeCategory(0);
    engine->stopSound(0, true);
    engine->stopAll();
    engine->setVolume(0, 1.0f);
    EXPECT_FALSE(engine->isPlaying(0));
    EXPECT_EQ(engine->countRecentStreams(), 0);

    // A second init that gets past opening the device but fails in setting the format also fails,
    // with its own log line.
    AudioDevice::setFailureForTests(AudioDevice::Failure::Format);
    getGameLog().flush();
    EXPECT_FALSE(engine->init());
    EXPECT_NE(logText().find("Failed in SetFormat -1\n"), std::string::npos);
}

TEST_F(Engine, NoUpdateBeforeInit) {
    // An update before init leaves the listener where it was.
    engine->update(0.1f, 5.0f, 6.0f);
    EXPECT_EQ(engine->listenerX(), 0.0f);
    start();
    engine->update(0.1f, 5.0f, 6.0f);
    EXPECT_EQ(engine->listenerX(), 5.0f);
    EXPECT_EQ(engine->listenerY(), 6.0f);
}

TEST_F(Engine, ShutdownJoinsTheDecoderBeforeFreeing) {
    start();
    // Ten sounds, loops and one-shots mixed over both files, give the decoder slots and voices to
    // let go of.
    for (int i = 0; i < 10; ++i) engine->playSound(i % 2 ? "long" : "tone", i % 3 == 0, 1.0f, 1.0f);
    settle();
    // Mixing first means the voices have been playing when shutdown comes.
    engine->device()->mix(8192);
    engine->shutdown();
    // After shutdown the decoder and device are gone and the sound and sample tables are empty, so
    // a play fails.
    EXPECT_EQ(engine->decoder(), nullptr);
    EXPECT_FALSE(engine->hasDevice());
    EXPECT_TRUE(engine->playingSounds().empty());
    EXPECT_TRUE(engine->samples().empty());
    EXPECT_EQ(engine->playSound("tone", false, 1.0f, 1.0f), -1);
}

TEST_F(Engine, ReleaseAllFreesEverySound) {
    start();
    for (int i = 0; i < 5; ++i) engine->playSound("tone", true, 1.0f, 1.0f);
    engine->releaseAll();
    // releaseAll empties the list of playing sounds and returns every stream of the sample to zero
    // users.
    EXPECT_TRUE(engine->playingSounds().empty());
    for (const auto& stream : engine->samples().at(getModConfig().resolvePath("sound/tone.ogg"))->streams)
        EXPECT_EQ(stream->users, 0);
}

} // namespace
} // namespace soundenginetest
