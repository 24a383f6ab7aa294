// The actor table's ceiling seen through maps: a stored id at the ceiling is damage, and
// with the table full up to it, a spawn, a drop and a group creation each make nothing and
// say so in the log. A loaded actor's scene node has its bounds where the actor is.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actor/ActorFixture.h"
#include "actor/ActorTemplates.h"
#include "actor/Inventory.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "world/MapFile.h"

namespace {

namespace fs = std::filesystem;

size_t liveActors(const World& world) {
    size_t count = 0;
    for (const Actor* actor : world.actors)
        if (actor && !actor->removeRequested) ++count;
    return count;
}

size_t countOf(const std::string& text, const std::string& what) {
    size_t count = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++count;
    return count;
}

class ActorTableTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        fs::create_directories("maps");
        fs::create_directories(root_ + "/mainmod/objects");
        clearPreloadedObjFiles();
    }
    void TearDown() override {
        clearPreloadedObjFiles();
        ActorFixture::TearDown();
    }
    // A map holding one object with the id, loaded into a new world.
    bool loadMapHolding(int32_t id) {
        world_->createActorInSlot(id, ActorObject)->name = "far out";
        EXPECT_TRUE(saveWorld(world_, "maps/ceiling.map", false, nullptr));
        freshWorld();
        return loadWorld(world_, "maps/ceiling.map");
    }
};

TEST_F(ActorTableTest, AStoredIdAtTheCeilingIsDamage) {
    EXPECT_FALSE(loadMapHolding(World::kMaxActorId));
    EXPECT_NE(logText().find("Error loading map, bad actor id"), std::string::npos);
    EXPECT_EQ(liveActors(*world_), 0u);
    // The world is usable as startWorld made it.
    Actor* actor = world_->createActor(ActorObject, false);
    ASSERT_NE(actor, nullptr);
    EXPECT_EQ(actor->id, 1);
}

TEST_F(ActorTableTest, WithTheTableFullSpawnDropAndGroupMakeNothing) {
    // A group file and a race to spawn, written while ids are still free.
    Actor* member = make(5, ActorObject);
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/post.ob2", {member}));
    world_->removeActor(member);
    world_release_scheduled_actors();
    getModConfig().buildFileIndex();
    addRace(1, "Eel");
    ItemType& reed = addItemType(40, "Reed", "Reeds");
    reed.picture = "reed.png";

    ASSERT_TRUE(loadMapHolding(World::kMaxActorId - 1));
    Actor* holder = world_->getActor(World::kMaxActorId - 1);
    ASSERT_NE(holder, nullptr);
    // The reusable ids the map keeps and the last id go; then createActor is refused.
    int32_t made = 0;
    while (made < 10 && world_->createActor(ActorObject, false)) ++made;
    ASSERT_LT(made, 10);
    ASSERT_NE(world_->getActor(World::kMaxActorId), nullptr);
    const size_t before = liveActors(*world_);
    getGameLog().flush();

    world_->normalEncounterRaces = {1};
    world_->spawnRandomEncounter(false, 1.0, 1.0);
    EXPECT_EQ(world_->createBot(-1, 1, 1.0, 1.0), nullptr);
    EXPECT_EQ(countOf(logText(), "createBot: no actor id left, no bot of race 1 made\n"), 2u);

    const int32_t slot = ActorGiveItem(holder, 40, 2, -1, false, false, -1, 2.0, 0.0);
    ASSERT_GE(slot, 0);
    EXPECT_EQ(holder->dropItemFromSlot(slot, -1, 2.0, 2.0, -1.0), -1);
    EXPECT_NE(logText().find("createItemOnGround: no actor id left, no item of type 40 made\n"), std::string::npos);

    EXPECT_TRUE(WorldCreateObject(world_, "post", 3.0, 3.0, 0.0, 0.0).empty());
    EXPECT_NE(logText().find("Object loader: no actor id left, objects/post.ob2 not made\n"), std::string::npos);
    EXPECT_EQ(logText().find("Damaged object file"), std::string::npos); // the file is fine
    EXPECT_EQ(logText().find("Could not create object"), std::string::npos);

    EXPECT_EQ(liveActors(*world_), before);
}

TEST_F(ActorTableTest, ALoadedActorsBoundsAreWhereItIs) {
    Actor* post = make(3, ActorObject);
    post->setPosition(7.0f, -3.0f);
    ASSERT_TRUE(saveWorld(world_, "maps/bounds.map", false, nullptr));
    freshWorld();
    ASSERT_TRUE(loadWorld(world_, "maps/bounds.map"));
    Actor* loaded = world_->getActor(3);
    ASSERT_NE(loaded, nullptr);
    LayeringSceneNode* root = loaded->getRootNode();
    ASSERT_NE(root, nullptr);
    const vmath::Vector3 at = root->getWorldPosition();
    EXPECT_EQ(at.x, 7.0f);
    EXPECT_EQ(root->boundingSphere.worldCenter[0], at.x);
    EXPECT_EQ(root->boundingSphere.worldCenter[1], at.y);
    EXPECT_EQ(root->boundingSphere.worldCenter[2], at.z);
}

} // namespace
