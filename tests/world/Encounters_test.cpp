// Random encounters: which list the race comes from (fixed seeds), the bot's place, its
// encounter mark and seen flag, and the side "Evildoers" with its relations.
#include <gtest/gtest.h>

#include "actor/ActorFixture.h"
#include "content/Side.h"

namespace {

class EncountersTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        for (int32_t id : {1, 2, 3, 40000}) addRace(id, "race" + std::to_string(id));
        sideTable.clear();
        addSide("Villagers", {1.0f, -1.0f, 0.5f});
        addSide("Bandits", {-1.0f, 1.0f, -0.25f});
        addSide("Evildoers", {-1.0f, -0.75f, 1.0f});
    }
    void TearDown() override {
        sideTable.clear();
        ActorFixture::TearDown();
    }
    void addSide(const std::string& name, std::vector<float> relations) {
        Side side;
        side.id = static_cast<int32_t>(sideTable.size());
        side.name = name;
        side.relations = std::move(relations);
        sideTable.push_back(side);
    }
    std::vector<Actor*> bots() const {
        std::vector<Actor*> found;
        for (Actor* actor : world_->actors)
            if (actor && actor->type == ActorBot) found.push_back(actor);
        return found;
    }
};

TEST_F(EncountersTest, TheRaceComesFromTheChosenList) {
    struct Case {
        bool hard;
        std::vector<int16_t> hardList, normalList;
        std::vector<int16_t> used; // the list the race is drawn from; empty: nothing spawns
    };
    const Case cases[] = {
        {false, {3}, {1, 2}, {1, 2}},
        {true, {3}, {1, 2}, {3}},
        {true, {}, {1, 2}, {1, 2}}, // an empty hard list falls back to the normal one
        {false, {3}, {}, {}},       // no hard fall-back for a normal encounter
        {true, {}, {}, {}},
        {false, {}, {static_cast<int16_t>(40000)}, {static_cast<int16_t>(40000)}}, // 16-bit ids
    };
    for (uint32_t seed : {1u, 77u, 5489u}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::to_string(seed) + (c.hard ? " hard" : " normal"));
            world_->removeAllActors();
            world_->hardEncounterRaces = c.hardList;
            world_->normalEncounterRaces = c.normalList;
            seedRandom(seed);
            const uint32_t draw = nextRandomUInt32();
            seedRandom(seed);
            world_->spawnRandomEncounter(c.hard, 12.5, -7.25);
            const std::vector<Actor*> spawned = bots();
            if (c.used.empty()) {
                EXPECT_TRUE(spawned.empty());
                continue;
            }
            ASSERT_EQ(spawned.size(), 1u);
            const int32_t expected = static_cast<uint16_t>(c.used[draw % c.used.size()]);
            EXPECT_EQ(spawned[0]->getRaceId(), expected);
        }
    }
}

TEST_F(EncountersTest, TheBotIsMarkedUnseenAndOnTheEvildoersSide) {
    world_->normalEncounterRaces = {2};
    world_->spawnRandomEncounter(false, 12.5, -7.25);
    ASSERT_EQ(bots().size(), 1u);
    Actor* bot = bots()[0];
    EXPECT_EQ(bot->x, 12.5f);
    EXPECT_EQ(bot->y, -7.25f);
    EXPECT_EQ(bot->encounterSpawn, 1);
    EXPECT_EQ(bot->aiAwake, 0);
    EXPECT_EQ(bot->side, 2);
    EXPECT_EQ(bot->getRelationToSide(0), -1.0);
    EXPECT_EQ(bot->getRelationToSide(1), -0.75);
    EXPECT_EQ(bot->getRelationToSide(2), 1.0);

    // Without such a side the bot joins side 0 with its relations.
    sideTable.pop_back();
    world_->spawnRandomEncounter(false, 0.0, 0.0);
    ASSERT_EQ(bots().size(), 2u);
    Actor* second = bots()[1];
    EXPECT_EQ(second->encounterSpawn, 1);
    EXPECT_EQ(second->side, 0);
    EXPECT_EQ(second->getRelationToSide(0), 1.0);
    EXPECT_EQ(second->getRelationToSide(1), -1.0);
    EXPECT_EQ(second->getRelationToSide(2), 0.5);
}

} // namespace
