// Actions 128-191 that move and turn actors: the move along a direction with its halving
// search short of walls (which ends at a free point, and ends without one when no line
// from the target is free), moves by an
// offset, onto other actors and to random reachable points, turns, and the settling of
// the player's camera and movement.
#include <cmath>

#include "ScriptActions128to191Fixture.h"
#include "world/FreeLine.h"

namespace catalogtest {
namespace {

// A settled move puts the camera straight onto the player.
bool cameraOn(const Actor& player) {
    const SinglePlayer& session = getSinglePlayer();
    return session.focusX == player.x && session.focusY == player.y;
}
void moveCameraAway() {
    getSinglePlayer().focusX = -50.0;
    getSinglePlayer().focusY = -50.0;
}

class MoveActions128 : public Actions128to191 {
protected:
    void wall(float x1, float y1, float x2, float y2) {
        if (!world_->freeLine->hasCells()) world_->freeLine->reset(world_);
        ASSERT_NE(world_->freeLine->FreeLineAddLine(x1, y1, x2, y2, -1, 0, 1), FreeLine::kNoIndex);
    }
};

TEST_F(MoveActions128, MoveAlongADirection) {
    struct Case {
        const char* name;
        float wallX;     // a wall across the path at this x; below 0: none
        bool ignoreWalls;
        float expectedX;
    };
    const Case cases[] = {
        {"free", -1.0f, false, 10.0f},
        // 5 free, 7.5 and 6.25 blocked, 5.625 and 5.9375 free, and the step is small.
        {"blocked", 6.0f, false, 5.9375f},
        // 5 and 7.5 free, 8.75 and 8.125 blocked, 7.8125 free with a small step.
        {"blocked further on", 8.0f, false, 7.8125f},
        // 5 free, 7.5 blocked, 6.25 and 6.875 free, 7.1875 blocked with a small step: the
        // search goes on back toward 6.875 until a line is free again, at 6.953125.
        {"the last test blocked", 7.0f, false, 6.953125f},
        // Everything down to 0.15625 is blocked, then 0.078125 is free with a small step.
        {"a wall close by", 0.1f, false, 0.078125f},
        {"through walls", 6.0f, true, 10.0f},
        // Every tested line is blocked: the search ends and the target stays.
        {"on a wall line", 0.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        if (c.wallX >= 0.0f) wall(c.wallX, -5.0f, c.wallX, 5.0f);
        Actor* target = placed(4, ActorObject, 0.0f, 0.0f);
        action(138, target, {num(10.0), num(0.0), num(c.ignoreWalls ? 1 : 0), num(2)});
        EXPECT_NEAR(target->x, c.expectedX, 1e-5f);
        EXPECT_NEAR(target->y, 0.0f, 1e-5f);
    }
}

TEST_F(MoveActions128, MoveAlongTheFacingSettlesThePlayer) {
    Actor* player = makePlayer(1.0f, 1.0f);
    player->setAngle(static_cast<float>(M_PI / 2));
    moveCameraAway();
    action(138, player, {num(2.0), num(0.0), num(0), num(0)});
    EXPECT_NEAR(player->x, 1.0f, 1e-5f);
    EXPECT_NEAR(player->y, 3.0f, 1e-5f);
    EXPECT_TRUE(cameraOn(*player));
}

TEST_F(MoveActions128, OffsetsTurnsAndPlacesOnOthers) {
    Actor* player = makePlayer(10.0f, 10.0f);
    Actor* target = placed(4, ActorObject, 1.0f, 2.0f);
    Actor* other = placed(6, ActorObject, -3.0f, 5.0f);

    moveCameraAway();
    action(139, target, {num(2.0), num(-1.0)});
    EXPECT_EQ(target->x, 3.0f);
    EXPECT_EQ(target->y, 1.0f);
    EXPECT_EQ(getSinglePlayer().focusX, -50.0); // not the player: the camera stays

    target->setAngle(1.0f);
    action(155, target, {num(90.0)});
    EXPECT_FLOAT_EQ(static_cast<float>(target->getAngle()), static_cast<float>(-90 * 0.017453293005625408));
    action(156, target, {num(90.0)});
    EXPECT_NEAR(target->getAngle(), 0.0, 1e-6);

    action(173, target, {num(6)}); // the actor comes onto the target
    EXPECT_EQ(other->x, 3.0f + 0.0001f);
    EXPECT_EQ(other->y, 1.0f);
    action(173, target, {num(-1)}); // the player, settled
    EXPECT_EQ(player->y, 1.0f);
    EXPECT_TRUE(cameraOn(*player));
    action(173, target, {num(77)}); // nobody: nothing

    const Params allPlayer = {num(-1), num(-1), num(-1), num(-1), num(-1), num(-1), num(-1), num(-1)};
    player->setPosition(20.0f, 21.0f);
    action(167, target, allPlayer);
    EXPECT_EQ(target->x, 20.0f + 0.0001f);
    EXPECT_EQ(target->y, 21.0f);

    clearRecordedSteps();
    moveCameraAway();
    action(158, target, {num(6)}); // the player to the actor, with its followers
    EXPECT_EQ(player->x, other->x);
    EXPECT_TRUE(noted("SinglePlayer::gatherFollowers"));
    EXPECT_TRUE(cameraOn(*player));
}

TEST_F(MoveActions128, OneOfEightPlacesTakesOnlyRealIds) {
    Actor* target = placed(4, ActorObject, 0.0f, 0.0f);
    placed(6, ActorObject, 7.0f, 0.0f);
    for (int32_t i = 0; i < 20; ++i) {
        target->setPosition(0.0f, 0.0f);
        action(167, target, {num(-1), num(-1), num(-1), num(6), num(-1), num(-1), num(-1), num(-1)});
        // Without a player a drawn -1 would place nothing: the id 6 is always drawn.
        EXPECT_EQ(target->x, 7.0f + 0.0001f);
    }
}

TEST_F(MoveActions128, RandomReachablePointAroundAnActor) {
    Actor* target = placed(4, ActorObject, 0.0f, 0.0f);
    placed(6, ActorObject, 30.0f, 30.0f);
    action(151, target, {num(6), num(2.0), num(3.0)});
    const double distance = std::hypot(target->x - 30.0, target->y - 30.0);
    EXPECT_GE(distance, 2.0 - 1e-4);
    EXPECT_LT(distance, 3.0 + 1e-4);

    // Walled in within one unit: none of the 1000 tries is reachable.
    wall(-31.0f, -31.0f, -29.0f, -31.0f);
    wall(-29.0f, -31.0f, -29.0f, -29.0f);
    wall(-29.0f, -29.0f, -31.0f, -29.0f);
    wall(-31.0f, -29.0f, -31.0f, -31.0f);
    placed(7, ActorObject, -30.0f, -30.0f);
    target->setPosition(1.0f, 1.0f);
    action(151, target, {num(7), num(2.0), num(3.0)});
    EXPECT_EQ(target->x, 1.0f);
    EXPECT_EQ(target->y, 1.0f);
}

} // namespace
} // namespace catalogtest
