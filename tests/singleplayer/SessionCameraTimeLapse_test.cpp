// Shift+'5' with the debug keys through one engine frame: the frame time and the world
// clock's elapsed time are each multiplied by 20, once.
#include "engine/EngineFixture.h"
#include "graphics/KeyCodes.h"

namespace {

uint32_t timeLapseTicks = 0;

class SessionTimeLapse : public EngineFixture {
protected:
    void TearDown() override {
        setWorldTickSourceForTests(nullptr);
        EngineFixture::TearDown();
    }
};

TEST_F(SessionTimeLapse, ShiftFiveRunsFrameTimeAndWorldClockTwentyTimesFasterOnce) {
    useStartMaps();
    timeLapseTicks = 10000;
    setWorldTickSourceForTests([]() -> uint32_t { return timeLapseTicks; });
    GameEngine engine(nullptr, 1.006f);
    theEngine = &engine;
    engine.timeScale = 1.0;
    engine.enterTitleScreen();
    ASSERT_NE(currentWorld, nullptr);
    ASSERT_NE(theView, nullptr);
    currentWorld->setClock(0.0f);
    SinglePlayer& session = getSinglePlayer();
    for (const bool cheats : {false, true}) {
        SCOPED_TRACE(cheats ? "debug keys on" : "debug keys off");
        session.cheatsEnabled = cheats;
        currentWorld->setPaused(false);
        currentWorld->setClock(0.0f);
        // Shift and '5' held since the frame before.
        for (const int key : {static_cast<int>(keys::kShift), static_cast<int>('5')}) {
            theView->keys[static_cast<size_t>(key)] = true;
            theView->prevKeys[static_cast<size_t>(key)] = true;
        }
        timeLapseTicks += 100; // 0.1 s of real time
        engine.frame(0.1f);
        const double factor = cheats ? 20.0 : 1.0;
        EXPECT_FLOAT_EQ(session.lastUpdateDt, static_cast<float>(0.1 * factor));
        EXPECT_NEAR(currentWorld->getClock(), 0.1 * factor, 1e-9);
    }
    for (const int key : {static_cast<int>(keys::kShift), static_cast<int>('5')}) {
        theView->keys[static_cast<size_t>(key)] = false;
        theView->prevKeys[static_cast<size_t>(key)] = false;
    }
    World::stopWorld();
}

} // namespace
