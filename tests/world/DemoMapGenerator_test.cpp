// The demo map generator (tools/demo_maps) writes the maps the main content ships byte for
// byte: run into a temporary folder that holds a copy of the content's definitions, object
// files and models and of the script definitions, every map it writes equals the committed
// file of that name, and it writes every committed map and the minimap picture each names.
// The generator writes only below the folder it is given, and refuses a map size whose drawn
// floor stops short of the edges the player walks to.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "content/ItemType.h"
#include "content/Race.h"
#include "demo_maps/DemoMapKit.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "script/ScriptDefinitions.h"
#include "support/TempFolder.h"

namespace {

namespace fs = std::filesystem;

std::set<std::string> mapFiles(const fs::path& folder) {
    std::set<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder))
        if (entry.path().extension() == ".map") names.insert(entry.path().filename().string());
    return names;
}

TEST(DemoMapGeneratorTest, WritesTheCommittedMapsByteForByte) {
    const fs::path source = TALLOWFEN_SOURCE_DIR;
    const fs::path root = testsupport::makeTempFolder("tallowfen-demo-map-generator-");
    // What the generator reads: the definitions and every file they name, and the script
    // definitions beside the program. The committed maps are left behind.
    fs::create_directories(root / "mainmod");
    for (const char* folder : {"script", "objects", "models", "graphics", "sound", "documents"})
        if (fs::exists(source / "mainmod" / folder))
            fs::copy(source / "mainmod" / folder, root / "mainmod" / folder, fs::copy_options::recursive);
    fs::copy(source / "data", root / "data", fs::copy_options::recursive);
    const fs::path oldCwd = fs::current_path();
    const std::string oldExeFolder = getModConfig().exeFolder;

    const int result = demomaps::makeDemoMaps(root.string());

    fs::current_path(oldCwd);
    getModConfig().exeFolder = oldExeFolder;
    getModConfig().initializeMod(ModInfo());
    getScriptDefinitions().load();
    raceTable.clear();
    itemTypes.clear();
    getGameLog().flush();

    EXPECT_EQ(result, 0);
    const std::set<std::string> committed = mapFiles(source / "mainmod" / "maps");
    EXPECT_EQ(mapFiles(root / "mainmod" / "maps"), committed);
    for (const std::string& name : committed) {
        SCOPED_TRACE(name);
        const fs::path written = root / "mainmod" / "maps" / name;
        ASSERT_TRUE(fs::exists(written));
        EXPECT_TRUE(testsupport::readFile(written.string()) == testsupport::readFile((source / "mainmod/maps" / name).string()))
            << "the generator's " << name << " differs from the committed file";
        // Its minimap picture, which the map names, too.
        const std::string picture = "minimaps/" + fs::path(name).stem().string() + ".png";
        ASSERT_TRUE(fs::exists(source / "mainmod" / picture)) << picture;
        EXPECT_TRUE(testsupport::readFile((root / "mainmod" / picture).string()) ==
                    testsupport::readFile((source / "mainmod" / picture).string()))
            << "the generator's " << picture << " differs from the committed file";
    }
    // Nothing beside the maps: the generator wrote below its folder only what it should.
    for (const fs::directory_entry& entry : fs::directory_iterator(root))
        EXPECT_TRUE(entry.path().filename() == "mainmod" || entry.path().filename() == "data") << entry.path();
    std::error_code ec;
    fs::remove_all(root, ec);
}

// The floor draws whole chunks of six cells only; a size whose last drawn chunk ends short of
// the map's edge would let the player walk off the drawn ground, so the generator refuses it
// and writes no map. Cases: 60 and 61 (drawn to 58.5), the sizes the demo maps use.
TEST(DemoMapGeneratorTest, RefusesASizeWhoseDrawnFloorStopsShortOfTheEdges) {
    const fs::path root = testsupport::makeTempFolder("tallowfen-demo-map-size-");
    const fs::path oldCwd = fs::current_path();
    fs::current_path(root);
    const double oldWorldSize = getModConfig().worldSize;
    struct Case {
        int32_t size;
        bool written;
    };
    for (const Case& c : {Case{60, false}, Case{61, false}, Case{62, true}, Case{48, true}, Case{36, true},
                          Case{28, true}}) {
        SCOPED_TRACE(c.size);
        demomaps::DemoMap map;
        map.file = "sized.map";
        map.size = c.size;
        std::error_code ec;
        fs::remove_all(root / "mainmod", ec);
        fs::create_directories(root / "mainmod" / "maps"); // as makeDemoMaps makes it
        EXPECT_EQ(demomaps::writeDemoMap(map), c.written);
        EXPECT_EQ(fs::exists(root / "mainmod" / "maps" / "sized.map"), c.written);
    }
    getModConfig().worldSize = oldWorldSize;
    getGameLog().flush();
    fs::current_path(oldCwd);
    std::error_code ec;
    fs::remove_all(root, ec);
}

} // namespace
