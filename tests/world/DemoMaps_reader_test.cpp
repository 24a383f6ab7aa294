// The demo maps the main content ships (written by tools/make_demo_maps): every one loads
// and its actors' scripts print and parse back; the title and start maps load with
// the game's map reader from a copy of the source tree's mainmod and carry the real floor:
// its size, the painted terrain sets at known places (causeway, pool, marsh), heights at
// their levels, the water settings, and the model actors beside the water. Every painted
// set exists in the content, and every terrain a set names has a ground picture that
// decodes as a power-of-two texture.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include <algorithm>

#include "actor/Actor.h"
#include "content/Terrain.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "graphics/TextureDecoder.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;

class DemoMapsTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-demo-maps-");
        fs::copy(fs::path(TALLOWFEN_SOURCE_DIR) / "mainmod", fs::path(root_) / "mainmod", fs::copy_options::recursive);
        oldCwd_ = fs::current_path();
        fs::current_path(root_);
        testsupport::activateMainModForTests();
        InfoHandler::loadTerrain();
        world_ = new World(nullptr, false);
        currentWorld = world_;
        getGameLog().flush();
    }

    void TearDown() override {
        currentWorld = nullptr;
        delete world_;
        terrainSets.clear();
        terrains.clear();
        getGameLog().flush();
        getModConfig().initializeMod(ModInfo());
        fs::current_path(oldCwd_);
        std::error_code ec;
        fs::remove_all(root_, ec);
    }

    // The name of the texture painted on the cell nearest the point.
    std::string textureAt(float x, float y) const {
        const FloorSceneNode& floor = *world_->floor;
        const int32_t half = floor.getHalfSize();
        const int32_t r = static_cast<int32_t>(std::lround(x / FloorSceneNode::kCellSize)) + half;
        const int32_t c = static_cast<int32_t>(std::lround(y / FloorSceneNode::kCellSize)) + half;
        const FloorCell& cell = floor.getCell(r * floor.getGridSize() + c);
        return floor.getTextures().at(cell.texture).name;
    }

    std::string root_;
    fs::path oldCwd_;
    World* world_ = nullptr;
};

// A place on a map and what must be found there.
struct Spot {
    float x, y;
    const char* texture;
    float minHeight, maxHeight;
};

struct DemoMapCase {
    const char* file;
    int32_t size;     // the floor's map size
    int32_t vertices; // per side
    std::vector<Spot> spots;
    int32_t posts;
    int32_t eelTraps;
    double cameraY; // where the view starts (x is 0 on both)
};

TEST_F(DemoMapsTest, BothMapsLoadWithTheirFloorWaterAndActors) {
    // Heights grow downwards: the causeway (about 3.2) stands above the marsh (about 5),
    // pools lie under the sea level 7.0.
    const std::vector<DemoMapCase> cases = {
        {"menu.map", 36, 58,
         {{0.0f, 0.0f, "Causeway Gravel", 3.0f, 3.4f},
          {10.0f, 15.0f, "Open Water", 7.5f, 7.95f},
          {-18.0f, -16.0f, "Open Water", 7.5f, 7.95f},
          {-28.0f, 22.0f, "Willow Carr", 0.8f, 1.3f},
          {30.0f, 30.0f, "Tallowfen Marsh", 4.5f, 6.5f}},
         2, 0, 0.0},
        {"home.map", 60, 90,
         {{0.0f, -4.0f, "Causeway Gravel", 3.0f, 3.4f},
          {-60.0f, 5.0f, "Causeway Gravel", 3.0f, 3.4f},
          {-36.0f, -22.0f, "Open Water", 7.5f, 7.95f},
          {8.0f, -30.0f, "Willow Carr", 0.8f, 1.3f},
          {-55.0f, -10.0f, "Tallowfen Marsh", 4.5f, 6.5f}},
         4, 1, -4.0},
    };
    for (const DemoMapCase& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_TRUE(loadWorld(world_, std::string("mainmod/maps/") + c.file));
        const FloorSceneNode& floor = *world_->floor;
        EXPECT_EQ(world_->mapSize, float(c.size));
        EXPECT_EQ(floor.getSize(), c.size);
        EXPECT_EQ(floor.getGridSize(), c.vertices);
        for (const Spot& spot : c.spots) {
            SCOPED_TRACE(std::to_string(spot.x) + ", " + std::to_string(spot.y));
            EXPECT_EQ(textureAt(spot.x, spot.y), spot.texture);
            const float height = floor.getHeightAt(spot.x, spot.y);
            EXPECT_GE(height, spot.minHeight);
            EXPECT_LE(height, spot.maxHeight);
        }
        // No level wrapped past the limits: the whole fen lies between the willow rise and
        // the pool beds.
        for (int32_t v = 0; v < floor.getVertexCount(); ++v) {
            ASSERT_GE(floor.getVertexHeight(v), 0.5f) << v;
            ASSERT_LE(floor.getVertexHeight(v), 7.95f) << v;
        }
        EXPECT_EQ(floor.getWaterTexture(), "graphics/terrain/fen_water.png");
        EXPECT_FLOAT_EQ(floor.getWaterSpeed(), 0.6f);
        EXPECT_NE(getModConfig().contentFilePath(getModConfig().resolvePath(floor.getWaterTexture())), "");
        EXPECT_EQ(world_->getMusic(), "tallow_theme");
        EXPECT_EQ(world_->defaultSoundscape, 1);
        EXPECT_EQ(world_->cameraStartX, 0.0);
        EXPECT_EQ(world_->cameraStartY, c.cameraY);

        int32_t posts = 0, eelTraps = 0;
        for (const Actor* actor : world_->actors) {
            if (!actor || actor->type != ActorObject || actor->isHidden()) continue;
            ASSERT_NE(actor->rootBodyPart, nullptr) << actor->name;
            // The model props: one model part under the actor's root (the others are made
            // from object files).
            if (actor->rootBodyPart->children.size() != 1u || actor->rootBodyPart->children.front()->modelPath.empty())
                continue;
            const BodyPart& part = *actor->rootBodyPart->children.front();
            const std::string model = part.modelPath;
            EXPECT_NE(getModConfig().contentFilePath("mainmod/models/" + model), "") << model;
            EXPECT_NE(getModConfig().contentFilePath(getModConfig().resolvePath(part.texturePath)), "");
            if (model == "mooring_post.obj") ++posts;
            if (model == "fen/eel_trap.obj") ++eelTraps;
            // Beside the water, not in it.
            EXPECT_LT(floor.getHeightAt(actor->x, actor->y), FloorSceneNode::kSeaLevel) << actor->name;
        }
        EXPECT_EQ(posts, c.posts);
        EXPECT_EQ(eelTraps, c.eelTraps);
    }
}

TEST_F(DemoMapsTest, PaintedSetsExistAndTheirTerrainsHaveGroundPictures) {
    std::set<Terrain*> used;
    for (const char* file : {"menu.map", "home.map"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(loadWorld(world_, std::string("mainmod/maps/") + file));
        for (const FloorTexture& texture : world_->floor->getTextures()) {
            TerrainSet* set = InfoHandler::getTerrainSet(texture.name);
            ASSERT_NE(set, nullptr) << texture.name;
            for (const auto* role : {&set->sea, &set->coral, &set->beach, &set->upperbeach, &set->ground, &set->slope})
                used.insert(role->begin(), role->end());
        }
    }
    EXPECT_EQ(used.size(), terrains.size()); // the demo shows every terrain of the fen
    std::vector<std::string> pictures;
    for (const Terrain* terrain : used) pictures.push_back("graphics/terrain/" + terrain->name);
    pictures.push_back("graphics/terrain/white.jpg"); // the floor's white texture
    pictures.push_back("graphics/terrain/fen_water.png");
    for (const std::string& picture : pictures) {
        SCOPED_TRACE(picture);
        const std::string file = getModConfig().contentFilePath(getModConfig().resolvePath(picture));
        ASSERT_NE(file, "");
        const std::string bytes = testsupport::readFile(file);
        DecodedPicture decoded;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        const DecodeStatus status = isPngPath(picture) ? decodePngTexture(data, bytes.size(), decoded)
                                                       : decodeJpegTexture(data, bytes.size(), decoded);
        ASSERT_EQ(status, DecodeStatus::Complete);
        EXPECT_GE(decoded.width, 16);
        EXPECT_EQ(decoded.width & (decoded.width - 1), 0);
        EXPECT_EQ(decoded.height & (decoded.height - 1), 0);
    }
}

// Every map the main content ships loads, and every script its actors carry (their own
// scripts and those of their dialogue lines) prints in the text form and parses back to the
// same script, with every condition and action known to the shipped definitions.
TEST_F(DemoMapsTest, EveryShippedMapLoadsAndItsScriptsPrintAndParseBack) {
    const std::string exeFolder = getModConfig().exeFolder;
    getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
    getScriptDefinitions().load();
    getModConfig().exeFolder = exeFolder;
    std::vector<std::string> reported;
    static std::vector<std::string>* sink = nullptr;
    sink = &reported;
    errorhooks::setErrorBoxHandler([](const std::string& message) { sink->push_back(message); });

    std::vector<std::string> files;
    for (const fs::directory_entry& entry : fs::directory_iterator("mainmod/maps"))
        if (entry.path().extension() == ".map") files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_GE(files.size(), 2u);
    size_t scripts = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(loadWorld(world_, "mainmod/maps/" + file));
        for (const Actor* actor : world_->actors) {
            if (!actor) continue;
            std::vector<const MapScript*> carried;
            for (const MapScript& script : actor->mapScripts) carried.push_back(&script);
            for (const DialogueNode& node : actor->dialogue)
                for (const MapScript& script : node.scripts) carried.push_back(&script);
            for (const MapScript* script : carried) {
                SCOPED_TRACE(actor->name + ": " + script->name);
                const std::string printed = scriptToText(*script);
                EXPECT_NE(printed, "");
                const MapScript parsed = parseScriptText(printed);
                EXPECT_EQ(scriptToText(parsed), printed);
                EXPECT_EQ(parsed.actions.size(), script->actions.size()) << printed;
                EXPECT_EQ(parsed.elseActions.size(), script->elseActions.size()) << printed;
                EXPECT_EQ(parsed.conditionGroups.size(), script->conditionGroups.size()) << printed;
                ++scripts;
            }
        }
    }
    EXPECT_GT(scripts, 0u);
    EXPECT_EQ(reported, std::vector<std::string>{});
    errorhooks::setErrorBoxHandler(nullptr);
    getScriptDefinitions().load();
}

} // namespace