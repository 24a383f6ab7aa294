#pragma once
// A world for the actor tests: a temporary content root with the pictures the texture
// lookups need ("mainmod/graphics/..."), the main content active, a windowless view and
// a stand-in World published in currentWorld. Content tables, global flags, sounds and
// the log are emptied around each test.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "actor/Actor.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/Options.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/RandomGenerator.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "support/TempFolder.h"
#include "world/World.h"
#include "support/SoundsForTests.h"
#include "support/TestMods.h"
#include "terrain/FloorSceneNode.h"

namespace actortest {

class ActorFixture : public ::testing::Test {
protected:
    // The scripted view's hooks, set before the view starts (none by default).
    virtual void adjustScript(ScriptedView&) {}
    void SetUp() override {
        root_ = testsupport::makeTempFolder("tallowfen-actor-");
        oldCwd_ = std::filesystem::current_path();
        std::filesystem::current_path(root_);
        for (const char* picture : {"default.png", "bodypartNotFound.png", "sword.png", "axe.png", "body.png",
                                    "head.png", "key.png", "terrain/mud.png"})
            writePicture(std::string("graphics/") + picture);
        testsupport::activateMainModForTests();
        getGameLog().flush();
        raceTable.clear();
        itemTypes.clear();
        getSinglePlayer().globalFlags.clear();
        getSinglePlayer().difficulty = 0;
        seedRandom(5489);

        // The view takes the scripted display's size unless the options ask for another: a
        // window size an earlier test chose is not this test's.
        getOptions().screenWidth = 0;
        getOptions().screenHeight = 0;
        ScriptedView script;
        adjustScript(script);
        useScriptedViewForTests(script);
        view_ = new View();
        getGameLog().flush(); // the view's start-up lines are not what the tests read
        getModConfig().worldSize = 120.0; // the mod settings' default
        world_ = new World(view_, false);
        currentWorld = world_;
        // The sounds the actor, combat and world tests play (the engine on a device without output).
        testsupport::playableSoundsForTests({"buzz", "cash", "creak", "defaultfootstep", "dragging", "eat", "fire",
            "grass", "gulp", "howl", "mill_wheel", "pickup", "squelch", "swish", "thud", "warcry", "whoosh", "wind",
            "collision", "poisoned", "bell", "reputation_up", "reputation_down", "openArea", "hum"});
        getGameLog().flush(); // nor the world's (its reticle picture is not a real one here)
    }

    void TearDown() override {
        currentWorld = nullptr;
        delete world_;
        raceTable.clear();
        itemTypes.clear(); // icons go back to the view's store before the store goes
        delete view_;
        useScriptedViewForTests(std::nullopt);
        getSinglePlayer().globalFlags.clear();
        getSoundEngine().shutdown();
        getGameLog().flush();
        getModConfig().initializeMod(ModInfo());
        std::filesystem::current_path(oldCwd_);
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void writePicture(const std::string& relative) {
        const std::string path = root_ + "/mainmod/" + relative;
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        testsupport::writeFile(path, "picture");
    }

    // A defined race with the id and visible name (ids below it stay placeholders).
    Race& addRace(int32_t id, const std::string& visibleName) {
        if (raceTable.size() <= static_cast<size_t>(id)) raceTable.resize(static_cast<size_t>(id) + 1);
        Race& race = raceTable[static_cast<size_t>(id)];
        race.isPlaceholder = false;
        race.id = id;
        race.visibleName = visibleName;
        return race;
    }

    ItemType& addItemType(int32_t id, const std::string& visibleName, const std::string& plural) {
        ItemType record;
        record.id = id;
        record.visibleName = visibleName;
        record.visibleNamePlural = plural;
        return itemTypes.store(record);
    }

    // An item type that scripts and lookups find by its section name (also its name and
    // visible name; the plural adds an "s").
    ItemType& addNamedItemType(int32_t id, const std::string& sectionName) {
        ItemType record;
        record.id = id;
        record.name = sectionName;
        record.sectionName = sectionName;
        record.visibleName = sectionName;
        record.visibleNamePlural = sectionName + "s";
        return itemTypes.store(record);
    }

    Actor* make(int32_t id, int32_t type) { return world_->createActorInSlot(id, type); }
    // A new world in place of the fixture's (as startWorld gives before a load).
    World* freshWorld() {
        currentWorld = nullptr;
        delete world_;
        world_ = new World(view_, false);
        currentWorld = world_;
        return world_;
    }
    // An actor of that kind at (x, y), filed in the world's actor grid.
    Actor* placed(int32_t id, int32_t type, float x, float y) {
        Actor* actor = make(id, type);
        actor->x = x;
        actor->y = y;
        world_->actorGrid.updateActor(actor);
        return actor;
    }

    // Gives the world's floor grids (when it has none) and sets every vertex to the height
    // of the function at its position; the floor answers between vertices bilinearly.
    template <typename HeightAt>
    void setFloorHeights(HeightAt&& heightAt) {
        FloorSceneNode& floor = *world_->floor;
        if (floor.getVertexCount() == 0) floor.resize(static_cast<int32_t>(world_->getMapSize()));
        const int32_t side = floor.getGridSize();
        const int32_t n = floor.getHalfSize();
        for (int32_t r = 0; r < side; ++r)
            for (int32_t c = 0; c < side; ++c)
                floor.setVertexHeight(r * side + c, heightAt(static_cast<float>(r - n) * 1.5f,
                                                             static_cast<float>(c - n) * 1.5f));
    }

    // References held on the view's texture records, summed.
    int32_t textureReferences() const {
        int32_t sum = 0;
        for (const auto& entry : view_->textures) sum += entry.second->referenceCount;
        return sum;
    }

    std::string logText() const { return getGameLog().text(); }

    std::string root_;
    std::filesystem::path oldCwd_;
    View* view_ = nullptr;
    World* world_ = nullptr;
};

} // namespace actortest
