// Idle behaviour: the choice by the race's strategy and the idle activity, the visits of
// visitList, wandering and the chats between bots of the human strategy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "BrainFixture.h"
#include "engine/RandomGenerator.h"
#include "terrain/FloorSceneNode.h"

namespace {

using braintest::BrainFixture;

// The fixture's helpers are enough for these tests; this class adds only a reader for the task
// queue.
class BrainIdleTest : public BrainFixture {
public:
    // Collects the type of each queued task in queue order, so a whole queue can be checked with
    // one EXPECT_EQ against a vector of task constants; an empty queue gives an empty vector.
    static std::vector<int32_t> taskTypes(const Brain& b) {
        std::vector<int32_t> types;
        for (const BrainTask& task : b.tasks) types.push_back(task.type);
        return types;
    }
};

TEST_F(BrainIdleTest, EachStrategyAndActivityGivesItsIdleTasks) {
    using V = std::vector<int32_t>;
    // One row per idle choice. The row sets the race's idle strategy and the activity, and one
    // getNewActions call must then give exactly these task types, this activity afterwards and
    // this status text.
    struct Case {
        const char* label;
        const char* strategy;
        int32_t activity; // set before the choice, with 30 s left (6: choose anew)
        std::vector<int32_t> visits;
        bool playerFar;
        std::vector<int32_t> expectedTasks;
        int32_t activityAfter;
        const char* status;
    };
    // Rows ending at activity 6 (a chat with nobody near, an empty visit list) gave up and will
    // choose again. The "Human" row differs from "human" only in case, and it gets the same
    // wander-and-idle tasks as a strategy that is not known.
    const std::vector<Case> cases{
        {"human examines", "human", 0, {}, false, V{TaskGoToLocation, TaskLookAround, TaskIdle}, 0, "Examining"},
        {"human rests", "human", 1, {}, false, V{TaskIdle}, 1, "Resting"},
        {"human chats, nobody near", "human", 2, {}, false, V{TaskIdle}, 6, ""},
        {"human does nothing", "human", 3, {}, false, V{}, 3, ""},
        {"visit at random", "human", 4, {20, 21}, false, V{TaskUseActor}, 4, ""},
        {"visit at random, empty list", "human", 4, {}, false, V{TaskIdle}, 6, ""},
        {"visit in turn", "human", 5, {20, 21}, false, V{TaskFollowActor, TaskLookAround}, 5, ""},
        {"visit in turn, empty list", "human", 5, {}, false, V{TaskIdle}, 6, ""},
        {"human far from the player rests", "human", 0, {}, true, V{TaskIdle}, 1, "Resting"},
        {"humanNoIdle only rests", "humanNoIdle", 6, {}, false, V{TaskIdle}, 1, "Resting"},
        {"humanNoIdle, a script's activity", "humanNoIdle", 0, {}, false,
         V{TaskGoToLocation, TaskLookAround, TaskIdle}, 0, "Examining"},
        {"restless wanders", "restless", 1, {}, false, V{TaskGoToLocation}, 1, ""},
        {"wall wanders and idles", "wall", 1, {}, false, V{TaskGoToLocation, TaskIdle}, 1, ""},
        {"wall visits in turn", "wall", 5, {20, 21}, false, V{TaskFollowActor, TaskLookAround}, 5, ""},
        {"unknown strategy", "Human", 2, {}, false, V{TaskGoToLocation, TaskIdle}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each row starts from a fresh world, so no bots or tasks carry over from the row before.
        freshWorld();
        raceTable[1].AIIdleStrategy = c.strategy;
        // With no player there is no distance rule. Only the playerFar row makes bot 0 the player,
        // 16 units away.
        getSinglePlayer().playerId = -1;
        if (c.playerFar) {
            bot(0, 16.0f, 0.0f);
            getSinglePlayer().playerId = 0;
        }
        // Bots 20 and 21 exist in every row, so in the empty-list rows it is the empty visitList,
        // not a missing actor, that stops the visit.
        bot(20, 3.0f, 3.0f);
        bot(21, -3.0f, 3.0f);
        Actor* a = bot(1, 0.0f, 0.0f);
        Brain& b = brainOf(a);
        b.setIdleActivity(c.activity, 30.0f);
        b.visitList = c.visits;
        // Cleared first, so that an expected "" shows the choice wrote no status at all.
        a->aiStatusText.clear();
        b.getNewActions();
        EXPECT_EQ(taskTypes(b), c.expectedTasks);
        EXPECT_EQ(b.idleActivity, c.activityAfter);
        EXPECT_EQ(a->aiStatusText, c.status);
        // A bot with a leader never chooses idle tasks.
        b.clearTasks();
        // Leader 20 exists; having any leader is enough for getNewActions to queue nothing.
        b.leaderId = 20;
        b.getNewActions();
        EXPECT_TRUE(b.tasks.empty());
    }
}

// No seed is set here, so the expected order of draws rests on the generator state the fixture
// leaves.
TEST_F(BrainIdleTest, ChoosingAnewDrawsTheActivityAndItsTime) {
    raceTable[1].AIIdleStrategy = "human";
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    std::vector<int32_t> chosen;
    for (int32_t i = 0; i < 6; ++i) {
        b.clearTasks();
        // Activity 6 with no time left forces a fresh draw on every call.
        b.setIdleActivity(6, 0.0f);
        b.getNewActions();
        chosen.push_back(b.idleActivity);
        // A drawn chat finds no partner because this is the only bot. It falls back to 6 with one
        // second.
        if (b.idleActivity == 6) {
            EXPECT_EQ(b.idleActivityTime, 1.0f); // a chat with nobody near: choose again soon
        } else {
            EXPECT_GE(b.idleActivityTime, 10.0f);
            EXPECT_LT(b.idleActivityTime, 20.0f);
        }
    }
    EXPECT_EQ(chosen, (std::vector<int32_t>{1, 1, 6, 1, 0, 1}));

    // The player more than 15 units away: rest for 3 to 6 seconds.
    bot(0, 15.5f, 0.0f);
    getSinglePlayer().playerId = 0;
    b.clearTasks();
    b.setIdleActivity(6, 0.0f);
    b.getNewActions();
    EXPECT_EQ(b.idleActivity, 1);
    EXPECT_GE(b.idleActivityTime, 3.0f);
    EXPECT_LT(b.idleActivityTime, 6.0f);
}

TEST_F(BrainIdleTest, VisitsInTurnGoRoundTheListAndStartAtTheFirstAfterAFreshChoice) {
    raceTable[1].AIIdleStrategy = "human";
    bot(20, 3, 3);
    bot(21, -3, 3);
    bot(22, 3, -3);
    Actor* a = bot(1, 0, 0);
    Brain& b = brainOf(a);
    b.visitList = {20, 21, 22};
    // visitIndex holds the entry visited last. Each in-turn visit moves one on and wraps: from 0
    // with three entries it goes 1, 2, 0, 1, which is actors 21, 22, 20, 21.
    b.visitIndex = 0; // 20 was visited last
    std::vector<int32_t> visited;
    for (int32_t i = 0; i < 4; ++i) {
        b.clearTasks();
        b.setIdleActivity(5, 30.0f);
        b.getNewActions();
        ASSERT_FALSE(b.tasks.empty());
        visited.push_back(b.tasks.front().targetId);
    }
    EXPECT_EQ(visited, (std::vector<int32_t>{21, 22, 20, 21}));
    // A fresh choice forgets the place in the list.
    b.clearTasks();
    // A fresh choice sets visitIndex to -1, so the next in-turn visit takes entry 0, actor 20.
    b.setIdleActivity(6, 0.0f);
    b.getNewActions();
    EXPECT_EQ(b.visitIndex, -1);
    b.clearTasks();
    b.setIdleActivity(5, 30.0f);
    b.getNewActions();
    EXPECT_EQ(b.tasks.front().targetId, 20);
    // A listed actor that is gone gives no task, but its turn passes.
    b.visitList = {20, 77, 22};
    b.clearTasks();
    b.getNewActions();
    EXPECT_TRUE(b.tasks.empty());
    EXPECT_EQ(b.visitIndex, 1);
}

TEST_F(BrainIdleTest, WanderingGivesUpAfterTwentyFourBlockedTries) {
    // Terrain actor 50 owns the walls so that the rays report them. The box is 0.8 across around a
    // body of radius 0.3.
    placed(50, ActorTerrain, 0, 0);
    // A box of tall walls 0.8 units across: no corridor walk leaves it.
    addWall(-0.4f, -0.4f, 0.4f, -0.4f, true, 50);
    addWall(0.4f, -0.4f, 0.4f, 0.4f, true, 50);
    addWall(0.4f, 0.4f, -0.4f, 0.4f, true, 50);
    addWall(-0.4f, 0.4f, -0.4f, -0.4f, true, 50);
    Actor* a = bot(1, 0, 0);
    // Counts the draws: after reseeding, 48 draws are skipped, so the 49th must match the draw
    // taken after wanderNearby. That proves exactly 24 tries were made before it gave up.
    seedRandom(99);
    brainOf(a).wanderNearby();
    EXPECT_TRUE(brainOf(a).tasks.empty());
    const float next = randomFloat(0.0f, 1.0f);
    seedRandom(99);
    for (int32_t i = 0; i < 48; ++i) randomFloat(0.0f, 1.0f); // two draws per try
    EXPECT_EQ(randomFloat(0.0f, 1.0f), next);

    // In the open the first try is taken: a point within 15 units.
    freshWorld();
    Actor* free = bot(1, 0, 0);
    brainOf(free).wanderNearby();
    ASSERT_EQ(brainOf(free).tasks.size(), 1u);
    const BrainTask& task = brainOf(free).tasks.front();
    EXPECT_EQ(task.type, TaskGoToLocation);
    // 225 is 15 squared, so the goal lies inside a circle of radius 15 around the origin.
    EXPECT_LT(task.x * task.x + task.y * task.y, 225.0f);
}

// Bots left to idle for ten minutes of game time on a small map: a square 12 units each
// way (the player is kept inside it) whose floor runs on past the edge, with a deep pool
// in the middle. Whatever their strategy, they never stand where the player could not:
// past the map's edge or in the pool.
TEST_F(BrainIdleTest, IdleBotsNeverStandWhereThePlayerCannotWalk) {
    // endX and endY are exact positions after the seeded run. Any change to the order of random
    // draws or to the steering moves them.
    struct Case {
        const char* label;
        const char* strategy;
        float x, y; // where the bot starts
        float endX, endY;
    };
    const std::vector<Case> cases{
        {"wanders and idles, by the east edge", "", 10.5f, 1.0f, 5.62932348f, 8.71258259f},
        {"restless, in the north-west corner", "restless", -10.0f, 10.0f, 0.678671479f, -5.81312132f},
        {"examines, by the south edge", "human", 2.0f, -10.5f, 7.66735649f, -6.2935853f},
        {"wall strategy, beside the pool", "wall", -4.5f, 0.0f, 5.53000259f, 5.39567137f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        freshWorld();
        world_->mapSize = 12.0f;
        // The segment index is reset and no walls are added, so only the map size and the floor
        // can hold the bot in.
        world_->freeLine->reset(world_);
        // A deep pool of radius 3 at the middle; dry floor everywhere else, also past the
        // edge.
        setFloorHeights([](float x, float y) {
            // Inside radius 3 (x*x + y*y < 9) the floor is one above the deep level; everywhere
            // else it is at height 1.
            return x * x + y * y < 9.0f ? FloorSceneNode::kDeepLevel + 1.0f : 1.0f;
        });
        // Availability and the physics grid are rebuilt after the heights are set. The asserts
        // then check that the pool blocks and that floor 14 units out does not, so past the edge
        // only the map size keeps the bot back.
        world_->floor->updateAllAvailability();
        world_->floor->createPhysicsGrid();
        ASSERT_TRUE(world_->isFloorBlockedAt(0.0f, 0.0f));
        ASSERT_FALSE(world_->isFloorBlockedAt(14.0f, 0.0f));
        raceTable[1].AIIdleStrategy = c.strategy;
        getSinglePlayer().playerId = -1; // no player: the human bot never rests for being far off
        seedRandom(4711);
        Actor* a = bot(1, c.x, c.y);
        a->aiAwake = 1;
        int32_t framesOut = 0, framesInPool = 0;
        float farthest = 0.0f, walked = 0.0f;
        // 12000 frames of 0.05 s are 600 s, the ten minutes.
        for (int32_t i = 0; i < 12000; ++i) {
            const float wasX = a->x, wasY = a->y;
            frame(0.05f);
            walked += std::hypot(a->x - wasX, a->y - wasY);
            // A frame counts as out when either coordinate is past 12, that is, outside the
            // square.
            if (std::fabs(a->x) > 12.0f || std::fabs(a->y) > 12.0f) ++framesOut;
            if (world_->isFloorBlockedAt(a->x, a->y)) ++framesInPool;
            farthest = std::max({farthest, std::fabs(a->x), std::fabs(a->y)});
        }
        EXPECT_EQ(framesOut, 0) << "farthest out: " << farthest;
        EXPECT_EQ(framesInPool, 0);
        // Guards against a bot that stands still and so passes both counts.
        EXPECT_GT(walked, 100.0f) << "it hardly moved";
        EXPECT_EQ(a->x, c.endX);
        EXPECT_EQ(a->y, c.endY);
    }
}

TEST_F(BrainIdleTest, ChatsOnlyBetweenSeenFreeSilentHumanBotsWithTheSameChatLines) {
    struct Case {
        const char* label;
        // The change alters the pair, or the world, before the asker chooses; chats says whether
        // both end up chatting.
        std::function<void(BrainIdleTest&, Actor& asker, Actor& partner)> change;
        bool chats;
    };
    const std::vector<Case> cases{
        {"both free", [](BrainIdleTest&, Actor&, Actor&) {}, true},
        {"other chat lines",
         [](BrainIdleTest& t, Actor&, Actor& partner) {
             Race& other = t.addRace(2, "Other");
             // Copying race 1 keeps the strategy and chat lines equal, so only the one field set
             // after it differs.
             other = raceTable[1];
             // The first line is shared but the second is not. Chatting needs the same lines, not
             // just one in common.
             other.chat = {"Hello/Hi", "Rain/Yes"};
             partner.raceId = 2;
         },
         false},
        {"same lines, other race",
         [](BrainIdleTest& t, Actor&, Actor& partner) {
             Race& other = t.addRace(2, "Other");
             other = raceTable[1];
             partner.raceId = 2;
         },
         true},
        {"partner not human",
         [](BrainIdleTest& t, Actor&, Actor& partner) {
             Race& other = t.addRace(2, "Other");
             other = raceTable[1];
             other.AIIdleStrategy = "humanNoIdle";
             partner.raceId = 2;
         },
         false},
        {"partner never seen", [](BrainIdleTest&, Actor&, Actor& partner) { partner.aiAwake = 0; }, false},
        {"partner speaking",
         [](BrainIdleTest&, Actor&, Actor& partner) {
             SpeechLine line;
             line.text = "Busy";
             // A line lasting 3 s keeps the partner speaking when the asker chooses.
             line.duration = 3.0f;
             partner.say(line);
         },
         false},
        {"asker speaking",
         [](BrainIdleTest&, Actor& asker, Actor&) {
             SpeechLine line;
             line.text = "Hm";
             line.duration = 3.0f;
             asker.say(line);
         },
         false},
        {"partner chatting already",
         [](BrainIdleTest&, Actor& asker, Actor& partner) {
             // This is the partner's own chat task, with the same 15 that a started chat gets.
             partner.aiBrain->addTask(TaskChatWithActor, &asker, 0, 0, 15, false);
         },
         false},
        {"partner fighting",
         [](BrainIdleTest& t, Actor&, Actor& partner) {
             // The enemy is on side 3, apart from both sides of the pair.
             Actor* enemy = t.bot(9, 8, 8, 3);
             partner.aiBrain->addTask(TaskAttackMelee, enemy, 0, 0, 0, false);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        freshWorld();
        // Cuts the table back to races 0 and 1, so a race 2 left by an earlier row is dropped.
        raceTable.resize(2);
        raceTable[1].AIIdleStrategy = "human";
        raceTable[1].chat = {"Hello/Hi", "Weather/Fine"};
        Actor* asker = bot(1, 0, 0, 1);
        // The two are on sides 1 and 2, made friendly by relate.
        Actor* partner = bot(2, 4, 0, 2);
        relate(*asker, *partner, 1.0);
        // The "partner never seen" row clears this, which the test treats as the partner not being
        // seen.
        partner->aiAwake = 1;
        c.change(*this, *asker, *partner);
        Brain& b = brainOf(asker);
        // Activity 2 is the chat, with 30 s left.
        b.setIdleActivity(2, 30.0f);
        b.getNewActions();
        // Whether or not a chat starts, the activity returns to 6 for one second.
        EXPECT_EQ(b.idleActivity, 6); // chosen anew in a second, whatever came of it
        EXPECT_EQ(b.idleActivityTime, 1.0f);
        if (c.chats) {
            EXPECT_EQ(taskTypes(b), (std::vector<int32_t>{TaskChatWithActor, TaskIdle}));
            EXPECT_EQ(b.tasks[0].targetId, 2);
            // Both chat tasks carry 15, and each targets the other bot.
            EXPECT_EQ(b.tasks[0].param, 15.0f);
            const Brain& other = brainOf(partner);
            EXPECT_EQ(taskTypes(other), (std::vector<int32_t>{TaskChatWithActor, TaskIdle}));
            EXPECT_EQ(other.tasks[0].targetId, 1);
            EXPECT_EQ(other.tasks[0].param, 15.0f);
        } else {
            // A chat that does not start leaves the asker only idling.
            EXPECT_EQ(taskTypes(b), (std::vector<int32_t>{TaskIdle}));
        }
    }
}

} // namespace
