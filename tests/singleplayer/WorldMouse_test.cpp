// The world mouse pass and the hover through the real camera: the eye 25 above the origin,
// the mouse at the centre of the 1280 x 720 view, so the world point under the mouse is the
// origin. The player is bot 0 of the walking race on side 1; Box2D runs for real.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <string>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "combat/Brain.h"
#include "combat/BrainFixture.h"
#include "content/ItemType.h"
#include "graphics/View.h"
#include "script/ScriptActivationType.h"
#include "singleplayer/SinglePlayer.h"
#include "support/SessionHelpers.h"
#include "world/FreeLine.h"
#include "world/World.h"

namespace {

class WorldMouseTest : public braintest::BrainFixture {
public:
    static constexpr int32_t kCoin = 5;

    void SetUp() override {
        BrainFixture::SetUp();
        testsupport::freshSession();
        world_->freeLine->reset(world_);
        view_->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        view_->setMouseForTests(640, 360);
        addRace(1, "Walker").showName = true;
        addItemType(kCoin, "Coin", "Coins");
        session().view = view_;
        session().showUI = 1;
        session().playerUpdated = 1;
    }
    void TearDown() override {
        testsupport::freshSession();
        BrainFixture::TearDown();
    }
    static SinglePlayer& session() { return getSinglePlayer(); }
    // A fresh world and a fresh session that this view drives, the HUD shown and the player
    // updated.
    void freshWorldAndSession() {
        freshWorld();
        world_->freeLine->reset(world_);
        testsupport::freshSession();
        session().view = view_;
        session().showUI = 1;
        session().playerUpdated = 1;
    }

    Actor* makePlayer(float x, float y = 0.0f) {
        Actor* p = bot(0, x, y, 1);
        session().playerId = 0;
        return p;
    }
    Actor* coin(int32_t id, float x, float y, int32_t count = 1) {
        Actor* item = placed(id, ActorItem, x, y);
        item->itemTypeId = kCoin;
        item->itemCount = count;
        return item;
    }
    // One pass with the buttons as given for this frame; guiTook: the HUD or a window used
    // the mouse in the frame before.
    void pass(bool pressed = false, bool released = false, bool down = false, bool guiTook = false) {
        view_->leftPressed = pressed;
        view_->leftReleased = released;
        view_->leftDown = down;
        session().guiTookMouse = guiTook ? 1 : 0;
        session().handleWorldMouse();
        view_->leftPressed = view_->leftReleased = false;
    }
};

TEST_F(WorldMouseTest, AClickOnAnItemInClearLineTakesItAtAnyDistance) {
    for (float distance : {1.5f, 15.0f}) {
        SCOPED_TRACE(distance);
        freshWorld();
        world_->freeLine->reset(world_);
        Actor* p = makePlayer(distance);
        Actor* item = coin(3, 0.0f, 0.0f, 4);
        pass();
        EXPECT_EQ(view_->requestedCursor(), 9);
        EXPECT_EQ(session().hoveredActorId, item->id);
        EXPECT_EQ(view_->tooltip, "4 Coins");
        pass(false, true);
        EXPECT_EQ(p->countItems(kCoin), 4);
        EXPECT_TRUE(item->removeRequested);
    }
}

TEST_F(WorldMouseTest, AWallBetweenKeepsTheItemAndShowsTheBlockedCursor) {
    Actor* p = makePlayer(3.0f);
    addWall(1.5f, -5.0f, 1.5f, 5.0f);
    Actor* item = coin(3, 0.0f, 0.0f);
    pass(false, true);
    EXPECT_EQ(view_->requestedCursor(), 13);
    EXPECT_EQ(p->countItems(kCoin), 0);
    EXPECT_FALSE(item->removeRequested);
}

TEST_F(WorldMouseTest, ItemsOfEnemiesOrOfNonBotsAreTakenWithoutAQuestion) {
    Actor* p = makePlayer(2.0f);
    Actor* enemy = bot(7, 8.0f, 8.0f, 2);
    enemy->setRelationToSide(1, false, -1.0);
    Actor* crate = placed(8, ActorObject, -8.0f, 8.0f);
    Actor* fromEnemy = coin(3, 0.0f, 0.0f);
    fromEnemy->ownerId = enemy->id;
    EXPECT_TRUE(session().confirmTakeOwnedItem(enemy, *fromEnemy));
    pass(false, true);
    EXPECT_EQ(p->countItems(kCoin), 1);
    EXPECT_EQ(enemy->getRelationToSide(1), -1.0);

    Actor* fromCrate = coin(4, 0.0f, 0.0f);
    fromCrate->ownerId = crate->id;
    pass(false, true);
    EXPECT_EQ(p->countItems(kCoin), 2);
}

TEST_F(WorldMouseTest, AHostileBotIsAttackedOnlyOnThePressFrame) {
    Actor* p = makePlayer(3.0f);
    Actor* enemy = bot(2, 0.0f, 0.0f, 2);
    relate(*p, *enemy, -1.0);
    pass();
    EXPECT_EQ(view_->requestedCursor(), 15);
    EXPECT_TRUE(brainOf(p).tasks.empty());
    pass(false, false, true);  // held, not pressed this frame
    EXPECT_TRUE(brainOf(p).tasks.empty());
    pass(true, false, true);
    ASSERT_EQ(brainOf(p).tasks.size(), 1u);
    EXPECT_EQ(brainOf(p).tasks[0].type, TaskAttackSingleHit);
    EXPECT_EQ(brainOf(p).tasks[0].targetId, enemy->id);
}

TEST_F(WorldMouseTest, HoldingTheRightButtonWalksTowardTheMouseAndNearThePlayerTheAimIsReset) {
    Actor* p = makePlayer(4.0f);
    view_->rightDown = true;
    pass();
    EXPECT_EQ(session().worldPressHeld, 1);
    EXPECT_LT(brainOf(p).moveVectorX, 0.0f);  // toward the origin
    EXPECT_NEAR(brainOf(p).moveVectorY, 0.0f, 1e-5f);
    view_->rightDown = false;

    // Within 0.71 units of the player nothing held: no walking, the aim is reset.
    freshWorld();
    world_->freeLine->reset(world_);
    p = makePlayer(0.3f);
    pass();
    EXPECT_EQ(session().worldPressHeld, 0);
    EXPECT_EQ(brainOf(p).moveVectorX, 0.0f);
    EXPECT_EQ(p->aimX, -9999999.0);
}

TEST_F(WorldMouseTest, AnItemGivenAsTargetIsTakenWithinFourAndAHalfUnits) {
    struct Case {
        float distance;
        bool taken;
    };
    for (const Case& c : {Case{4.0f, true}, Case{5.0f, false}}) {
        SCOPED_TRACE(c.distance);
        freshWorld();
        world_->freeLine->reset(world_);
        testsupport::freshSession();
        session().view = view_;
        session().playerUpdated = 1;
        view_->setMouseForTests(0, 0);  // the mouse far away: the hover finds nothing
        Actor* p = makePlayer(0.0f);
        Actor* item = coin(3, c.distance, 0.0f);
        session().setInteractionTarget(item->id);
        pass();
        EXPECT_EQ(p->countItems(kCoin), c.taken ? 1 : 0);
        if (!c.taken) {
            EXPECT_EQ(session().useTargetId, item->id);
            EXPECT_GT(brainOf(p).moveVectorX, 0.0f);  // walking on toward it
        }
    }
}

TEST_F(WorldMouseTest, AClickOnAFriendlyBotWalksToItAndItTurnsToThePlayer) {
    Actor* p = makePlayer(5.0f);
    Actor* friendBot = bot(2, 0.0f, 0.0f, 1);
    friendBot->dialogue.resize(1);
    pass();
    EXPECT_EQ(view_->requestedCursor(), 11);
    pass(false, true);
    EXPECT_EQ(session().useTargetId, friendBot->id);
    ASSERT_FALSE(brainOf(friendBot).tasks.empty());
    EXPECT_EQ(brainOf(friendBot).tasks[0].type, TaskLookAtActor);
    EXPECT_LT(brainOf(p).moveVectorX, 0.0f);  // walking to it
    // The player's ray physics passes through the actor it walks to.
    EXPECT_EQ(p->rayIgnoredActors, std::vector<int32_t>{friendBot->id});
}

// A press on a window (a conversation's last reply, say) that closes it: the release comes
// over the world, on an item or on someone to talk to, and must not take or talk. On a slow
// machine the reply's "Another time." once left the player facing "Steal?" for the candles
// lying under it. The next click in the world works as before.
TEST_F(WorldMouseTest, AReleaseWhosePressAWindowTookIsNoClickInTheWorld) {
    for (bool onItem : {true, false}) {
        SCOPED_TRACE(onItem ? "item" : "friendly bot");
        freshWorld();
        world_->freeLine->reset(world_);
        Actor* p = makePlayer(5.0f);  // out of talking reach: a click makes the bot the target
        Actor* item = onItem ? coin(3, 0.0f, 0.0f, 4) : nullptr;
        Actor* friendBot = onItem ? nullptr : bot(2, 0.0f, 0.0f, 1);
        if (friendBot) friendBot->dialogue.resize(1);
        const float x0 = p->x;
        pass(true, false, true, true);  // down on the window
        for (int held = 0; held < 3; ++held) {
            pass(false, false, true);  // the window is gone, the button still held
            EXPECT_EQ(session().worldDragItemId, -1);
            EXPECT_EQ(session().dragJoint, nullptr);
            EXPECT_EQ(session().worldPressHeld, 0);
        }
        pass(false, true);  // up over the world
        pass();
        EXPECT_EQ(p->countItems(kCoin), 0);
        if (item) {
            EXPECT_FALSE(item->removeRequested);
        }
        if (item) {
            EXPECT_FALSE(item->isHidden());
        }
        EXPECT_EQ(session().useTargetId, -1);
        EXPECT_EQ(p->x, x0);
        pass(false, true);  // a click of its own in the world, as the tests above give it
        if (item) {
            EXPECT_EQ(p->countItems(kCoin), 4);
        }
        if (friendBot) {
            EXPECT_EQ(session().useTargetId, friendBot->id);
        }
        session().clearUseTarget();
    }
}

TEST_F(WorldMouseTest, AFriendlyBotIsTalkedToWithinThreeUnitsButNotWhileItFights) {
    view_->setMouseForTests(0, 0);
    Actor* p = makePlayer(0.0f);
    Actor* friendBot = bot(2, 2.5f, 0.0f, 1);
    friendBot->dialogue.resize(1);
    Actor* enemy = bot(3, 6.0f, 0.0f, 2);
    relate(*friendBot, *enemy, -1.0);
    brainOf(friendBot).addTask(TaskAttackMelee, enemy, 0.0f, 0.0f, 0.0f, false);
    session().setInteractionTarget(friendBot->id);
    pass();
    EXPECT_EQ(session().useTargetId, -1);
    EXPECT_FALSE(session().isInConversation());
    bool refused = false;
    for (const auto& list : view_->floatingTexts)
        for (const FloatingText& t : list) refused |= t.text == "Not Possible During Combat";
    EXPECT_TRUE(refused);

    brainOf(friendBot).clearTasks();
    session().setInteractionTarget(friendBot->id);
    pass();
    EXPECT_TRUE(session().isInConversation());
    EXPECT_EQ(session().useTargetId, -1);
    (void)p;
}

TEST_F(WorldMouseTest, ADraggedBodyFollowsTheMouseAndIsLetGoBeyondTheDragRadius) {
    view_->setMouseForTests(0, 0);
    makePlayer(0.0f);
    Actor* crate = bot(5, 3.0f, 0.0f, 1);
    session().beginObjectDrag(*crate, 3.0f, 0.0f, 0.0f);
    ASSERT_NE(session().dragJoint, nullptr);
    EXPECT_EQ(session().dragJoint->GetBodyB(), crate->body);
    pass(false, false, true);
    EXPECT_NE(session().dragJoint, nullptr);
    EXPECT_EQ(static_cast<b2MouseJoint*>(session().dragJoint)->GetMaxForce(), 80.0f);
    EXPECT_EQ(session().guiTookMouse, 1);

    crate->setPosition(25.0f, 0.0f);  // beyond 20 units
    pass(false, false, true);
    EXPECT_EQ(session().dragJoint, nullptr);
    EXPECT_EQ(world_->physicsWorld->GetJointCount(), 0);
}

TEST_F(WorldMouseTest, ACarriedItemGoesIntoThePackNearThePlayerAndBackWhereItLayBehindAWall) {
    // Released at the player's feet (the mouse point is the origin): into the inventory.
    Actor* p = makePlayer(0.5f);
    Actor* item = coin(3, 6.0f, 6.0f);
    item->setHidden(true);
    session().worldDragItemId = item->id;
    pass(false, true);
    EXPECT_EQ(p->countItems(kCoin), 1);
    EXPECT_EQ(session().worldDragItemId, -1);

    // Released beyond a wall: shown again where it lay.
    freshWorld();
    world_->freeLine->reset(world_);
    p = makePlayer(4.0f);
    addWall(2.0f, -5.0f, 2.0f, 5.0f);
    item = coin(3, 6.0f, 6.0f);
    item->setHidden(true);
    session().worldDragItemId = item->id;
    pass(false, true);
    EXPECT_EQ(p->countItems(kCoin), 0);
    EXPECT_FALSE(item->isHidden());
    EXPECT_EQ(item->x, 6.0f);
    EXPECT_EQ(session().worldDragItemId, -1);
}

// A press on a draggable body with a use script: let go within 11 pixels it is used (here the
// player walks to it), moved farther while held it is dragged instead and not used.
TEST_F(WorldMouseTest, APressOnAUsableBodyUsesItOnAClickAndDragsItBeyondElevenPixels) {
    struct Case {
        int movedPixels;
        bool dragged;
    };
    for (const Case& c : {Case{0, false}, Case{10, false}, Case{12, true}}) {
        SCOPED_TRACE(c.movedPixels);
        freshWorldAndSession();
        view_->setMouseForTests(640, 360);
        Actor* p = makePlayer(5.0f);
        Actor* lever = placed(4, ActorObject, 0.0f, 0.0f);
        lever->makeCircleShape(0.5f, 0.0f);
        ActorRecreatePhysics(lever);
        lever->setPosition(0.0f, 0.0f);
        lever->mapScripts.resize(1);
        lever->mapScripts[0].activationType = kActivationUse;
        ASSERT_TRUE(lever->hasUseScript());
        ASSERT_GT(lever->getMass(), 0.0);

        view_->pressX = 640;
        view_->pressY = 360;
        pass(true, false, true);
        EXPECT_EQ(session().pressedActorId, lever->id);
        EXPECT_EQ(session().dragJoint, nullptr);

        view_->setMousePosition(640 + c.movedPixels, 360);
        if (c.dragged) {
            pass(false, false, true);  // still held, moved beyond the click's reach
            ASSERT_NE(session().dragJoint, nullptr);
            EXPECT_EQ(session().dragJoint->GetBodyB(), lever->body);
            EXPECT_EQ(session().pressedActorId, -1);
        }
        pass(false, true, false);
        EXPECT_EQ(session().pressedActorId, -1);
        EXPECT_EQ(session().useTargetId, c.dragged ? -1 : lever->id);
        EXPECT_EQ(session().dragJoint, nullptr);  // let go with the button
        if (!c.dragged) {
            EXPECT_LT(brainOf(p).moveVectorX, 0.0f);  // walking to it
        }
    }
}

// An object with a use script that the player walks to is used once the player has reached
// it: within 3 units with a free line. Within reach but with something on the line (a rock's
// ring of walls, half a unit across), the player has not reached it yet and walks on instead
// of giving the walk up unused.
TEST_F(WorldMouseTest, AnObjectWithinReachWithARockOnTheLineIsWalkedOnToNotGivenUp) {
    for (const bool rock : {false, true}) {
        SCOPED_TRACE(rock ? "a rock on the line" : "a free line");
        freshWorldAndSession();
        Actor* p = makePlayer(2.5f);
        Actor* post = placed(4, ActorObject, 0.0f, 0.0f);
        post->mapScripts.resize(1);
        post->mapScripts[0].activationType = kActivationUse;
        ASSERT_TRUE(post->hasUseScript());
        if (rock) addWall(1.2f, -0.25f, 1.2f, 0.25f, false);
        view_->setMousePosition(0, 0); // nothing under the mouse
        session().setInteractionTarget(post->id);
        ASSERT_EQ(session().useTargetId, post->id);
        pass();
        if (rock) {
            EXPECT_EQ(session().useTargetId, post->id);
            EXPECT_LT(brainOf(p).moveVectorX, 0.0f); // on toward it
        } else {
            EXPECT_EQ(session().useTargetId, -1); // reached and used: the walk is over
        }
    }
}

} // namespace
