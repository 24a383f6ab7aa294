// Old (bit-stream) object files: an old group file is created, placed and re-bound like a
// current one, a damaged one leaves no actor and one report, and a legacy ".obj" record
// gives a bot its body.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "OldRecordFixture.h"
#include "actor/ActorTemplates.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"

namespace {

using namespace oldrecordtest;

class OldObjectFileTest : public OldActorRecordTest {};

// ---- old object files ----

// An object file as the object cache reads it: a u32 length, then the content.
void writeObjectFile(const std::string& root, const std::string& relative, const std::vector<uint8_t>& content) {
    // The length prefix is written least significant byte first, so content of 300 bytes gives the
    // prefix bytes 0x2C, 0x01, 0x00, 0x00.
    std::string bytes(4, '\0');
    const uint32_t length = uint32_t(content.size());
    for (int i = 0; i < 4; ++i) bytes[size_t(i)] = char((length >> (8 * i)) & 0xFF);
    bytes.append(content.begin(), content.end());
    const std::string path = root + "/mainmod/" + relative;
    // The relative path can name a subdirectory such as objects/, and that directory has to exist
    // before the file is written.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    testsupport::writeFile(path, bytes);
}

// Builds the group layout: a leading value 1 in 8 bits, the member count in 16 bits, then for each
// member three floats followed by its record; places must hold at least as many entries as
// members.
std::vector<uint8_t> oldGroupFile(const std::vector<OldActor>& members, const std::vector<std::array<float, 3>>& places) {
    OldFormatWriter out;
    out.writePacked(1, 8);
    out.writePacked(uint32_t(members.size()), 16);
    for (size_t i = 0; i < members.size(); ++i) {
        out.writeFloat(places[i][0]);
        out.writeFloat(places[i][1]);
        out.writeFloat(places[i][2]);
        testsupport::writeOldActorRecord(out, members[i]);
    }
    return out.bytes();
}

TEST_F(OldObjectFileTest, OldGroupFileIsCreatedPlacedAndReBound) {
    OldActor first = richActor(ActorObject, 150);
    first.storedId = 10;
    first.hidden = false;
    first.linkedIds = {5};
    OldActor second = richActor(ActorItem, 150);
    second.storedId = 11;
    second.hidden = false;
    // Points at the stored id of the first member, which the reader must map to that member's new
    // id.
    second.ownerId = 10;
    second.linkedIds = {5};
    second.bodyParts[0].id = 2;
    // Each place is an x, y offset and an angle for its member.
    writeObjectFile(root_, "objects/oldgroup.ob2", oldGroupFile({first, second}, {{{1.0f, 2.0f, 0.5f}}, {{-1.0f, 0.0f, 1.5f}}}));
    // Rebuilding the index and clearing preloaded files makes the reader see the freshly written
    // file instead of an earlier one.
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();

    // With offset (10, 5), the first member lands at 10 + 1 = 11 and 5 + 2 = 7, and the second at
    // 10 - 1 = 9.
    const std::vector<int32_t> ids = WorldCreateActorsFromFile(world_, "objects/oldgroup.ob2", 10.0, 5.0);
    ASSERT_EQ(ids.size(), 2u);
    Actor* a = world_->getActor(ids[0]);
    Actor* b = world_->getActor(ids[1]);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->type, ActorObject);
    EXPECT_EQ(b->type, ActorItem);
    EXPECT_FLOAT_EQ(a->x, 11.0f);
    EXPECT_FLOAT_EQ(a->y, 7.0f);
    // The third stored float is taken unchanged as the angle, not offset.
    EXPECT_FLOAT_EQ(a->angle, 0.5f);
    EXPECT_FLOAT_EQ(b->x, 9.0f);
    EXPECT_EQ(b->ownerId, a->id);  // re-bound to the new id of the member stored as 10
    ASSERT_EQ(a->linkedIds.size(), 1u);
    EXPECT_EQ(a->linkedIds, b->linkedIds);  // one fresh link number for both
    EXPECT_NE(a->findBodyPart(1), nullptr);
}

// Actors that live on (not removed) among the first ids.
std::vector<int32_t> standingActors(World& world) {
    std::vector<int32_t> ids;
    // Only ids below 4096 are scanned; actors with removeRequested set count as gone.
    for (int32_t id = 0; id < 4096; ++id)
        if (Actor* actor = world.getActor(id); actor && !actor->removeRequested) ids.push_back(id);
    return ids;
}

TEST_F(OldObjectFileTest, DamagedOldGroupFileLeavesNoActorAndReportsOnce) {
    OldActor first = richActor(ActorObject, 150);
    first.hidden = false;
    const std::vector<uint8_t> whole = oldGroupFile({first, first}, {{{0, 0, 0}}, {{1, 1, 0}}});
    const std::string message = "Damaged object file: objects/cut.ob2";
    // The expected count comes from perReport, so each cut must add exactly what one report adds.
    const size_t once = perReport(message);
    // The cuts cover half the file, one byte short of whole, and only the first three bytes.
    for (const size_t cut : {whole.size() / 2, whole.size() - 1, size_t(3)}) {
        std::vector<uint8_t> bytes(whole.begin(), whole.begin() + std::ptrdiff_t(cut));
        writeObjectFile(root_, "objects/cut.ob2", bytes);
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
        getGameLog().flush();
        const std::vector<int32_t> before = standingActors(*world_);
        EXPECT_TRUE(WorldCreateActorsFromFile(world_, "objects/cut.ob2", 0.0, 0.0).empty()) << cut;
        // An unchanged list shows no member was kept from a partly read group.
        EXPECT_EQ(standingActors(*world_), before) << cut;
        EXPECT_EQ(countOf(logText(), message), once) << cut;
    }
    // A newer record in an old group: only the newer-version message.
    std::vector<uint8_t> newer = whole;
    // The header declares one member at the origin, and its record starts with the byte 200, which
    // the test expects to be reported as a newer version.
    OldFormatWriter head;
    head.writePacked(1, 8);
    head.writePacked(1, 16);
    head.writeFloat(0);
    head.writeFloat(0);
    head.writeFloat(0);
    head.writeUInt8(200);
    writeObjectFile(root_, "objects/cut.ob2", head.bytes());
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();
    const size_t newerOnce = perReport(kNewer);
    const std::vector<int32_t> before = standingActors(*world_);
    EXPECT_TRUE(WorldCreateActorsFromFile(world_, "objects/cut.ob2", 0.0, 0.0).empty());
    EXPECT_EQ(standingActors(*world_), before);
    EXPECT_EQ(countOf(logText(), kNewer), newerOnce);
    // A newer record must not also be reported as damage.
    EXPECT_EQ(countOf(logText(), "Damaged object file"), 0u);
}

TEST_F(OldObjectFileTest, LegacyObjRecordGivesABotItsBody) {
    OldActor body = richActor(ActorObject, 120);
    body.hidden = false;
    body.bodyParts[0].id = 4;
    body.bodyParts[0].texturePath = "graphics/head.png";
    // A legacy .obj holds a single actor record with no group header or places.
    writeObjectFile(root_, "objects/oldling.obj", testsupport::oldActorRecordBytes(body));
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();
    Race& race = addRace(1, "Oldling");
    // The race's objectName matches the file name, so building the bot reads oldling.obj.
    race.objectName = "oldling";
    Actor* bot = make(nextId_++, ActorBot);
    makeBot(world_, bot, 1, false);
    EXPECT_EQ(bot->type, ActorBot);
    EXPECT_EQ(bot->raceId, 1);
    // The body part must come from the file's record, with its texture path kept.
    ASSERT_NE(bot->findBodyPart(4), nullptr);
    EXPECT_EQ(bot->findBodyPart(4)->texturePath, "graphics/head.png");
}
}  // namespace
