// Gathering the player's followers (fixed seeds): each takes the first of its random
// points around the player that the path graph reaches with a free line, else the player's
// own point; its path is dropped and its new place remembered. Other bots stay put. A
// follower comes along through map changes with exactly the joints it had.
#include <gtest/gtest.h>

#include "SessionStartFixture.h"
#include "actor/ActorRecords.h"
#include "combat/Brain.h"
#include "engine/RandomGenerator.h"
#include "world/FreeLine.h"

namespace sessionstarttest {
namespace {

class GatherFollowersTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        start("");
        world = currentWorld;
        world->pathFinder.newPaths({}, 0); // no nodes: reachable means a line free of walls
        player = getSinglePlayer().getPlayer();
        ASSERT_NE(player, nullptr);
        player->setPosition(10.0f, -4.0f);
    }

    void wall(float x1, float y1, float x2, float y2) {
        if (!world->freeLine->hasCells()) world->freeLine->reset(world);
        ASSERT_NE(world->freeLine->FreeLineAddLine(x1, y1, x2, y2, -1, 0, 1), FreeLine::kNoIndex);
    }

    Actor* bot(float x, float y, int32_t leader) {
        Actor* made = world->createBot(-1, kOgre, x, y);
        made->aiBrain->leaderId = leader;
        made->aiBrain->path.resize(3);
        made->aiBrain->goalX = 99.0f;
        return made;
    }

    World* world = nullptr;
    Actor* player = nullptr;
};

TEST_F(GatherFollowersTest, FollowersTakeTheFirstFreePointTheDrawsGive) {
    // A wall just right of the player: every point beyond it is refused.
    wall(10.5f, -20.0f, 10.5f, 20.0f);
    for (uint32_t seed : {1u, 77u, 5489u}) {
        SCOPED_TRACE(seed);
        Actor* first = bot(30.0f, 30.0f, kPlayerId);
        Actor* stranger = bot(-30.0f, 30.0f, -1);
        Actor* second = bot(30.0f, -30.0f, kPlayerId);
        // The same draws, replayed against the wall: the expected places.
        seedRandom(seed);
        std::vector<std::pair<float, float>> expected;
        for (int follower = 0; follower < 2; ++follower) {
            std::pair<float, float> place{10.0f, -4.0f};
            for (int attempt = 0; attempt < 10; ++attempt) {
                const float x = static_cast<float>(10.0f + randomDouble(-2.0, 2.0));
                const float y = static_cast<float>(-4.0f + randomDouble(-2.0, 2.0));
                if (x < 10.5f) {
                    place = {x, y};
                    break;
                }
            }
            expected.push_back(place);
        }
        seedRandom(seed);
        getSinglePlayer().gatherFollowers();
        EXPECT_EQ(first->x, expected[0].first);
        EXPECT_EQ(first->y, expected[0].second);
        EXPECT_EQ(second->x, expected[1].first);
        EXPECT_EQ(second->y, expected[1].second);
        for (Actor* follower : {first, second}) {
            EXPECT_TRUE(follower->aiBrain->path.empty());
            EXPECT_EQ(follower->aiBrain->goalX, follower->x);
            EXPECT_EQ(follower->aiBrain->goalY, follower->y);
        }
        EXPECT_EQ(stranger->x, -30.0f);
        EXPECT_EQ(stranger->aiBrain->path.size(), 3u);
        for (Actor* made : {first, stranger, second}) world->destroyActor(made);
    }
}

TEST_F(GatherFollowersTest, AWalledInPlayerGetsItsFollowersOnItsOwnPoint) {
    wall(9.9f, -4.1f, 10.1f, -4.1f);
    wall(10.1f, -4.1f, 10.1f, -3.9f);
    wall(10.1f, -3.9f, 9.9f, -3.9f);
    wall(9.9f, -3.9f, 9.9f, -4.1f);
    Actor* follower = bot(30.0f, 30.0f, kPlayerId);
    seedRandom(5489);
    getSinglePlayer().gatherFollowers();
    EXPECT_EQ(follower->x, 10.0f);
    EXPECT_EQ(follower->y, -4.0f);
    EXPECT_EQ(follower->aiBrain->goalX, 10.0f);
}

class FollowerMapChangeTest : public SessionStartFixture {};

// The ogre race names no body file, so the rebuild after each load finds none to load: the
// follower still has its one joint to the player, and the player one mirrored joint to it,
// after every change (they used to double at each).
TEST_F(FollowerMapChangeTest, AFollowerWithoutARaceBodyKeepsItsJointsOverMapChanges) {
    makeMap("marsh.map", [](World& w) { item(w, kSpawnPoint, 2.0, 3.0); });
    makeMap("ridge.map", [](World& w) { item(w, kSpawnPoint, -4.0, 6.0); });
    start("marsh.map");
    SinglePlayer& s = getSinglePlayer();
    ASSERT_NE(s.getPlayer(), nullptr);
    Actor* made = currentWorld->createBot(-1, kOgre, 3.0, 3.0);
    ASSERT_NE(made, nullptr);
    made->aiBrain->setLeader(kPlayerId);
    ActorJoint joint;
    joint.kind = JointDistance;
    joint.partnerId = kPlayerId;
    joint.lengthOrAngle = 2.0f;
    made->addJointRecord(joint);

    const char* const maps[] = {"ridge.map", "marsh.map", "ridge.map", "marsh.map"};
    for (const char* map : maps) {
        SCOPED_TRACE(map);
        s.requestMapChange(map, 0, false, false);
        s.update(0.016f);
        ASSERT_EQ(s.mapName, map);
        const Actor* player = s.getPlayer();
        ASSERT_NE(player, nullptr);
        std::vector<const Actor*> followers;
        for (const Actor* actor : currentWorld->actors)
            if (actor && actor->type == ActorBot && actor->aiBrain && actor->aiBrain->leaderId == kPlayerId)
                followers.push_back(actor);
        ASSERT_EQ(followers.size(), 1u);
        const Actor& follower = *followers[0];
        ASSERT_EQ(follower.joints.size(), 1u);
        EXPECT_EQ(follower.joints[0]->partnerId, kPlayerId);
        EXPECT_EQ(follower.joints[0]->lengthOrAngle, 2.0f);
        int mirrored = 0;
        for (const ActorJoint* record : player->joints)
            if (record && record->partnerId == follower.id) ++mirrored;
        EXPECT_EQ(mirrored, 1);
        EXPECT_EQ(player->joints.size(), 1u);
    }
}

} // namespace
} // namespace sessionstarttest
