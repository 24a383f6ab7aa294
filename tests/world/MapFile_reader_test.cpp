// The map file of the current version: a full world saved and read back equal, the bytes of
// the header and tail, the loader's log lines and loading texts, damaged and newer files
// refused with the world and every file left as they were, the safe save (no ".tmp" left,
// a failed rename changes nothing), the dated backup, long names cut to 255 bytes, and the
// map-name check.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <sstream>

#include "actor/ActorFixture.h"
#include "actor/ActorRecord.h"
#include "content/ParticleType.h"
#include "engine/ByteStream.h"
#include "engine/StepRecorder.h"
#include "graphics/MinimapImage.h"
#include "support/TempFolder.h"
#include "terrain/FloorSceneNode.h"
#include "world/MapFile.h"
#include "world/MapPaths.h"

namespace {

namespace fs = std::filesystem;

// Serializes one actor into a current-format record and returns its bytes as a string.
std::string recordOf(const Actor& actor) {
    ByteStream out;
    actorSerialize(actor, out);
    return std::string(reinterpret_cast<const char*>(out.data()), size_t(out.bytesUsed()));
}

// Reads the four bytes at `at` as an int32 in the machine's byte order, the same order putInt32
// writes. The caller must keep `at + 4` within the string.
int32_t int32At(const std::string& bytes, size_t at) {
    int32_t value = 0;
    std::memcpy(&value, bytes.data() + at, 4);
    return value;
}

// Overwrites the four bytes at `at` with value in machine order. The string's size does not
// change.
void putInt32(std::string& bytes, size_t at, int32_t value) {
    std::memcpy(bytes.data() + at, &value, 4);
}

// The length of the version-7 floor section at `at`, found by walking its names and runs.
size_t floorSectionLength(const std::string& bytes, size_t at) {
    // The walk follows the layout the empty-world test spells out. A 10-byte head comes first.
    // Then an int32 terrain count, each terrain a u16-prefixed name. Then a u16 texture count with
    // u16-prefixed names, a u16-prefixed water texture, and an int32 cell count.
    const size_t start = at;
    // Reads a u16 at `at` and moves past it, so each call consumes the next two bytes.
    auto u16 = [&] {
        uint16_t value = 0;
        std::memcpy(&value, bytes.data() + at, 2);
        at += 2;
        return value;
    };
    at += 2 + 2 + 2 + 4; // magic, version, seed, water speed
    const int32_t terrains = int32At(bytes, at);
    at += 4;
    for (int32_t i = 0; i < terrains; ++i) at += u16();
    const uint16_t textures = u16();
    for (uint16_t i = 0; i < textures; ++i) at += u16();
    at += u16(); // water texture
    const uint32_t cells = uint32_t(int32At(bytes, at));
    at += 4;
    // Each run takes five bytes: the u16 count read here plus three more skipped by `at += 3`.
    // Runs are read until their counts cover the cell count, so 0 cells reads no run at all.
    for (uint32_t covered = 0; covered < cells; at += 3) covered += u16();
    return at - start;
}

// Each test gets a maps folder and particle type 3 in the global table. TearDown empties the table
// and the step recorder, so no test sees another's.
class MapFileTest : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        fs::create_directories("maps");
        ParticleType smoke;
        smoke.id = 3;
        smoke.name = "smoke";
        particleTypeTable[3] = smoke;
    }
    void TearDown() override {
        particleTypeTable.clear();
        setStepRecording(false);
        clearRecordedSteps();
        ActorFixture::TearDown();
    }

    // A world with something in every part of the file.
    void fillWorld(World& w) {
        w.setClock(1234.5f);
        w.startScriptsDone = 1;
        w.mapSize = 60.0f;
        // The soundscape grid is resized to the new map size before the loop below writes values
        // into it.
        w.resizeSoundscapeGrid(60);
        w.cameraStartX = 5.5;
        w.cameraStartY = -7.25;
        view_->setCamera({5.5f, -7.25f, -25.0f}, {5.5f, -7.25f, 0.0f}, 0.0f, 0.0f);
        w.borders[0] = -50;
        w.borders[1] = 51;
        w.borders[2] = 52;
        w.borders[3] = -53;
        w.dayCycle = 0;
        w.fixedLightR = 10;
        w.fixedLightG = 20;
        w.fixedLightB = 30;
        w.fogOn = 1;
        w.fogR = 40;
        w.fogG = 50;
        w.fogB = 60;
        w.fogStartOffset = 3.5;
        w.fogEndOffset = 9.25;
        w.minimapFitsBorders = 0;
        // Two reserved pairs, slot 7 to 4 and slot 9 to 2. Their order in the file follows the
        // hash map, which is why the round trip skips their 16 bytes.
        w.setReservedActorId(7, 4);
        w.setReservedActorId(9, 2);
        w.hardEncounterRaces = {5, 6};
        w.normalEncounterRaces = {1, 2, 3};
        w.minimapImage = "gui/minimap_cave.png";
        w.music = "music/cave.ogg";
        w.defaultSoundscape = 4;
        // Ids 0, 1 and 2 in blocks of 300 cells, so the grid holds runs of more than one id.
        for (size_t i = 0; i < w.soundscapeGrid.size(); ++i) w.soundscapeGrid[i] = uint8_t((i / 300) % 3);
        // Three path nodes, all used. The round trip checks the second node, (-3, 4).
        w.pathFinder.newPaths({{1.5f, 2.5f}, {-3.0f, 4.0f}, {10.0f, -10.0f}}, 3);
        ItemType coin;
        coin.id = 12;
        // Item type 12 is registered so the item actor below has a type to refer to.
        itemTypes.store(coin);
        const int32_t kinds[] = {ActorObject, ActorItem, ActorTerrain, ActorBot, ActorLight};
        // Slots 1 to 5 get one actor of each kind at x = 1 + i and y = -2i. For example, the
        // terrain actor in slot 3 is at (3, -4).
        for (int32_t i = 0; i < 5; ++i) {
            Actor* actor = w.createActorInSlot(i + 1, kinds[i]);
            if (kinds[i] == ActorItem) actor->itemTypeId = 12;
            actor->name = "actor " + std::to_string(i);
            actor->x = 1.0f + float(i);
            actor->y = -2.0f * float(i);
        }
        // Slot 8 leaves slots 6 and 7 empty. freeActorIds names exactly those two, and the saved
        // actor count is 6.
        w.createActorInSlot(8, ActorObject)->name = "after a gap";
        w.freeActorIds = {6, 7};
        // An effect on an actor is stored; one on the player is not.
        w.createParticleEffect(0, 3, 2, 5.0, -1, 0.5, 0.25, 1.0, 0.0, 0.1, 0.2);
        w.createParticleEffect(1, 3, 0, 0.0, -1, 0, 0, 0, 0, 0, 0);
        w.createParticleEffect(2, 3, 4, 0.0, 2, 1, 2, 3, 4, 5, 6);
    }

    // A 16 by 8 picture in one colour: blue 200, green 100, red 20, alpha 0. Blue and red differ,
    // so the test can see whether the channels were swapped.
    static MinimapImage picture() {
        MinimapImage image;
        image.width = 16;
        image.height = 8;
        image.bgra.resize(16 * 8 * 4);
        for (int32_t y = 0; y < 8; ++y)
            for (int32_t x = 0; x < 16; ++x) {
                uint8_t* p = &image.bgra[size_t(y * 16 + x) * 4];
                p[0] = 200; // blue
                p[1] = 100;
                p[2] = 20;  // red
                p[3] = 0;
            }
        return image;
    }
};

TEST_F(MapFileTest, FullWorldSavesAndLoadsBackEqual) {
    fillWorld(*world_);
    std::vector<std::string> records;
    for (Actor* a : world_->actors) records.push_back(a ? recordOf(*a) : std::string());
    const MinimapImage minimap = picture();
    ASSERT_TRUE(saveWorld(world_, "maps/full.map", false, &minimap));
    // The save writes to a temporary name first, and none may remain after it succeeds.
    EXPECT_FALSE(fs::exists("maps/full.map.tmp"));
    const std::string first = testsupport::readFile("maps/full.map");

    World* w = freshWorld();
    ASSERT_TRUE(loadWorld(w, "maps/full.map"));
    EXPECT_EQ(w->mapPath, "maps/full.map");
    // The clock is stored through a float, so it is compared with a tolerance.
    EXPECT_NEAR(w->getClock(), 1234.5, 0.001);
    EXPECT_EQ(w->startScriptsDone, 1);
    EXPECT_EQ(w->mapSize, 60.0f);
    EXPECT_EQ(w->cameraStartX, 5.5);
    EXPECT_EQ(w->cameraStartY, -7.25);
    EXPECT_EQ(w->borders[0], -50);
    EXPECT_EQ(w->borders[3], -53);
    EXPECT_EQ(w->dayCycle, 0);
    EXPECT_EQ(w->fixedLightB, 30);
    EXPECT_EQ(w->fogOn, 1);
    EXPECT_EQ(w->fogG, 50);
    EXPECT_EQ(w->fogEndOffset, 9.25);
    EXPECT_EQ(w->minimapFitsBorders, 0);
    EXPECT_EQ(w->getReservedActorId(7), 4);
    EXPECT_EQ(w->getReservedActorId(9), 2);
    EXPECT_EQ(w->hardEncounterRaces, (std::vector<int16_t>{5, 6}));
    EXPECT_EQ(w->normalEncounterRaces, (std::vector<int16_t>{1, 2, 3}));
    EXPECT_EQ(w->minimapImage, "gui/minimap_cave.png");
    EXPECT_EQ(w->music, "music/cave.ogg");
    EXPECT_EQ(w->defaultSoundscape, 4);
    EXPECT_EQ(w->soundscapeGrid, world_->soundscapeGrid);
    ASSERT_EQ(w->pathFinder.used, 3);
    EXPECT_EQ(w->pathFinder.nodes[1].x, -3.0f);
    EXPECT_EQ(w->pathFinder.nodes[1].y, 4.0f);
    EXPECT_EQ(w->freeActorIds, (std::vector<int32_t>{6, 7}));
    ASSERT_EQ(w->particleEffects.size() >= 3, true);
    EXPECT_EQ(w->particleEffects[1], nullptr); // the player's effect stays out of maps
    ASSERT_NE(w->particleEffects[2], nullptr);
    EXPECT_EQ(w->particleEffects[2]->bodyPart, 2);
    EXPECT_EQ(w->particleEffects[2]->velocityZ, 6.0);
    ASSERT_NE(w->particleEffects[0], nullptr);
    EXPECT_EQ(w->particleEffects[0]->actorId, 2);
    EXPECT_EQ(w->particleEffects[0]->lifetime, 5.0);
    ASSERT_EQ(w->minimapPicture.width, 16);
    ASSERT_EQ(w->minimapPicture.height, 8);
    // Blue stays in the first byte.
    EXPECT_NEAR(w->minimapPicture.bgra[0], 200, 6);
    EXPECT_NEAR(w->minimapPicture.bgra[2], 20, 6);
    // Slots 1 to 5 and 8 are read back, so the vector needs at least 9 entries.
    ASSERT_EQ(w->actors.size() >= 9, true);
    const int32_t kinds[] = {ActorObject, ActorItem, ActorTerrain, ActorBot, ActorLight};
    for (int32_t i = 0; i < 5; ++i) {
        const Actor* actor = w->actors[size_t(i + 1)];
        ASSERT_NE(actor, nullptr) << i;
        EXPECT_EQ(actor->type, kinds[i]);
        // An item takes its name from its item type when it is finished.
        if (kinds[i] == ActorItem) EXPECT_EQ(actor->itemTypeId, 12);
        else EXPECT_EQ(actor->name, "actor " + std::to_string(i));
        EXPECT_EQ(actor->x, 1.0f + float(i));
        EXPECT_EQ(actor->y, -2.0f * float(i));
        EXPECT_FALSE(actor->removeRequested);
    }
    // The gap slots 6 and 7 stay empty after loading.
    EXPECT_EQ(w->actors[6], nullptr);
    EXPECT_EQ(w->actors[7], nullptr);
    ASSERT_NE(w->actors[8], nullptr);
    EXPECT_EQ(w->actors[8]->name, "after a gap");

    // Written again, the world block is the same byte for byte (the reserved pairs aside,
    // which follow the hash map's order) and so is the count of actors.
    ASSERT_TRUE(saveWorld(w, "maps/again.map", false, nullptr));
    const std::string second = testsupport::readFile("maps/again.map");
    // The block length sits right after the version byte, at offset 1. Both files must agree on
    // it.
    const int32_t length = int32At(first, 1);
    ASSERT_EQ(int32At(second, 1), length);
    // 132 bytes come before the reserved pairs. 5 for version and length, 4 + 11 for the build
    // text, 8 clock, 1 scripts flag, 8 map size, 16 camera start, 32 borders, 1 day cycle, 12
    // fixed light, 1 fog flag, 12 fog colour, 16 fog offsets, 1 minimap flag and 4 for the
    // reserved count.
    const size_t reserved = 5 + 4 + 11 + 8 + 1 + 8 + 16 + 32 + 1 + 12 + 1 + 12 + 16 + 1 + 4;
    EXPECT_EQ(second.substr(0, reserved), first.substr(0, reserved));
    // The two pairs take 16 bytes (two int32 each). After them, the rest of the block up to its
    // end at length + 5 must match byte for byte.
    EXPECT_EQ(second.substr(reserved + 16, size_t(length) + 5 - reserved - 16),
              first.substr(reserved + 16, size_t(length) + 5 - reserved - 16));
    // The floor section is walked to find where it ends. The id limit takes the next 4 bytes, then
    // comes the actor count: 6, for the actors in slots 1 to 5 and 8.
    const size_t floorEnd = size_t(length) + 5 + floorSectionLength(second, size_t(length) + 5);
    EXPECT_EQ(int32At(second, floorEnd + 4), 6);
}

TEST_F(MapFileTest, EmptyWorldHeaderAndTailAreAsStored) {
    // A hand-checked fixture: version, block length, build text, clock, flags and size up
    // front; floor section, id limit 1, count 0, sentinel and flag 0 at the end.
    world_->setClock(2.0f);
    ASSERT_TRUE(saveWorld(world_, "maps/empty.map", false, nullptr));
    const std::string bytes = testsupport::readFile("maps/empty.map");
    ASSERT_GT(bytes.size(), 40u);
    // 23 is the current map version. The damaged-file test refuses 24 as newer.
    EXPECT_EQ(uint8_t(bytes[0]), 23);
    const int32_t blockLength = int32At(bytes, 1);
    EXPECT_EQ(int32At(bytes, 5), 11); // build text "Mmm dd yyyy"
    double clock = 0.0, size = 0.0;
    // Offset 20 = 5 + 4 + 11, right after the build text. The scripts flag follows at 28 and the
    // map size at 29.
    std::memcpy(&clock, bytes.data() + 20, 8);
    EXPECT_EQ(clock, 2.0);
    EXPECT_EQ(uint8_t(bytes[28]), 0); // start scripts not done
    std::memcpy(&size, bytes.data() + 29, 8);
    EXPECT_EQ(size, 120.0);
    // The tail starts right after the block, at the 5 bytes of version and length plus the block's
    // length.
    const size_t after = 5 + size_t(blockLength);
    // The floor of a world never sized: magic, version 7, seed 0, water speed 1, no
    // terrains, no textures, no water texture, no cells.
    const std::string floor = std::string("\x4D\x63\x07\0\0\0\0\0\x80\x3F", 10) + std::string(12, '\0');
    const std::string expectedTail = floor +
                                     std::string("\x01\0\0\0", 4) + std::string("\0\0\0\0", 4) + // limit, count
                                     std::string("\xC3\x98\x12\x1F", 4) + std::string("\0\0\0\0", 4);
    EXPECT_EQ(bytes.substr(after), expectedTail);
    // The grid of a 120 map: S = 25, 2500 cells of id 0 as nine runs of 255 and one of 205.
    const std::string runs = std::string(9 * 2, '\0');
    std::string expectedRuns;
    // Each run is a count byte then an id byte: 9 × 255 + 205 = 2500.
    for (int i = 0; i < 9; ++i) expectedRuns += std::string("\xFF\x00", 2);
    expectedRuns += std::string("\xCD\x00", 2);
    // The runs must sit between two zero int32 values: the default soundscape before them and the
    // path count after them, both 0 in an empty world.
    EXPECT_NE(bytes.find(std::string("\0\0\0\0", 4) + expectedRuns + std::string("\0\0\0\0", 4)), std::string::npos);
}

TEST_F(MapFileTest, LoadLogsItsLinesAndLoadingTextsInOrder) {
    fillWorld(*world_);
    ASSERT_TRUE(saveWorld(world_, "maps/log.map", false, nullptr));
    World* w = freshWorld();
    getGameLog().flush();
    // Cleared again right after the load, so later loads in the suite run without a view.
    theView = view_;  // the loading screen shows the progress
    ASSERT_TRUE(loadWorld(w, "maps/log.map"));
    theView = nullptr;
    const std::string log = getGameLog().text();
    const char* lines[] = {"****************************************************\n", "MOD: mainmod 0\n",
                           "LOAD MAP: maps/log.map at ", "Map created with game version: ", "Map Load step 1 ",
                           "Loading minimap\n", "Map Load Actors took ", "Map Load freeLine->newPaths took ",
                           "Map pathFinder->newPaths took ", "Map calculateLights took "};
    // Each line is searched from where the previous one was found, so the list must appear in this
    // order.
    size_t at = 0;
    for (const char* line : lines) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log;
        at = found;
    }
    // The loading screen's lines, in order.
    const std::vector<std::string> expected = {
        "Reading map file 5",  "Initializing ambient sounds 6", "Loading particles 7", "Reading soundscape 8",
        "Loading pathfinding 9", "Initializing grid 10",       "Loading floor 11",    "Loading objects 12",
        "Loading objects 13",  "Loading objects 67",             "Loading minimap 80",  "Calculating paths 81",
        "Creating floor physics 82", "Calculating paths 83",    "Calculating lights 84"};
    std::set<std::string> progressTexts;
    // The texts without their trailing number decide which log lines count as loading-screen
    // lines.
    for (const std::string& line : expected) progressTexts.insert(line.substr(0, line.rfind(' ')));
    std::vector<std::string> shown;
    std::istringstream logLines(log);
    // A line is kept only if it ends in a space and a number, and its text before that space is
    // one of the expected texts. "Loading objects" appears three times, with 12, 13 and 67.
    for (std::string line; std::getline(logLines, line);) {
        const size_t space = line.rfind(' ');
        if (space == std::string::npos || space + 1 == line.size()) continue;
        if (line.find_first_not_of("0123456789", space + 1) != std::string::npos) continue;
        if (progressTexts.count(line.substr(0, space))) shown.push_back(line);
    }
    EXPECT_EQ(shown, expected);
}

// Offsets of a saved file's parts, found by walking it.
struct Layout {
    // The block runs from offset 5 to blockEnd. countAt is the actor count, firstRecord is the
    // first record's length field, and sentinelAt is the sentinel after the last record.
    size_t blockStart = 0, blockEnd = 0, countAt = 0, firstRecord = 0, sentinelAt = 0;
};

Layout layoutOf(const std::string& bytes) {
    Layout l;
    l.blockStart = 5;
    l.blockEnd = 5 + size_t(int32At(bytes, 1));
    // The id limit takes the 4 bytes between the floor section and the count.
    l.countAt = l.blockEnd + floorSectionLength(bytes, l.blockEnd) + 4;
    l.firstRecord = l.countAt + 4;
    size_t at = l.firstRecord;
    // Each record is an int32 length followed by that many bytes, so the walk adds 4 + length per
    // record. The count is read again on each pass from the same bytes.
    for (int32_t i = 0; i < int32At(bytes, l.countAt); ++i) at += 4 + size_t(int32At(bytes, at));
    l.sentinelAt = at;
    return l;
}

TEST_F(MapFileTest, DamagedAndNewerFilesFailAndLeaveWorldAndFilesAsTheyWere) {
    fillWorld(*world_);
    ASSERT_TRUE(saveWorld(world_, "maps/good.map", false, nullptr));
    const std::string good = testsupport::readFile("maps/good.map");
    const Layout l = layoutOf(good);
    ASSERT_EQ(int32At(good, l.sentinelAt), kMapFileSentinel);
    // The block's parts: the reserved-id count lies after the fixed fields.
    const size_t reservedCountAt = l.blockStart + 4 + 11 + 8 + 1 + 8 + 16 + 32 + 1 + 12 + 1 + 12 + 16 + 1;
    ASSERT_EQ(int32At(good, reservedCountAt), 2);

    struct Case {
        const char* name;
        std::function<std::string(std::string)> change;
        const char* logged;
    };
    // 24 is one past the current version 23. 0x7FFFFFFF actors and 50000000 reserved ids are
    // refused as counts. The reserved-id case writes -5 into the second int32 of the first pair.
    // Zeroing the byte at blockEnd changes the floor's first magic byte. The last case overwrites
    // the first three bytes of the first record, after its length.
    const Case cases[] = {
        {"version 0", [](std::string b) { b[0] = 0; return b; }, "Unfortunately this saved file is broken."},
        {"newer version", [](std::string b) { b[0] = 24; return b; }, "newer version of the game"},
        {"bad sentinel", [&](std::string b) { putInt32(b, l.sentinelAt, 5); return b; },
         "Error loading map, got checksum 5\n"},
        {"cut inside the block", [&](std::string b) { return b.substr(0, l.blockStart + 40); }, "Error loading map, "},
        {"cut before the count", [&](std::string b) { return b.substr(0, l.countAt); }, "Error loading map, "},
        {"cut inside a record", [&](std::string b) { return b.substr(0, l.firstRecord + 30); }, "Error loading map, "},
        {"cut before the sentinel", [&](std::string b) { return b.substr(0, l.sentinelAt); }, "Error loading map, "},
        {"oversized actor count", [&](std::string b) { putInt32(b, l.countAt, 0x7FFFFFFF); return b; },
         "Error loading map, bad actor count"},
        {"oversized reserved count", [&](std::string b) { putInt32(b, reservedCountAt, 50000000); return b; },
         "Error loading map, bad reserved id count"},
        {"bad reserved id", [&](std::string b) { putInt32(b, reservedCountAt + 8, -5); return b; },
         "Error loading map, bad reserved id"},
        {"bad block length", [&](std::string b) { putInt32(b, 1, 0x7FFFFFF0); return b; }, "Error loading map, "},
        {"floor section refused", [&](std::string b) { b[l.blockEnd] = 0; return b; },
         "Error loading map, floor section refused"},
        {"actor record newer", [&](std::string b) {
             b[l.firstRecord + 4] = 111;
             b[l.firstRecord + 5] = char(0xFF);
             b[l.firstRecord + 6] = char(0x7F);
             return b;
         }, "newer version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each damaged copy is made from the untouched good bytes, so the cases never stack.
        const std::string damaged = c.change(good);
        testsupport::writeFile("maps/bad.map", damaged);
        World* w = freshWorld();
        // Values set before the load that a failed load must not replace: music, fog red and the
        // view's camera.
        w->music = "before";
        w->fogR = 7;
        view_->setCamera({1.25f, 2.0f, -25.0f}, {1.25f, 2.5f, 0.0f}, 0.25f, 0.0f);
        getGameLog().flush();
        EXPECT_FALSE(loadWorld(w, "maps/bad.map"));
        EXPECT_NE(getGameLog().text().find(c.logged), std::string::npos) << getGameLog().text();
        // The loader must leave both the damaged file and the good map unchanged on disk.
        EXPECT_EQ(testsupport::readFile("maps/bad.map"), damaged);
        EXPECT_EQ(testsupport::readFile("maps/good.map"), good);
        EXPECT_TRUE(w->mapPath.empty());
        // A failed load leaves no actor, reservation, encounter race, free id or effect behind.
        for (Actor* a : w->actors) EXPECT_EQ(a, nullptr);
        EXPECT_EQ(w->music, "before");
        EXPECT_EQ(w->fogR, 7);
        EXPECT_EQ(view_->cameraEye.x, 1.25f);
        EXPECT_EQ(view_->cameraTarget.y, 2.5f);
        EXPECT_EQ(view_->screenOffsetX, 0.25f);
        EXPECT_EQ(w->mapSize, 120.0f);
        EXPECT_TRUE(w->reservedActorIds.empty());
        EXPECT_TRUE(w->normalEncounterRaces.empty());
        EXPECT_TRUE(w->freeActorIds.empty());
        for (const auto& effect : w->particleEffects) EXPECT_EQ(effect, nullptr);
    }
}

// Every value the world block sets, and the view's camera, as one comparable value.
struct WorldValues {
    // The clock is kept as its base, elapsed and reference parts, so each part is compared on its
    // own.
    int64_t clockBaseMs, clockElapsedMs;
    uint32_t clockReference;
    uint8_t startScriptsDone;
    float mapSize;
    double cameraStartX, cameraStartY, border0, border1, border2, border3;
    uint8_t dayCycle;
    int32_t fixedLightR, fixedLightG, fixedLightB;
    uint8_t fogOn;
    int32_t fogR, fogG, fogB;
    double fogStartOffset, fogEndOffset;
    uint8_t minimapFitsBorders;
    std::unordered_map<int32_t, int32_t> reservedActorIds;
    std::vector<int16_t> hardEncounterRaces, normalEncounterRaces;
    std::string minimapImage, music;
    int32_t defaultSoundscape, soundscapeHalfCells;
    std::vector<uint8_t> soundscapeGrid;
    std::array<std::array<int32_t, 2>, 256> soundscapeSounds;
    std::vector<int32_t> freeActorIds;
    int32_t pictureWidth, pictureHeight;
    std::vector<uint8_t> pictureBgra;
    std::vector<std::string> effects; // slot by slot
    std::vector<float> camera;        // eye, target, offsets

    // The defaulted comparison is memberwise, so one differing field makes the whole comparison
    // false.
    bool operator==(const WorldValues&) const = default;
};

// Effects become text, with "-" for an empty slot, so two worlds compare slot by slot, empty slots
// included. The camera is read from the world's own view.
WorldValues valuesOf(const World& w) {
    std::vector<std::string> effects;
    for (const auto& e : w.particleEffects) {
        if (!e) {
            effects.push_back("-");
            continue;
        }
        std::ostringstream text;
        text << e->slot << ' ' << e->particleTypeId << ' ' << e->emitTimer << ' ' << e->offsetX << ' ' << e->offsetY
             << ' ' << e->offsetZ << ' ' << e->velocityX << ' ' << e->velocityY << ' ' << e->velocityZ << ' '
             << e->lastX << ' ' << e->lastY << ' ' << e->lastTime << ' ' << e->actorId << ' ' << e->lifetime << ' '
             << e->bodyPart;
        effects.push_back(text.str());
    }
    const View& v = *w.view;
    return WorldValues{w.clockBaseMs, w.clockElapsedMs, w.clockReference, w.startScriptsDone, w.mapSize,
                       w.cameraStartX, w.cameraStartY, w.borders[0], w.borders[1], w.borders[2], w.borders[3],
                       w.dayCycle, w.fixedLightR, w.fixedLightG, w.fixedLightB, w.fogOn, w.fogR, w.fogG, w.fogB,
                       w.fogStartOffset, w.fogEndOffset, w.minimapFitsBorders, w.reservedActorIds,
                       w.hardEncounterRaces, w.normalEncounterRaces, w.minimapImage, w.music, w.defaultSoundscape,
                       w.soundscapeHalfCells, w.soundscapeGrid, w.soundscapeSounds, w.freeActorIds,
                       w.minimapPicture.width, w.minimapPicture.height, w.minimapPicture.bgra, effects,
                       {v.cameraEye.x, v.cameraEye.y, v.cameraEye.z, v.cameraTarget.x, v.cameraTarget.y,
                        v.cameraTarget.z, v.screenOffsetX, v.screenOffsetY}};
}

// A map whose world block is whole but whose tail is damaged fails to load, and every value
// the block would have set is as it was before the load: none of the map's values stays.
TEST_F(MapFileTest, DamagedTailAfterTheWorldBlockLeavesEveryBlockValueAsItWas) {
    fillWorld(*world_);
    const MinimapImage minimap = picture();
    ASSERT_TRUE(saveWorld(world_, "maps/good.map", false, &minimap));
    const std::string good = testsupport::readFile("maps/good.map");
    const Layout l = layoutOf(good);

    struct Case {
        const char* name;
        std::function<std::string(std::string)> change;
    };
    // Every case damages only what lies at or after blockEnd, so the block itself always reads
    // whole. 0x7FFFFFF0 as the first record's length reaches past the file. Cutting at sentinelAt
    // + 4 drops the minimap flag that follows the sentinel.
    const Case cases[] = {
        {"cut right after the block", [&](std::string b) { return b.substr(0, l.blockEnd); }},
        {"floor section refused", [&](std::string b) { b[l.blockEnd] = 0; return b; }},
        {"cut before the actor count", [&](std::string b) { return b.substr(0, l.countAt); }},
        {"cut inside a record", [&](std::string b) { return b.substr(0, l.firstRecord + 30); }},
        {"record longer than the file", [&](std::string b) { putInt32(b, l.firstRecord, 0x7FFFFFF0); return b; }},
        {"actor record newer", [&](std::string b) {
             b[l.firstRecord + 4] = 111;
             b[l.firstRecord + 5] = char(0xFF);
             b[l.firstRecord + 6] = char(0x7F);
             return b;
         }},
        {"cut before the sentinel", [&](std::string b) { return b.substr(0, l.sentinelAt); }},
        {"bad sentinel", [&](std::string b) { putInt32(b, l.sentinelAt, 5); return b; }},
        {"minimap flag missing", [&](std::string b) { return b.substr(0, l.sentinelAt + 4); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile("maps/bad.map", c.change(good));
        // A world whose every block value differs from the map's.
        World* w = freshWorld();
        w->setClock(77.25f);
        // Set after setClock, so the elapsed part differs from the map's too.
        w->clockElapsedMs = 321;
        w->startScriptsDone = 0;
        w->mapSize = 90.0f;
        // The grid is resized to 90 first. Then cell 17 and sound 6 get values the map's grid does
        // not hold.
        w->resizeSoundscapeGrid(90);
        w->soundscapeGrid[17] = 6;
        w->soundscapeSounds[6] = {11, 12};
        w->cameraStartX = -1.5;
        w->cameraStartY = 2.25;
        for (int i = 0; i < 4; ++i) w->borders[i] = 80.0 + i;
        w->dayCycle = 1;
        w->fixedLightR = 1;
        w->fixedLightG = 2;
        w->fixedLightB = 3;
        w->fogOn = 0;
        w->fogR = 4;
        w->fogG = 5;
        w->fogB = 6;
        w->fogStartOffset = 7.5;
        w->fogEndOffset = 8.5;
        w->minimapFitsBorders = 1;
        w->setReservedActorId(30, 31);
        w->hardEncounterRaces = {9};
        w->normalEncounterRaces = {8, 7};
        w->minimapImage = "gui/before.png";
        w->music = "music/before.ogg";
        w->defaultSoundscape = 2;
        w->freeActorIds = {3, 4};
        w->minimapPicture = picture();
        w->minimapPicture.bgra[0] = 1;
        // An effect in slot 5 that the map does not have, so a load that took the map's effects
        // would change the effects list.
        w->createParticleEffect(5, 3, 9, 2.0, 1, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6);
        view_->setCamera({1.25f, 2.0f, -25.0f}, {1.25f, 2.5f, 0.0f}, 0.25f, 0.5f);
        // A snapshot of every block value and the camera, taken before the load. The failed load
        // must leave it equal field for field.
        const WorldValues before = valuesOf(*w);
        // The path finder is checked on its own, by its used count.
        const int32_t pathSlots = w->pathFinder.used;

        EXPECT_FALSE(loadWorld(w, "maps/bad.map"));
        EXPECT_TRUE(valuesOf(*w) == before);
        EXPECT_TRUE(w->mapPath.empty());
        for (Actor* a : w->actors) EXPECT_EQ(a, nullptr);
        EXPECT_EQ(w->pathFinder.used, pathSlots);
    }
    // The whole file still loads, so the damage above is the tail's alone.
    EXPECT_TRUE(loadWorld(freshWorld(), "maps/good.map"));
    EXPECT_EQ(world_->music, "music/cave.ogg");
}

TEST_F(MapFileTest, OverrunningSoundscapeRunsAndBadReusableIdsAreDamage) {
    // A hand-made block of the smallest map: every field, then the runs or ids under test.
    auto fileWith = [](const std::function<void(ByteStream&)>& tail) {
        ByteStream block;
        block.writeString("Jan  1 2020");
        block.writeDouble(0.0);
        block.writeUInt8(0);
        block.writeDouble(1.0); // S = 5: 100 cells
        // Two camera start values and four borders, the 16 + 32 bytes of the round trip's sum.
        for (int i = 0; i < 6; ++i) block.writeDouble(0.0);
        block.writeUInt8(1);
        for (int i = 0; i < 3; ++i) block.writeInt32(255);
        block.writeUInt8(0);
        for (int i = 0; i < 3; ++i) block.writeInt32(255);
        block.writeDouble(10.0);
        block.writeDouble(0.0);
        block.writeUInt8(1);
        // Three zero counts: no reserved ids, no hard and no normal encounter races.
        for (int i = 0; i < 3; ++i) block.writeInt32(0); // reserved, hard, normal
        block.writeString("");
        block.writeString("");
        block.writeInt32(0); // effects
        block.writeInt32(0); // default sound scape
        tail(block);
        ByteStream file;
        file.writeUInt8(23);
        // The block length always matches what was written, so only the tail's contents decide the
        // outcome.
        file.writeInt32(block.bytesUsed());
        file.write(block.bytesUsed(), block.data());
        return std::string(reinterpret_cast<const char*>(file.data()), size_t(file.bytesUsed()));
    };
    // The same empty floor as the empty-world test, then id limit 1 and count 0, then the sentinel
    // and minimap flag 0.
    const std::string floorAndEnd = std::string("\x4D\x63\x07\0\0\0\0\0\x80\x3F", 10) + std::string(12, '\0') +
                                    std::string("\x01\0\0\0\0\0\0\0", 8) +
                                    std::string("\xC3\x98\x12\x1F\0\0\0\0", 8);
    struct Case {
        const char* name;
        std::function<void(ByteStream&)> tail;
        bool loads;
    };
    // Runs are a count byte then an id byte. (100, 2) fills all 100 cells. (99, 2) then (2, 2)
    // cover 101, one past the grid. A count of 0 is refused. After the runs come the path count,
    // the free-id count and the ids: one free id 5 loads, but 1000001 does not, and 2^28 paths are
    // refused.
    const Case cases[] = {
        {"exact runs", [](ByteStream& b) { b.writeUInt8(100); b.writeUInt8(2); b.writeInt32(0); b.writeInt32(1); b.writeInt32(5); }, true},
        {"run past the grid", [](ByteStream& b) { b.writeUInt8(99); b.writeUInt8(2); b.writeUInt8(2); b.writeUInt8(2); b.writeInt32(0); b.writeInt32(0); }, false},
        {"empty run", [](ByteStream& b) { b.writeUInt8(0); b.writeUInt8(2); b.writeInt32(0); b.writeInt32(0); }, false},
        {"reusable id too large", [](ByteStream& b) { b.writeUInt8(100); b.writeUInt8(0); b.writeInt32(0); b.writeInt32(1); b.writeInt32(1000001); }, false},
        {"oversized path count", [](ByteStream& b) { b.writeUInt8(100); b.writeUInt8(0); b.writeInt32(1 << 28); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::writeFile("maps/runs.map", fileWith(c.tail) + floorAndEnd);
        World* w = freshWorld();
        EXPECT_EQ(loadWorld(w, "maps/runs.map"), c.loads);
        if (c.loads) {
            EXPECT_EQ(w->soundscapeGrid, std::vector<uint8_t>(100, 2));
            EXPECT_EQ(w->freeActorIds, std::vector<int32_t>{5});
            EXPECT_EQ(w->mapSize, 1.0f);
        } else {
            // A refused file leaves the fresh world's size and grid.
            EXPECT_EQ(w->mapSize, 120.0f);
            EXPECT_EQ(w->soundscapeGrid.size(), world_->soundscapeGrid.size());
        }
    }
}

TEST_F(MapFileTest, MissingFileFailsSilently) {
    getGameLog().flush();
    // A missing file counts as no damage: the load fails and writes nothing to the log.
    EXPECT_FALSE(loadWorld(world_, "maps/none.map"));
    EXPECT_EQ(getGameLog().text(), "");
}

TEST_F(MapFileTest, FailedRenameChangesNothingAndLeavesNoTemporaryFile) {
    // A folder with contents sits at the target name, so the final rename cannot replace it. The
    // save returns false, the folder stays, and no temporary file is left.
    fs::create_directories("maps/taken.map/inside");
    EXPECT_FALSE(saveWorld(world_, "maps/taken.map", false, nullptr));
    EXPECT_TRUE(fs::is_directory("maps/taken.map/inside"));
    EXPECT_FALSE(fs::exists("maps/taken.map.tmp"));
    // Over an existing map the new bytes take its place in one step.
    testsupport::writeFile("maps/old.map", "old bytes");
    ASSERT_TRUE(saveWorld(world_, "maps/old.map", false, nullptr));
    EXPECT_NE(testsupport::readFile("maps/old.map"), "old bytes");
    EXPECT_FALSE(fs::exists("maps/old.map.tmp"));
}

TEST_F(MapFileTest, BackupGoesToTheDocumentsFolder) {
    const char* home = std::getenv("HOME");
    ASSERT_NE(home, nullptr);
    ::unsetenv("XDG_DOCUMENTS_DIR");
    testsupport::writeFile("maps/kept.map", "the old map");
    // With true as the third argument, the map's previous bytes are kept in a backup file before
    // the new ones replace them.
    ASSERT_TRUE(saveWorld(world_, "maps/kept.map", true, nullptr));
    // With XDG_DOCUMENTS_DIR unset, the expected folder is HOME/Documents/Tallowfen/map_backup.
    const fs::path folder = fs::path(home) / "Documents/Tallowfen/map_backup";
    ASSERT_TRUE(fs::is_directory(folder));
    int found = 0;
    for (const auto& entry : fs::directory_iterator(folder)) {
        const std::string file = entry.path().filename().string();
        // Backup names are the map's file name, an underscore, two stamp parts and ".backup".
        // Exactly one must exist, and it must hold the old bytes.
        if (file.rfind("kept.map_", 0) == 0 && file.size() > 7 && file.substr(file.size() - 7) == ".backup") {
            ++found;
            EXPECT_EQ(testsupport::readFile(entry.path().string()), "the old map");
        }
    }
    EXPECT_EQ(found, 1);
    // With an empty folder argument the backup sits beside the map, under its full path. With one,
    // only the file name goes under that folder's Tallowfen/map_backup.
    EXPECT_EQ(mapBackupPath("maps/a.map", "", "01.02.03", "04.05.06"), "maps/a.map_01.02.03_04.05.06.backup");
    EXPECT_EQ(mapBackupPath("maps/a.map", "/d", "01.02.03", "04.05.06"),
              "/d/Tallowfen/map_backup/a.map_01.02.03_04.05.06.backup");
}

TEST_F(MapFileTest, LongNamesAreCutTo255BytesWithAWarning) {
    // 300 and 256 bytes are both cut to 255, so a name even one byte over is cut. Each cut logs
    // its own warning.
    world_->music = std::string(300, 'm');
    world_->minimapImage = std::string(256, 'i');
    getGameLog().flush();
    ASSERT_TRUE(saveWorld(world_, "maps/long.map", false, nullptr));
    EXPECT_NE(getGameLog().text().find("Warning: the music name"), std::string::npos);
    EXPECT_NE(getGameLog().text().find("Warning: the minimap image name"), std::string::npos);
    World* w = freshWorld();
    ASSERT_TRUE(loadWorld(w, "maps/long.map"));
    EXPECT_EQ(w->music, std::string(255, 'm'));
    EXPECT_EQ(w->minimapImage, std::string(255, 'i'));
}

TEST_F(MapFileTest, ActorInSlotZeroMovesToTheEnd) {
    // An actor in slot 0 is kept but moved. After loading, slot 0 is empty and the actor is in the
    // last slot, with its id changed to that slot's index.
    world_->createActorInSlot(0, ActorObject)->name = "squatter";
    world_->createActorInSlot(3, ActorObject);
    ASSERT_TRUE(saveWorld(world_, "maps/zero.map", false, nullptr));
    World* w = freshWorld();
    ASSERT_TRUE(loadWorld(w, "maps/zero.map"));
    const size_t size = w->actors.size();
    EXPECT_EQ(w->actors[0], nullptr);
    ASSERT_NE(w->actors[size - 1], nullptr);
    EXPECT_EQ(w->actors[size - 1]->name, "squatter");
    EXPECT_EQ(w->actors[size - 1]->id, int32_t(size - 1));
}

TEST_F(MapFileTest, DamagedMinimapOnlyDropsThePicture) {
    const MinimapImage minimap = picture();
    ASSERT_TRUE(saveWorld(world_, "maps/pic.map", false, &minimap));
    std::string bytes = testsupport::readFile("maps/pic.map");
    // The sentinel's last occurrence marks the end of the records, and the 4 bytes after it are
    // the minimap flag. 20 bytes after the flag are kept and one of them is replaced, so the
    // picture cannot decode.
    const size_t flag = bytes.rfind(std::string("\xC3\x98\x12\x1F", 4)) + 4;
    bytes.resize(flag + 4 + 20); // the JPEG cut after its first bytes
    bytes[flag + 4 + 10] = 'x';
    testsupport::writeFile("maps/pic.map", bytes);
    World* w = freshWorld();
    EXPECT_TRUE(loadWorld(w, "maps/pic.map"));
    // The map still loads; only the picture is dropped.
    EXPECT_TRUE(w->minimapPicture.empty());

    // A picture wider than 8192 is refused the same way.
    MinimapImage wide;
    wide.width = 8200;
    wide.height = 1;
    wide.bgra.assign(8200 * 4, 90);
    // The save accepts the 8200-wide picture, and the refusal happens when it is loaded.
    ASSERT_TRUE(saveWorld(w, "maps/wide.map", false, &wide));
    World* again = freshWorld();
    EXPECT_TRUE(loadWorld(again, "maps/wide.map"));
    EXPECT_TRUE(again->minimapPicture.empty());
    MinimapImage decoded;
    std::vector<uint8_t> jpeg;
    // 8192 wide encodes and decodes, so 8192 lies within the limit and 8200 does not.
    wide.width = 8192;
    wide.bgra.resize(8192 * 4);
    ASSERT_TRUE(encodeMinimapJpeg(wide, jpeg));
    ASSERT_TRUE(decodeMinimapJpeg(jpeg.data(), jpeg.size(), decoded));
    EXPECT_EQ(decoded.width, 8192);
}

TEST(MapPaths, NamesBecomePathsInsideTheFolderOrAreRefused) {
    struct Case {
        const char* name;
        const char* expected; // null: refused
    };
    // Backslashes become "/", and "./" and doubled slashes fall away. Empty names, absolute paths,
    // drive letters, a leading backslash and any ".." step are refused, even "a/../x.map", which
    // stays inside the folder.
    const Case cases[] = {
        {"cave.map", "maps/cave.map"},
        {"north\\hut.map", "maps/north/hut.map"},
        {"./a//b.map", "maps/a/b.map"},
        {"", nullptr},
        {"/etc/passwd", nullptr},
        {"\\server\\x.map", nullptr},
        {"C:\\maps\\x.map", nullptr},
        {"c:x.map", nullptr},
        {"../x.map", nullptr},
        {"a/..\\..\\x.map", nullptr},
        {"a/../x.map", nullptr},
    };
    for (const Case& c : cases) {
        // Starts as "unchanged", so a refused name can be seen to leave the output untouched.
        std::string path = "unchanged";
        getGameLog().flush();
        EXPECT_EQ(mapNameToPath("maps/", c.name, path), c.expected != nullptr) << c.name;
        EXPECT_EQ(path, c.expected ? c.expected : "unchanged") << c.name;
        if (!c.expected) {
            EXPECT_NE(getGameLog().text().find("Refused map name"), std::string::npos) << c.name;
        }
    }
    std::string path;
    // A name with a NUL inside it (7 bytes counting the NUL) is refused under any folder prefix.
    EXPECT_FALSE(mapNameToPath("tempsave/", std::string("a\0b.map", 7), path));
    EXPECT_TRUE(mapNameToPath("tempsave/", "x.map", path));
    EXPECT_EQ(path, "tempsave/x.map");
}

// The editor's stricter rule for the names it writes under says why a name is refused; a
// name that only names no file ("..map", "sub/.map") is still read by mapNameToPath, as
// saves and scripts may hold it, and every name the rule takes mapNameToPath takes too.
TEST(MapPaths, TheEditorsNamesNameAFileInsideTheFolderOrSayWhyNot) {
    struct Case {
        std::string name;
        std::string words;  // empty: taken
        bool read;          // mapNameToPath takes it
    };
    // The shared ending of the dots message. Each case adds the dots that make up its name.
    const std::string dots = "\") names no file: \".\" is the folder itself and \"..\" the one above. Type a name "
                             "with a letter or a digit in it, as fen.";
    // The rule looks at the name without a trailing ".map": "..map" leaves "..", and "sub/.map"
    // leaves "sub/", which ends in a slash. Dots around letters are fine. 2045 'a' plus ".map"
    // makes 2049 bytes, one past 2048. "./" and "" are refused by both functions.
    const Case cases[] = {
        {"fen.map", "", true},
        {".fen.map", "", true},
        {"fen..map", "", true},
        {"run", "", true},
        {"..map", "a name of dots alone (\"." + dots, true},
        {"west\\...map", "a name of dots alone (\".." + dots, true},
        {"...", "a name of dots alone (\"..." + dots, true},
        {"sub/.map", "the name ends with \"/\" and so names a folder, not a file. Type the file's name after it, as "
                     "west\\fen.", true},
        {"./", "the name ends with \"/\" and so names a folder, not a file. Type the file's name after it, as "
               "west\\fen.", false},
        {"", "the name is empty. Type a name, as fen or west\\fen.", false},
        {std::string(2045, 'a') + ".map", "the name is too long. A name with its folders can have at most 2048 bytes "
                                          "with its extension (this one has 2049).", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.substr(0, 16));
        // The fault words must match exactly, and an empty string means the name is taken.
        EXPECT_EQ(mapNameFaultWords("maps", c.name), c.words);
        std::string path;
        // Whether the reader takes the name is checked separately, since some names the rule
        // refuses are still read.
        EXPECT_EQ(mapNameToPath("maps/", c.name, path), c.read);
    }
}

} // namespace

namespace {

// Fixed-seed damage of every kind on a full map: bytes changed, cut short or both. Each
// load either succeeds or fails whole, and never reads outside the file (the sanitizer run
// checks that).
TEST_F(MapFileTest, RandomlyDamagedMapsLoadWholeOrNotAtAll) {
    fillWorld(*world_);
    const MinimapImage minimap = picture();
    ASSERT_TRUE(saveWorld(world_, "maps/full.map", false, &minimap));
    const std::string good = testsupport::readFile("maps/full.map");
    uint32_t seed = 12345;
    // A fixed linear congruential step. Each call returns bits 8 to 31 of the new state, so the
    // 150 damaged files are the same on every run.
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) & 0xFFFFFFu;
    };
    int failed = 0;
    for (int round = 0; round < 150; ++round) {
        std::string bytes = good;
        // One to four bytes get random values. Every third round (50 in all) also cuts the file to
        // a random length below its size.
        const int changes = 1 + int(next() % 4);
        for (int i = 0; i < changes; ++i) bytes[next() % bytes.size()] = char(next() & 0xFF);
        if (round % 3 == 0) bytes.resize(next() % bytes.size());
        testsupport::writeFile("maps/fuzz.map", bytes);
        World* w = freshWorld();
        // A failed load must leave the fresh world as it was. A successful one is accepted
        // whatever it read.
        if (!loadWorld(w, "maps/fuzz.map")) {
            ++failed;
            EXPECT_TRUE(w->mapPath.empty());
            for (Actor* a : w->actors) EXPECT_EQ(a, nullptr);
            EXPECT_EQ(w->mapSize, 120.0f);
        }
        getGameLog().flush();
    }
    // At least one round must fail, which shows the damage reached something the loader checks.
    EXPECT_GT(failed, 0);
}

} // namespace
