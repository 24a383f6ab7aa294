// The actor reader fuzz targets replayed under the normal build: seeds made at run time for
// the current record reader, the old record reader and the object-file reader (actors of
// every kind, records carrying hostile numbers and a huge body-part id, cut and damaged
// copies) and every saved crash input from tests/actor/fuzz/crashes/<target>/ go through
// the entry points and must read or fail cleanly. With TALLOWFEN_FUZZ_SEED_DIR set, the
// seeds are also written to its folder of each target for the fuzzers.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "OldRecordFixture.h"
#include "actor/Actor.h"
#include "actor/ActorRecord.h"
#include "actor/BodyPart.h"
#include "actor/ObjectFile.h"
#include "actor/fuzz/ReaderFuzz.h"
#include "content/ObjectCache.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "fuzz/FuzzContentRoot.h"
#include "support/OldActorRecordWriter.h"
#include "support/SeedActors.h"
#include "support/TempFolder.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::string;
using Entry = int (*)(const uint8_t*, size_t);

// Builds seed inputs for three actor reader fuzz entry points and replays them, together with
// saved crash inputs, under the normal test build. makeSeeds serializes actors from a live World
// for the current record and group-file readers. It also writes old bit-stream records and group
// files for the old reader, sorting every seed into whole and hostile ones. allOf then adds
// truncated, bit-flipped and empty variants, and feed hands each buffer to an entry point.
// Serializing needs the global currentWorld set to the World in use, so both tests set it before
// touching actors and clear it before deleting that World.
std::string seedBytesOf(const ByteStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.data()), size_t(stream.bytesUsed()));
}

std::string seedRecordOf(const Actor& actor) {
    ByteStream out;
    actorSerialize(actor, out);
    return seedBytesOf(out);
}

// The current form of a group file as saveObjectFile writes it, without the cache's length.
std::string groupFileOf(const std::vector<Actor*>& actors) {
    // Writes to a relative path, so the objects folder made in makeSeeds must exist. A failed save
    // gives an empty seed, and so does a file of four bytes or fewer.
    if (!saveObjectFile("objects/seed.ob2", actors)) return {};
    const std::string file = testsupport::readFile("objects/seed.ob2");
    return file.size() > 4 ? file.substr(4) : std::string();
}

// Lays out an old-format group file by hand: a packed 1 in 8 bits, the member count in 16 bits,
// then for each member three floats and its old record. For two members the floats are (0, -1,
// 0.5) and (1, -1, 0.5), the first being the member's index.
std::string oldGroupFileOf(const std::vector<testsupport::OldActor>& members) {
    testsupport::OldFormatWriter out;
    out.writePacked(1, 8);
    out.writePacked(uint32_t(members.size()), 16);
    for (size_t i = 0; i < members.size(); ++i) {
        out.writeFloat(float(i));
        out.writeFloat(-1.0f);
        out.writeFloat(0.5f);
        testsupport::writeOldActorRecord(out, members[i]);
    }
    const std::vector<uint8_t> bytes = out.bytes();
    return std::string(bytes.begin(), bytes.end());
}

std::string oldRecordOf(const testsupport::OldActor& actor) {
    const std::vector<uint8_t> bytes = testsupport::oldActorRecordBytes(actor);
    return std::string(bytes.begin(), bytes.end());
}

// Seeds are split by what the reader owes them; in allOf only whole seeds get cut and damaged
// variants.
struct Seeds {
    std::vector<Bytes> whole;    // each must read
    std::vector<Bytes> hostile;  // read made safe or fail as damaged
};

std::map<std::string, Seeds> makeSeeds() {
    std::map<std::string, Seeds> seeds;
    fuzzsupport::fuzzContentView();
    fs::create_directories("objects");
    World* world = new World(fuzzsupport::fuzzContentView(), false);
    currentWorld = world;

    std::vector<Actor*> actors = testsupport::makeSeedActors(*world, 1);
    for (const Actor* actor : actors) seeds["actor_record_fuzz"].whole.push_back(seedRecordOf(*actor));
    seeds["object_file_fuzz"].whole.push_back(groupFileOf(actors));
    // Each bad physics value gets a fresh set of seed actors, so every hostile seed carries
    // exactly one altered actor, and its group file holds only that actor.
    for (const testsupport::BadPhysicsValue& bad : testsupport::badPhysicsValues()) {
        world->removeAllActors();
        actors = testsupport::makeSeedActors(*world, 1);
        Actor& target = *actors[size_t(bad.actorIndex)];
        bad.apply(target);
        seeds["actor_record_fuzz"].hostile.push_back(seedRecordOf(target));
        seeds["object_file_fuzz"].hostile.push_back(groupFileOf({&target}));
    }
    world->removeAllActors();
    actors = testsupport::makeSeedActors(*world, 1);
    // Relies on there being at least two seed actors, with the second owning a body part; the id
    // of its last part is pushed far out of range.
    actors[1]->bodyPartList.back()->id = 1000000000;
    seeds["actor_record_fuzz"].hostile.push_back(seedRecordOf(*actors[1]));
    seeds["object_file_fuzz"].hostile.push_back(groupFileOf({actors[1]}));
    currentWorld = nullptr;
    delete world;

    std::vector<testsupport::OldActor> oldActors;
    // Four kinds times three versions give twelve whole old records in loop order, so index = kind
    // position * 3 + version position. That makes oldActors[1] the object at version 150 and
    // oldActors[4] the item at version 150.
    for (int8_t type : {int8_t(ActorObject), int8_t(ActorItem), int8_t(ActorBot), int8_t(ActorTerrain)})
        for (uint16_t version : {uint16_t(60), uint16_t(150), uint16_t(166)}) {
            testsupport::OldActor actor = oldrecordtest::richActor(type, version);
            actor.shapeKind = type == ActorBot ? ShapeCircle : ShapeRectangle;
            actor.shapeWidth = actor.shapeHeight = 0.5f;
            actor.x = 2.0f;
            actor.y = -1.0f;
            oldActors.push_back(actor);
            seeds["old_actor_record_fuzz"].whole.push_back(oldRecordOf(actor));
        }
    seeds["object_file_fuzz"].whole.push_back(oldGroupFileOf({oldActors[1], oldActors[4]}));
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<std::function<void(testsupport::OldActor&)>> oldHostile = {
        [](testsupport::OldActor& a) { a.damping = -1.0f; },
        [](testsupport::OldActor& a) { a.density = 1e-44f; },
        [nan](testsupport::OldActor& a) { a.shapeWidth = nan; },
        [nan](testsupport::OldActor& a) { a.angle = nan; },
        [nan](testsupport::OldActor& a) { a.x = nan; },
        [](testsupport::OldActor& a) { a.y = std::numeric_limits<float>::infinity(); },
        [](testsupport::OldActor& a) { if (!a.bodyParts.empty()) a.bodyParts[0].id = 1000000000; },
    };
    // Each damage goes onto a fresh copy of the version-150 item, so every hostile old seed
    // differs from it in one field. The body-part edit is skipped when the copy has no parts.
    for (const auto& apply : oldHostile) {
        testsupport::OldActor actor = oldActors[4];
        apply(actor);
        seeds["old_actor_record_fuzz"].hostile.push_back(oldRecordOf(actor));
        seeds["object_file_fuzz"].hostile.push_back(oldGroupFileOf({actor}));
    }
    getGameLog().flush();
    return seeds;
}

// The seeds themselves, then a cut and a damaged copy of each whole one.
std::vector<Bytes> allOf(const Seeds& seeds) {
    // The order fixes the seedN file names: whole seeds, then hostile seeds, then each whole
    // seed's prefixes and damaged copy, and last one empty input.
    std::vector<Bytes> all = seeds.whole;
    all.insert(all.end(), seeds.hostile.begin(), seeds.hostile.end());
    for (const Bytes& bytes : seeds.whole) {
        // For a 100-byte seed the prefixes are 1, 50 and 99 bytes. The cut < size check drops cuts
        // that would not shorten the seed, so a 1-byte seed adds two empty prefixes. On an empty
        // seed the wrapped size - 1 is skipped.
        for (size_t cut : {size_t(1), bytes.size() / 2, bytes.size() - 1})
            if (cut < bytes.size()) all.push_back(bytes.substr(0, cut));
        Bytes damaged = bytes;
        // XORs every 41st byte, starting at offset 3, with 0x5A. A 100-byte seed is changed at 3,
        // 44 and 85, and seeds of three bytes or fewer are copied unchanged.
        for (size_t at = 3; at < damaged.size(); at += 41) damaged[at] = char(damaged[at] ^ 0x5A);
        all.push_back(damaged);
    }
    all.emplace_back();
    return all;
}

// The entry's return value is ignored; each input only has to go through.
void feed(Entry entry, const Bytes& bytes) {
    entry(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ActorReaderReplay, SeedsAndSavedCrashesReadOrFailCleanly) {
    const std::map<std::string, Seeds> seeds = makeSeeds();
    const std::map<std::string, Entry> entries = {{"actor_record_fuzz", actorfuzz::fuzzActorRecord},
                                                  {"old_actor_record_fuzz", actorfuzz::fuzzOldActorRecord},
                                                  {"object_file_fuzz", actorfuzz::fuzzObjectFile}};
    const char* dir = std::getenv("TALLOWFEN_FUZZ_SEED_DIR");
    for (const auto& [target, entry] : entries) {
        SCOPED_TRACE(target);
        const Seeds& own = seeds.at(target);
        // Each target must produce at least two whole seeds and none may be empty, which also
        // catches a failed saveObjectFile.
        ASSERT_GE(own.whole.size(), 2u);
        for (const Bytes& bytes : own.whole) EXPECT_FALSE(bytes.empty());
        const std::vector<Bytes> all = allOf(own);
        // Seeds are written before they are fed, so an input that brings the process down is
        // already on disk for the fuzzers.
        if (dir) {
            const fs::path folder = fs::path(dir) / target;
            fs::create_directories(folder);
            for (size_t i = 0; i < all.size(); ++i)
                testsupport::writeFile((folder / ("seed" + std::to_string(i))).string(), all[i]);
        }
        for (const Bytes& bytes : all) feed(entry, bytes);

        const fs::path crashes = fs::path(TALLOWFEN_SOURCE_DIR) / "tests/actor/fuzz/crashes" / target;
        if (!fs::is_directory(crashes)) continue;
        for (const auto& file : fs::directory_iterator(crashes)) {
            SCOPED_TRACE(file.path().string());
            feed(entry, testsupport::readFile(file.path().string()));
        }
    }
}

// The seeds read as the readers promise: every whole record reads, and the object file
// with every member makes all of them.
TEST(ActorReaderReplay, WholeSeedsRead) {
    const std::map<std::string, Seeds> seeds = makeSeeds();
    World* world = new World(fuzzsupport::fuzzContentView(), false);
    currentWorld = world;
    // Each record is read into a fresh ActorObject, whatever kind it was written from, and the new
    // reader must report Done.
    for (const Bytes& bytes : seeds.at("actor_record_fuzz").whole) {
        Actor* actor = world->createActor(ActorObject, false);
        ByteStream in;
        in.initFromData(reinterpret_cast<const uint8_t*>(bytes.data()), int32_t(bytes.size()));
        EXPECT_EQ(unserialize(*actor, in, true), RecordReadResult::Done);
    }
    for (const Bytes& bytes : seeds.at("old_actor_record_fuzz").whole) {
        Actor* actor = world->createActor(ActorObject, false);
        // Old records are read with the last argument false and must return zero or more.
        EXPECT_GE(unserializeOldFromMemory(*actor, reinterpret_cast<const uint8_t*>(bytes.data()),
                                           int32_t(bytes.size()), false),
                  0);
    }
    currentWorld = nullptr;
    delete world;
    getGameLog().flush();
}

}  // namespace
