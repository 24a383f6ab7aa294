// Sound scapes: the grid's cells and painting, the editor overlay, emitters, shares of
// the mix, day and night volumes, stopping at a share of 0.03 or below, the silent ids 0
// and 1, and the odds of random sounds under a fixed seed.
#include <gtest/gtest.h>

#include <cmath>

#include "actor/ActorFixture.h"
#include "content/SoundScape.h"
#include "engine/StepRecorder.h"
#include "terrain/FloorSceneNode.h"
#include "support/SoundsForTests.h"

namespace {

constexpr float kPiF = 3.14159265f;

class SoundscapesTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        soundScapeTable.clear();
        addScape(1, "quiet", "hush", "hushnight");
        addScape(5, "forest", "wind", "crickets");
        addScape(6, "river", "water", "");
        addScape(7, "cave", "drip", "");
        world_->dayCycle = 0; // fixed light 255, 255, 255: day fraction 0.25
        testsupport::playableSoundsForTests(
            {"hush", "hushnight", "wind", "crickets", "water", "drip", "tweet", "caw", "never"}, "ambient");
    }
    void TearDown() override {
        soundScapeTable.clear();
        CameraBounds = CameraRect{};
        ActorFixture::TearDown();
    }
    SoundScape& addScape(uint16_t id, const std::string& name, const std::string& day, const std::string& night) {
        SoundScape scape;
        scape.id = id;
        scape.name = name;
        scape.loopSound = day;
        scape.loopSoundNight = night;
        scape.r = static_cast<uint8_t>(10 * id);
        scape.g = 0x22;
        scape.b = 0x33;
        soundScapeTable.push_back(scape);
        return soundScapeTable.back();
    }
    void paintAll(uint8_t id) { std::fill(world_->soundscapeGrid.begin(), world_->soundscapeGrid.end(), id); }
    // An emitting actor at (x, y).
    Actor* emitter(int32_t actorId, float x, float y, uint8_t id, float strength) {
        Actor* actor = make(actorId, ActorObject);
        actor->setPosition(x, y);
        actor->setSoundscape(id, strength);
        return actor;
    }
    // The sounds playing from a definition (volume, flag), in id order.
    std::vector<SoundEngine::SoundView> playing(const std::string& name) const {
        std::vector<SoundEngine::SoundView> found;
        for (const auto& [id, sound] : getSoundEngine().playingSounds())
            if (sound.name == name) found.push_back(sound);
        return found;
    }
    float volumeOf(const std::string& name) const {
        const auto found = playing(name);
        return found.size() == 1 ? found[0].volume : -1.0f;
    }
};

TEST_F(SoundscapesTest, CellsOfSixUnitsAroundTheCentre) {
    world_->resizeSoundscapeGrid(120);
    EXPECT_EQ(world_->soundscapeHalfCells, 25);
    EXPECT_EQ(world_->soundscapeGrid.size(), 50u * 50u);
    struct Case {
        double x, y;
        bool inside;
        int32_t cx, cy;
    };
    const Case cases[] = {
        {-150.0, -150.0, true, 0, 0},   {149.9, 149.9, true, 49, 49}, {0.0, 0.0, true, 25, 25},
        {-0.1, 5.9, true, 24, 25},      {150.0, 0.0, false, 0, 0},    {0.0, 150.0, false, 0, 0},
        {-151.0, 0.0, true, 0, 25}, // truncation toward zero keeps a sliver left of the grid
        {-156.0, 0.0, false, 0, 0},     {std::nan(""), 0.0, false, 0, 0}, {1e300, 0.0, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        int32_t cx = -7, cy = -7;
        EXPECT_EQ(world_->getSoundscapeCell(c.x, c.y, cx, cy), c.inside);
        if (c.inside) {
            EXPECT_EQ(cx, c.cx);
            EXPECT_EQ(cy, c.cy);
        }
        // Painting marks that cell only (x-major); outside the grid nothing changes.
        std::fill(world_->soundscapeGrid.begin(), world_->soundscapeGrid.end(), 0);
        world_->setSoundscapeAt(9, c.x, c.y);
        const size_t painted = std::count(world_->soundscapeGrid.begin(), world_->soundscapeGrid.end(), 9);
        EXPECT_EQ(painted, c.inside ? 1u : 0u);
        if (c.inside) {
            EXPECT_EQ(world_->soundscapeGrid[static_cast<size_t>(c.cx) * 50 + c.cy], 9);
        }
    }
    // Resizing empties the grid and forgets the loops.
    world_->soundscapeSounds[5] = {3, 4};
    world_->resizeSoundscapeGrid(10);
    EXPECT_EQ(world_->soundscapeHalfCells, 6);
    EXPECT_EQ(world_->soundscapeGrid, std::vector<uint8_t>(144, 0));
    EXPECT_EQ(world_->soundscapeSounds[5][0], -1);
    EXPECT_EQ(world_->soundscapeSounds[5][1], -1);
}

TEST_F(SoundscapesTest, AListenerInsideOnePaintedAreaHearsItFully) {
    paintAll(5);
    world_->updateSoundscapes(false, 0.0, 0.0);
    // Day fraction 0.25: the day loop at full volume, the night loop playing silently.
    const auto day = playing("wind");
    const auto night = playing("crickets");
    ASSERT_EQ(day.size(), 1u);
    ASSERT_EQ(night.size(), 1u);
    EXPECT_EQ(day[0].volume, 1.0f);
    EXPECT_EQ(day[0].flag, 1); // looping
    EXPECT_EQ(night[0].volume, 0.0f);
    EXPECT_EQ(night[0].flag, 1);
    const auto pair = world_->soundscapeSounds[5];
    EXPECT_TRUE(getSoundEngine().isPlaying(pair[0]));
    EXPECT_TRUE(getSoundEngine().isPlaying(pair[1]));
    EXPECT_EQ(getSoundEngine().playingSounds().at(pair[0]).name, "wind");

    // Again: the same loops get their volumes, nothing new starts.
    world_->updateSoundscapes(false, 1.0, 1.0);
    EXPECT_EQ(getSoundEngine().playingSounds().size(), 2u);
    EXPECT_EQ(world_->soundscapeSounds[5], pair);

    // Mute stops both and forgets them.
    world_->updateSoundscapes(true, 0.0, 0.0);
    testsupport::updateSoundsForTests(); // the stops take effect
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
    EXPECT_EQ(world_->soundscapeSounds[5][0], -1);
    EXPECT_EQ(world_->soundscapeSounds[5][1], -1);
}

TEST_F(SoundscapesTest, DayAndNightVolumesFollowTheTimeOfDay) {
    paintAll(5);
    world_->dayCycle = 1;
    world_->dayLength = 500;
    struct Case {
        float clock;
        float fraction;
        float day, night; // roughly
    };
    const Case cases[] = {
        {0.0f, 0.0f, 0.5f, 0.5f}, {125.0f, 0.25f, 1.0f, 0.0f}, {250.0f, 0.5f, 0.5f, 0.5f},
        {375.0f, 0.75f, 0.0f, 1.0f}, {562.5f, 0.125f, 1.0f, 0.0f}, // sin 0.707: full day
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        world_->setClock(c.clock);
        ASSERT_EQ(world_->getDayFraction(), c.fraction);
        world_->updateSoundscapes(false, 0.0, 0.0);
        const float a = 2.0f * kPiF * c.fraction;
        EXPECT_EQ(volumeOf("wind"), std::clamp(0.75f * std::sin(a) + 0.5f, 0.0f, 1.0f));
        EXPECT_EQ(volumeOf("crickets"), std::clamp(0.75f * std::sin(a + kPiF) + 0.5f, 0.0f, 1.0f));
        EXPECT_NEAR(volumeOf("wind"), c.day, 1e-6f);
        EXPECT_NEAR(volumeOf("crickets"), c.night, 1e-6f);
    }
    // The floor's light preview shows midday; without the day cycle the fixed light
    // decides between day and night.
    world_->setClock(375.0f);
    world_->floor->highlightOn();
    EXPECT_EQ(world_->getDayFraction(), 0.25f);
    world_->floor->highlightOff();
    world_->dayLength = 0; // a broken day length stops the time of day instead of dividing by 0
    EXPECT_EQ(world_->getDayFraction(), 0.0f);
    world_->dayCycle = 0;
    world_->fixedLightR = world_->fixedLightG = 100;
    world_->fixedLightB = 150; // 350: not above, night
    world_->updateSoundscapes(false, 0.0, 0.0);
    EXPECT_EQ(volumeOf("wind"), 0.0f);
    EXPECT_EQ(volumeOf("crickets"), 1.0f);
    world_->fixedLightB = 151;
    world_->updateSoundscapes(false, 0.0, 0.0);
    EXPECT_EQ(volumeOf("wind"), 1.0f);
    EXPECT_EQ(volumeOf("crickets"), 0.0f);
}

TEST_F(SoundscapesTest, EmittersShareByStrengthAndDistance) {
    // Off the grid (30 units across the centre for a size of 0) only the emitters count.
    world_->resizeSoundscapeGrid(0);
    const double lx = 100.0, ly = 100.0;
    Actor* near = emitter(1, 101.0f, 100.0f, 6, 1.0f);  // d = 0.5: full strength
    emitter(2, 104.0f, 100.0f, 7, 1.0f);                // d = 2: half
    Actor* far = emitter(3, 100.0f, 60.0f, 5, 100.0f);  // d = 20: nothing
    EXPECT_EQ(world_->soundEmitters, (std::vector<int32_t>{1, 2, 3}));
    world_->addSoundEmitter(2);
    EXPECT_EQ(world_->soundEmitters.size(), 3u);

    world_->updateSoundscapes(false, lx, ly);
    EXPECT_EQ(volumeOf("water"), static_cast<float>(1.0 / 1.5));
    EXPECT_EQ(volumeOf("drip"), static_cast<float>(0.5 / 1.5));
    EXPECT_TRUE(playing("wind").empty());
    EXPECT_EQ(world_->soundEmitters, (std::vector<int32_t>{1, 2, 3})); // the far one stays listed

    // An actor that stops emitting, one that emits the silent id 1 and a destroyed one
    // leave the list in the next mix.
    near->setSoundscape(0, 1.0f);
    far->setSoundscape(1, 1.0f);
    world_->destroyActor(world_->getActor(2));
    world_->addSoundEmitter(1);
    world_->updateSoundscapes(false, lx, ly);
    EXPECT_TRUE(world_->soundEmitters.empty());
    testsupport::updateSoundsForTests();
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
}

TEST_F(SoundscapesTest, AShareOfThreePercentOrLessStopsTheLoops) {
    world_->resizeSoundscapeGrid(0); // the listener is off the grid
    Actor* big = emitter(1, 100.0f, 100.0f, 6, 97.0f);
    Actor* small = emitter(2, 100.0f, 100.0f, 7, 3.0f);
    world_->updateSoundscapes(false, 100.0, 100.0);
    EXPECT_EQ(volumeOf("water"), 0.97f);
    EXPECT_TRUE(playing("drip").empty()); // exactly 0.03: not above

    big->soundscapeStrength = 96.0f;
    small->soundscapeStrength = 4.0f;
    world_->updateSoundscapes(false, 100.0, 100.0);
    EXPECT_EQ(volumeOf("drip"), 0.04f);
    const int32_t dripId = world_->soundscapeSounds[7][0];
    ASSERT_GE(dripId, 0);

    big->soundscapeStrength = 97.0f;
    small->soundscapeStrength = 3.0f;
    world_->updateSoundscapes(false, 100.0, 100.0);
    // Told to stop at once and the pair forgotten.
    EXPECT_EQ(world_->soundscapeSounds[7][0], -1);
    EXPECT_EQ(volumeOf("water"), 0.97f);
    testsupport::updateSoundsForTests();
    EXPECT_FALSE(getSoundEngine().isPlaying(dripId));

    // No weight at all stops everything.
    world_->updateSoundscapes(false, 5000.0, 5000.0);
    testsupport::updateSoundsForTests();
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
    EXPECT_EQ(world_->soundscapeSounds[6][0], -1);
}

TEST_F(SoundscapesTest, IdsZeroAndOneNeverSoundAndZeroTakesTheDefault) {
    paintAll(1);
    world_->updateSoundscapes(false, 0.0, 0.0);
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());

    // Unpainted cells count for the default sound scape.
    paintAll(0);
    world_->updateSoundscapes(false, 0.0, 0.0);
    EXPECT_TRUE(getSoundEngine().playingSounds().empty()); // default 0
    world_->defaultSoundscape = 6;
    world_->updateSoundscapes(false, 0.0, 0.0);
    EXPECT_EQ(volumeOf("water"), 1.0f);
    world_->defaultSoundscape = 1;
    world_->updateSoundscapes(false, 0.0, 0.0);
    testsupport::updateSoundsForTests();
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
    // A default beyond the ids (a damaged map) weighs nothing.
    world_->defaultSoundscape = 300;
    world_->updateSoundscapes(false, 0.0, 0.0);
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
    // An id without a definition is silent.
    paintAll(42);
    world_->updateSoundscapes(false, 0.0, 0.0);
    EXPECT_TRUE(getSoundEngine().playingSounds().empty());
}

TEST_F(SoundscapesTest, NearerCellsWeighMore) {
    // Listener at the centre of cell (0, 0) of the relative grid (3, 3); the painted
    // cell to its right weighs by the inverse of half the distance.
    world_->setSoundscapeAt(6, 3.0, 3.0);  // its own cell: d = 0, weight 1
    world_->setSoundscapeAt(7, 9.0, 3.0);  // the next cell right: d = 3, weight 1/3
    world_->updateSoundscapes(false, 3.0, 3.0);
    // Every other cell within reach is 0 (default 0): weights 1 / (0.5 x distance).
    double total = 0.0;
    for (int32_t c = static_cast<int32_t>(std::trunc((3.0 - 15.0) / 6.0 - 1.0));
         c < static_cast<int32_t>(std::trunc((3.0 + 15.0) / 6.0 + 1.0)); ++c)
        for (int32_t r = static_cast<int32_t>(std::trunc((3.0 - 15.0) / 6.0 - 1.0));
             r < static_cast<int32_t>(std::trunc((3.0 + 15.0) / 6.0 + 1.0)); ++r) {
            const double d = 0.5 * std::hypot(3.0 - (c + 0.5) * 6.0, 3.0 - (r + 0.5) * 6.0);
            total += d > 1.0 ? 1.0 / d : 1.0;
        }
    EXPECT_EQ(volumeOf("water"), static_cast<float>(1.0 / total));
    EXPECT_EQ(volumeOf("drip"), static_cast<float>((1.0 / 3.0) / total));
    EXPECT_GT(1.0 / total, 0.03);
}

TEST_F(SoundscapesTest, RandomSoundsFireAtTheirOddsWithAFixedSeed) {
    SoundScape& scape = addScape(8, "birds", "", "");
    scape.randomSounds = {"tweet", "caw", "never"};
    scape.randomSoundWeights = {100.0f, 20.0f, 0.0f}; // per mix 0.3, 0.06 and 0
    paintAll(8);
    seedRandom(99);
    int tweets = 0, caws = 0;
    for (int i = 0; i < 200; ++i) {
        tweets += randomDouble(0.0, 1.0) < 100.0f * 0.003 ? 1 : 0;
        caws += randomDouble(0.0, 1.0) < 20.0f * 0.003 ? 1 : 0;
        randomDouble(0.0, 1.0);
    }
    seedRandom(99);
    // One draw per random sound and mix, in list order; played once, at the share. Each
    // one-shot is counted and then ended, so a sample's 20 streams never run out.
    int playedTweets = 0, playedCaws = 0, playedNever = 0;
    for (int i = 0; i < 200; ++i) {
        world_->updateSoundscapes(false, 0.0, 0.0);
        std::vector<int32_t> ended;
        for (const auto& [id, sound] : getSoundEngine().playingSounds()) {
            playedTweets += sound.name == "tweet";
            playedCaws += sound.name == "caw";
            playedNever += sound.name == "never";
            EXPECT_EQ(sound.flag, 0);
            EXPECT_EQ(sound.volume, 1.0f);
            ended.push_back(id);
        }
        for (int32_t id : ended) getSoundEngine().stopSound(id, true);
    }
    EXPECT_EQ(playedTweets, tweets);
    EXPECT_EQ(playedCaws, caws);
    EXPECT_EQ(playedNever, 0);
    EXPECT_GT(tweets, 40);
    EXPECT_LT(caws, tweets);
    // Muted: no draws at all.
    seedRandom(7);
    world_->updateSoundscapes(true, 0.0, 0.0);
    const uint32_t next = nextRandomUInt32();
    seedRandom(7);
    EXPECT_EQ(next, nextRandomUInt32());
}

TEST_F(SoundscapesTest, TheEditorOverlayDrawsVisibleDefinedCells) {
    view_->clearDrawLayersForTests();
    world_->setSoundscapeAt(5, 1.0, 1.0);   // cell (0, 0) relative to the centre
    world_->setSoundscapeAt(6, -7.0, 1.0);  // cell (-2, 0): inside the reach of the view
    world_->setSoundscapeAt(7, 40.0, 40.0); // far outside the view
    world_->setSoundscapeAt(42, 7.0, 7.0);  // no definition
    CameraBounds = CameraRect{-6.0f, -6.0f, 6.0f, 6.0f}; // cells -2..1 on both axes
    world_->drawSoundscapeGrid();
    const std::vector<GuiDrawCommand> commands = view_->queuedCommandsForTests(0);
    ASSERT_EQ(commands.size(), 2u);
    // Columns first: x -2 before x 0.
    const ScreenPoint a = view_->worldToScreen(vmath::Vector3{-12.0f, 0.0f, 0.0f});
    const ScreenPoint b = view_->worldToScreen(vmath::Vector3{-6.0f, 6.0f, 0.0f});
    EXPECT_EQ(commands[0].kind, GuiDrawKind::Rect);
    EXPECT_EQ(commands[0].points[0].x, std::min(a.x, b.x));
    EXPECT_EQ(commands[0].points[0].y, std::min(a.y, b.y));
    EXPECT_EQ(commands[0].points[1].x, std::max(a.x, b.x));
    EXPECT_EQ(commands[0].points[1].y, std::max(a.y, b.y));
    EXPECT_EQ(commands[0].color, 0x643C2233u); // fill: alpha 100, the colour of id 6
    EXPECT_EQ(commands[0].outlineColor, 0xFF000000u);
    EXPECT_EQ(commands[1].color, 0x64322233u);
    EXPECT_EQ(commands[1].points[0].x, view_->worldToScreen(vmath::Vector3{0.0f, 0.0f, 0.0f}).x);
}

} // namespace
