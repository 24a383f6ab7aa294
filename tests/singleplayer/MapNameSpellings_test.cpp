// A map's name has one spelling inside the game: the map a player leaves is the map a
// script's travel to its typed name brings back, with what the player did there (a killed
// bot stays dead, a taken item stays taken), whichever way its name reached the game (the
// editor's Test Play among them), in play and through a save slot. And a slot whose
// copies an earlier version named still loads with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "actor/ActorRecords.h"
#include "combat/ActorReduceHealth.h"
#include "content/ItemType.h"
#include "editor/Editor.h"
#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "graphics/View.h"
#include "platform/TextEncoding.h"
#include "platform/gl/GlWindow.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SessionStartFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "support/EngineOnFixtureView.h"
#include "support/TempFolder.h"
#include "world/MapPaths.h"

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
        makeMap(kFenOnDisk, fillFen);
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

    // The editor's Test Play of the map the editor opened by the name given (its name on
    // disk as the browser answers it, or an earlier editor's ".\\sub\\deep.map"), clicked as
    // a hand clicks it: the press in one frame, the release in the next. The test play
    // reads the mod's definitions again, so the fixture's are written as the mod's files first.
    void testPlay(const std::string& editorName) {
        writeDefinitions();
        engine_->editorMapName = editorName;
        engine_->startEditor(editorName);
        ASSERT_NE(engine_->editor, nullptr);
        ASSERT_EQ(engine_->editor->mapName, editorName) << "the editor did not open the map";
        theView->setRecordingClickRegions(true);
        engine_->frame(0.016f);
        theView->endInputFrame();
        const View::ClickRegion* play = nullptr;
        for (const View::ClickRegion& r : theView->lastFrameClickRegions())
            if (r.label == "Test Play") play = &r;
        ASSERT_NE(play, nullptr);
        const int x = (play->x1 + play->x2) / 2, y = (play->y1 + play->y2) / 2;
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, true, x, y);
        ASSERT_TRUE(theView->pumpMessages());
        engine_->frame(0.016f);
        theView->endInputFrame();
        platform::pushMouseButton(1, false, x, y);
        ASSERT_TRUE(theView->pumpMessages());
        engine_->frame(0.016f);
        theView->endInputFrame();
        theView->setRecordingClickRegions(false);
        ASSERT_EQ(engine_->editor, nullptr) << "the test play did not start";
        ASSERT_TRUE(engine_->singlePlayerOn);
        ASSERT_TRUE(getSinglePlayer().testPlay);
        // The test play starts where the editor's camera looked; the player walks to the
        // spawn point, where the coin lies.
        Actor* player = getSinglePlayer().getPlayer();
        ASSERT_NE(player, nullptr) << "the test play has no player";
        player->setPosition(2.0f, 3.0f);
    }

    // The fixture's races and item types as the mod's definition files.
    void writeDefinitions() const {
        fs::create_directories(root_ + "/mainmod/script");
        testsupport::writeFile(root_ + "/mainmod/script/races.ini",
                               "[Human]\nid=1\nvisibleName=Human\ndefaultHealth=50\ndefaultMana=30\nobjectName=human\n"
                               "[Ogre]\nid=2\nvisibleName=Ogre\ndefaultHealth=80\n");
        testsupport::writeFile(root_ + "/mainmod/script/items.ini",
                               "[Misc|Spawn]\nid=10\nvisibleName=Spawn\nspawnLocation=1\n"
                               "[Misc|Door]\nid=11\nvisibleName=Door\n"
                               "[Misc|Ambush]\nid=12\nvisibleName=Ambush\nspawnNormalEnemy=1\n"
                               "[Misc|Big ambush]\nid=13\nvisibleName=Big ambush\nspawnNormalEnemy=1\n"
                               "spawnHardEnemy=1\n"
                               "[Misc|Stone]\nid=14\nvisibleName=Stone\n"
                               "[Misc|Coin]\nid=15\nvisibleName=Coin\nvisibleNamePlural=Coins\nautoPickup=1\n");
        getModConfig().buildFileIndex();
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

    // A map with a coin under its spawn point and an ogre.
    static void fillFen(World& w) {
        item(w, kSpawnPoint, 2.0, 3.0);
        item(w, kCoin, 2.0, 3.0);
        w.createBot(30, kOgre, 8.0, 8.0);
    }

    static inline const std::string kFenOnDisk = "Caf\xC3\xA9.map";
    static inline const std::string kFenTyped = "Caf\xE9";  // as a script types it
    std::unique_ptr<GameEngine> engine_;
};

// How a map's name reaches the game: a mod's start map written in UTF-8 (the modder's
// editor), in Latin-1, in UTF-8 for a file an earlier build's Save As named in Latin-1, in
// UTF-8 for a map made only after the mod's settings were read, a map in a sub folder of
// "maps/", a script's travel to the typed name from another map (one named in letters beyond
// Latin-1 among them), and the editor's Test Play
// of a map it opened by its name on disk (UTF-8, an earlier build's Latin-1, a sub folder). Beside a map whose
// name differs only in encoding ("CafÃ©"), each keeps its own copy. One map reached by two
// spellings (letter case, "\" for "/", "./"), at the start or by the travel back, has one copy:
// the map left is the map the other spelling brings back. A map named as long as a file's
// name may be (in ASCII, CJK letters, "\xE9" in UTF-8 or in Latin-1) is started on, left,
// travelled back to, saved and loaded as every other, its copy under its own name.
TEST_F(MapNameSpellingsTest, TheMapLeftIsTheMapTravelledBackToByItsTypedName) {
    struct Case {
        const char* name;
        std::string settings;  // the mod's "script/settings.ini"
        std::string onDisk;    // the map's file in "maps/"
        std::string typed;     // its name as a script types it
        bool travelFirst;      // the game starts on the ridge and travels to the map
        bool madeAfterSettings = false;  // the modder makes the map after the mod loaded
        bool besideCafeTilde = false;    // a map "CafÃ©" lies beside it
        bool testPlay = false;           // the editor's Test Play of the map starts the game
        std::string editorName = {};     // the editor's name of the map, when not its name on disk
        std::string back = {};           // the other spelling a travel back types, when one does
        std::string copy = {};           // the name of the map's copy in a slot, where the case checks it
    };
    const std::string kCafeTilde = "Caf\xC3\x83\xC2\xA9.map";  // the map typed "Caf\xC3\xA9"
    // A map named with 60 Cyrillic letters, 120 bytes of UTF-8, which the game's text keeps as
    // they are: its copy is named with them once (written twice over they pass 255 bytes).
    std::string cyrillic;
    for (int letter = 0; letter < 60; ++letter) cyrillic += "\xD0\x96";
    // Names as long as a file's name may be (255 bytes with ".map"), or nearly: their copies
    // are named as the maps are, and the safe write's temporary name (27 bytes more) must
    // still fit. 83 CJK letters are 249 bytes of UTF-8, 125 "\xE9" 250; a Latin-1 file of 120
    // "\xE9" has a copy of 240 bytes of UTF-8, one of 200 "\xE9" keeps its Latin-1 bytes (400
    // bytes of UTF-8 fit no file name).
    const auto times = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    const std::string letters225(225, 'a'), letters251(251, 'b');
    const std::string cjk = times("\xE6\xB2\xBC", 83);  // "\u6CBC" (a marsh)
    const std::string e125 = times("\xE9", 125), e120 = times("\xE9", 120), e200 = times("\xE9", 200);
    const std::string e125Utf8 = platform::latin1ToUtf8(e125);
    const Case cases[] = {
        {"a start map written in UTF-8", "[Setting]\nstartMap=Caf\xC3\xA9\n", kFenOnDisk, kFenTyped, false},
        {"a start map written in Latin-1", "[Setting]\nstartMap=Caf\xE9\n", kFenOnDisk, kFenTyped, false},
        {"a script's travel", "[Setting]\nstartMap=ridge\n", kFenOnDisk, kFenTyped, true},
        {"a start map written in UTF-8, the map made after the mod loaded", "[Setting]\nstartMap=Caf\xC3\xA9\n",
         kFenOnDisk, kFenTyped, false, true},
        {"a start map written in UTF-8 beside a map named in its bytes", "[Setting]\nstartMap=Caf\xC3\xA9\n",
         kFenOnDisk, kFenTyped, false, false, true},
        {"a script's travel beside a map named in its bytes", "[Setting]\nstartMap=ridge\n", kFenOnDisk, kFenTyped,
         true, false, true},
        {"a start map in UTF-8 of an earlier build's Latin-1 file", "[Setting]\nstartMap=Old\xC3\xA9\n",
         "Old\xE9.map", "Old\xE9", false},
        {"a start map in a sub folder", "[Setting]\nstartMap=sub/deep\n", "sub/deep.map", "sub/deep", false},
        {"a script's travel to a sub folder", "[Setting]\nstartMap=ridge\n", "sub/deep.map", "sub/deep", true},
        // One map reached by two spellings: the travel back, or the start, spells it otherwise.
        {"a script's travel back in other letter case", "[Setting]\nstartMap=ridge\n", "sub/deep.map", "sub/deep",
         true, false, false, false, {}, "SUB/Deep"},
        {"a script's travel back with \"\\\" for \"/\"", "[Setting]\nstartMap=ridge\n", "sub/deep.map",
         "sub/deep", true, false, false, false, {}, "sub\\deep"},
        {"a script's travel back through \"./\"", "[Setting]\nstartMap=ridge\n", "sub/deep.map", "sub/deep", true,
         false, false, false, {}, "./sub/deep"},
        {"a start map in other letter case", "[Setting]\nstartMap=Sub/DEEP\n", "sub/deep.map", "Sub/DEEP", false,
         false, false, false, {}, "sub/deep"},
        {"a start map with \"\\\" for \"/\"", "[Setting]\nstartMap=sub\\deep\n", "sub/deep.map", "sub\\deep", false,
         false, false, false, {}, "sub/deep"},
        {"a start map through \"./\"", "[Setting]\nstartMap=./sub/deep\n", "sub/deep.map", "./sub/deep", false,
         false, false, false, {}, "sub/deep"},
        {"a script's travel to the fen in other letter case", "[Setting]\nstartMap=ridge\n", kFenOnDisk, "cAF\xE9",
         true, false, false, false, {}, kFenTyped},
        {"a script's travel to a map named in 60 Cyrillic letters", "[Setting]\nstartMap=ridge\n", cyrillic + ".map",
         cyrillic, true},
        {"the editor's test play of a map named in UTF-8", "[Setting]\nstartMap=ridge\n", kFenOnDisk, kFenTyped,
         false, false, false, true},
        {"the editor's test play beside a map named in its bytes", "[Setting]\nstartMap=ridge\n", kFenOnDisk,
         kFenTyped, false, false, true, true},
        {"the editor's test play of an earlier build's Latin-1 file", "[Setting]\nstartMap=ridge\n", "Old\xE9.map",
         "Old\xE9", false, false, false, true},
        {"the editor's test play of a map in a sub folder", "[Setting]\nstartMap=ridge\n", "sub/deep.map",
         "sub/deep", false, false, false, true},
        {"the editor's test play of a map in a sub folder named as an earlier editor named it",
         "[Setting]\nstartMap=ridge\n", "sub/deep.map", "sub/deep", false, false, false, true, ".\\sub\\deep.map"},
        {"a start map named with 225 letters", "[Setting]\nstartMap=" + letters225 + "\n", letters225 + ".map",
         letters225, false, false, false, false, {}, {}, letters225 + ".map"},
        {"a start map named with 251 letters", "[Setting]\nstartMap=" + letters251 + "\n", letters251 + ".map",
         letters251, false, false, false, false, {}, {}, letters251 + ".map"},
        {"a start map named with 83 CJK letters", "[Setting]\nstartMap=" + cjk + "\n", cjk + ".map", cjk, false,
         false, false, false, {}, {}, cjk + ".map"},
        {"a start map named with 125 \"\xE9\" in UTF-8", "[Setting]\nstartMap=" + e125Utf8 + "\n",
         e125Utf8 + ".map", e125, false, false, false, false, {}, {}, e125Utf8 + ".map"},
        {"a start map of a Latin-1 file named with 120 \"\xE9\"", "[Setting]\nstartMap=" + e120 + "\n",
         e120 + ".map", e120, false, false, false, false, {}, {}, platform::latin1ToUtf8(e120) + ".map"},
        {"a start map of a Latin-1 file named with 200 \"\xE9\"", "[Setting]\nstartMap=" + e200 + "\n",
         e200 + ".map", e200, false, false, false, false, {}, {}, e200 + ".map"},
        {"a script's travel to a map named with 251 letters", "[Setting]\nstartMap=ridge\n", letters251 + ".map",
         letters251, true},
        {"a script's travel to a map named with 83 CJK letters", "[Setting]\nstartMap=ridge\n", cjk + ".map", cjk,
         true},
        {"the editor's test play of a map named with 125 \"\xE9\" in UTF-8", "[Setting]\nstartMap=ridge\n",
         e125Utf8 + ".map", e125, false, false, false, true},
    };
    // One way played through; a failed step ends the way, not the table.
    const auto play = [&](const Case& c, const std::string& mapFile) {
        World::stopWorld();
        std::error_code ec;
        fs::remove_all(documents + "/Tallowfen", ec);
        fs::create_directories(fs::path(mapFile).parent_path());
        if (c.onDisk != kFenOnDisk) {
            // Written under a short name and given its own, as a modder's file manager names it.
            ASSERT_NO_FATAL_FAILURE(makeMap("made.map", fillFen));
            fs::rename(root_ + "/mainmod/maps/made.map", mapFile);
            getModConfig().buildFileIndex();
        }
        if (c.besideCafeTilde) ASSERT_NO_FATAL_FAILURE(makeMap(kCafeTilde, fillFen));
        const std::string aside = mapFile + ".aside";
        if (c.madeAfterSettings) fs::rename(mapFile, aside);
        testsupport::writeFile(root_ + "/mainmod/script/settings.ini", c.settings);
        // The settings read as the launcher reads the mod's (into a record of their own, so
        // the other settings of the running test stay).
        ModConfig settings;
        settings.initializeMod(getModConfig().activeMod);
        settings.loadModSettings();
        if (c.madeAfterSettings) fs::rename(aside, mapFile);  // the editor's Save As
        getSinglePlayer().loadHudIcons();
        if (c.testPlay) ASSERT_NO_FATAL_FAILURE(testPlay(c.editorName.empty() ? c.onDisk : c.editorName));
        else newGame(settings.startMap + ".map");
        if (c.travelFirst) ASSERT_NO_FATAL_FAILURE(travel(c.typed));
        ASSERT_NE(currentWorld, nullptr);
        // A test play reads the editor's copy of the map.
        if (!c.testPlay) ASSERT_EQ(currentWorld->mapPath, "mainmod/maps/" + c.onDisk);
        ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(1));

        // In play: left, and travelled back to by the typed name (or its other spelling).
        const std::string back = c.back.empty() ? c.typed : c.back;
        ASSERT_NO_FATAL_FAILURE(travel("ridge"));
        ASSERT_NO_FATAL_FAILURE(travel(back));
        expectAsLeft("travelled back");
        int carried = 1;
        if (c.besideCafeTilde) {
            // The other map has its own copy: both come back as left.
            ASSERT_NO_FATAL_FAILURE(travel("Caf\xC3\xA9"));
            ASSERT_EQ(currentWorld->mapPath, "mainmod/maps/" + kCafeTilde);
            ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(++carried));
            ASSERT_NO_FATAL_FAILURE(travel(c.typed));
            expectAsLeft("travelled back after the map named in its bytes", carried);
            ASSERT_NO_FATAL_FAILURE(travel("Caf\xC3\xA9"));
            expectAsLeft("the map named in its bytes travelled back to", carried);
            ASSERT_NO_FATAL_FAILURE(travel(c.typed));
        }

        // Through save slots: one saved on the map, one saved after leaving it.
        SinglePlayer& s = getSinglePlayer();
        ASSERT_TRUE(SaveGame(&s, kMapSlot));
        ASSERT_NO_FATAL_FAILURE(travel("ridge"));
        ASSERT_TRUE(SaveGame(&s, kLeftSlot));
        if (!c.copy.empty())
            EXPECT_TRUE(fs::is_regular_file(getSaveSlotFolder(kLeftSlot) + c.copy)) << "the copy's name in the slot";
        ASSERT_TRUE(LoadGame(&s, kMapSlot));
        EXPECT_EQ(s.mapName, back + ".map");
        expectAsLeft("the slot saved on it loaded", carried);
        ASSERT_TRUE(LoadGame(&s, kLeftSlot));
        ASSERT_EQ(s.mapName, "ridge.map");
        ASSERT_NO_FATAL_FAILURE(travel(c.typed));
        expectAsLeft("travelled back after the slot saved away from it loaded", carried);
        if (c.besideCafeTilde) {
            ASSERT_NO_FATAL_FAILURE(travel("Caf\xC3\xA9"));
            expectAsLeft("the map named in its bytes through the slot", carried);
        }
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string mapFile = root_ + "/mainmod/maps/" + c.onDisk;
        play(c, mapFile);
        std::error_code ec;
        World::stopWorld();
        if (c.onDisk != kFenOnDisk) fs::remove(mapFile, ec);
        if (c.besideCafeTilde) fs::remove(root_ + "/mainmod/maps/" + kCafeTilde, ec);
        fs::remove(root_ + "/mainmod/maps/sub", ec);
        fs::remove(root_ + "/mainmod/maps/editor_run.map", ec);  // the test play's copy
        getModConfig().buildFileIndex();
    }
    fs::remove(root_ + "/mainmod/script/settings.ini");
}

// A map deeper than maps may lie, played by the editor's Test Play: the test play says so as
// it is asked for, and the save and the leaving say why in a box with OK alone (no retry can
// help); no slot is made and the player stays on the map.
TEST_F(MapNameSpellingsTest, ATestPlayOfAMapDeeperThanMapsMayLieSaysWhyItIsNeitherSavedNorLeft) {
    std::string map;
    for (int folder = 0; folder <= kMostMapFolderLevels; ++folder) map += "d/";
    map += "deep.map";
    fs::create_directories(fs::path(root_ + "/mainmod/maps/" + map).parent_path());
    ASSERT_NO_FATAL_FAILURE(makeMap(map, fillFen));
    struct Shown {
        std::string text;
        bool okAlone;
    };
    std::vector<Shown> shown;
    answer = [&](const std::string&, const std::string& text, bool okOnly) {
        shown.push_back({text, okOnly});
        return okOnly;  // OK, or No to a question
    };
    const std::string tooDeep = "Map too deep: maps/" + map + " lies more than 16 folders below maps/";
    // Each step shows one box, saying why with OK alone.
    const auto expectOneBoxSayingWhy = [&](const char* step) {
        std::string all;
        for (const Shown& box : shown) all += "\n[" + box.text + "]";
        ASSERT_EQ(shown.size(), 1u) << step << all;
        EXPECT_NE(shown[0].text.find(tooDeep), std::string::npos) << step << ": " << shown[0].text;
        EXPECT_EQ(shown[0].text.find("Retry"), std::string::npos) << step << ": " << shown[0].text;
        EXPECT_TRUE(shown[0].okAlone) << step << ": a question";
        shown.clear();
    };

    ASSERT_NO_FATAL_FAILURE(testPlay(map));
    expectOneBoxSayingWhy("the test play");
    SinglePlayer& s = getSinglePlayer();
    ASSERT_EQ(s.mapName, map);

    EXPECT_FALSE(SaveGame(&s, kMapSlot));
    expectOneBoxSayingWhy("the save");
    EXPECT_FALSE(fs::exists(getSaveSlotFolder(kMapSlot))) << "a slot was made";

    const std::vector<ScriptParameter> toRidge = {{"ridge", 0.0}, {"", 0.0}, {"", 1.0}, {"", 0.0}};
    runScriptAction(s.getPlayer(), *currentWorld, kTravelToMap, toRidge, nullptr, nullptr);
    s.update(0.016f);
    expectOneBoxSayingWhy("the leaving");
    EXPECT_EQ(s.mapName, map) << "the map was left";
    ASSERT_NE(currentWorld, nullptr);
    EXPECT_NE(s.getPlayer(), nullptr);
    World::stopWorld();
    fs::remove_all(root_ + "/mainmod/maps/d");
    fs::remove(root_ + "/mainmod/maps/editor_run.map");
}

// The copies of a map in a sub folder are made, saved with a slot, loaded and removed as
// every other's: a new game after one played there meets the map as shipped.
TEST_F(MapNameSpellingsTest, ANewGameMeetsASubFolderMapAsShipped) {
    fs::create_directories(root_ + "/mainmod/maps/sub");
    ASSERT_NO_FATAL_FAILURE(makeMap("sub/deep.map", fillFen));
    newGame("ridge.map");
    ASSERT_NO_FATAL_FAILURE(travel("sub/deep"));
    ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(1));
    ASSERT_NO_FATAL_FAILURE(travel("ridge"));
    ASSERT_TRUE(fs::is_regular_file(userTempsave() + "sub/deep.map"));
    ASSERT_TRUE(SaveGame(&getSinglePlayer(), kLeftSlot));
    EXPECT_TRUE(fs::is_regular_file(getSaveSlotFolder(kLeftSlot) + "sub/deep.map"));

    getSinglePlayer().endGame();
    EXPECT_FALSE(fs::exists(userTempsave() + "sub/deep.map")) << "the copy of the map in the sub folder stayed";
    World::stopWorld();
    newGame("ridge.map");
    ASSERT_NO_FATAL_FAILURE(travel("sub/deep"));
    ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(1));  // the map as shipped: a live ogre, a coin
    fs::remove_all(root_ + "/mainmod/maps/sub");
}

// A slot an earlier version saved names the copies of the maps with the names' bytes as the
// game knew them: the Latin-1 of a script's typed name, and the UTF-8 bytes of a map the
// earlier version knew by its name on disk (a test play, a mod's start map in UTF-8), which
// the player file names as the map the slot was saved on. Loaded, left and travelled back
// to by their typed names, both maps come back as left; a copy of the fen under its other
// spelling (from before the game knew it so) gives way to the slot's live map.
TEST_F(MapNameSpellingsTest, ASlotAnEarlierVersionSavedLoadsWithItsMapCopies) {
    makeMap("Old\xE9.map", fillFen);
    SinglePlayer& s = getSinglePlayer();
    newGame(kFenOnDisk);
    ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(1));
    ASSERT_NO_FATAL_FAILURE(travel("Old\xE9"));
    ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(2));
    ASSERT_NO_FATAL_FAILURE(travel("ridge"));
    ASSERT_NO_FATAL_FAILURE(travel(kFenTyped));
    // The earlier version knew the fen by its disk name, and its player file says so.
    s.mapName = kFenOnDisk;
    ASSERT_TRUE(SaveGame(&s, kMapSlot));
    const std::string slot = getSaveSlotFolder(kMapSlot);
    // The earlier version's names of the copies: the typed name's Latin-1 bytes, and a
    // copy of the fen as shipped under its typed name, left from a visit before.
    std::error_code ec;
    fs::rename(slot + "Old\xC3\xA9.map", slot + "Old\xE9.map", ec);
    fs::copy_file(root_ + "/mainmod/maps/" + kFenOnDisk, slot + "Caf\xE9.map");
    for (const std::string& copy : {kFenOnDisk, std::string("Old\xE9.map"), std::string("ridge.map")})
        ASSERT_TRUE(fs::is_regular_file(slot + copy)) << copy << " is the copy's name in a slot";

    ASSERT_NO_FATAL_FAILURE(travel("ridge"));
    ASSERT_TRUE(LoadGame(&s, kMapSlot));
    EXPECT_EQ(s.mapName, kFenOnDisk);
    expectAsLeft("the earlier version's live map", 2);
    ASSERT_NO_FATAL_FAILURE(travel("Old\xE9"));
    expectAsLeft("the earlier version's copy of a typed name", 2);
    ASSERT_NO_FATAL_FAILURE(travel(kFenTyped));
    expectAsLeft("the earlier version's live map travelled back to by its typed name", 2);
    // And so through a slot this version saves.
    ASSERT_TRUE(SaveGame(&s, kLeftSlot));
    ASSERT_TRUE(LoadGame(&s, kLeftSlot));
    ASSERT_NO_FATAL_FAILURE(travel("Old\xE9"));
    expectAsLeft("the typed name's map through this version's slot", 2);
    ASSERT_NO_FATAL_FAILURE(travel(kFenTyped));
    expectAsLeft("the live map through this version's slot", 2);
}

// An earlier version named the copy of a map whose name holds letters beyond Latin-1 with
// each byte of the name written again as a letter ("\xD0\x96" as "\xC3\x90\xC2\x96"): a
// slot it saved away from that map loads with the copy, which then takes the map's own
// spelling, and the map comes back as left.
TEST_F(MapNameSpellingsTest, AnEarlierVersionsTwiceEncodedCopyLoadsAsLeft) {
    const std::string frog = "\xD0\x96\xD0\xB0\xD0\xB1\xD0\xB0";  // four Cyrillic letters
    ASSERT_NO_FATAL_FAILURE(makeMap(frog + ".map", fillFen));
    SinglePlayer& s = getSinglePlayer();
    newGame("ridge.map");
    ASSERT_NO_FATAL_FAILURE(travel(frog));
    ASSERT_NO_FATAL_FAILURE(takeTheCoinAndKillTheOgre(1));
    ASSERT_NO_FATAL_FAILURE(travel("ridge"));
    ASSERT_TRUE(SaveGame(&s, kLeftSlot));
    const std::string slot = getSaveSlotFolder(kLeftSlot);
    const std::string earlier = platform::latin1ToUtf8(frog) + ".map";
    fs::rename(slot + frog + ".map", slot + earlier);
    ASSERT_TRUE(LoadGame(&s, kLeftSlot));
    EXPECT_TRUE(fs::is_regular_file(userTempsave() + frog + ".map"));
    EXPECT_FALSE(fs::exists(userTempsave() + earlier));
    ASSERT_NO_FATAL_FAILURE(travel(frog));
    expectAsLeft("the earlier version's copy");
    World::stopWorld();
    fs::remove(root_ + "/mainmod/maps/" + frog + ".map");
    getModConfig().buildFileIndex();
}

} // namespace
} // namespace mapnamespellings
