// The game start on a small fixture mod: the player character and its start state, the
// start values of the session, the progress texts and log lines, entry points, encounter
// markers, the title screen, "tempsave/" on leaving and returning, a missing map, hostile
// map names, and the end of a game.
#include <gtest/gtest.h>

#include <box2d/box2d.h>

#include "sound/MusicController.h"
#include "SessionStartFixture.h"
#include "combat/Brain.h"
#include "engine/RandomGenerator.h"
#include "content/MainMapLocation.h"
#include "frontend/GameMenu.h"
#include "gui/FerrowsGUI.h"
#include "platform/TempFiles.h"
#include "support/FolderSnapshot.h"
#include "support/TempFolder.h"

namespace sessionstarttest {
namespace {

// Adds nothing to SessionStartFixture, so each test below runs with the fixture's own set-up and
// tear-down and uses its helpers (start, makeMap, item, userTempsave, the log and the answered
// boxes) as they stand.
class SessionStartTest : public SessionStartFixture {};

// Matches on exact float equality of x and y, so it finds only bots standing on the marker's own
// point. It skips null slots in the actor list and returns an empty vector when none match, which
// lets a size check count bots per marker.
std::vector<Actor*> botsOfRaceAt(World& world, int32_t race, float x, float y) {
    std::vector<Actor*> found;
    for (Actor* actor : world.actors)
        if (actor && actor->type == ActorBot && actor->getRaceId() == race && actor->x == x && actor->y == y)
            found.push_back(actor);
    return found;
}

// The first live item of that type.
Actor* firstItem(World& world, int32_t itemTypeId) {
    // Items whose removeRequested is set still sit in the actor list, so they are skipped. That
    // way a nullptr result means no live item of the type is left, which is what the tests use to
    // show an item was consumed or a world replaced.
    for (Actor* actor : world.actors)
        if (actor && actor->type == ActorItem && actor->itemTypeId == itemTypeId && !actor->removeRequested)
            return actor;
    return nullptr;
}

// A first start with nothing running: the player is made as a human bot at the spawn point, with
// its physics body, inventory size, start variables and the session's start fields.
TEST_F(SessionStartTest, ANewGameMakesThePlayerAtTheSpawnPoint) {
    makeMap("home.map", [](World& w) {
        item(w, kStone, 1.0, 1.0);
        item(w, kSpawnPoint, 5.0, 6.0);
        // This second spawn point must be ignored. The player has to land on (5, 6), so a change
        // in which spawn item wins would fail the position checks below.
        item(w, kSpawnPoint, -5.0, -6.0); // only the first in the table counts
    });
    start("home.map");
    SinglePlayer& session = getSinglePlayer();
    ASSERT_NE(currentWorld, nullptr);
    Actor* player = session.getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->id, kPlayerId);
    EXPECT_EQ(session.playerId, kPlayerId);
    EXPECT_EQ(player->type, ActorBot);
    EXPECT_EQ(player->getRaceId(), kHuman);
    EXPECT_FLOAT_EQ(player->x, 5.0f);
    EXPECT_FLOAT_EQ(player->y, 6.0f);
    // The session's focus follows the player's place, compared here as doubles against the float
    // position 5.0f and 6.0f.
    EXPECT_EQ(session.focusX, 5.0);
    EXPECT_EQ(session.focusY, 6.0);
    EXPECT_EQ(player->name, "Vadi");
    EXPECT_EQ(player->keepWhileReferenced, 0);
    EXPECT_TRUE(player->canBeReleased());
    ASSERT_NE(player->body, nullptr);
    EXPECT_TRUE(player->body->IsBullet());
    EXPECT_FALSE(player->body->IsSleepingAllowed());
    EXPECT_TRUE(player->body->IsAwake());
    EXPECT_EQ(player->getInventorySize(), 500);
    EXPECT_DOUBLE_EQ(player->getVariable(VarMana), 30.0);
    for (int32_t attribute : {VarStrength, VarDexterity, VarAgility, VarConstitution, VarIntelligence})
        EXPECT_DOUBLE_EQ(player->getVariable(attribute), 1.0) << attribute;
    EXPECT_DOUBLE_EQ(player->getVariable(VarFood), 100.0);
    EXPECT_EQ(session.minimapZoom, 5.0f);
    EXPECT_EQ(session.menuOpen, 0);
    EXPECT_EQ(session.mapName, "home.map");
    EXPECT_EQ(session.difficulty, 1);
    // The camera height is 28 minus the player's elevation. With elevation 0 this gives 28, the
    // same value the title-screen test sees with no player at all.
    EXPECT_EQ(session.cameraHeight, 28.0 - player->getElevation());
    EXPECT_EQ(session.cameraTargetElevation, player->getElevation());
    EXPECT_NE(session.gui, nullptr);
    // The start leaves the world paused and pauseOnFirstFrame set; this test checks only the
    // flags, not what a frame does with them.
    EXPECT_TRUE(currentWorld->paused);
    EXPECT_EQ(session.pauseOnFirstFrame, 1);
    // Nothing was running: nothing was written (and nothing read back).
    EXPECT_FALSE(fs::exists(userTempsave() + "player.dat"));
    EXPECT_FALSE(fs::exists(userTempsave() + "home.map"));
}

// Every field a start resets, set to something else first.
TEST_F(SessionStartTest, EveryStartGivesTheStartValues) {
    makeMap("home.map", nullptr);
    SinglePlayer& s = getSinglePlayer();
    // Each field below is first set away from its start value, so a start that left any of them
    // untouched would fail its check after the start.
    s.showDebugInfo = 1;
    s.cameraSpeed = 3.0f;
    s.cameraSpeedUnlimited = 0;
    s.cameraHeightOverride = 9.0f;
    s.pressedActorId = 4;
    s.soundUpdateTimer = 0.5;
    s.logbookOpen = s.inventoryOpen = s.inConversation = 1;
    s.inputDisabledBeforeMenu = 1;
    s.conversationPartnerId = s.partnerActorId = 3;
    s.levelUpFlag = 0;
    s.tutorialItemType = 7;
    s.useTargetId = 5;
    s.quests.push_back({"q", "s", true, true});
    s.worldDragItemId = 6;
    s.targetSelectionState = SinglePlayer::TargetSelectionPicked;
    s.selectedTargetId = 8;
    s.containerId = 9;
    s.levelUpWindowOpen = 1;
    s.talents = {"t"};
    s.combatZoom = 2;
    s.levelUpDelay = 1.0;
    s.topCaption = "caption";
    s.combatPaused = s.playerDead = 1;
    s.fadeTarget = 1.0;
    s.fadeDuration = s.fadeTimeLeft = 5.0;
    s.fadeOpacity = 0.2;
    s.fadeColour[0] = s.fadeColour[1] = s.fadeColour[2] = s.fadeColour[3] = 9;
    s.fadeHoldTime = 3.0;
    s.fadeText = "fade";
    s.cameraOffsetX = s.cameraOffsetY = 1.0;
    s.cameraActorId = 4;
    s.lastRevealX = s.lastRevealY = 2.0;
    s.uniqueItemsFound = {3};
    s.combatMusicTimer = 4.0;
    s.minimapVisible = s.minimapRevealOn = 0;
    s.areaMapOpen = s.worldMapOpen = 1;
    s.openedAreas.push_back({"area", 1});
    s.playTimeStored = 100.0;
    s.cameraZoom = 7.0;
    s.timedSaveTimer = 50.0;
    s.timedSaveAnnounced = s.giveItemPickerOpen = 1;
    s.mapMarkers.push_back({"m.map", "mark", 1.0, 2.0, 0});
    s.lowHealthPauseDone = 1;
    s.travelAllowed = 0;
    s.flashActorId = 5;
    s.rememberedMeleeWeapon = s.rememberedRangedWeapon = 6;
    s.statusEffects.push_back({});
    s.timeScale = 0.25;
    s.timeScaleTimeLeft = 3.0;
    s.highlightToggled = s.menuResetPending = s.dialogueAnimationsOff = 1;
    s.cameraTilt = 0.1f;
    s.cameraTiltCurrent = 0.2;
    s.globalFlags["flag"] = 1.0;
    // Fields a start leaves alone.
    s.cheatsEnabled = 1;
    s.screenTexts.push_back({});
    s.showUI = 0;

    // Difficulty 2 is passed so that its check can be told apart from the value 1 that a plain
    // start gives in the first test.
    start("home.map", kHuman, 0, false, 0.0, 0.0, false, 2);
    EXPECT_EQ(s.showDebugInfo, 0);
    EXPECT_EQ(s.cameraSpeed, 1.0f);
    EXPECT_EQ(s.cameraSpeedUnlimited, 1);
    EXPECT_EQ(s.cameraHeightOverride, -1.0f);
    EXPECT_EQ(s.pressedActorId, -1);
    EXPECT_EQ(s.soundUpdateTimer, 0.0);
    EXPECT_EQ(s.logbookOpen + s.inventoryOpen + s.inConversation, 0);
    EXPECT_EQ(s.inputDisabledBeforeMenu, 0);
    EXPECT_EQ(s.conversationPartnerId, -1);
    EXPECT_EQ(s.partnerActorId, -1);
    EXPECT_EQ(s.useTargetIcon, nullptr);
    EXPECT_EQ(s.levelUpFlag, 1);
    EXPECT_EQ(s.tutorialItemType, -1);
    EXPECT_EQ(s.useTargetId, -1);
    EXPECT_TRUE(s.quests.empty());
    EXPECT_EQ(s.worldDragItemId, -1);
    EXPECT_EQ(s.dragJoint, nullptr);
    EXPECT_EQ(s.targetSelectionState, SinglePlayer::TargetSelectionNone);
    EXPECT_EQ(s.selectedTargetId, -1);
    EXPECT_EQ(s.containerId, -1);
    EXPECT_EQ(s.levelUpWindowOpen, 0);
    EXPECT_TRUE(s.talents.empty());
    EXPECT_EQ(s.combatZoom, 0);
    EXPECT_EQ(s.levelUpDelay, 0.0);
    EXPECT_TRUE(s.topCaption.empty());
    EXPECT_EQ(s.combatPaused + s.playerDead, 0);
    EXPECT_EQ(s.fadeTarget, 0.0);
    // A start begins a fade that runs for 2.0 seconds from full opacity towards a target of 0,
    // with no hold time and no text.
    EXPECT_EQ(s.fadeDuration, 2.0);
    EXPECT_EQ(s.fadeTimeLeft, 2.0);
    EXPECT_EQ(s.fadeOpacity, 1.0);
    EXPECT_EQ(std::vector<int>(s.fadeColour, s.fadeColour + 4), (std::vector<int>{0, 0, 0, 255}));
    EXPECT_EQ(s.fadeHoldTime, 0.0);
    EXPECT_TRUE(s.fadeText.empty());
    EXPECT_EQ(s.cameraOffsetX + s.cameraOffsetY, 0.0);
    EXPECT_EQ(s.cameraActorId, 0);
    EXPECT_EQ(s.lastRevealX + s.lastRevealY, 0.0);
    EXPECT_TRUE(s.uniqueItemsFound.empty());
    EXPECT_EQ(s.combatMusicTimer, 0.0);
    EXPECT_EQ(s.minimapVisible, 1);
    EXPECT_EQ(s.minimapRevealOn, 1);
    EXPECT_EQ(s.areaMapOpen + s.worldMapOpen, 0);
    EXPECT_TRUE(s.openedAreas.empty());
    EXPECT_EQ(s.difficulty, 2);
    EXPECT_EQ(s.cameraZoom, 0.0);
    EXPECT_EQ(s.timedSaveTimer, 0.0);
    EXPECT_EQ(s.timedSaveAnnounced + s.giveItemPickerOpen, 0);
    EXPECT_TRUE(s.mapMarkers.empty());
    EXPECT_EQ(s.lowHealthPauseDone, 0);
    EXPECT_EQ(s.travelAllowed, 1);
    EXPECT_EQ(s.flashActorId, 0);
    EXPECT_EQ(s.rememberedMeleeWeapon + s.rememberedRangedWeapon, 0);
    EXPECT_TRUE(s.statusEffects.empty());
    EXPECT_EQ(s.timeScale, 1.0);
    EXPECT_EQ(s.timeScaleTimeLeft, 0.0);
    EXPECT_EQ(s.highlightToggled + s.menuResetPending + s.dialogueAnimationsOff, 0);
    EXPECT_EQ(s.cameraTilt, 0.75f);
    EXPECT_EQ(s.cameraTiltCurrent, 0.75);
    EXPECT_TRUE(s.globalFlags.empty());
    // A normal start sets enterMapScriptsPending to 1. The editor test below shows that a resumed
    // start leaves it at 0.
    EXPECT_EQ(s.enterMapScriptsPending, 1);
    EXPECT_EQ(s.startedFromEditor, 0);
    // cheatsEnabled, screenTexts and showUI keep the values they had before the start, which shows
    // the reset covers only the listed fields.
    EXPECT_EQ(s.cheatsEnabled, 1);
    EXPECT_EQ(s.screenTexts.size(), 1u);
    EXPECT_EQ(s.showUI, 0);
    // The play time starts again from 0, now.
    EXPECT_EQ(s.playTimeStored, 0.0);
    // The play time counts from the start itself; the 5-second bound leaves room for the start's
    // own running time.
    EXPECT_LT(s.getPlayTime(), 5.0);
    // The view takes input again.
    EXPECT_TRUE(view_->inputEnabled);
}

// Starts through startSinglePlayerGame directly, as a resumed test play from the editor.
// startedFromEditor and testPlay are set, the map scripts are not queued, and the difficulty of -1
// is kept as it was given.
TEST_F(SessionStartTest, ResumedStartsFromTheEditorAndTheViewsFog) {
    makeMap("home.map", [](World& w) {
        w.fogOn = 1;
        w.fogR = 0x12;
        w.fogG = 0x34;
        w.fogB = 0x56;
        w.fogStartOffset = 4.0;
        w.fogEndOffset = 2.0;
    });
    // Input is switched off first, so the check after the start shows that the start turns it back
    // on.
    view_->setInputEnabled(false);
    startSinglePlayerGame(&getSinglePlayer(), kHuman, "home.map", 0, true, -1, false, true, 0.0, 0.0);
    const SinglePlayer& s = getSinglePlayer();
    EXPECT_EQ(s.startedFromEditor, 1);
    EXPECT_TRUE(s.testPlay);
    EXPECT_EQ(s.enterMapScriptsPending, 0);
    EXPECT_EQ(s.difficulty, -1);
    EXPECT_TRUE(view_->inputEnabled);
    // The view takes over the map's fog switch and its start and end offsets as floats. The
    // endGame call below turns fog off again.
    EXPECT_TRUE(view_->fogEnabled);
    EXPECT_EQ(view_->fogStartOffset, 4.0f);
    EXPECT_EQ(view_->fogEndOffset, 2.0f);

    getSinglePlayer().endGame();
    EXPECT_FALSE(view_->fogEnabled);
}

// Checks that a map change logs its progress steps in order, with the map being left saved before
// the new one loads.
TEST_F(SessionStartTest, TheStartShowsItsProgressAndLogLinesInOrder) {
    makeMap("home.map", nullptr);
    makeMap("field.map", nullptr);
    start("home.map");
    start("field.map"); // a map change: the map left is saved first
    const std::string log = wholeLog();
    // The search begins at the last "Loading 1" line, so lines from the first start cannot satisfy
    // the checks for the second.
    const size_t change = log.rfind("Loading 1\n");
    ASSERT_NE(change, std::string::npos) << log;
    const std::vector<std::string> expected = {
        "Loading 1\n",        "startSinglePlayerGame field.map\n", "Saving progress 2\n",
        "save player data\n", "save map\n",                        "Loading map 3\n",
        "Map loaded.\n",      "Loading music 90\n",                "Loading player 91\n",
        "Load player character.\n", "Loading gui 92\n",            "Load gui.\n",
        "Loading minimap 93\n", "Load minimap.\n",                 "Ready to play.\n"};
    size_t at = change;
    for (const std::string& line : expected) {
        // Each line is searched only after the end of the previous match. The lines must therefore
        // appear in this order, though other lines may sit between them.
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << log.substr(change);
        at = found + line.size();
    }
    // The first start left nothing to save.
    EXPECT_EQ(log.substr(0, change).find("save player data\n"), std::string::npos);
}

// Each case builds its own map and session. The expected list holds every point that is allowed,
// since a random pick among several entry items may land on any of them.
TEST_F(SessionStartTest, TheEntryPoint) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, std::pair<double, double>>> items;
        int32_t entryItemType;
        double x, y;                         // given to the start
        std::vector<std::pair<double, double>> expected; // any of them
    };
    // The cases give the order of choice: a given point wins over entry items. Once an entry type
    // is asked for, the spawn point is no longer used; with no item of that type the player lands
    // on (0, 0), as in the third case.
    const Case cases[] = {
        {"a spawn location", {{kSpawnPoint, {5, 6}}}, 0, 0, 0, {{5, 6}}},
        {"nothing marked", {{kStone, {5, 6}}}, 0, 0, 0, {{0, 0}}},
        {"an entry item type without items", {{kSpawnPoint, {5, 6}}}, kDoor, 0, 0, {{0, 0}}},
        {"one entry item", {{kSpawnPoint, {5, 6}}, {kDoor, {-3, 4}}}, kDoor, 0, 0, {{-3, 4}}},
        {"a random entry item", {{kDoor, {1, 1}}, {kDoor, {2, 2}}, {kDoor, {3, 3}}}, kDoor, 0, 0,
         {{1, 1}, {2, 2}, {3, 3}}},
        {"a given point", {{kSpawnPoint, {5, 6}}, {kDoor, {-3, 4}}}, kDoor, 1.5, 2.5, {{1.5, 2.5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeMap("entry.map", [&](World& w) {
            for (const auto& entry : c.items) item(w, entry.first, entry.second.first, entry.second.second);
        });
        // freshSession followed by loadHudIcons resets the session before each case. Each case is
        // then a new start, not a map change from the case before, and nothing from the previous
        // world is saved.
        testsupport::freshSession();
        getSinglePlayer().loadHudIcons();
        start("entry.map", kHuman, c.entryItemType, false, c.x, c.y);
        const Actor* player = getSinglePlayer().getPlayer();
        ASSERT_NE(player, nullptr);
        bool matched = false;
        for (const auto& point : c.expected)
            matched = matched || (player->x == static_cast<float>(point.first) &&
                                  player->y == static_cast<float>(point.second));
        EXPECT_TRUE(matched) << player->x << ", " << player->y;
        EXPECT_EQ(getSinglePlayer().focusX, player->x);
        EXPECT_EQ(getSinglePlayer().focusY, player->y);
    }
}

// A hidden entry item is neither counted nor picked: the draw is over the visible ones,
// so every start lands on the one door the map shows.
TEST_F(SessionStartTest, AHiddenEntryItemIsNeverDrawn) {
    makeMap("entry.map", [&](World& w) {
        // Two of the three doors are hidden, leaving (2, 3) as the only visible door.
        item(w, kDoor, 7.0, 8.0)->setHidden(true);
        item(w, kDoor, 2.0, 3.0);
        item(w, kDoor, -4.0, -5.0)->setHidden(true);
    });
    // Six different seeds each have to land on (2, 3). If a hidden door were counted in the draw,
    // some seed would pick it.
    for (uint32_t seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        testsupport::freshSession();
        getSinglePlayer().loadHudIcons();
        seedRandom(seed);
        start("entry.map", kHuman, kDoor, true);
        const Actor* player = getSinglePlayer().getPlayer();
        ASSERT_NE(player, nullptr);
        EXPECT_EQ(player->x, 2.0f);
        EXPECT_EQ(player->y, 3.0f);
        EXPECT_EQ(currentWorld->rebuildFlag, 0); // a game's world
    }
}

TEST_F(SessionStartTest, EncounterMarkersBecomeBots) {
    makeMap("wild.map", [](World& w) {
        // Both encounter race lists hold only ogres, so every bot made from a marker is an ogre
        // whichever list the start draws from.
        w.normalEncounterRaces = {kOgre};
        w.hardEncounterRaces = {kOgre};
        item(w, kAmbush, 3.0, 3.0);
        item(w, kBigAmbush, -4.0, 2.0);
        item(w, kStone, 1.0, 1.0);
    });
    start("wild.map");
    World& world = *currentWorld;
    EXPECT_EQ(botsOfRaceAt(world, kOgre, 3.0f, 3.0f).size(), 1u);
    EXPECT_EQ(botsOfRaceAt(world, kOgre, -4.0f, 2.0f).size(), 2u); // both flags: two encounters
    // Both marker items are gone after the start, while the ordinary stone stays. Turning markers
    // into bots removes only the markers.
    EXPECT_EQ(firstItem(world, kAmbush), nullptr);
    EXPECT_EQ(firstItem(world, kBigAmbush), nullptr);
    EXPECT_NE(firstItem(world, kStone), nullptr);
}

TEST_F(SessionStartTest, TheTitleScreenHasNoPlayerButMusicAndMinimap) {
    makeMap("menu.map", [](World& w) {
        w.setMusic("title theme");
        w.minimapImage = "maps/menu.jpg";
        item(w, kSpawnPoint, 5.0, 6.0);
    });
    // Passing -1 as the race starts without a player: playerId stays -1 and the menu opens, but
    // the music, the minimap and the focus on the spawn point are still set up.
    start("menu.map", -1);
    const SinglePlayer& s = getSinglePlayer();
    EXPECT_EQ(s.getPlayer(), nullptr);
    EXPECT_EQ(s.playerId, -1);
    EXPECT_EQ(s.menuOpen, 1);
    EXPECT_EQ(s.focusX, 5.0);
    // With no player the camera height is the base 28 and the target elevation 0, which matches
    // the formula in the first test with elevation 0.
    EXPECT_EQ(s.cameraHeight, 28.0);
    EXPECT_EQ(s.cameraTargetElevation, 0.0);
    EXPECT_NE(s.gui, nullptr);
    EXPECT_EQ(getMusicController().mapMusicName(), "title theme");
    EXPECT_EQ(s.gui->minimapPicturePath, "maps/menu.jpg");
    EXPECT_FALSE(s.gui->minimapTarget); // the map stored no explored minimap
    EXPECT_TRUE(s.gui->revealedCircles.empty());
    EXPECT_TRUE(notedStartingWith("LoadPlayerData").empty());
    for (const Actor* actor : currentWorld->actors) EXPECT_FALSE(actor && actor->type == ActorBot);
    // The title world builds its floor as the editor does (one chunk's decorations per
    // frame); it is no editor world.
    EXPECT_EQ(currentWorld->rebuildFlag, 1);
    EXPECT_EQ(currentWorld->editorFlag, 0);

    // A start that must not change the music leaves it, and the next one loads it again.
    getMusicController().setMapMusic("before");
    // loadMapMusic set to 0 makes the next start keep the current music. The start then sets it
    // back to 1, so a later start loads the map's music again.
    getSinglePlayer().loadMapMusic = 0;
    start("menu.map", -1);
    EXPECT_EQ(getMusicController().mapMusicName(), "before");
    EXPECT_EQ(getSinglePlayer().loadMapMusic, 1);
}

TEST_F(SessionStartTest, AnEmptyMapNameGivesAnEmptyWorldWithThePlayer) {
    // An empty map name records no loadWorld step. The player is made at the origin of an empty
    // world.
    start("");
    ASSERT_NE(currentWorld, nullptr);
    const Actor* player = getSinglePlayer().getPlayer();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->x, 0.0f);
    EXPECT_EQ(player->y, 0.0f);
    EXPECT_TRUE(notedStartingWith("loadWorld").empty());
}

// The map being left is written to "tempsave/", and a later start of that map reads this copy, so
// the moved stone comes back at (7, 8). A start with the fourth argument true reads from "maps/"
// again, and the stone is back at (1, 1).
TEST_F(SessionStartTest, AMapLeftIsKeptInTempsaveAndComesBackAsLeft) {
    makeMap("village.map", [](World& w) { item(w, kStone, 1.0, 1.0); });
    makeMap("field.map", nullptr);
    start("village.map");
    Actor* stone = firstItem(*currentWorld, kStone);
    ASSERT_NE(stone, nullptr);
    stone->setPosition(7.0f, 8.0f);

    start("field.map");
    EXPECT_TRUE(fs::is_regular_file(userTempsave() + "village.map"));
    EXPECT_TRUE(fs::is_regular_file(userTempsave() + "player.dat"));
    EXPECT_EQ(getSinglePlayer().mapName, "field.map");
    // field.map holds no stone, so a null result shows the village world was replaced and not
    // merged into the new one.
    EXPECT_EQ(firstItem(*currentWorld, kStone), nullptr);

    clearRecordedSteps();
    start("village.map"); // visited: read from "tempsave/"
    // Exactly one loadWorld step is recorded, and its path is inside "tempsave/", not "maps/".
    EXPECT_EQ(notedStartingWith("loadWorld"), std::vector<std::string>{"loadWorld " + userTempsave() + "village.map"});
    stone = firstItem(*currentWorld, kStone);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->x, 7.0f);
    EXPECT_EQ(stone->y, 8.0f);

    start("field.map");
    start("village.map", kHuman, 0, true); // fresh: read from "maps/"
    stone = firstItem(*currentWorld, kStone);
    ASSERT_NE(stone, nullptr);
    EXPECT_EQ(stone->x, 1.0f);
    EXPECT_EQ(stone->y, 1.0f);
}

// A run killed while it wrote the player file or a map into "tempsave/" left the safe
// write's temporary files there: the next start removes them, and only them.
TEST_F(SessionStartTest, AStartRemovesWhatKilledWritesLeftInTempsave) {
    makeMap("village.map", nullptr);
    start("village.map");
    // Starting the same map twice counts as a map change. The first start leaves "tempsave/"
    // empty; the second writes both files.
    start("village.map"); // a map change: the player file and the map are in "tempsave/"
    const std::string player = testsupport::leaveKilledSafeWrite(userTempsave() + "player.dat", "half a player");
    const std::string map = testsupport::leaveKilledSafeWrite(userTempsave() + "village.map", "half a map");
    // notes.tmp has a temporary-looking name but was not left by a safe write. Keeping it shows
    // that the clean-up removes only the safe write's own leftovers, and the player file rewritten
    // by this start remains.
    testsupport::writeFile(userTempsave() + "notes.tmp", "not a safe write's");
    start("village.map");
    EXPECT_FALSE(fs::exists(player));
    EXPECT_FALSE(fs::exists(map));
    EXPECT_EQ(testsupport::readFile(userTempsave() + "notes.tmp"), "not a safe write's");
    EXPECT_TRUE(fs::is_regular_file(userTempsave() + "player.dat"));
}

TEST_F(SessionStartTest, VisitingAMapMarksItsOpenedAreasBeforeThePlayerFileIsWritten) {
    makeMap("village.map", nullptr);
    makeMap("field.map", nullptr);
    // The table's map "FIELD.map" matches field.map ignoring case, so Field is marked 1. Hills
    // names another map and Nowhere has no table entry, so both stay 0.
    mainMapLocationTable = {MainMapLocation{}, MainMapLocation{}};
    mainMapLocationTable[0].name = "Field";
    mainMapLocationTable[0].map = "FIELD.map";
    mainMapLocationTable[1].name = "Hills";
    mainMapLocationTable[1].map = "hills.map";
    start("village.map");
    SinglePlayer& s = getSinglePlayer();
    s.openedAreas = {{"Field", 0}, {"Hills", 0}, {"Nowhere", 0}};
    // The map write fails and the box answers No: it sees the flags as the player file did.
    std::vector<uint8_t> visitedWhenWritten;
    // The callback runs while the retry box is shown. It records each area's flag at that moment
    // and answers No, so the start is given up.
    answer = [&](const std::string&, const std::string&, bool) {
        for (const SinglePlayer::OpenedArea& area : s.openedAreas) visitedWhenWritten.push_back(area.visited);
        return false;
    };
    // A folder at the map's own name in "tempsave/" makes the map write fail, and that failure
    // raises the box.
    fs::create_directories(userTempsave() + "village.map");
    start("field.map");
    EXPECT_EQ(visitedWhenWritten, (std::vector<uint8_t>{1, 0, 0})); // names compared ignoring case
    // Given up: every flag as it was.
    for (const SinglePlayer::OpenedArea& area : s.openedAreas) EXPECT_EQ(area.visited, 0) << area.name;
    // The table is global, so it is cleared so that later tests do not see these locations.
    mainMapLocationTable.clear();
}

TEST_F(SessionStartTest, AMissingMapBringsThePreviousMapBack) {
    makeMap("village.map", [](World& w) { item(w, kStone, 1.0, 1.0); });
    start("village.map");
    start("nowhere.map");
    // Reported to every player (a developer-only report would not reach the log here).
    EXPECT_GE(countInLog("Map not found: maps/nowhere.map"), 1);
    ASSERT_NE(currentWorld, nullptr);
    EXPECT_EQ(getSinglePlayer().mapName, "village.map");
    // The stone shows that village.map came back with its items, not an empty world.
    EXPECT_NE(firstItem(*currentWorld, kStone), nullptr);
    EXPECT_NE(getSinglePlayer().getPlayer(), nullptr);
}

TEST_F(SessionStartTest, AMissingMapWithoutAPreviousOneLeavesNoWorld) {
    // With no earlier map there is nothing to restore: world, player and gui all stay null after
    // the failed start.
    start("nowhere.map");
    EXPECT_GE(countInLog("Map not found: maps/nowhere.map"), 1);
    EXPECT_EQ(currentWorld, nullptr);
    EXPECT_EQ(getSinglePlayer().getPlayer(), nullptr);
    EXPECT_EQ(getSinglePlayer().gui, nullptr);
}

TEST_F(SessionStartTest, HostileMapNamesLoadAndWriteNothingOutsideTheirFolders) {
    makeMap("village.map", [](World& w) { item(w, kStone, 1.0, 1.0); });
    // Real maps where the names would lead: beside "maps/" and beside "tempsave/".
    makeMap("../x.map", [](World& w) { item(w, kDoor, 9.0, 9.0); });
    fs::create_directories(documents + "/Tallowfen/mainmod");
    fs::copy_file(root_ + "/mainmod/x.map", documents + "/Tallowfen/mainmod/x.map");
    fs::copy_file(root_ + "/mainmod/x.map", root_ + "/x.map");
    start("village.map");
    // The names try to leave "maps/" by a parent step, an absolute path, a drive prefix and
    // backslashes. Each is reported as not found under "maps/" with the name as given, and the
    // game falls back to village.map.
    for (const char* name : {"../x.map", "/tmp/x.map", "C:x.map", "a\\..\\..\\b.map", "..\\x.map"}) {
        SCOPED_TRACE(name);
        // A snapshot is taken before each name, so any write into the mod folder caused by that
        // name shows up as a difference.
        const testsupport::FolderSnapshot rootBefore = testsupport::snapshotFolder(root_ + "/mainmod");
        start(name);
        EXPECT_GE(countInLog(std::string("Map not found: maps/") + name), 1);
        ASSERT_NE(currentWorld, nullptr);
        EXPECT_EQ(getSinglePlayer().mapName, "village.map");
        EXPECT_EQ(firstItem(*currentWorld, kDoor), nullptr);
        EXPECT_EQ(testsupport::snapshotFolder(root_ + "/mainmod"), rootBefore);
        // Only the map left and the player file were written, inside "tempsave/".
        for (const auto& entry : fs::recursive_directory_iterator(documents + "/Tallowfen")) {
            if (!entry.is_regular_file()) continue;
            // The only regular files allowed anywhere under the user folder are the copied x.map
            // and files lying directly in "tempsave/".
            EXPECT_TRUE(entry.path().string() == documents + "/Tallowfen/mainmod/x.map" ||
                        entry.path().parent_path().string() + "/" == userTempsave())
                << entry.path();
        }
    }
}

TEST_F(SessionStartTest, EndGameEmptiesTempsaveAndLetsTheGameGo) {
    makeMap("village.map", nullptr);
    makeMap("field.map", nullptr);
    start("village.map");
    start("field.map");
    testsupport::writeFile(userTempsave() + "player.dat", "player");
    fs::create_directories(userTempsave() + "kept");
    // The copy of a map of a sub folder of "maps/" goes; what else lies there stays.
    testsupport::writeFile(userTempsave() + "kept/deep.map", "copy");
    testsupport::writeFile(userTempsave() + "kept/notes.txt", "notes");
    SinglePlayer& s = getSinglePlayer();
    ASSERT_NE(s.highlightIcons[4], nullptr);
    // Pointing useTargetIcon into the highlight icons checks that endGame clears it together with
    // them, so it is not left pointing at a released icon.
    s.useTargetIcon = s.highlightIcons[4];
    s.endGame();
    for (LoadedTexture* icon : s.highlightIcons) EXPECT_EQ(icon, nullptr);
    EXPECT_EQ(s.useTargetIcon, nullptr);
    EXPECT_EQ(s.getPlayer(), nullptr);
    EXPECT_EQ(s.gui, nullptr);
    EXPECT_FALSE(fs::exists(userTempsave() + "village.map"));
    EXPECT_FALSE(fs::exists(userTempsave() + "player.dat"));
    // deep.map is removed and notes.txt stays. The emptying picks files by kind rather than
    // clearing everything under "tempsave/", and it leaves folders standing.
    EXPECT_TRUE(fs::is_directory(userTempsave() + "kept")); // folders stay
    EXPECT_FALSE(fs::exists(userTempsave() + "kept/deep.map"));
    EXPECT_EQ(testsupport::readFile(userTempsave() + "kept/notes.txt"), "notes");
}

// "tempsave/" is the game's own from the moment it exists: a map change makes it stamped
// (and stamps an earlier version's unstamped one), and a New Game's tidy keeps the stamp
// while its files go.
TEST_F(SessionStartTest, TempsaveIsTheGamesOwnFromTheMapChangeOn) {
    makeMap("village.map", nullptr);
    makeMap("field.map", nullptr);
    // The trailing slash is dropped so the path names the folder itself. For example
    // ".../mainmod/tempsave/" becomes ".../mainmod/tempsave", whose parent_path is the mod's save
    // folder that the last loop lists.
    const std::string tempsave = userTempsave().substr(0, userTempsave().size() - 1);
    // Two rounds: one with no "tempsave/" yet, and one with an unstamped "tempsave/" that already
    // holds a file, as an earlier version would leave it.
    for (const bool earlierVersions : {false, true}) {
        SCOPED_TRACE(earlierVersions ? "an earlier version's tempsave/" : "no tempsave/ yet");
        // stopWorld and loadHudIcons reset the game, so each round's first start is a new game
        // rather than a map change from the last round.
        World::stopWorld();
        getSinglePlayer().loadHudIcons();
        std::error_code ec;
        fs::remove_all(tempsave, ec);
        if (earlierVersions) {
            fs::create_directories(tempsave);
            testsupport::writeFile(userTempsave() + "field.map", "an earlier copy");
        }
        start("village.map");
        start("field.map");
        // The map change has stamped the folder as the game's own, including in the round where it
        // existed before unstamped.
        EXPECT_TRUE(platform::isLeftFolderOfOurs(tempsave));
        EXPECT_TRUE(fs::is_regular_file(userTempsave() + "village.map"));
        deleteFilesInSaveFolder(userTempsave()); // a New Game's tidy
        EXPECT_FALSE(fs::exists(userTempsave() + "village.map"));
        // The tidy removes the files but keeps the stamp, so the folder is still recognised as the
        // game's own afterwards.
        EXPECT_TRUE(platform::isLeftFolderOfOurs(tempsave));
        // Nothing else was left beside it.
        for (const auto& entry : fs::directory_iterator(fs::path(tempsave).parent_path()))
            EXPECT_EQ(entry.path().filename().string().rfind("tempsave.", 0), std::string::npos) << entry.path();
    }
}

// "tempsave/" a link to a person's folder holding their own "player.dat" and a map of the
// game's name: a map change writes nothing through it. It asks, naming the link as in the
// way; answered No, the old game runs on, and the person's files stay byte for byte.
TEST_F(SessionStartTest, ATempsaveLinkIsInTheWayOfAMapChange) {
    makeMap("village.map", nullptr);
    makeMap("field.map", nullptr);
    // The slash is dropped so makeLink creates the link at the folder's own name and not inside
    // it.
    const std::string tempsave = userTempsave().substr(0, userTempsave().size() - 1);
    const std::string persons = root_ + "/persons";
    testsupport::writeFile(persons + "/player.dat", "my own player file");
    testsupport::writeFile(persons + "/village.map", "my own map");
    fs::create_directories(fs::path(tempsave).parent_path());
    testsupport::makeLink(persons, tempsave);
    const testsupport::FolderSnapshot before = testsupport::snapshotFolder(persons);
    clearRecordedSteps();
    start("village.map"); // a new game reads neither the person's map nor their player file
    // The new game's one loadWorld step reads from "mainmod/maps/", not through the link.
    EXPECT_EQ(notedStartingWith("loadWorld"), std::vector<std::string>{"loadWorld mainmod/maps/village.map"});
    ASSERT_NE(getSinglePlayer().getPlayer(), nullptr);
    boxes.clear();
    // This map change has to write into "tempsave/", which is now a link. Exactly one box must
    // appear, and its text must name the link as the cause.
    start("field.map");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].find("It is a link, and the game writes nothing through a link in its folders"),
              std::string::npos) << boxes[0];
    EXPECT_EQ(getSinglePlayer().mapName, "village.map");
    // symlink_status tests the link itself rather than its target, so this shows the link was
    // neither replaced nor removed.
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(tempsave)));
    EXPECT_EQ(testsupport::snapshotFolder(persons), before);
    EXPECT_FALSE(deleteFilesInSaveFolder(userTempsave())); // nor does a New Game's tidy
    EXPECT_EQ(testsupport::snapshotFolder(persons), before);
}

TEST_F(SessionStartTest, RemovePlayerTakesThePlayerOutOfTheWorld) {
    makeMap("village.map", nullptr);
    start("village.map");
    SinglePlayer& s = getSinglePlayer();
    Actor* player = s.getPlayer();
    ASSERT_NE(player, nullptr);
    s.removePlayer();
    EXPECT_EQ(s.playerId, -1);
    EXPECT_EQ(s.getPlayer(), nullptr);
    // The player counts as removed either when the world no longer holds it or when it is still
    // listed with removeRequested set.
    EXPECT_TRUE(currentWorld->getActor(kPlayerId) == nullptr || currentWorld->getActor(kPlayerId)->removeRequested);
    s.removePlayer(); // nothing left to remove
    EXPECT_EQ(s.playerId, -1);
}

} // namespace
} // namespace sessionstarttest
