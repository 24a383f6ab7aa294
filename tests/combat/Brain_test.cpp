// The brain's record: start values, the task list with its queries and shortcuts, the
// leader with its flags and follower cache, and the record's one-byte task count.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include <cmath>
#include <filesystem>

#include "BrainFixture.h"
#include "actor/Inventory.h"
#include "engine/ByteStream.h"
#include "world/MapFile.h"

namespace {

using braintest::BrainFixture;

// Adds nothing to BrainFixture. The tests build bots with bot() and reach their brains with
// brainOf().
class BrainRecordTest : public BrainFixture {};

// A brain is built directly on a bot whose attack flags are 1 and whose player collision is 0, to
// show what the constructor resets and what it copies.
TEST_F(BrainRecordTest, ANewBrainStartsIdleWithoutGoalOrLeader) {
    Actor* a = bot(1, 0.0f, 0.0f);
    a->attackFlags[0] = a->attackFlags[1] = 1;
    a->collidePlayer = 0;
    Brain b(a);
    EXPECT_EQ(b.idleActivity, 6);
    EXPECT_EQ(b.leaderId, -1);
    // 999999 in both goal coordinates is the no-goal value the test name refers to.
    EXPECT_EQ(b.goalX, 999999.0f);
    EXPECT_EQ(b.goalY, 999999.0f);
    EXPECT_EQ(b.scanWhileBusy, 1);
    EXPECT_EQ(b.holdGoal, 1);
    EXPECT_EQ(b.firstAimTimer, 1.0f);
    EXPECT_EQ(b.speedFactor, 1.0f);
    EXPECT_EQ(b.lastIdleAnimation, -1);
    EXPECT_EQ(b.visitIndex, -1);
    EXPECT_EQ(b.followersStale, 1);
    EXPECT_TRUE(b.tasks.empty());
    EXPECT_TRUE(b.isIdle());
    EXPECT_EQ(b.savedCollidesWithPlayer, 0); // copied from the actor
    // Constructing the brain clears both attack flags on the actor.
    EXPECT_EQ(a->attackFlags[0] + a->attackFlags[1], 0);
    // newTaskDelay is drawn from [1, 3) and heading from [0, 2π), so only the ranges are checked.
    EXPECT_GE(b.newTaskDelay, 1.0f);
    EXPECT_LT(b.newTaskDelay, 3.0f);
    EXPECT_GE(b.heading, 0.0f);
    EXPECT_LT(b.heading, 6.2832f);
}

TEST_F(BrainRecordTest, AnAttackOfABotWithoutLeaderRestartsTheFirstAim) {
    ItemType& bow = addItemType(30, "Bow", "Bows");
    // Item type 30 is a ranged weapon. When it is wielded, its first aim time of 0.8 replaces the
    // usual restart value.
    bow.AIHint = "weapon_ranged";
    bow.firstAimTime = 0.8f;
    struct Case {
        int32_t type;
        int32_t leader;
        bool wieldsBow;
        float firstAim;
    };
    // Types 0 and 2 without a leader restart the timer at 0.5, or at the bow's 0.8 when it is
    // wielded. Type 1, type 9 and a bot with leader 5 leave the timer at 1.0.
    const Case cases[] = {
        {0, -1, false, 0.5f}, {2, -1, false, 0.5f}, {1, -1, false, 1.0f}, {0, 5, false, 1.0f},
        {2, -1, true, 0.8f},  {9, -1, true, 1.0f},
    };
    Actor* target = bot(2, 3.0f, 0.0f);
    int32_t id = 10;
    for (const Case& c : cases) {
        Actor* a = bot(id++, 0.0f, 0.0f);
        if (c.wieldsBow) {
            // The item is given and its slot is returned, and that slot is then marked as wielded
            // by hand.
            const int32_t slot = ActorGiveItem(a, 30, 1, -1, false, true, -1, 1.0, 0.0);
            a->inventory[static_cast<size_t>(slot)].wielded = 1;
        }
        Brain& b = brainOf(a);
        b.firstAimTimer = 1.0f;
        b.leaderId = c.leader;
        // Each bot is fresh, so this is its only task, and it stores the target id 2 and the param
        // 3.
        b.addTask(c.type, target, 1.0f, 2.0f, 3.0f, false);
        EXPECT_EQ(b.firstAimTimer, c.firstAim) << c.type << " " << c.leader << " " << c.wieldsBow;
        ASSERT_EQ(b.tasks.size(), 1u);
        EXPECT_EQ(b.tasks[0].targetId, 2);
        EXPECT_EQ(b.tasks[0].param, 3.0f);
    }
    // In front or appended; no target is -1.
    Brain& b = brainOf(world_->getActor(10));
    // Bot 10 already holds one task. A front insert goes to index 0 and an append goes to index 2,
    // and a null target is stored as -1.
    b.addTask(TaskIdle, nullptr, 0, 0, 0, true);
    b.addTask(TaskStop, nullptr, 0, 0, 0, false);
    ASSERT_EQ(b.tasks.size(), 3u);
    EXPECT_EQ(b.tasks[0].type, TaskIdle);
    EXPECT_EQ(b.tasks[0].targetId, -1);
    EXPECT_EQ(b.tasks[2].type, TaskStop);
}

TEST_F(BrainRecordTest, QueriesOverTheTaskList) {
    Actor* a = bot(1, 0.0f, 0.0f);
    Actor* enemy = bot(2, 3.0f, 0.0f);
    Actor* player = bot(0, 1.0f, 0.0f);
    Brain& b = brainOf(a);
    b.addTask(TaskLookAtActor, player, 0, 0, 2.0f, false);
    b.addTask(TaskAttackMelee, enemy, 0, 0, 0, false);
    EXPECT_EQ(b.getAttackTargetId(), 2); // the first attack task, behind a look_at task
    EXPECT_TRUE(b.isAttacking(enemy));
    EXPECT_FALSE(b.isAttacking(player));
    EXPECT_FALSE(b.isIdle());
    EXPECT_FALSE(b.hasStopTask());
    EXPECT_TRUE(b.isAttendingPlayer());
    // hasLiveAttackTask(false) finds the melee task on the living enemy, while with true it does
    // not.
    EXPECT_TRUE(b.hasLiveAttackTask(false));
    EXPECT_FALSE(b.hasLiveAttackTask(true));
    enemy->setVariable(1, 0.0);
    EXPECT_FALSE(b.hasLiveAttackTask(false)); // a dead target is no live attack
    enemy->setVariable(1, 10.0);
    // With idle strategy wall, race 1 no longer reports an attack on the enemy, even with the task
    // still queued.
    raceTable[1].AIIdleStrategy = "wall";
    EXPECT_FALSE(b.isAttacking(enemy));
    // popTask removes the front task, the look_at on the player, which ends attending.
    b.popTask();
    EXPECT_FALSE(b.isAttendingPlayer());
    b.addTask(TaskStop, nullptr, 0, 0, 0, false);
    EXPECT_TRUE(b.hasStopTask());
    b.clearTasks();
    // Idle, look_at and look_around tasks together still count as idle.
    for (int32_t type : {TaskIdle, TaskLookAtActor, TaskLookAround}) b.addTask(type, nullptr, 0, 0, 0, false);
    EXPECT_TRUE(b.isIdle());

    // The same leader: both have one, and it is the same.
    Actor* c = bot(3, 0.0f, 2.0f);
    // Both leaders at -1 do not count as the same leader.
    EXPECT_FALSE(b.hasSameLeader(c));
    b.leaderId = 7;
    brainOf(c).leaderId = 7;
    EXPECT_TRUE(b.hasSameLeader(c));
    brainOf(c).leaderId = 8;
    EXPECT_FALSE(b.hasSameLeader(c));
}

TEST_F(BrainRecordTest, ShortcutsNeedAWalkingBodyAndALiveTarget) {
    Actor* target = bot(2, 4.0f, 5.0f);
    struct Case {
        bool body;
        float moveSpeed;
        bool walks;
    };
    int32_t id = 10;
    // Walking needs both a body and a move speed above 0. A brain that cannot walk gets no task
    // from any of the walking shortcuts.
    for (const Case c : {Case{true, 2.0f, true}, Case{false, 2.0f, false}, Case{true, 0.0f, false}}) {
        raceTable[1].moveSpeed = c.moveSpeed;
        Actor* a = bot(id++, 0.0f, 0.0f, 0, 1, c.body);
        Brain& b = brainOf(a);
        EXPECT_EQ(b.canWalk(), c.walks);
        b.followActor(2);
        // An unknown id adds no task, which is why three tasks are expected from four calls.
        b.followActor(99); // no such actor
        b.evadeActor(2, 3.0f, 4.0f);
        b.goToLocation(7.0f, 8.0f);
        ASSERT_EQ(b.tasks.size(), c.walks ? 3u : 0u);
        if (!c.walks) continue;
        EXPECT_EQ(b.tasks[0].type, TaskFollowActor);
        // The follow task stores the target's position at the time of the call, 4 and 5.
        EXPECT_EQ(b.tasks[0].x, 4.0f);
        EXPECT_EQ(b.tasks[0].y, 5.0f);
        EXPECT_EQ(b.tasks[1].type, TaskEvadeActor);
        EXPECT_EQ(b.tasks[1].x, 4.0f);
        // The evade task also stores the target's position, with the distance kept in param.
        EXPECT_EQ(b.tasks[1].param, 3.0f);
        EXPECT_EQ(b.tasks[2].type, TaskGoToLocation);
        EXPECT_EQ(b.tasks[2].x, 7.0f);
    }
    // The ones that need no walking.
    Brain& b = brainOf(bot(20, 1.0f, 1.0f, 0, 1, false));
    // Bot 20 has no body, because these shortcuts do not need walking.
    b.lookAtActor(target);
    b.lookAround(5.0f);
    b.idleFor(6.0f);
    ASSERT_EQ(b.tasks.size(), 3u);
    // lookAtActor draws its duration from [2, 4).
    EXPECT_GE(b.tasks[0].param, 2.0f);
    EXPECT_LT(b.tasks[0].param, 4.0f);
    EXPECT_EQ(b.tasks[1].type, TaskLookAround);
    EXPECT_EQ(b.tasks[1].param, 5.0f);
    EXPECT_EQ(b.tasks[2].type, TaskIdle);
    // idleFor places its spot within 1 of the bot, which stands at 1, 1.
    EXPECT_LE(std::fabs(b.tasks[2].x - 1.0f), 1.0f);
    EXPECT_LE(std::fabs(b.tasks[2].y - 1.0f), 1.0f);
    // Talk tasks go in front: the player gets talk_to_player, others use_actor.
    bot(0, 2.0f, 2.0f);
    // The player, id 0, gets talk_to_player and bot 2 gets use_actor. Each is put in front, so the
    // later call ends at index 0, and -1 adds nothing.
    b.addTalkTask(0);
    b.addTalkTask(2);
    b.addTalkTask(-1);
    ASSERT_EQ(b.tasks.size(), 5u);
    EXPECT_EQ(b.tasks[0].type, TaskUseActor);
    EXPECT_EQ(b.tasks[0].targetId, 2);
    EXPECT_EQ(b.tasks[1].type, TaskTalkToPlayer);
    // Once the talk cooldown is set, a further talk task is not added.
    b.setTalkCooldown(3.0f);
    b.addTalkTask(2);
    EXPECT_EQ(b.tasks.size(), 5u);
}

TEST_F(BrainRecordTest, FollowingThePlayerDropsPlayerCollisionsAndTheMapSave) {
    Actor* player = bot(0, 0.0f, 0.0f);
    Actor* a = bot(1, 2.0f, 0.0f);
    Brain& b = brainOf(a);
    b.addTask(TaskIdle, nullptr, 0, 0, 0, false);
    // Following the player, id 0, clears the task list. It also stops player collisions after
    // saving the old flag, and drops the actor from the map save.
    b.setLeader(0);
    EXPECT_TRUE(b.tasks.empty());
    EXPECT_TRUE(b.followsPlayer());
    EXPECT_EQ(a->collidePlayer, 0);
    EXPECT_EQ(b.savedCollidesWithPlayer, 1);
    EXPECT_EQ(a->savedWithMap, 0);
    b2Filter filter = a->body->GetFixtureList()->GetFilterData();
    b2Filter expected;
    a->computeCollisionFilter(expected);
    // The body's filter equals a freshly computed one, which shows that setLeader reapplied it.
    EXPECT_EQ(filter.maskBits, expected.maskBits); // the filters were rebuilt
    // Leaving the leader restores the saved collision flag and the map save.
    b.setLeader(-1);
    EXPECT_EQ(b.leaderId, -1);
    EXPECT_EQ(a->collidePlayer, 1);
    EXPECT_EQ(a->savedWithMap, 1);
    // Another leader leaves the flag alone; the own id means none.
    a->collidePlayer = 0;
    // A leader other than the player leaves collidePlayer at 0.
    b.setLeader(5);
    EXPECT_EQ(a->collidePlayer, 0);
    b.setLeader(1);
    EXPECT_EQ(b.leaderId, -1);
    (void)player;
}

// getFollowers caches its list and rebuilds it only when the cache is stale, so changes it is not
// told about stay hidden until a rebuild.
TEST_F(BrainRecordTest, TheFollowerCacheTurnsStaleOnlyByAGoneFollowerOrANewOne) {
    Actor* leader = bot(1, 0.0f, 0.0f);
    Actor* f2 = bot(2, 1.0f, 0.0f);
    Actor* f3 = bot(3, 2.0f, 0.0f);
    bot(4, 3.0f, 0.0f);
    brainOf(f2).setLeader(1);
    brainOf(f3).setLeader(1);
    Brain& lb = brainOf(leader);
    EXPECT_EQ(lb.getFollowers(), (std::vector<int32_t>{2, 3}));
    brainOf(f3).setLeader(-1); // the old leader is not told
    // The cache still holds 3, because leaving a leader does not mark it stale.
    EXPECT_EQ(lb.getFollowers(), (std::vector<int32_t>{2, 3}));
    brainOf(world_->getActor(4)).setLeader(1); // a new follower makes it stale
    // The rebuild now finds 2 and 4 and drops 3.
    EXPECT_EQ(lb.getFollowers(), (std::vector<int32_t>{2, 4}));
    brainOf(f3).leaderId = 1;                  // set behind the cache's back
    EXPECT_EQ(lb.getFollowers(), (std::vector<int32_t>{2, 4}));
    world_->destroyActor(world_->getActor(4)); // a follower gone: rebuilt
    // Destroying follower 4 marks the cache stale, and the rebuild picks up 3 again through its
    // leaderId.
    EXPECT_EQ(lb.getFollowers(), (std::vector<int32_t>{2, 3}));
}

TEST_F(BrainRecordTest, TaskTypeNames) {
    struct Case {
        int32_t type;
        const char* name;
    };
    // The names run from 0 to 16. Type 17 and negative types fall outside this range and read
    // unknown.
    for (const Case c : {Case{0, "attack_actor_melee"}, Case{5, "go_to_location"}, Case{11, "chat_with_actor"},
                         Case{16, "evade_actor"}, Case{17, "unknown"}, Case{-1, "unknown"}})
        EXPECT_STREQ(getAITaskTypeName(c.type), c.name) << c.type;
}

// The task count is written in one byte, so 300 tasks are cut to the first 255, and the actor id
// is logged.
TEST_F(BrainRecordTest, MoreThan255TasksWriteTheFirst255AndLogTheActor) {
    Actor* a = bot(7, 0.0f, 0.0f);
    Brain& b = brainOf(a);
    for (int32_t i = 0; i < 300; ++i) b.addTask(TaskGoToLocation, nullptr, static_cast<float>(i), 0, 0, false);
    // The log is flushed so that logText() includes any message the save writes.
    getGameLog().flush();
    ByteStream out;
    Brain::save(out, b);
    EXPECT_NE(logText().find("300 tasks of actor 7"), std::string::npos) << logText();
    ByteStream in;
    // The stream is read back from the written bytes, and the loaded brain has no actor.
    in.initFromData(out.data(), out.bytesUsed());
    Brain read(nullptr);
    ASSERT_TRUE(Brain::load(in, read, 195));
    ASSERT_EQ(read.tasks.size(), 255u);
    // The last kept task is the 255th added, with x of 254, which shows the first tasks are kept
    // in order.
    EXPECT_EQ(read.tasks[254].x, 254.0f);
}

TEST_F(BrainRecordTest, OnlyTheFourSpecialStrategiesLackANormalBody) {
    Race& race = raceTable[1];
    // Race 1 walks with animation 0 at speed 10, so the animation phase shows whether walking
    // advanced it.
    race.animationWalk = 0;
    race.walkAnimationSpeed = 10.0f;
    struct Case {
        const char* strategy;
        bool normal;
    };
    // ant, bird, seed and rollo are the strategies without a normal body, while restless and an
    // empty strategy have one.
    for (const Case c : {Case{"ant", false}, Case{"bird", false}, Case{"seed", false}, Case{"rollo", false},
                         Case{"restless", true}, Case{"", true}}) {
        race.AIIdleStrategy = c.strategy;
        Actor* a = bot(1, 0.0f, 0.0f, 0, 1, false);
        EXPECT_EQ(brainOf(a).usesNormalBody(), c.normal) << c.strategy;
        // The walk animation: a normal body that barely wants to move does not advance it.
        a->addAnimation(0);
        a->animations[0].length = 20;
        brainOf(a).walkVelocityX = 0.01f;
        a->stepMoveX = 0.05f;
        // A walk velocity of 0.01 is small enough that a normal body leaves the phase at 0, while
        // the four special ones still advance it.
        a->animateWalking(0.05f);
        EXPECT_EQ(a->animations[0].phase > 0.0f, !c.normal) << c.strategy;
    }
}

TEST_F(BrainRecordTest, AFollowerOfThePlayerIsNotSavedWithTheMap) {
    bot(0, 0.0f, 0.0f);
    Actor* follower = bot(1, 2.0f, 0.0f);
    bot(2, 4.0f, 0.0f);
    // saveWorld writes under maps, so that directory must exist first.
    std::filesystem::create_directories("maps");
    // Bot 1 follows the player while the first map is written, and no longer follows it when the
    // second map is written.
    brainOf(follower).setLeader(0);
    ASSERT_TRUE(saveWorld(world_, "maps/with.map", false, nullptr));
    brainOf(follower).setLeader(-1);
    ASSERT_TRUE(saveWorld(world_, "maps/back.map", false, nullptr));

    World* w = freshWorld();
    ASSERT_TRUE(loadWorld(w, "maps/with.map"));
    // The follower is absent from the first map, while bot 2 is saved as usual.
    EXPECT_EQ(w->getActor(1), nullptr);
    EXPECT_NE(w->getActor(2), nullptr);
    w = freshWorld();
    ASSERT_TRUE(loadWorld(w, "maps/back.map"));
    EXPECT_NE(w->getActor(1), nullptr);
}

} // namespace
