// Map files of versions 1 to 22, made field by field as the old game wrote them: every
// version loads, each field from the version that brought it and the fixed defaults or the
// fresh world's values before; a cut old block fails like a current one.
#include <gtest/gtest.h>

#include <filesystem>

#include "actor/ActorFixture.h"
#include "actor/ActorRecord.h"
#include "content/ParticleType.h"
#include "engine/ByteStream.h"
#include "support/OldActorRecordWriter.h"
#include "support/OldMapWriter.h"
#include "support/TempFolder.h"
#include "world/MapFile.h"

namespace {

// Fixture for the old-format loads. Each test gets a maps folder and a particle type 3 named smoke
// in the global table, and the effect record written below refers to it by that id.
class OldMapFileTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        std::filesystem::create_directories("maps");
        ParticleType smoke;
        smoke.id = 3;
        smoke.name = "smoke";
        particleTypeTable[3] = smoke;
    }
    // The particle table is global, so it is emptied before the base fixture tears down, which
    // keeps type 3 out of later tests.
    void TearDown() override {
        particleTypeTable.clear();
        ActorFixture::TearDown();
    }
    // Builds one current-format actor record. An object in slot 4 named "old barrel" is
    // serialized, then every actor is removed so the world is empty again. The record's bytes come
    // back as a string to hand to writeOldMap.
    std::string oneActorRecord() {
        Actor* actor = world_->createActorInSlot(4, ActorObject);
        actor->name = "old barrel";
        ByteStream out;
        actorSerialize(*actor, out);
        world_->removeAllActors();
        return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.bytesUsed()));
    }
};

TEST_F(OldMapFileTest, EveryOldVersionLoadsWithItsFieldsAndTheDefaultsBefore) {
    testsupport::OldMapContent content;
    // One effect in slot 2 on actor 4 with offsetZ 1.5. Versions from 4 on are expected to restore
    // it, and older ones to leave slot 2 without an effect.
    ParticleEffectRecord effect;
    effect.slot = 2;
    effect.particleTypeId = 3;
    effect.actorId = 4;
    effect.offsetZ = 1.5;
    effect.bodyPart = -1;
    content.effects = {effect};
    const std::string record = oneActorRecord();
    // Each version gets its own fresh world, so values that one load set cannot pass into the next
    // version's checks.
    for (int32_t v = 1; v <= 22; ++v) {
        SCOPED_TRACE(v);
        World* w = freshWorld();
        // The same content and the same current actor record are written in the layout of version
        // v, so only the version decides which fields the loader reads.
        const std::string bytes = testsupport::writeOldMap(v, content, *w->floor, {record});
        testsupport::writeFile("maps/old.map", bytes);
        ASSERT_TRUE(loadWorld(w, "maps/old.map")) << getGameLog().text();
        EXPECT_NEAR(w->getClock(), 12.5, 0.001);
        EXPECT_EQ(w->mapSize, 30.0f);
        ASSERT_NE(w->getActor(4), nullptr);
        EXPECT_EQ(w->getActor(4)->name, "old barrel");
        EXPECT_EQ(w->soundscapeGrid.size(), size_t(2 * 10) * 20u);
        // From version 3 on the file carries the block with camera start, borders, day cycle and
        // fixed light. Before it those keep the values checked below, for example fixedLightG 255
        // and dayCycle 1.
        const bool block = v >= 3;
        EXPECT_EQ(w->cameraStartX, block ? 2.0 : 0.0);
        EXPECT_EQ(w->startScriptsDone, v >= 13 ? 1 : 0);
        // Version 8 and later read all four borders from the content, for example 21 and -23.
        // Versions 3 to 7 give -30 and 30 for borders 0 and 1.
        if (v >= 8) {
            EXPECT_EQ(w->borders[1], 21.0);
            EXPECT_EQ(w->borders[3], -23.0);
        } else if (block) {
            EXPECT_EQ(w->borders[0], -30.0);
            EXPECT_EQ(w->borders[1], 30.0);
        } else {
            EXPECT_EQ(w->borders[1], 120.0); // the fresh world's, from the mod's size
        }
        EXPECT_EQ(w->dayCycle, block ? 0 : 1);
        EXPECT_EQ(w->fixedLightG, block ? 22 : 255);
        EXPECT_EQ(w->fogOn, v >= 15 ? 1 : 0);
        EXPECT_EQ(w->fogR, v >= 15 ? 44 : 255);
        EXPECT_EQ(w->fogStartOffset, v >= 15 ? 2.5 : 10.0);
        EXPECT_EQ(w->fogEndOffset, v >= 15 ? 7.5 : 0.0);
        // -1 is what getReservedActorId gives for a slot with no reservation, which is the
        // expected result before version 16.
        EXPECT_EQ(w->getReservedActorId(5), v >= 16 ? 9 : -1);
        EXPECT_EQ(w->hardEncounterRaces, v >= 10 ? std::vector<int16_t>{7} : std::vector<int16_t>{});
        EXPECT_EQ(w->normalEncounterRaces.size(), v >= 10 ? 2u : 0u);
        EXPECT_EQ(w->minimapImage, v >= 9 ? "gui/old_map.png" : "");
        EXPECT_EQ(w->music, v >= 11 ? "music/old.ogg" : "");
        // The short-circuit keeps the index in range: slot 2 is read only when the vector has at
        // least three entries.
        const bool hasEffect = v >= 4 && w->particleEffects.size() > 2 && w->particleEffects[2];
        EXPECT_EQ(hasEffect, v >= 4);
        if (hasEffect) {
            EXPECT_EQ(w->particleEffects[2]->offsetZ, 1.5);
        }
        EXPECT_EQ(w->defaultSoundscape, v >= 5 ? 3 : 0);
        EXPECT_EQ(w->soundscapeGrid[0], v >= 5 ? 2 : 0);
        EXPECT_EQ(w->soundscapeGrid.back(), v >= 5 ? 2 : 0);
        EXPECT_EQ(w->pathFinder.used, v >= 6 ? 2 : 0);
        // Only version 21 and later store the flag; 17 to 20 clear it, older keep the world's.
        EXPECT_EQ(w->minimapFitsBorders, v >= 21 ? 0 : (v >= 17 ? 0 : 1));
        EXPECT_TRUE(w->freeActorIds.empty());
    }
}

// A record in the old bit-stream form (version 150, stored id 6) sits in the same map as a current
// record. Both must land in the slots they name.
TEST_F(OldMapFileTest, OldBitStreamActorRecordsLoadIntoTheirSlots) {
    testsupport::OldActor old;
    old.version = 150;
    old.storedId = 6;
    old.name = "old well";
    const std::vector<uint8_t> oldBytes = testsupport::oldActorRecordBytes(old);
    const std::string oldRecord(oldBytes.begin(), oldBytes.end());
    const std::string current = oneActorRecord();
    // Version 3 and version 19 both carry the old record and the current one side by side.
    for (int32_t v : {3, 19}) {
        SCOPED_TRACE(v);
        World* w = freshWorld();
        testsupport::writeFile("maps/mixed.map",
                               testsupport::writeOldMap(v, testsupport::OldMapContent{}, *w->floor, {oldRecord, current}));
        ASSERT_TRUE(loadWorld(w, "maps/mixed.map")) << getGameLog().text();
        ASSERT_NE(w->getActor(6), nullptr);
        EXPECT_EQ(w->getActor(6)->name, "old well");
        ASSERT_NE(w->getActor(4), nullptr);
        EXPECT_EQ(w->getActor(4)->name, "old barrel");
    }
    // An old record cut short fails the load.
    World* w = freshWorld();
    // Only the first half of the old record is kept, so the record's content runs past the end of
    // the map.
    testsupport::writeFile("maps/cut.map", testsupport::writeOldMap(19, testsupport::OldMapContent{}, *w->floor,
                                                                  {oldRecord.substr(0, oldRecord.size() / 2)}));
    // The cut record fails the whole load, and nothing of it reaches slot 6.
    EXPECT_FALSE(loadWorld(w, "maps/cut.map"));
    EXPECT_EQ(w->getActor(6), nullptr);
}

// Versions 17 to 20 clear minimapFitsBorders (see the first test), so 21 is the first to read it.
// Content 1 must come back as 1.
TEST_F(OldMapFileTest, Version21KeepsTheMinimapFlagFromTheFile) {
    testsupport::OldMapContent content;
    content.minimapFitsBorders = 1;
    World* w = freshWorld();
    testsupport::writeFile("maps/v21.map", testsupport::writeOldMap(21, content, *w->floor, {}));
    ASSERT_TRUE(loadWorld(w, "maps/v21.map"));
    EXPECT_EQ(w->minimapFitsBorders, 1);
}

TEST_F(OldMapFileTest, CutOrOversizedOldBlocksFailAndLeaveTheWorld) {
    testsupport::OldMapContent content;
    // Versions 16 and 1 are the whole files that the cases below cut or damage.
    const std::string v16 = testsupport::writeOldMap(16, content, *world_->floor, {});
    const std::string v1 = testsupport::writeOldMap(1, content, *world_->floor, {});
    testsupport::OldMapContent badSize = content;
    badSize.mapSize = 400.0;
    struct Case {
        const char* name;
        std::string bytes;
    };
    // 35 bytes (5 + 30) stop inside version 16's bit block. Byte 4 set to 0x7F makes that block's
    // length reach past the file's end. 9 and 17 bytes of version 1 end inside its raw values and
    // before its floor. Map size 400 is refused even in a whole version-12 file.
    const Case cases[] = {
        {"bit block cut", v16.substr(0, 5 + 30)},
        {"bit block length past the end", [&] {
             std::string b = v16;
             b[4] = 0x7F;
             return b;
         }()},
        {"raw values cut", v1.substr(0, 9)},
        {"map size 400", testsupport::writeOldMap(12, badSize, *world_->floor, {})},
        {"old map without its floor", v1.substr(0, 17)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World* w = freshWorld();
        testsupport::writeFile("maps/bad.map", c.bytes);
        getGameLog().flush();
        // Each case must log the loader's error line, keep the fresh world's map size 120 and
        // empty map path, and leave the damaged file on disk exactly as written.
        EXPECT_FALSE(loadWorld(w, "maps/bad.map"));
        EXPECT_NE(getGameLog().text().find("Error loading map, "), std::string::npos);
        EXPECT_EQ(w->mapSize, 120.0f);
        EXPECT_TRUE(w->mapPath.empty());
        EXPECT_EQ(testsupport::readFile("maps/bad.map"), c.bytes);
    }
}

} // namespace
