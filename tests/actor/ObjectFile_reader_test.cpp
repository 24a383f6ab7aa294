// Object files: a saved group created elsewhere keeps its layout and angles, the first
// actor loads into an existing one, damaged files are refused whole, a failed save leaves
// the old file, and a created group is re-bound to its new ids.
#include <gtest/gtest.h>

#include <filesystem>

#include "ActorFixture.h"
#include "actor/ActorRecord.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "engine/ByteStream.h"
#include "platform/SafeWrite.h"
#include "script/ScriptDefinitions.h"

namespace actortest {
namespace {

// Fixture for object-file tests. It clears the preloaded object files right after the base set-up
// and again just before the base tear-down, so each test starts and ends with none preloaded.
class ObjectFileTest : public ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        clearPreloadedObjFiles();
    }
    void TearDown() override {
        clearPreloadedObjFiles();
        ActorFixture::TearDown();
    }
    // Every content path sits under the fixture root's mainmod folder, and tests pass paths
    // relative to it, such as objects/name.
    std::string contentPath(const std::string& relative) { return root_ + "/mainmod/" + relative; }
    // Saves the actors as objects/<name> and makes the file findable.
    void save(const std::string& name, const std::vector<Actor*>& actors) {
        std::filesystem::create_directories(contentPath("objects"));
        // An ASSERT inside a void helper ends only the helper on failure, so the calling test goes
        // on running after a failed save.
        ASSERT_TRUE(saveObjectFile(contentPath("objects/" + name), actors));
        // The index is rebuilt so the new file can be found by its relative path objects/name,
        // which is the path the loaders are given.
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
    }
    // Writes the bytes exactly as given, bypassing saveObjectFile, so tests can frame or damage a
    // file by hand. Indexing and clearing then follow as in save.
    void writeRaw(const std::string& name, const std::string& bytes) {
        std::filesystem::create_directories(contentPath("objects"));
        testsupport::writeFile(contentPath("objects/" + name), bytes);
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
    }
    std::string readRaw(const std::string& name) { return testsupport::readFile(contentPath("objects/" + name)); }
    Actor* placed(int32_t id, float x, float y, float angle) {
        Actor* actor = make(id, ActorObject);
        actor->setPosition(x, y);
        actor->setAngle(angle);
        return actor;
    }
    // How often one report of the text stands in the log, and how often it stands there.
    int32_t timesOneReportLogs() {
        getGameLog().flush();
        reportError("probe of the log", false);
        const int32_t times = timesLogged("probe of the log");
        getGameLog().flush();
        return times;
    }
    int32_t timesLogged(const std::string& text) {
        const std::string log = logText();
        int32_t times = 0;
        // Each search restarts one character past the last hit, so overlapping occurrences are
        // counted too.
        for (size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++times;
        return times;
    }
    int32_t liveActors() {
        int32_t count = 0;
        // Counts the non-null actors not flagged for removal; the bool adds 1 or 0.
        for (const Actor* actor : world_->actors) count += actor && !actor->removeRequested;
        return count;
    }
};

// Worked layout: the saved positions (0,0), (2,0) and (4,3) have the mean (2,1). Created about
// (10,10), they become (8,9), (10,9) and (12,12), with their angles unchanged, and storedId keeps
// the saved ids 1 to 3 in file order.
TEST_F(ObjectFileTest, GroupKeepsItsLayoutAboutTheMeanAndItsAngles) {
    Actor* a = placed(1, 0.0f, 0.0f, 0.5f);
    Actor* b = placed(2, 2.0f, 0.0f, 1.0f);
    Actor* c = placed(3, 4.0f, 3.0f, -1.0f);
    save("group.ob2", {a, b, c});
    const std::string raw = readRaw("group.ob2");
    ASSERT_GE(raw.size(), 8u);
    // Bytes 0 to 3 are the length field. Byte 6 holds the actor count, 3 here.
    EXPECT_EQ(static_cast<uint8_t>(raw[4]), 27);
    EXPECT_EQ(static_cast<uint8_t>(raw[5]), 1);
    EXPECT_EQ(static_cast<uint8_t>(raw[6]), 3);

    const std::vector<int32_t> ids = WorldCreateActorsFromFile(world_, "objects/group.ob2", 10.0, 10.0);
    ASSERT_EQ(ids.size(), 3u);
    const float expected[3][3] = {{8, 9, 0.5f}, {10, 9, 1.0f}, {12, 12, -1.0f}};
    for (size_t i = 0; i < 3; ++i) {
        const Actor* actor = world_->getActor(ids[i]);
        ASSERT_NE(actor, nullptr);
        EXPECT_FLOAT_EQ(actor->x, expected[i][0]);
        EXPECT_FLOAT_EQ(actor->y, expected[i][1]);
        EXPECT_FLOAT_EQ(actor->angle, expected[i][2]);
        EXPECT_EQ(actor->storedId, static_cast<int32_t>(i) + 1);
    }
}

TEST_F(ObjectFileTest, EmptyGroupAndFirstActorLoading) {
    save("empty.ob2", {});
    // The empty group is a length of 4 followed by four header bytes whose count is zero. The
    // explicit size 8 keeps the embedded zero bytes in the string.
    EXPECT_EQ(readRaw("empty.ob2"), std::string("\x04\0\0\0\x1b\x01\0\0", 8));
    EXPECT_TRUE(WorldCreateActorsFromFile(world_, "objects/empty.ob2", 0.0, 0.0).empty());

    Actor* first = placed(1, 1.0f, 2.0f, 0.0f);
    first->setName("first");
    Actor* second = placed(2, 5.0f, 2.0f, 0.0f);
    second->setName("second");
    save("pair.ob2", {first, second});
    Actor* target = make(7, ActorObject);
    // From a group file only the first actor is loaded into the existing actor. It keeps its own
    // id 7 but takes the saved name and storedId.
    EXPECT_TRUE(ActorLoadFile(target, "objects/pair.ob2", true));
    EXPECT_EQ(target->id, 7);
    EXPECT_EQ(target->name, "first");
    EXPECT_EQ(target->storedId, 1);

    // The same record bare under another name: read from the first byte.
    ByteStream record;
    actorSerialize(*second, record);
    // A bare record behind a 4-byte length, with no group header. The length is written as zero
    // first and patched just below, once the file holds the record.
    writeRaw("single.obj", std::string("\0\0\0\0", 4) + std::string(reinterpret_cast<const char*>(record.data()),
                                                                     static_cast<size_t>(record.bytesUsed())));
    std::string framed = readRaw("single.obj");
    const uint32_t length = static_cast<uint32_t>(record.bytesUsed());
    // The length field counts only the record's bytes, copied from the uint32 in host byte order.
    framed.replace(0, 4, reinterpret_cast<const char*>(&length), 4);
    writeRaw("single.obj", framed);
    Actor* other = make(8, ActorObject);
    EXPECT_TRUE(ActorLoadFile(other, "objects/single.obj", false));
    EXPECT_EQ(other->name, "second");

    // Missing: logged only when asked.
    Actor* missing = make(9, ActorObject);
    // Passing true asks for the miss to be logged. Even on failure, the requested path is left in
    // objectFile.
    EXPECT_FALSE(ActorLoadFile(missing, "objects/nothing.ob2", true));
    EXPECT_NE(logText().find("ERROR Load actor did not find file objects/nothing.ob2\n"), std::string::npos);
    EXPECT_EQ(missing->objectFile, "objects/nothing.ob2");
}

TEST_F(ObjectFileTest, DamagedFilesCreateNothingAndReportOnce) {
    Actor* a = placed(1, 0.0f, 0.0f, 0.0f);
    Actor* b = placed(2, 1.0f, 0.0f, 0.0f);
    save("good.ob2", {a, b});
    const std::string good = readRaw("good.ob2");
    const int32_t oneReport = timesOneReportLogs();
    Actor* target = make(50, ActorObject);
    target->setName("kept");
    const int32_t before = liveActors();
    struct Case {
        const char* name;
        std::string content; // after the length field
    };
    // Bytes 2 and 3 after the length field are the actor count. Setting both to 0xFF claims far
    // more actors than the file holds.
    std::string hugeCount = good.substr(4);
    hugeCount[2] = '\xff';
    hugeCount[3] = '\xff';
    // Each content is taken from the good file after its length field: its first 3 bytes, the
    // inflated count, the whole file less its last 3 bytes, or the first 9 bytes.
    const Case cases[] = {
        {"header only", good.substr(4, 3)},
        {"count beyond the bytes", hugeCount},
        {"cut in the second record", good.substr(4, good.size() - 4 - 3)},
        {"cut in the first placement", good.substr(4, 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t length = static_cast<uint32_t>(c.content.size());
        // The length field matches the content, so only the content is damaged, never its frame.
        writeRaw("bad.ob2", std::string(reinterpret_cast<const char*>(&length), 4) + c.content);
        getGameLog().flush();
        std::vector<int32_t> ids;
        ids = WorldCreateActorsFromFile(world_, "objects/bad.ob2", 0.0, 0.0);
        // Exactly one report, no ids and no new live actor: a damaged group is not partly created.
        EXPECT_EQ(timesLogged("Damaged object file: objects/bad.ob2"), oneReport);
        EXPECT_TRUE(ids.empty());
        EXPECT_EQ(liveActors(), before);
        // Only the short contents, such as the 3- and 9-byte cuts, are also tried through
        // ActorLoadFile. It must refuse them and leave the target's name as set.
        if (c.content.size() < 16) {
            EXPECT_FALSE(ActorLoadFile(target, "objects/bad.ob2", false));
            EXPECT_EQ(target->name, "kept");
        }
    }
}

TEST_F(ObjectFileTest, FailedSaveLeavesTheOldFile) {
    Actor* a = placed(1, 0.0f, 0.0f, 0.0f);
    save("keep.ob2", {a});
    const std::string old = readRaw("keep.ob2");
    const int32_t oneReport = timesOneReportLogs();
    // Every safe write fails from here.
    platform::setSafeWritesFailForTests(true);
    bool saved = true;
    getGameLog().flush();
    // Saving two actors while writes fail must return false, report once and leave the old bytes
    // in place.
    saved = saveObjectFile(contentPath("objects/keep.ob2"), {a, a});
    EXPECT_EQ(timesLogged("Could not save object file: " + contentPath("objects/keep.ob2")), oneReport);
    EXPECT_FALSE(saved);
    EXPECT_EQ(readRaw("keep.ob2"), old);
    // Safe writes are restored first, so the empty path fails on its own account.
    platform::setSafeWritesFailForTests(false);
    getGameLog().flush();
    saved = saveObjectFile("", {a});
    // The message prefix alone matches the report for the empty path, and the flush above keeps
    // the earlier report out of the count.
    EXPECT_EQ(timesLogged("Could not save object file: "), oneReport);
    EXPECT_FALSE(saved);
}

TEST_F(ObjectFileTest, GroupIsReboundToItsNewIds) {
    Actor* a = placed(5, 0.0f, 0.0f, 0.0f);
    Actor* b = placed(6, 1.0f, 0.0f, 0.0f);
    // Link ids 7 and 9 are not actor ids of the group. The outsider holding link 12 stays in the
    // world but is not saved.
    a->linkedIds = {7, 9};
    b->linkedIds = {7};
    Actor* outsider = placed(20, 3.0f, 0.0f, 0.0f);
    outsider->linkedIds = {12};
    ActorJoint inside;
    inside.partnerId = 6;
    a->addJointRecord(inside);
    ActorJoint leaving;
    leaving.partnerId = 20;
    // One joint's partner, id 6, is inside the saved group; the other's, id 20, is outside it.
    a->addJointRecord(leaving);
    save("linked.ob2", {a, b});

    const std::vector<int32_t> ids = WorldCreateActorsFromFile(world_, "objects/linked.ob2", 0.0, 0.0);
    ASSERT_EQ(ids.size(), 2u);
    Actor* newA = world_->getActor(ids[0]);
    Actor* newB = world_->getActor(ids[1]);
    // Link ids are renumbered across the whole group: 7 becomes 13 and 9 becomes 14. The 7 of b
    // maps to the same 13 as a's, and all new values lie above the outsider's 12.
    EXPECT_EQ(newA->linkedIds, (std::vector<int32_t>{13, 14}));
    EXPECT_EQ(newB->linkedIds, std::vector<int32_t>{13});
    // The joint to the outsider is dropped, and the one to b now names b's new id.
    ASSERT_EQ(newA->joints.size(), 1u);
    EXPECT_EQ(newA->joints[0]->partnerId, ids[1]);
}

} // namespace
} // namespace actortest
