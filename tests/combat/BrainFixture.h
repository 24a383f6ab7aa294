#pragma once
// A world for the brain tests: bots of a walking race with round Box2D bodies, walls in the
// segment index, path nodes, a fixed world clock and a visible rectangle around the origin.
#include <gtest/gtest.h>

#include <vector>

#include "actor/ActorFixture.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "content/Side.h"
#include "engine/StepRecorder.h"
#include "world/DebugView.h"
#include "world/FreeLine.h"
#include "world/PathFinder.h"

namespace braintest {

inline uint32_t brainTicks = 0;
inline uint32_t brainTickSource() {
    return brainTicks;
}

class BrainFixture : public actortest::ActorFixture {
public:
    // The case tables' set-up functions reach the helpers through the fixture.
    using ActorFixture::addItemType;
    using ActorFixture::addRace;
    using ActorFixture::placed;

    void SetUp() override {
        ActorFixture::SetUp();
        brainTicks = 1000;
        setWorldTickSourceForTests(&brainTickSource);
        world_->setClock(100.0f);
        savedBounds_ = CameraBounds;
        CameraBounds = CameraRect{-20.0f, -20.0f, 20.0f, 20.0f, 0};
        sideTable.clear();
        sideTable.resize(4);
        for (size_t i = 0; i < sideTable.size(); ++i) sideTable[i].id = static_cast<int32_t>(i);
        Race& walker = addRace(1, "Walker");
        walker.moveSpeed = 2.0f;
        walker.seeDistance = 12.0f;
        walker.talkDistance = 1.0f;
        walker.masterAttackOffset = 0.0f;
        walker.defaultHealth = 100.0f;
        walker.useAnimation = -1;
        clearRecordedSteps();
        DebugView::clear();
        getSinglePlayer().cheatsEnabled = false;
        getSinglePlayer().pathDebug = false;
        // A game's world: the bot in slot 0, where a test makes one, is the player.
        getSinglePlayer().playerId = 0;
    }
    void TearDown() override {
        setWorldTickSourceForTests(nullptr);
        CameraBounds = savedBounds_;
        sideTable.clear();
        setStepRecording(false);
        clearRecordedSteps();
        DebugView::clear();
        getSinglePlayer().cheatsEnabled = false;
        getSinglePlayer().playerId = -1;
        ActorFixture::TearDown();
    }

    // A bot of the race at (x, y) on the side, with health 100 and a round body of radius 0.3
    // (none with `body` off), filed in the actor grid.
    Actor* bot(int32_t id, float x, float y, uint8_t side = 0, int32_t raceId = 1, bool body = true) {
        Actor* actor = make(id, ActorBot);
        actor->raceId = raceId;
        actor->side = side;
        actor->x = x;
        actor->y = y;
        actor->setVariable(1, 100.0);
        if (body) {
            actor->makeCircleShape(0.3f, 0.3f);
            ActorRecreatePhysics(actor);
            actor->setPosition(x, y);
        }
        world_->actorGrid.updateActor(actor);
        return actor;
    }
    // Both sides hostile (-1) or friendly (1) toward each other.
    static void relate(Actor& a, Actor& b, double value) {
        a.setRelationToSide(b.side, false, value);
        b.setRelationToSide(a.side, false, value);
    }
    // A wall of the segment index; tall walls also block sight.
    // Rays report only walls with an owner (a terrain actor).
    void addWall(float x1, float y1, float x2, float y2, bool tall = true, int32_t owner = -1) {
        if (!wallIndexReady_) {
            world_->freeLine->reset(world_);
            wallIndexReady_ = true;
        }
        ASSERT_NE(world_->freeLine->FreeLineAddLine(x1, y1, x2, y2, owner, 0, tall ? 1 : 0), 0xFFFF);
    }
    void pathNodes(const std::vector<PathPoint>& points) {
        world_->pathFinder.newPaths(points, static_cast<int32_t>(points.size()));
    }
    // One frame as the engine runs it: the actor pass (brains, path searches), then the
    // physics tick; the clock moves on with it.
    void frame(float dt) {
        world_->updateActors(dt);
        world_->updatePhysics(dt, true);
        brainTicks += static_cast<uint32_t>(dt * 1000.0f + 0.5f);
    }
    Brain& brainOf(Actor* actor) { return *actor->aiBrain; }

    CameraRect savedBounds_;
    bool wallIndexReady_ = false;
};

} // namespace braintest
