// A map's name has one spelling inside the game: the map a player leaves is the map a
// script's travel to its typed name brings back, with what the player did there (a killed
// bot stays dead, a taken item stays taken), whichever way its name reached the game, in
// play and through a save slot. And a slot whose copies an earlier version named still
// loads with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actor/ActorRecords.h"
#include "combat/ActorReduceHealth.h"
#include "content/ItemType.h"
#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/EngineOnFixtureView.h"
#include "support/TempFolder.h"

namespace mapnamespellings {
namespace {

using namespace sessionstarttest;

constexpr int32_t kCoin = 15;          // picked up by walking onto it
constexpr int32_t kTravelToMap = 9;    // the script action: map, entry point, ignore combat, option
constexpr int32_t kMapSlot = 0;        // a slot saved on the map itself
constexpr int32_t kLeftSlot = 1;       // a slot saved after the map was left

// The ogres of the world still alive.
int liveOgres(const World& world) {
    return static_cast<int>(std::count_if(world.actors.begin(), world.actors.end(), [](const Actor* a) {
        return a && !a->removeRequested && a->type == ActorBot && a->getRaceId() == kOgre &&
               a->getVariable(VarHealth) > 0.0;
    }));
}

// The coins lying on the ground of the world.
int coinsOnGround(const World& world) {
    return static_cast<int>(std::count_if(world.actors.begin(), world.actors.end(), [](const Actor* a) {
        return a && !a->removeRequested && a->type == ActorItem && a->itemTypeId == kCoin && a->ownerId < 0;
    }));
}

class MapNameSpellingsTest : public SessionStartFixture {
protected:
    void SetUp() override {
        SessionStartFixture::SetUp();
        addItemType(kCoin, "Coin", "Coins").autoPickup = true;
        installScriptCatalogue();
        engine_ = testsupport::makeEngineOnFixtureView();
        // The fen as the editor's Save As wrote it for the typed "Caf\xE9": the letters' UTF-8.
        makeMap(kFenOnDisk, [](World& w) {
            item(w, kSpawnPoint, 2.0, 3.0);
            item(w, kCoin, 2.0, 3.0);
            w.createBot(30, kOgre, 8.0, 8.0);
        });
        makeMap("ridge.map", [](World& w) { item(w, kSpawnPoint, -4.0, 6.0); });
    }
    void TearDown() override {
        World::stopWorld();
        testsupport::endEngineOnFixtureView(engine_);
        clearScriptHandlers();
        SessionStartFixture::TearDown();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
    }

    // A new game on the map, as the menu starts one: "tempsave/" emptied, then the start.
    void newGame(const std::string& map) {
        deleteFilesInSaveFolder(getUserSavePath("tempsave/"));
        start_single_player_game_(engine_.get(), map, false, kHuman, "", 1, 0, 0.0, 0.0);
    }

    // The player's travel through the script action, the map change on the next step.
    static void travel(const std::string& typed) {
        SinglePlayer& s = getSinglePlayer();
        ASSERT_NE(currentWorld, nullptr);
        ASSERT_NE(s.getPlayer(), nullptr);
        const std::vector<ScriptParameter> parameters = {{typed, 0.0}, {"", 0.0}, {"", 1.0}, {"", 0.0}};
        runScriptAction(s.getPlayer(), *currentWorld, kTravelToMap, parameters, nullptr, nullptr);
        s.update(0.016f);
        ASSERT_NE(currentWorld, nullptr) << typed;
        ASSERT_EQ(s.mapName, typed + ".map");
    }

    // On arrival the coin under the player is taken (the step of the map change picks it
    // up); then the ogre is killed.
    static void takeTheCoinAndKillTheOgre(int carried) {
        SinglePlayer& s = getSinglePlayer();
        ASSERT_NE(currentWorld, nullptr);
        ASSERT_EQ(liveOgres(*currentWorld), 1);
        s.update(0.016f);
        ASSERT_EQ(coinsOnGround(*currentWorld), 0) << "the coin was not picked up";
        ASSERT_EQ(coinsCarried(), carried);
        for (Actor* actor : currentWorld->actors) {
            if (!actor || actor->type != ActorBot || actor->getRaceId() != kOgre) continue;
            HealthChange blow;
            blow.amount = 1000.0;
            ActorReduceHealth(*actor, s.getPlayer(), blow);
        }
        s.update(0.016f);
        ASSERT_EQ(liveOgres(*currentWorld), 0) << "the ogre was not killed";
    }

    // The coins in the player's bag.
    static int coinsCarried() {
        const Actor* player = getSinglePlayer().getPlayer();
        if (!player) return -1;
        int coins = 0;
        for (const InventorySlot& slot : player->inventory)
            if (slot.itemTypeId == kCoin) coins += slot.count;
        return coins;
    }

    // The map as the player left it, after a step on it: the ogre dead, no coin on the
    // ground and none picked up a second time.
    static void expectAsLeft(const std::string& when, int carried = 1) {
        ASSERT_NE(currentWorld, nullptr) << when;
        getSinglePlayer().update(0.016f);
        EXPECT_EQ(liveOgres(*currentWorld), 0) << when << ": the killed ogre came back";
        EXPECT_EQ(coinsOnGround(*currentWorld), 0) << when << ": the taken coin came back";
        EXPECT_EQ(coinsCarried(), carried) << when << ": the coin was taken twice";
    }

    static inline const std::string kFenOnDisk = "Caf\xC3\xA9.map";
    static inline const std::string kFenTyped = "Caf\xE9";  // as a script types it
    std::unique_ptr<GameEngine> engine_;
};

// How the fen's name reaches the game: a mod's start map written in UTF-8 (the modder's
// editor), in Latin-1, and a script's travel to the typed name from another map.
TEST_F(MapNameSpellingsTest, TheMapLeftIsTheMapTravelledBackToByItsTypedName) {
    struct Case {
        const char* name;
        std::string settings;  // the mod's "script/settings.ini"
        bool travelFirst;      // the game starts on the ridge and travels to the fen
    };
    const Case cases[] = {
        {"a start map written in UTF-8", "[Setting]\nstartMap=Caf\xC3\xA9\n", false},
        {"a start map written in Latin-1", "[Setting]\nstartMap=Caf\xE9\n", false},
        {"a script's travel", "[Setting]\nstartMap=ridge\n", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        World::stopWorld();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        testsupport::writeFile(root_ + "/mainmod/script/settings.ini", c.settings);
        // The settings read as the launcher reads the mod's (into a record of their own, so
        // the other settings of the running test stay).
        ModConfig settings;
        settings.initializeMod(getModConfig().activeMod);
        settings.loadModSettings();
        getSinglePlayer().loadHudIcons();
        newGame(settings.startMap + ".map");
        if (c.travelFirst) ASSERT_NO_FATAL_FAILURE(travel(kFenTyped));
        ASSERT_NE(currentWorld, nullptr);
        ASSERT_EQ(currentWorld->mapPath, "mainmod/maps/" + kFenOnDisk);
        ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(1));

        // In play: left, and travelled back to by the typed name.
        ASSERT_NO_FATAL_FAILURE(travel("ridge"));
        ASSERT_NO_FATAL_FAILURE(travel(kFenTyped));
        expectAsLeft("travelled back");

        // Through save slots: one saved on the fen, one saved after leaving it.
        SinglePlayer& s = getSinglePlayer();
        ASSERT_TRUE(SaveGame(&s, kMapSlot));
        ASSERT_NO_FATAL_FAILURE(travel("ridge"));
        ASSERT_TRUE(SaveGame(&s, kLeftSlot));
        ASSERT_TRUE(LoadGame(&s, kMapSlot));
        EXPECT_EQ(s.mapName, kFenTyped + ".map");
        expectAsLeft("the slot saved on it loaded");
        ASSERT_TRUE(LoadGame(&s, kLeftSlot));
        ASSERT_EQ(s.mapName, "ridge.map");
        ASSERT_NO_FATAL_FAILURE(travel(kFenTyped));
        expectAsLeft("travelled back after the slot saved away from it loaded");
    }
    fs::remove(root_ + "/mainmod/script/settings.ini");
}

// A slot an earlier version saved names the copies of the maps with the names' bytes as the
// game knew them: the Latin-1 of a script's typed name, and the UTF-8 bytes of a map the
// earlier version knew by its name on disk (a test play). Both load with their copies.
TEST_F(MapNameSpellingsTest, ASlotAnEarlierVersionSavedLoadsWithItsMapCopies) {
    makeMap("Old\xE9.map", [](World& w) {
        item(w, kSpawnPoint, 2.0, 3.0);
        item(w, kCoin, 2.0, 3.0);
        w.createBot(30, kOgre, 8.0, 8.0);
    });
    SinglePlayer& s = getSinglePlayer();
    // The earlier version's test play: the game knew the fen by its disk name.
    newGame(kFenOnDisk);
    ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(1));
    ASSERT_NO_FATAL_FAILURE(travel("Old\xE9"));
    ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(2));
    ASSERT_NO_FATAL_FAILURE(travel("ridge"));
    ASSERT_NO_FATAL_FAILURE(travel("Caf\xC3\xA9"));
    ASSERT_TRUE(SaveGame(&s, kMapSlot));
    const std::string slot = getSaveSlotFolder(kMapSlot);
    for (const std::string& copy : {kFenOnDisk, std::string("Old\xE9.map"), std::string("ridge.map")})
        ASSERT_TRUE(fs::is_regular_file(slot + copy)) << copy << " is the copy's name in a slot";

    ASSERT_NO_FATAL_FAILURE(travel("ridge"));
    ASSERT_TRUE(LoadGame(&s, kMapSlot));
    EXPECT_EQ(s.mapName, kFenOnDisk);
    expectAsLeft("the earlier version's live map", 2);
    ASSERT_NO_FATAL_FAILURE(travel("Old\xE9"));
    expectAsLeft("the earlier version's copy of a typed name", 2);
}

} // namespace
} // namespace mapnamespellings
