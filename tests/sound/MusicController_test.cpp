// The music controller over the real engine (device without output).
#include <gtest/gtest.h>

#include "engine/Options.h"
#include "sound/MusicController.h"
#include "sound/SoundEngine.h"
#include "sound/SoundFixture.h"

namespace musictest {
namespace {

using soundtest::asText;
using soundtest::sineOgg;

// Runs the real sound engine with pulled output. All four definitions use the same one-second
// sine; map_theme draws its pause between 10 and 20 seconds, and script_calm does not let combat
// music interrupt it.
class Music : public soundtest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        savedMusic_ = getOptions().musicVolume;
        getOptions().musicVolume = 0.5; // tracks at 0.25
        modSound("sound/theme.ogg", asText(sineOgg(1.0)));
        define("map_theme", {"sound/theme.ogg"});
        soundDefinitions.back().backgroundMusicTimeMin = 10;
        soundDefinitions.back().backgroundMusicTimeMax = 20;
        define("music_combat", {"sound/theme.ogg"});
        define("script_calm", {"sound/theme.ogg"}).combatMusicCanInterrupt = false;
        define("script_any", {"sound/theme.ogg"});
        // Set before init and cleared after shutdown, in the reverse order to SetUp.
        SoundEngine::setPulledOutputForTests(true);
        getSoundEngine().init();
        getSoundEngine().loadSounds();
    }
    void TearDown() override {
        getSoundEngine().shutdown();
        SoundEngine::setPulledOutputForTests(false);
        getOptions().musicVolume = savedMusic_;
        SoundFixture::TearDown();
    }
    // Searches every category by id. An id that is no longer listed counts as stopped, so a sound
    // already removed also reads as stopped.
    static bool stopped(int32_t id) {
        for (int c = 0; c < kSoundCategoryCount; ++c)
            for (const auto& sound : getSoundEngine().category(c))
                if (sound->id == id) return sound->stopped;
        return true;
    }
    // Removes the stopped sounds (they have not started: the first update stops them).
    static void settle() {
        for (int i = 0; i < 2; ++i) getSoundEngine().update(0.0f, 0.0f, 0.0f);
    }

private:
    double savedMusic_ = 1.0;
};

// The first pause is drawn at random, so several controllers are made to check that each draw
// falls in [30, 60).
TEST_F(Music, FirstPauseAtProgramStart) {
    for (int i = 0; i < 5; ++i) {
        MusicController music;
        EXPECT_GE(music.pauseRemaining(), 30.0);
        EXPECT_LT(music.pauseRemaining(), 60.0);
        EXPECT_EQ(music.fadeLevel(), 1.0);
        EXPECT_EQ(music.mapTrackId(), -1);
    }
}

TEST_F(Music, MapTrackAfterItsDrawnPauseAndAgainAfterItEnds) {
    MusicController music;
    music.setMapMusic("map_theme");
    const double pause = music.pauseRemaining();
    EXPECT_GE(pause, 10.0);
    EXPECT_LT(pause, 20.0);
    // A false first argument stops the countdown, however long the step.
    music.update(false, 100.0); // a conversation: no countdown
    EXPECT_EQ(music.pauseRemaining(), pause);
    // Leaves half a second of the pause, so no track starts yet.
    music.update(true, pause - 0.5);
    EXPECT_EQ(music.mapTrackId(), -1);
    // This step passes the end of the pause, so the map track starts at the 0.25 track volume.
    music.update(true, 1.0);
    const int32_t first = music.mapTrackId();
    ASSERT_GE(first, 0);
    EXPECT_EQ(getSoundEngine().getVolume(first), 0.25f);
    EXPECT_EQ(getSoundEngine().playingSounds().at(first).flag, 0); // once through
    const double next = music.pauseRemaining();
    EXPECT_GE(next, 10.0);
    music.update(true, 50.0); // while it plays the pause does not count
    EXPECT_EQ(music.pauseRemaining(), next);

    getSoundEngine().stopSound(first, true); // the track ended
    music.update(true, 0.0);
    EXPECT_EQ(music.mapTrackId(), -1);
    // The new pause is passed, and the new track gets a higher id than the first.
    music.update(true, next + 0.1);
    EXPECT_GT(music.mapTrackId(), first);

    // A new map stops the track at once; its music waits for a new pause.
    const int32_t playing = music.mapTrackId();
    music.setMapMusic("map_theme");
    EXPECT_FALSE(getSoundEngine().isPlaying(playing));
    EXPECT_EQ(music.mapTrackId(), -1);
    // One second is well short of the new pause's 10-second minimum.
    music.update(true, 1.0);
    EXPECT_EQ(music.mapTrackId(), -1);
}

TEST_F(Music, CombatMusicReplacesOrKeepsAScriptTrackByItsFlag) {
    MusicController music;
    music.playTrack("script_calm", true);
    const int32_t calm = music.overrideTrackId();
    ASSERT_GE(calm, 0);
    EXPECT_FALSE(music.combatMayInterrupt());
    // script_calm was defined with combatMusicCanInterrupt false, so combat leaves it playing and
    // does not become active.
    music.startCombatMusic();
    EXPECT_EQ(music.overrideTrackId(), calm);
    EXPECT_FALSE(music.combatMusicActive());
    EXPECT_FALSE(stopped(calm));

    // A new script track fades out the one before it, and its own flag now allows combat.
    music.playTrack("script_any", false);
    EXPECT_TRUE(stopped(calm)); // faded out
    const int32_t any = music.overrideTrackId();
    music.startCombatMusic();
    EXPECT_TRUE(stopped(any));
    EXPECT_TRUE(music.combatMusicActive());
    const int32_t combat = music.overrideTrackId();
    EXPECT_GT(combat, any);
    EXPECT_EQ(getSoundEngine().getVolume(combat), 0.25f);
    // The combat track has flag 1, unlike the map track's 0.
    EXPECT_EQ(getSoundEngine().playingSounds().at(combat).flag, 1);
    music.startCombatMusic(); // the last script track allowed it: combat restarts
    EXPECT_GT(music.overrideTrackId(), combat);

    // The combat track is faded out, but its id stays recorded until the track has ended.
    music.stopCombatMusic();
    EXPECT_FALSE(music.combatMusicActive());
    EXPECT_TRUE(stopped(music.overrideTrackId()));
    const int32_t fading = music.overrideTrackId();
    music.stopCombatMusic(); // nothing more
    EXPECT_EQ(music.overrideTrackId(), fading);
    settle();
    music.update(true, 0.0);
    EXPECT_EQ(music.overrideTrackId(), -1); // forgotten once ended
}

TEST_F(Music, CombatWithoutScriptTrackAlwaysStartsAndFadesTheMapTrack) {
    MusicController music;
    music.setMapMusic("map_theme");
    // Thirty seconds passes any pause up to the 20-second maximum, so the map track starts.
    music.update(true, 30.0);
    const int32_t map = music.mapTrackId();
    ASSERT_GE(map, 0);
    music.startCombatMusic();
    EXPECT_TRUE(music.combatMusicActive());
    EXPECT_TRUE(stopped(map));
    EXPECT_EQ(music.mapTrackId(), -1);
    music.update(true, 1000.0); // no map track while the combat track is recorded
    EXPECT_EQ(music.mapTrackId(), -1);
}

TEST_F(Music, FadeOutToSilenceStaysUntilANewTrack) {
    MusicController music;
    music.setMapMusic("map_theme");
    music.update(true, 30.0);
    music.playTrack("script_any", true);
    const int32_t script = music.overrideTrackId();
    music.fadeOut();
    // After 2.5 s the fade is at 0.5, so the script track plays at 0.25 * 0.5 = 0.125.
    music.update(true, 2.5);
    EXPECT_DOUBLE_EQ(music.fadeLevel(), 0.5);
    EXPECT_FLOAT_EQ(getSoundEngine().getVolume(script), 0.125f);
    // The total is now 5.1 s, which finishes the fade: the level stays at 0 and the script track
    // is dropped.
    music.update(true, 2.6);
    EXPECT_EQ(music.fadeLevel(), 0.0);
    EXPECT_FALSE(music.fadingOut());
    EXPECT_EQ(music.overrideTrackId(), -1);
    EXPECT_TRUE(stopped(script));

    settle();
    music.update(true, 100.0); // the pause runs out: the map track starts, silent
    const int32_t map = music.mapTrackId();
    ASSERT_GE(map, 0);
    music.update(true, 0.0);
    // The fade level is still 0, so the new map track stays silent until setMapMusic resets the
    // level to 1.
    EXPECT_EQ(getSoundEngine().getVolume(map), 0.0f);
    music.setMapMusic("map_theme");
    EXPECT_EQ(music.fadeLevel(), 1.0);
}

TEST_F(Music, MissingCombatMusicLeavesItInactive) {
    // In SetUp's define order, index 1 is music_combat.
    soundDefinitions.erase(soundDefinitions.begin() + 1); // music_combat
    MusicController music;
    music.startCombatMusic();
    EXPECT_FALSE(music.combatMusicActive());
    EXPECT_EQ(music.overrideTrackId(), -1);
    // An unknown track name leaves combatMayInterrupt at true.
    music.playTrack("no_such_track", false);
    EXPECT_TRUE(music.combatMayInterrupt());
}

} // namespace
} // namespace musictest
