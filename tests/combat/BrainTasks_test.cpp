// Task execution: the time limit, each handler, the use approach point, picking items up,
// use scripts, the conversation with the player, and chats between bots.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "BrainFixture.h"
#include "actor/Inventory.h"
#include "engine/Options.h"
#include "script/ScriptRuntime.h"

namespace {

using braintest::BrainFixture;

constexpr double kFacingPlusX = -1.5707963267948966; // the turned-to angle that faces +x

class BrainTasksTest : public BrainFixture {
protected:
    std::vector<std::string> lines(const Actor& a) {
        std::vector<std::string> texts;
        for (const SpeechLine& line : a.speechLines) texts.push_back(line.text);
        return texts;
    }
};

TEST_F(BrainTasksTest, TheTimeLimitEndsATaskBeforeItsHandler) {
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    b.addTask(TaskGoToLocation, nullptr, 5, 5, 0.05f, false);
    b.addTask(TaskGoToLocation, nullptr, 6, 6, 0.0f, false);
    b.noTaskTime = 3;
    a->setSpeedMultiplier(1.0);
    b.runFirstTask(0.1f);
    ASSERT_EQ(b.tasks.size(), 1u);
    EXPECT_FALSE(b.hasGoal()); // the handler did not run
    EXPECT_EQ(b.noTaskTime, 0.0f);
    EXPECT_EQ(a->speedMultiplier, 5.0);
    b.tasks[0].param = 2.0f;
    b.runFirstTask(0.5f);
    EXPECT_FLOAT_EQ(b.tasks[0].param, 1.5f);
    EXPECT_EQ(b.goalX, 6.0f);
    // An empty list: a bot without leader holds its spot and stops aiming; the player not.
    b.clearTasks();
    b.runFirstTask(0.1f);
    EXPECT_EQ(b.holdGoal, 1);
    EXPECT_EQ(a->aimX, -9999999.0);
    Actor* player = bot(0, 3, 3);
    player->aimX = 4;
    brainOf(player).runFirstTask(0.1f);
    EXPECT_EQ(player->aimX, 4.0);
}

TEST_F(BrainTasksTest, WalkingAndLookingHandlers) {
    Race& race = raceTable[1];
    race.headTurningAnimationsList = {0};
    race.idleAnimationsList = {1, 2};
    Actor* a = bot(1, 0, 0);
    for (int32_t i = 0; i < 3; ++i) {
        a->addAnimation(i);
        a->animations[static_cast<size_t>(i)].length = 20;
    }
    Actor* target = bot(2, 3, 0);
    Brain& b = brainOf(a);

    // Follow: to the target, aiming at the task's point, until touching it.
    b.addTask(TaskFollowActor, target, 3, 1, 0, false);
    b.runFirstTask(0.1f);
    EXPECT_EQ(b.goalX, 3.0f);
    EXPECT_EQ(b.speedFactor, 0.95f);
    EXPECT_EQ(a->aimY, 1.0);
    a->setTouching(2, true);
    b.runFirstTask(0.1f);
    EXPECT_TRUE(b.tasks.empty());
    a->setTouching(2, false);

    // Go to: speed 4, done on the point.
    b.addTask(TaskGoToLocation, nullptr, 4, 0, 0, false);
    b.runFirstTask(0.1f);
    EXPECT_EQ(b.goalX, 4.0f);
    EXPECT_EQ(a->speedMultiplier, 4.0);
    EXPECT_EQ(a->aimX, 4.0);
    b.tasks[0].x = 0.1f;
    b.runFirstTask(0.1f);
    EXPECT_TRUE(b.tasks.empty());

    // Look at: faces and stays.
    b.setGoal(9, 9);
    b.addTask(TaskLookAtActor, target, 0, 0, 5, false);
    b.runFirstTask(0.1f);
    EXPECT_EQ(a->aimX, 3.0);
    EXPECT_EQ(b.holdGoal, 1);
    EXPECT_EQ(b.goalX, 0.0f);
    b.clearTasks();

    // Look around: a head-turning animation when none plays.
    b.lookAround(5);
    b.runFirstTask(0.1f);
    EXPECT_TRUE(a->isAnimationPlaying(0));
    EXPECT_EQ(a->speedMultiplier, 4.0);
    EXPECT_EQ(a->aimX, -9999999.0);
    b.clearTasks();

    // Idle: never the same idle animation twice in a row; stop never ends by itself.
    b.lastIdleAnimation = 0;
    b.addTask(TaskIdle, nullptr, 0, 0, 0, false);
    b.runFirstTask(0.1f);
    EXPECT_EQ(b.lastIdleAnimation, 1);
    EXPECT_TRUE(a->isAnimationPlaying(2));
    EXPECT_EQ(a->speedMultiplier, 0.0);
    b.clearTasks();
    b.addTask(TaskStop, nullptr, 0, 0, 0, false);
    for (int32_t i = 0; i < 50; ++i) b.runFirstTask(0.5f);
    EXPECT_EQ(b.tasks.size(), 1u);
    b.clearTasks();

    // Evade: away from a target nearer than the distance, else stay.
    target->setPosition(1, 0);
    b.evadeActor(2, 5, 3);
    b.runFirstTask(0.1f);
    EXPECT_FALSE(b.hasGoal());
    EXPECT_FLOAT_EQ(b.moveVectorX, -2.0f);
    EXPECT_EQ(a->aimX, -1.0);
    target->setPosition(4, 0);
    b.runFirstTask(0.1f);
    EXPECT_EQ(b.holdGoal, 1);

    // A target that is gone ends its task.
    b.clearTasks();
    b.addTask(TaskLookAtActor, target, 0, 0, 0, false);
    world_->destroyActor(target);
    b.runFirstTask(0.1f);
    EXPECT_TRUE(b.tasks.empty());
}

// Click-to-walk turns the player on a go-to task as fast as the mouse walk does; other
// bots, and the player in the other mode, keep the task's own turn speed.
TEST_F(BrainTasksTest, TheClickToWalkModeTurnsThePlayerFastOnAGoToTask) {
    const int32_t savedMode = getOptions().controlMode;
    struct Case {
        int32_t mode;
        int32_t id;  // 0 is the player
        double multiplier;
    };
    const Case cases[] = {{1, 0, 10.0}, {0, 0, 4.0}, {1, 1, 4.0}, {0, 1, 4.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + ", actor " + std::to_string(c.id));
        getOptions().controlMode = c.mode;
        Actor* a = bot(c.id, 0, 0);
        Brain& b = brainOf(a);
        b.clearTasks();
        b.addTask(TaskGoToLocation, nullptr, 0, 4, 0, false);
        b.runFirstTask(0.1f);
        EXPECT_EQ(a->speedMultiplier, c.multiplier);
        EXPECT_EQ(a->aimY, 4.0);  // it faces the point in either mode
        // On the point the task ends at the task's own speed.
        b.tasks[0].y = 0.1f;
        b.runFirstTask(0.1f);
        EXPECT_TRUE(b.tasks.empty());
        EXPECT_EQ(a->speedMultiplier, 4.0);
    }
    getOptions().controlMode = savedMode;
}

TEST_F(BrainTasksTest, TheUseApproachPointPrefersReachableNeighbours) {
    pathNodes({{100, 100}});
    addWall(4.5f, -0.5f, 4.5f, 0.5f); // closes the straight way to the object
    Actor* object = placed(2, ActorObject, 5, 0);
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    b.addTask(TaskUseActor, object, 0, 0, 0, false);
    b.runFirstTask(0.1f);
    EXPECT_EQ(b.tasks[0].x, 4.0f); // (-1, -1) is the first neighbour tried
    EXPECT_EQ(b.tasks[0].y, -1.0f);
    EXPECT_EQ(b.goalX, 4.0f);

    // Walled in on every side: the object's own position.
    addWall(3.5f, -1.5f, 6.5f, -1.5f);
    addWall(3.5f, 1.5f, 6.5f, 1.5f);
    addWall(3.5f, -1.5f, 3.5f, 1.5f);
    addWall(6.5f, -1.5f, 6.5f, 1.5f);
    b.clearTasks();
    b.addTask(TaskUseActor, object, 0, 0, 0, false);
    b.runFirstTask(0.1f);
    EXPECT_EQ(b.tasks[0].x, 5.0f);
    EXPECT_EQ(b.tasks[0].y, 0.0f);
}

TEST_F(BrainTasksTest, AnItemIsPickedUpAndItsSlotUsedOnce) {
    ItemType& sword = addItemType(30, "Sword", "Swords");
    sword.AIHint = "weapon_melee";
    sword.activateScript = "IF THEN used()";
    int32_t uses = 0;
    scripthooks::setTextRunner([&uses](int32_t target, const std::string& text, int32_t) {
        if (target == 1 && text == "IF THEN used()") ++uses;
        return true;
    });
    Actor* a = bot(1, 0, 0);
    a->smoothedAngle = kFacingPlusX;
    Actor* item = placed(2, ActorItem, 0.2f, 0);
    item->itemTypeId = 30;
    item->itemCount = 3;
    Brain& b = brainOf(a);
    b.addTask(TaskUseActor, item, 0, 0, 0, false);
    b.runFirstTask(0.1f);
    scripthooks::setTextRunner({});
    EXPECT_EQ(item->removeRequested, 1);
    EXPECT_EQ(a->countItems(30), 3);
    EXPECT_EQ(uses, 1);
    ASSERT_EQ(b.tasks.size(), 1u);
    world_release_scheduled_actors();
    b.runFirstTask(0.1f); // the item is gone: the task ends
    EXPECT_TRUE(b.tasks.empty());
}

TEST_F(BrainTasksTest, UsingAnObjectRunsItsUseScriptsThenLooksAtIt) {
    Actor* a = bot(1, 0, 0);
    a->smoothedAngle = kFacingPlusX;
    Actor* object = placed(2, ActorObject, 0.3f, 0);
    object->clock = 55.0;
    Brain& b = brainOf(a);
    b.addTask(TaskUseActor, object, 0, 0, 0, false);
    // Not facing it closely enough: nothing yet.
    a->smoothedAngle = kFacingPlusX + 0.2;
    b.runFirstTask(0.1f);
    EXPECT_EQ(object->lastUseTime, 0.0);
    a->smoothedAngle = kFacingPlusX;
    b.runFirstTask(0.1f);
    EXPECT_EQ(object->lastUseTime, 55.0); // used by the bot
    ASSERT_EQ(b.tasks.size(), 1u);
    EXPECT_EQ(b.tasks[0].type, TaskLookAtActor);
    EXPECT_GE(b.tasks[0].param, 2.0f);
    EXPECT_LT(b.tasks[0].param, 6.0f);
    EXPECT_EQ(b.holdGoal, 1);
}

TEST_F(BrainTasksTest, TheConversationWithThePlayerStartsOnlyInSightAndNear) {
    setStepRecording(true);
    struct Case {
        const char* name;
        float playerX;
        bool wall, sessionPlayer, starts;
    };
    const Case cases[] = {
        {"near and seen", 3.0f, false, true, true},
        {"too far", 4.5f, false, true, false},
        {"behind a wall", 3.0f, true, true, false},
        {"no player in the session", 3.0f, false, false, false}, // no talk task at all
    };
    for (const Case& c : cases) {
        wallIndexReady_ = false;
        freshWorld();
        if (c.wall) addWall(1.5f, -2, 1.5f, 2);
        Actor* player = bot(0, c.playerX, 0);
        getSinglePlayer().playerId = c.sessionPlayer ? 0 : -1;
        Actor* a = bot(1, 0, 0);
        a->dialogue.push_back(DialogueNode{}); // something to say
        Brain& b = brainOf(a);
        getSinglePlayer().inConversation = 0;
        getSinglePlayer().conversationPartnerId = -1;
        b.addTalkTask(0);
        // Without a player in the session, slot 0 holds an ordinary bot: it is used, not
        // talked to.
        ASSERT_EQ(b.tasks[0].type, c.sessionPlayer ? TaskTalkToPlayer : TaskUseActor) << c.name;
        if (!c.sessionPlayer) continue;
        b.runFirstTask(0.1f);
        EXPECT_EQ(b.tasks.empty(), c.starts) << c.name;
        EXPECT_EQ(getSinglePlayer().isInConversation(), c.starts) << c.name;
        EXPECT_EQ(getSinglePlayer().conversationPartnerId, c.starts ? 1 : -1) << c.name;
        EXPECT_EQ(b.talkCooldown, c.starts ? 3.0f : 0.0f) << c.name;
        (void)player;
    }
    getSinglePlayer().inConversation = 0;
    getSinglePlayer().conversationPartnerId = -1;
    getSinglePlayer().partnerActorId = -1;
}

TEST_F(BrainTasksTest, ActInterestedBecomesLookAtWithinReach) {
    Actor* a = bot(1, 0, 0);
    Actor* other = bot(2, 2.5f, 0);
    Brain& b = brainOf(a);
    b.addTask(TaskActInterested, other, 0, 0, 7, false);
    b.runFirstTask(0.5f);
    ASSERT_EQ(b.tasks.size(), 1u);
    EXPECT_EQ(b.tasks[0].type, TaskLookAtActor);
    EXPECT_FLOAT_EQ(b.tasks[0].param, 6.5f);
    other->setPosition(5, 0);
    b.tasks[0].type = TaskActInterested;
    b.runFirstTask(0.5f);
    EXPECT_EQ(b.tasks[0].type, TaskActInterested);
    EXPECT_EQ(b.goalX, 5.0f);
}

TEST_F(BrainTasksTest, ChatDistances) {
    // Talk distances 1 + 1: squared distances below 2 step back, up to 2.4 stay, above walk.
    struct Case {
        float d2;
        float moveX; // 99: unchanged
        bool held;
    };
    for (const Case c : {Case{1.9f, -0.2f, false}, Case{2.2f, 99.0f, true}, Case{2.45f, 2.0f * 1.0f, false},
                         Case{2.1f, 99.0f, true}}) {
        Actor* a = bot(1, 0, 0);
        Actor* partner = bot(2, std::sqrt(c.d2), 0);
        partner->speechLines.push_back(SpeechLine{"busy", 5.0f, 0}); // no new lines
        Brain& b = brainOf(a);
        b.moveVectorX = 99.0f;
        b.addTask(TaskChatWithActor, partner, 0, 0, 0, false);
        b.runFirstTask(0.1f);
        EXPECT_NEAR(b.moveVectorX, c.moveX, 1e-5) << c.d2;
        EXPECT_EQ(b.holdGoal == 1, c.held) << c.d2;
        EXPECT_EQ(a->aimX, partner->x);
    }
    // A walk at 2.45: speed factor min(2.45 + 1 - 2, 1).
    // A dead partner ends the chat.
    Actor* a = bot(1, 0, 0);
    Actor* partner = bot(2, 1, 0);
    partner->setVariable(1, 0);
    brainOf(a).addTask(TaskChatWithActor, partner, 0, 0, 0, false);
    brainOf(a).runFirstTask(0.1f);
    EXPECT_TRUE(brainOf(a).tasks.empty());
}

TEST_F(BrainTasksTest, TurnsOfSpeech) {
    uint32_t seed = 1;
    for (;; ++seed) {
        seedRandom(seed);
        if (randomInt(0, 2) == 0) break;
    }
    struct Case {
        const char* entry;
        std::vector<std::string> bot, partner;
    };
    const Case cases[] = {
        // The blank pause lines are queued as empty lines (speech lines are trimmed).
        {"Hello/Hi there", {"Hello", "", ""}, {"", "Hi there", ""}},
        {"Just me", {"Just me", "", ""}, {"", ""}}, // no reply: the partner only pauses
    };
    for (const Case& c : cases) {
        raceTable[1].chat = {c.entry};
        Actor* a = bot(1, 0, 0);
        Actor* partner = bot(2, 1.5f, 0);
        brainOf(a).addTask(TaskChatWithActor, partner, 0, 0, 0, false);
        seedRandom(seed);
        brainOf(a).runFirstTask(0.1f);
        EXPECT_EQ(lines(*a), c.bot) << c.entry;
        EXPECT_EQ(lines(*partner), c.partner) << c.entry;
        ASSERT_FALSE(a->speechLines.empty());
        EXPECT_EQ(a->speechLines[0].duration, 5.0f);
        EXPECT_EQ(a->speechLines.back().duration, 4.0f);
        // While lines are queued nothing new is said.
        brainOf(a).runFirstTask(0.1f);
        EXPECT_EQ(lines(*a).size(), 3u);
    }
}

} // namespace
