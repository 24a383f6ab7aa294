// The demo maps the main content ships (written by tools/make_demo_maps): every one loads
// and its actors' scripts print and parse back; the title and start maps load with
// the game's map reader from a copy of the source tree's mainmod and carry the real floor:
// its size, the painted terrain sets at known places (causeway, pool, marsh), heights at
// their levels, the water settings, and the model actors beside the water. Every painted
// set exists in the content, and every terrain a set names has a ground picture that
// decodes as a power-of-two texture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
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
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"
#include "support/MapFloorBytes.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"
// demo-marsh
#include <algorithm>
#include <functional>
#include <map>

#include "content/ItemType.h"
#include "content/LoadInfo.h"
#include "content/MainMapLocation.h"
#include "content/ParticleType.h"
#include "editor/Editor.h"
#include "engine/ProgramStart.h"
#include "graphics/View.h"
#include "content/Quest.h"
#include "content/Race.h"
#include "content/Side.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptTextForm.h"
#include "world/MapFile.h"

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
        {"home.map", 62, 92,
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

// A new map in the editor (the editor's start and its New Map make an editor world) gets a
// flat floor painted "stone.jpg". No set of the content has that name, so the floor shows
// the fallback set "default.jpg": its ground terrain, which has a picture, is in the floor's
// table, and every chunk is built with one complete layer of it. The floor draws only
// layers of terrains in its table: with none, a new map showed no floor at all.
TEST_F(DemoMapsTest, ANewEditorMapShowsTheFallbackSetsGroundOnEveryChunk) {
    currentWorld = nullptr;
    delete world_;
    world_ = new World(nullptr, true);
    currentWorld = world_;
    const FloorSceneNode& floor = *world_->floor;
    ASSERT_GT(floor.getGridSize(), 0);
    ASSERT_EQ(floor.getTextures().size(), 1u);
    const FloorTexture& texture = floor.getTextures()[0];
    EXPECT_EQ(texture.name, "stone.jpg");
    ASSERT_NE(texture.set, nullptr);
    EXPECT_EQ(texture.set, InfoHandler::getTerrainSet("default.jpg"));
    ASSERT_FALSE(texture.set->ground.empty());

    const std::vector<FloorTerrainEntry>& table = floor.getTerrainTable();
    ASSERT_EQ(table.size(), 1u);
    const Terrain* ground = table[0].terrain;
    ASSERT_EQ(ground, texture.set->ground[0]);
    EXPECT_NE(getModConfig().contentFilePath(getModConfig().resolvePath("graphics/terrain/" + ground->name)), "");

    // What the floor draws of a chunk: its complete layers of terrains in the table.
    const int32_t limit = floor.getChunkLimit();
    ASSERT_GT(limit, 0);
    for (int32_t i = 0; i < limit; ++i)
        for (int32_t j = 0; j < limit; ++j) {
            const FloorChunkLayers& block = floor.getChunkLayers(floor.chunkIndex(i, j));
            size_t drawn = 0;
            for (size_t t = 0; t < std::min(table.size(), block.layers.size()); ++t)
                if (block.layers[t].ready == FloorChunkLayer::kComplete && block.layers[t].triangleCount > 0) ++drawn;
            EXPECT_EQ(drawn, 1u) << "chunk " << i << ", " << j;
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

// ---- demo-marsh: the Eelmarsh and the far places ----
// The maps out on the fen load with the whole main content: the Eelmarsh's people on their
// sides, Marra's three baskets, the ways in and out, the scenery pieces, lights, effects,
// path nodes, sound scapes and encounter markers; every actor script prints and parses back
// to itself; and every place of the world map names a map that ships and loads.
class MarshMapsTest : public DemoMapsTest {
protected:
    void SetUp() override {
        DemoMapsTest::SetUp();
        const std::string exeFolder = getModConfig().exeFolder;
        getModConfig().exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        installScriptCatalogue();  // as the engine does once the definitions are loaded
        getModConfig().exeFolder = exeFolder;
        reports().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { reports().push_back(message); });
        load_info();
    }
    void TearDown() override {
        errorhooks::setErrorBoxHandler(nullptr);
        DemoMapsTest::TearDown();
    }

    // The map's actors of a kind, by a key the test picks.
    std::map<std::string, int32_t> count(int32_t type, const std::function<std::string(const Actor&)>& key) const {
        std::map<std::string, int32_t> found;
        for (const Actor* actor : world_->actors)
            if (actor && actor->type == type) ++found[key(*actor)];
        return found;
    }
    // Every script of an actor and of its dialogue, as printed.
    static std::vector<std::string> printedScripts(const Actor& actor) {
        std::vector<std::string> printed;
        for (const MapScript& script : actor.mapScripts) printed.push_back(scriptToText(script));
        for (const DialogueNode& node : actor.dialogue)
            for (const MapScript& script : node.scripts) printed.push_back(scriptToText(script));
        return printed;
    }

    // What the game does when a map starts: every actor runs its start scripts once.
    static void startMap(World& world) {
        for (size_t i = 0; i < world.actors.size(); ++i)
            if (Actor* actor = world.actors[i]) actor->runStartScripts();
    }

    // What a player meets on a started map: every actor with its place, looks, side, race,
    // inventory, scripts and dialogue, and every running effect, one line each.
    static std::vector<std::string> whatAPlayerMeets(const World& world) {
        std::vector<std::string> lines;
        char buffer[256];
        for (const Actor* actor : world.actors) {
            if (!actor) continue;
            // Markers (spawn and encounter points) are the editor's: a player never sees them.
            if (actor->type == ActorItem) {
                const ItemType* item = InfoHandler::getItemType(actor->itemTypeId);
                if (item && item->onlyInEditor) continue;
            }
            // Heights to a tenth: a bot settles onto the ground by a few hundredths.
            std::snprintf(buffer, sizeof buffer, "actor %d type %d at %.3f,%.3f,%.1f angle %.3f race %d side %d hidden %d",
                          actor->id, static_cast<int>(actor->type), actor->x, actor->y, actor->getAltitude(),
                          actor->getAngle(), static_cast<int>(actor->getRaceId()), static_cast<int>(actor->getSide()),
                          actor->isHidden() ? 1 : 0);
            lines.push_back(buffer + (" " + actor->name));
            for (const InventorySlot& slot : actor->inventory)
                if (slot.count > 0)
                    lines.push_back("  item " + std::to_string(slot.itemTypeId) + " x" + std::to_string(slot.count) +
                                    (slot.wielded ? " wielded" : ""));
            for (const MapScript& script : actor->mapScripts)
                lines.push_back("  script " + script.name + " " + std::to_string(script.activationType) + " runs " +
                                std::to_string(script.runLimit) + ": " + scriptToText(script));
            for (const DialogueNode& node : actor->dialogue) {
                std::string replies;
                for (int32_t reply : node.replyIds) replies += " " + std::to_string(reply);
                lines.push_back("  line " + std::to_string(node.id) + " " + node.text + " ->" + replies);
                for (const MapScript& script : node.scripts) lines.push_back("    " + scriptToText(script));
            }
        }
        for (const auto& effect : world.particleEffects) {
            if (!effect) continue;
            const ParticleType* type = InfoHandler::getParticleType(effect->particleTypeId);
            std::snprintf(buffer, sizeof buffer, "effect on %d part %d offset %.3f,%.3f,%.3f lifetime %.3f ",
                          effect->actorId, effect->bodyPart, effect->offsetX, effect->offsetY, effect->offsetZ,
                          effect->lifetime);
            lines.push_back(buffer + (type ? type->name : std::string("?")));
        }
        return lines;
    }

    // The error boxes shown while the test runs.
    static std::vector<std::string>& reports() {
        static std::vector<std::string> shown;
        return shown;
    }
};

TEST_F(MarshMapsTest, TheEelmarshHoldsItsPeopleTrapsWaysAndScenery) {
    ASSERT_TRUE(loadWorld(world_, "mainmod/maps/eelmarsh.map"));
    EXPECT_EQ(world_->mapSize, 48.0f);
    const FloorSceneNode& floor = *world_->floor;

    // People and beasts on their sides.
    const auto raceAndSide = [](const Actor& a) {
        return InfoHandler::getRace(a.raceId, false)->name + "/" +
               sideTable.at(a.side).name;
    };
    EXPECT_EQ(count(ActorBot, raceAndSide),
              (std::map<std::string, int32_t>{{"Bog Hound/Bog Beasts", 4},
                                               {"Grey Heron/Bog Beasts", 3},
                                               {"Mire Toad/Bog Beasts", 1},
                                               {"Mireling/Mirelings", 2}}));
    for (const Actor* actor : world_->actors) {
        if (!actor || actor->type != ActorBot) continue;
        SCOPED_TRACE(actor->name);
        // The side's relations came along: the archers and the hounds are hostile to the player.
        const bool hostile = actor->raceId == InfoHandler::getRaceIdByName("Mireling") ||
                             actor->raceId == InfoHandler::getRaceIdByName("Bog Hound");
        if (hostile) {
            EXPECT_LT(actor->getRelationToSide(InfoHandler::getSideIndex("Player")), 0.0);
        }
        EXPECT_LT(floor.getHeightAt(actor->x, actor->y), FloorSceneNode::kSeaLevel);
    }

    // Items: Marra's three baskets on dry ground, the spawn point, two encounter markers.
    const auto itemName = [](const Actor& a) { return InfoHandler::getItemType(a.itemTypeId)->sectionName; };
    const std::map<std::string, int32_t> items = count(ActorItem, itemName);
    EXPECT_EQ(items.at("Quest|Marra's Eel Basket"), 3);
    EXPECT_EQ(items.at("Markers|Spawn Point"), 1);
    EXPECT_EQ(items.at("Markers|Encounter Point"), 2);
    for (const Actor* actor : world_->actors)
        if (actor && actor->type == ActorItem) {
            EXPECT_LT(floor.getHeightAt(actor->x, actor->y), FloorSceneNode::kSeaLevel) << itemName(*actor);
        }
    EXPECT_EQ(world_->normalEncounterRaces,
              (std::vector<int16_t>{int16_t(InfoHandler::getRaceIdByName("Bog Hound")), int16_t(InfoHandler::getRaceIdByName("Mire Toad"))}));
    EXPECT_EQ(world_->hardEncounterRaces, std::vector<int16_t>{int16_t(InfoHandler::getRaceIdByName("Mireling"))});

    // The west gate goes home, near or used; the map's own script opens the landing.
    std::vector<std::string> gateScripts, landingScripts;
    for (const Actor* actor : world_->actors) {
        if (actor && actor->name == "West Gate") gateScripts = printedScripts(*actor);
        if (actor && actor->name == "Eelmarsh Landing") landingScripts = printedScripts(*actor);
    }
    ASSERT_EQ(gateScripts.size(), 2u);
    for (const Actor* actor : world_->actors)
        if (actor && (actor->name == "West Gate" || actor->name == "Waymark")) {
            EXPECT_EQ(actor->density, 0.0f) << actor->name << " stands fast";
        }
    for (const std::string& script : gateScripts) EXPECT_NE(script.find("travelToMap(\"home\""), std::string::npos);
    ASSERT_EQ(landingScripts.size(), 1u);
    EXPECT_NE(landingScripts[0].find("openArea(\"Eelmarsh Landing\""), std::string::npos);

    // Scenery: the hut's walls under its roof, the jetty as a bridge with its three rails, the
    // hummock a bump.
    int32_t walls = 0, roofs = 0, bridges = 0, bumps = 0;
    for (const Actor* actor : world_->actors) {
        if (!actor || actor->type != ActorTerrain) continue;
        SCOPED_TRACE(actor->name);
        ASSERT_NE(actor->rootBodyPart, nullptr);
        ASSERT_EQ(actor->rootBodyPart->children.size(), 1u);
        EXPECT_GE(actor->getTerrainVertices().vertices.size(), 4u);
        EXPECT_NE(getModConfig().contentFilePath(getModConfig().resolvePath(actor->rootBodyPart->texturePath)), "");
        const uint8_t form = actor->rootBodyPart->children.front()->effect3d;
        if (actor->roof) ++roofs;
        else if (actor->bridge) ++bridges;
        else if (form == 2) ++walls;
        else if (form == 1) ++bumps;
    }
    EXPECT_EQ(walls, 8);
    EXPECT_EQ(roofs, 1);
    EXPECT_EQ(bridges, 1);
    EXPECT_EQ(bumps, 1);

    // Lights, effects, path nodes, sound scapes.
    EXPECT_EQ(count(ActorLight, [](const Actor&) { return std::string("light"); }).at("light"), 3);
    // The effects are the actors' own: none runs before the map starts, each starts with it.
    EXPECT_EQ(std::count_if(world_->particleEffects.begin(), world_->particleEffects.end(),
                            [](const auto& effect) { return effect != nullptr; }),
              0);
    startMap(*world_);
    std::set<std::string> effects;
    for (const auto& effect : world_->particleEffects)
        if (effect) effects.insert(InfoHandler::getParticleType(effect->particleTypeId)->name);
    EXPECT_EQ(effects, (std::set<std::string>{"fen_mist", "marsh_gas", "peat_fire_ember"}));
    EXPECT_EQ(world_->pathFinder.used, 18);
    const uint8_t reedbeds = 2;
    EXPECT_NE(std::count(world_->soundscapeGrid.begin(), world_->soundscapeGrid.end(), reedbeds), 0);
    EXPECT_EQ(world_->getMusic(), "tallow_theme");
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

TEST_F(MarshMapsTest, EveryScriptPrintsAndParsesBackAndEveryPlaceHasItsMap) {
    InfoHandler::loadMainMapLocations();
    ASSERT_FALSE(mainMapLocationTable.empty());
    for (const MainMapLocation& location : mainMapLocationTable) {
        SCOPED_TRACE(location.name);
        const std::string path = "mainmod/maps/" + location.map;
        ASSERT_TRUE(fs::is_regular_file(path));
    }
    for (const char* file : {"eelmarsh.map", "sedgehollow.map", "drownedabbey.map"}) {
        SCOPED_TRACE(file);
        ASSERT_TRUE(loadWorld(world_, std::string("mainmod/maps/") + file));
        int32_t scripts = 0, spawnPoints = 0;
        for (const Actor* actor : world_->actors) {
            if (!actor) continue;
            if (actor->type == ActorItem &&
                InfoHandler::getItemType(actor->itemTypeId)->sectionName == "Markers|Spawn Point")
                ++spawnPoints;
            for (const std::string& printed : printedScripts(*actor)) {
                SCOPED_TRACE(actor->name + ": " + printed);
                EXPECT_EQ(scriptToText(parseScriptText(printed)), printed);
                ++scripts;
            }
        }
        EXPECT_EQ(spawnPoints, 1);
        EXPECT_GE(scripts, 3);
        // The far places carry their quests' states.
        if (std::string(file) != "eelmarsh.map") {
            std::string all;
            for (const Actor* actor : world_->actors)
                if (actor)
                    for (const std::string& printed : printedScripts(*actor)) all += printed + "\n";
            const std::string quest = std::string(file) == "sedgehollow.map" ? "peatstack" : "abbeybell";
            const Quest* record = nullptr;
            for (const Quest& q : questTable)
                if (q.id == quest) record = &q;
            ASSERT_NE(record, nullptr);
            for (const auto& state : record->states)
                EXPECT_NE(all.find("\"" + quest + "\",\"" + state.key + "\""), std::string::npos) << state.key;
        }
    }
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// A modder opens a shipped map in the editor and saves it unchanged: the map a player then
// starts holds every actor, script, dialogue and running effect the shipped one did.
TEST_F(MarshMapsTest, EveryShippedMapSurvivesAnEditorSaveAsAPlayerSeesIt) {
    setDevVersionForTests(true);  // the main content's maps may be saved over
    delete world_;
    world_ = nullptr;
    currentWorld = nullptr;
    std::vector<std::string> maps;
    for (const auto& entry : fs::directory_iterator("mainmod/maps"))
        if (entry.path().extension() == ".map") maps.push_back(entry.path().filename().string());
    std::sort(maps.begin(), maps.end());
    ASSERT_GE(maps.size(), 5u);
    int32_t effects = 0;
    for (const std::string& file : maps) {
        SCOPED_TRACE(file);
        const std::string path = "mainmod/maps/" + file;
        const auto playerMeets = [&]() {
            startWorld(nullptr, false);
            EXPECT_TRUE(loadWorld(currentWorld, path));
            startMap(*currentWorld);
            std::vector<std::string> met = whatAPlayerMeets(*currentWorld);
            World::stopWorld();
            return met;
        };
        const std::vector<std::string> shipped = playerMeets();
        ASSERT_FALSE(shipped.empty());
        for (const std::string& line : shipped) effects += line.rfind("effect ", 0) == 0;

        // The editor's Load and Save of the unchanged map.
        startWorld(nullptr, true);
        ASSERT_TRUE(loadWorld(currentWorld, path));
        {
            Editor editor(nullptr, theView, currentWorld);
            editor.mapName = file;
            editor.saveMap();
        }
        World::stopWorld();

        EXPECT_EQ(playerMeets(), shipped);
    }
    // The Bell Wisp's glow, the peat fire, the mist and the marsh gas run on the started maps.
    EXPECT_GE(effects, 4);
    setDevVersionForTests(false);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

// A modder opens a shipped map in the editor and saves it under a new name without an edit,
// then opens that and saves it again: both files hold the shipped floor byte for byte, the
// terrain table among it (the generator writes the table every load derives, and the
// heights, read from their levels, are written as the same levels).
TEST_F(MarshMapsTest, EveryShippedMapKeepsItsFloorBytesThroughEditorSaves) {
    setDevVersionForTests(true);  // the main content's maps may be saved
    delete world_;
    world_ = nullptr;
    currentWorld = nullptr;
    std::vector<std::string> maps;
    for (const auto& entry : fs::directory_iterator("mainmod/maps"))
        if (entry.path().extension() == ".map") maps.push_back(entry.path().filename().string());
    std::sort(maps.begin(), maps.end());
    ASSERT_GE(maps.size(), 5u);
    for (const std::string& file : maps) {
        SCOPED_TRACE(file);
        const std::string shipped = testsupport::mapFloorSection(testsupport::readFile("mainmod/maps/" + file));
        ASSERT_FALSE(shipped.empty());
        std::string from = "mainmod/maps/" + file;
        for (const std::string& copy : {"again_" + file, "again_again_" + file}) {
            startWorld(nullptr, true);
            ASSERT_TRUE(loadWorld(currentWorld, from));
            {
                Editor editor(nullptr, theView, currentWorld);
                editor.mapName = copy;
                editor.saveMap();
            }
            World::stopWorld();
            from = "mainmod/maps/" + copy;
            const std::string saved = testsupport::readFile(from);
            EXPECT_TRUE(testsupport::mapFloorSection(saved) == shipped)
                << copy << " holds another floor than the shipped map";
        }
    }
    setDevVersionForTests(false);
    EXPECT_EQ(reports(), std::vector<std::string>{});
}

} // namespace
