// Body-part ids size memory (every animation keeps one track per id up to the highest), so
// a stored id above kMaxBodyPartId makes the record damaged: through a map (saveWorld and
// loadWorld), an old record and an object file. Before, a 671-byte map took about 1 GB and
// a larger id threw std::bad_alloc out of loadWorld. The highest id allowed still loads.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <string>
#include <vector>

#include "OldRecordFixture.h"
#include "actor/BodyPart.h"
#include "actor/BodyPartTreeRecord.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "support/SeedActors.h"
#include "world/MapFile.h"

namespace {

using actorrecord::kMaxBodyPartId;

class BodyPartIdTest : public oldrecordtest::OldActorRecordTest {
protected:
    void SetUp() override {
        OldActorRecordTest::SetUp();
        std::filesystem::create_directories("maps");
    }

    // The seed actors with the box's second part (animated by "wave") under the id.
    std::vector<Actor*> actorsWithPartId(int32_t id) {
        world_->removeAllActors();
        std::vector<Actor*> actors = testsupport::makeSeedActors(*world_, 1);
        actors[1]->bodyPartList.back()->id = id;
        return actors;
    }
};

TEST_F(BodyPartIdTest, AMapWithAnIdAboveTheLimitIsDamagedAndLeavesTheWorldEmpty) {
    for (int32_t id : {kMaxBodyPartId + 1, 40000000, INT_MAX}) {
        SCOPED_TRACE(id);
        actorsWithPartId(id);
        ASSERT_TRUE(saveWorld(world_, "maps/parts.map", false, nullptr));
        getGameLog().flush();
        bool loaded = true;
        EXPECT_NO_THROW(loaded = loadWorld(world_, "maps/parts.map"));
        EXPECT_FALSE(loaded);
        EXPECT_NE(logText().find("Error loading map, actor record 1 damaged"), std::string::npos);
        for (const Actor* actor : world_->actors) EXPECT_EQ(actor, nullptr);
        EXPECT_TRUE(world_->mapPath.empty());
    }
}

TEST_F(BodyPartIdTest, TheHighestIdLoadsWithItsTracks) {
    actorsWithPartId(kMaxBodyPartId);
    ASSERT_TRUE(saveWorld(world_, "maps/parts.map", false, nullptr));
    ASSERT_TRUE(loadWorld(world_, "maps/parts.map"));
    const Actor* box = world_->getActor(2);
    ASSERT_NE(box, nullptr);
    ASSERT_NE(box->findBodyPart(kMaxBodyPartId), nullptr);
    ASSERT_FALSE(box->animations.empty());
    EXPECT_EQ(box->animations[0].tracks.size(), size_t(kMaxBodyPartId) + 1);
}

TEST_F(BodyPartIdTest, AnOldRecordWithAnIdAboveTheLimitIsDamagedAndChangesNothing) {
    for (uint32_t id : {uint32_t(kMaxBodyPartId) + 1, uint32_t(INT_MAX)}) {
        SCOPED_TRACE(id);
        testsupport::OldActor record = oldrecordtest::richActor(ActorObject, 150);
        ASSERT_FALSE(record.bodyParts.empty());
        record.bodyParts[0].id = id;
        Actor* actor = nullptr;
        EXPECT_EQ(read(testsupport::oldActorRecordBytes(record), actor, ActorObject), RecordReadResult::Damaged);
        EXPECT_EQ(actor->bodyPartList.size(), 1u);  // the root alone, as made
        EXPECT_TRUE(actor->animations.empty());
    }
    testsupport::OldActor record = oldrecordtest::richActor(ActorObject, 150);
    record.bodyParts[0].id = uint32_t(kMaxBodyPartId);
    Actor* actor = nullptr;
    EXPECT_EQ(read(testsupport::oldActorRecordBytes(record), actor, ActorObject), RecordReadResult::Done);
    EXPECT_NE(actor->findBodyPart(kMaxBodyPartId), nullptr);
}

TEST_F(BodyPartIdTest, AGroupFileWithAnIdAboveTheLimitMakesNothing) {
    std::vector<Actor*> actors = actorsWithPartId(kMaxBodyPartId + 1);
    std::filesystem::create_directories(root_ + "/mainmod/objects");
    ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/parts.ob2", {actors[0], actors[1]}));
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();
    world_->removeAllActors();
    getGameLog().flush();
    std::vector<int32_t> ids;
    EXPECT_NO_THROW(ids = WorldCreateActorsFromFile(world_, "objects/parts.ob2", 1.0, 1.0));
    EXPECT_TRUE(ids.empty());
    for (const Actor* actor : world_->actors) {
        if (!actor) continue;
        EXPECT_TRUE(actor->removeRequested) << actor->id;
    }
    EXPECT_NE(logText().find("Damaged object file: objects/parts.ob2"), std::string::npos);
}

}  // namespace
