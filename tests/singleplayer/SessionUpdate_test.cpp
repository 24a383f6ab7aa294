// The session's logic step: start and EnterMap scripts, the map change with its log line
// and autosave, the player's needs (healing, food, the hunger hint) and state (death, time
// scale, status effects, bounds, level-up, combat music, walk keys), over the difficulties.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "SessionFixture.h"
#include "support/TempFolder.h"
#include "actor/BodyPart.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Profiler.h"
#include "graphics/KeyCodes.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptDefinitions.h"
#include "script/ScriptDispatch.h"
#include "sound/MusicController.h"
#include "sound/SoundEngine.h"
#include "support/SoundsForTests.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace {

using sessiontest::SessionFixture;

// Gives each test a world with a player, a view and a session, plus helpers to build EnterMap
// scripts, ship the running world as a map and reach the race whose rates the tests set.
class SessionUpdate : public SessionFixture {
public:
    // An EnterMap script with that run limit (no conditions, no actions).
    static MapScript enterMapScript(int32_t runLimit) {
        // Default-constructed, with only the activation type and run limit set, so running it has
        // no effect beyond its run count.
        MapScript script;
        script.activationType = kActivationEnterMap;
        script.runLimit = runLimit;
        return script;
    }
    // After a map change the fixture owns the new world.
    void adoptNewWorld() { world_ = currentWorld; }
    // The running world saved as a shipped map of that name, so a map change finds it.
    void shipMap(const std::string& name) {
        // The folder is relative to the working directory, so the map is written beside the test's
        // other files.
        std::filesystem::create_directories("mainmod/maps");
        // An ASSERT inside a void helper returns from the helper only; the calling test goes on.
        ASSERT_TRUE(saveWorld(currentWorld, "mainmod/maps/" + name, false, nullptr)) << name;
        // Rebuilt after the write so the index lists the new file; an index built earlier would
        // not include it.
        getModConfig().buildFileIndex();
    }
    // The race entry whose food and mana rates the tests below set before stepping the party.
    Race& walker() { return raceTable[1]; }
};

TEST_F(SessionUpdate, ProfilerSectionsAreTheStepsOwn) {
    // The section numbers the step opens name the sections the profiler lists.
    EXPECT_STREQ(getProfilerSectionName(15), "server_update_scripts");
    EXPECT_STREQ(getProfilerSectionName(17), "server_update_scripts_world");
    EXPECT_STREQ(getProfilerSectionName(22), "playerScripts");
    EXPECT_STREQ(getProfilerSectionName(58), "server_update_audio");
    EXPECT_STREQ(getProfilerSectionName(315), "ToggleInventory");
}

TEST_F(SessionUpdate, StartScriptsRunOutsideEditorWorldsOnly) {
    Actor* rock = placed(3, ActorObject, 5.0f, 5.0f);
    // With the editor flag set, the step runs no start scripts, and the rock stays unstarted.
    world_->editorFlag = 1;
    session().update(0.016f);
    EXPECT_FALSE(rock->started);
    world_->editorFlag = 0;
    // The same step with the flag cleared starts both the placed rock and the player.
    session().update(0.016f);
    EXPECT_TRUE(rock->started);
    EXPECT_TRUE(player_->started);
}

TEST_F(SessionUpdate, EnterMapScriptsRunOnceAndAUsedUpOneIsExaminedAgain) {
    Actor* sign = placed(3, ActorObject, 5.0f, 5.0f);
    MapScript never = enterMapScript(0); // may not run any more
    MapScript other = enterMapScript(5);
    other.activationType = kActivationUse;
    // Five scripts: limits 1, 2, 0 and -1, then a Use script with limit 5. Only the first EnterMap
    // script that may still run is run, and it is counted down.
    sign->mapScripts = {enterMapScript(1), enterMapScript(2), never, enterMapScript(-1), other};
    // Set by hand so this step looks at EnterMap scripts; the step clears it, which is why the
    // next frame runs nothing.
    session().enterMapScriptsPending = 1;
    session().update(0.016f);
    EXPECT_EQ(session().enterMapScriptsPending, 0);
    // The used-up script became a Never script; the next one still ran once.
    EXPECT_EQ(sign->mapScripts[0].activationType, kActivationNever);
    EXPECT_EQ(sign->mapScripts[0].runLimit, 0);
    EXPECT_EQ(sign->mapScripts[1].activationType, kActivationEnterMap);
    EXPECT_EQ(sign->mapScripts[1].runLimit, 1);
    EXPECT_EQ(sign->mapScripts[2].runLimit, 0);
    // A negative limit is not counted down, and the Use script is skipped whatever its limit.
    EXPECT_EQ(sign->mapScripts[3].runLimit, -1);
    EXPECT_EQ(sign->mapScripts[4].runLimit, 5);
    // Not again on the next frame.
    session().update(0.016f);
    EXPECT_EQ(sign->mapScripts[1].runLimit, 1);
}

TEST_F(SessionUpdate, TheLastOfTwoMapRequestsIsLoadedWithItsLogLineAndAutosave) {
    shipMap("second.map");
    session().requestMapChange("first.map", 7, true, true);
    // The second request replaces the first: first.map is never shipped, and the log must not
    // mention it.
    session().requestMapChange("second.map", 8, true, false);
    // Set to a nonzero id so the reset to 0 after the change is visible.
    session().cameraActorId = 4;
    // Only steps noted from here on are counted, so the noted start belongs to this update.
    clearRecordedSteps();
    // The start flushes the log: read it from its file.
    const std::string logPath = root_ + "/log.txt";
    // Pointed at the file before the update so the lines written during the change land where they
    // are read back.
    getGameLog().setFile(logPath);
    session().update(0.016f);
    adoptNewWorld();
    // Flushed before reading, or the last lines may not have reached the file yet.
    getGameLog().flush();
    const std::string log = testsupport::readFile(logPath);
    getGameLog().setFile("");
    EXPECT_EQ(notedStartingWith("startSinglePlayerGame"), std::vector<std::string>{"startSinglePlayerGame second.map"});
    // Slot -1 is the autosave slot; its player.dat exists only if the change saved.
    EXPECT_TRUE(std::filesystem::is_regular_file(getSaveSlotFolder(-1) + "player.dat")); // the autosave
    const size_t announced = log.find("Load map on next frame: second.map\n");
    EXPECT_NE(announced, std::string::npos);
    EXPECT_EQ(log.find("first.map"), std::string::npos);
    // The announce line must come before the autosave line in the log.
    EXPECT_LT(announced, log.find("Autosaving 95"));
    // The request is consumed: the next map name is emptied, the fresh flag and camera id are
    // zeroed, and the view is no longer busy.
    EXPECT_TRUE(session().nextMap.empty());
    EXPECT_EQ(session().nextMapFresh, 0);
    EXPECT_EQ(session().cameraActorId, 0);
    EXPECT_FALSE(view_->busy);
    // Done: the next frame changes nothing.
    clearRecordedSteps();
    session().update(0.016f);
    EXPECT_TRUE(notedStartingWith("startSinglePlayerGame").empty());
}

// A script's travel names the map in the game's text, as typed in the script editor
// ("Caf\xE9"): it loads the map the editor's Save As wrote with that name's UTF-8, and still
// the one an older version wrote with its Latin-1 bytes; with both there, the UTF-8 one;
// also when the name's Latin-1 bytes happen to be UTF-8.
// Through the real script action (an EnterMap script of an actor) and the session's start.
TEST_F(SessionUpdate, AScriptsTravelLoadsTheMapOfItsLettersOrTheOneAnOlderVersionNamed) {
    struct Case {
        std::string typed;               // the script's map parameter
        std::vector<std::string> files;  // written below "mainmod/maps/"
        std::string loaded;
    };
    // Each row lists the files written before the step and the one that must be loaded. Where a
    // row writes two files, the expected one shows which the lookup prefers. Files are never
    // removed between rows, so every row uses its own names.
    const Case cases[] = {
        {"Caf\xE9", {"Caf\xC3\xA9.map"}, "Caf\xC3\xA9.map"},
        {"Old\xE9", {"Old\xE9.map"}, "Old\xE9.map"},
        {"Tw\xE9", {"Tw\xE9.map", "Tw\xC3\xA9.map"}, "Tw\xC3\xA9.map"},
        {"m\xF6WE", {"M\xC3\xB6we.map"}, "M\xC3\xB6we.map"},
        // Latin-1 letters whose bytes happen to be UTF-8 are still those letters: "N\xC3\xA9"
        // typed ("NÃ©") is the file Save As wrote for it, never the one of "N\xE9" ("Né").
        {"N\xC3\xA9", {"N\xC3\x83\xC2\xA9.map"}, "N\xC3\x83\xC2\xA9.map"},
        {"N\xE9", {"N\xC3\xA9.map"}, "N\xC3\xA9.map"},
        {"Only\xC3\xA9", {"Only\xC3\xA9.map", "Only\xC3\x83\xC2\xA9.map"}, "Only\xC3\x83\xC2\xA9.map"},
    };
    // The shipped definitions and the real actions, as the engine has them; taken away again
    // at the end (the definitions read from the test's program folder, which has none).
    struct Catalogue {
        // The definitions are loaded from the source tree by pointing the program folder there for
        // the load only, then restoring it so the rest of the test sees the usual folder.
        Catalogue() {
            ModConfig& config = getModConfig();
            const std::string exeFolder = config.exeFolder;
            config.exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
            getScriptDefinitions().load();
            config.exeFolder = exeFolder;
            // Installs the real action handlers, so the travel action below runs the engine's own
            // code.
            installScriptCatalogue();
        }
        // Undone in a destructor so handlers and definitions are reset even when an ASSERT leaves
        // the test early.
        ~Catalogue() {
            clearScriptHandlers();
            getScriptDefinitions().load();
        }
    } catalogue;
    // A fresh id per row, so no row's sign reuses an earlier one's.
    int32_t signId = 40;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        for (const std::string& file : c.files) shipMap(file);
        Actor* sign = placed(signId++, ActorObject, 5.0f, 5.0f);
        ScriptComponent travel;
        travel.definitionId = 9;  // travelToMap: map, entry point, ignore combat, option
        travel.parameters = {{0, c.typed}, {1, "0"}, {1, "1"}, {1, "0"}};
        MapScript script = enterMapScript(1);
        script.actions = {travel};
        sign->mapScripts = {script};
        // Set by hand so the next step runs the sign's EnterMap script, which issues the travel.
        session().enterMapScriptsPending = 1;
        clearRecordedSteps();
        // The script's request and the load may fall on different frames; the loop allows three
        // frames and stops as soon as a start is noted.
        for (int frame = 0; frame < 3 && notedStartingWith("startSinglePlayerGame").empty(); ++frame)
            session().update(0.016f);
        adoptNewWorld();
        // The noted start and the session's map name keep the typed name plus ".map", while the
        // loaded world's path names the file actually found. The lookup chooses the file but never
        // renames the map.
        EXPECT_EQ(notedStartingWith("startSinglePlayerGame"),
                  std::vector<std::string>{"startSinglePlayerGame " + c.typed + ".map"});
        ASSERT_NE(currentWorld, nullptr);
        EXPECT_EQ(currentWorld->mapPath, "mainmod/maps/" + c.loaded);
        EXPECT_EQ(session().mapName, c.typed + ".map");
    }
}

TEST_F(SessionUpdate, AMapChangeWaitsWhileThePlayerIsDeadAndSavesOnlyWhenAllowed) {
    struct Case {
        const char* name;
        bool dead;
        bool inputEnabled;
        int changes;
        int saves;
    };
    const Case cases[] = {
        {"alive, input on", false, true, 1, 1},
        // The start hands the input back, so the autosave after it is allowed.
        {"alive, input held by a script", false, false, 1, 1},
        {"dead", true, true, 0, 0},
    };
    shipMap("cave.map");
    for (const Case& c : cases) {
        // Each row starts a new session, so the view and player id are attached again.
        testsupport::freshSession();
        session().view = view_;
        session().playerId = 0;
        session().playerDead = c.dead;
        view_->inputEnabled = c.inputEnabled;
        session().requestMapChange("cave.map", 0, true, false);
        std::error_code ec;
        // Cleared first so a player.dat found afterwards was written by this step. The error_code
        // form keeps a missing folder from throwing.
        std::filesystem::remove_all(getSaveSlotFolder(-1), ec);
        clearRecordedSteps();
        session().update(0.016f);
        adoptNewWorld();
        EXPECT_EQ(notedStartingWith("startSinglePlayerGame").size(), static_cast<size_t>(c.changes)) << c.name;
        EXPECT_EQ(std::filesystem::is_regular_file(getSaveSlotFolder(-1) + "player.dat"), c.saves == 1) << c.name;
        // When no change happens, the request is still pending.
        EXPECT_EQ(session().nextMap.empty(), c.changes == 1) << c.name;
    }
    view_->inputEnabled = true;
}

struct FoodCase {
    const char* name;
    int32_t difficulty;
    // foodUse is written into the player's variable 24 before each step.
    double health, food, foodUse;
    double expectedHealth, expectedFood;
};

TEST_F(SessionUpdate, FoodHealsAndIsUsedByDifficulty) {
    walker().foodConsumeSpeed = 2.0f;
    walker().foodHealthRegenerateSpeed = 4.0f;
    // One step of 0.5 s: health += M x 4 x 0.5; food -= U x 0.5.
    const FoodCase cases[] = {
        {"easy, badly hurt: triple healing", -1, 20, 500, 0, 26, 499},
        {"easy, little food: half use", -1, 50, 150, 0, 52, 149.5},
        {"normal, badly hurt: double healing", 0, 10, 150, 0, 14, 149.25},
        {"normal", 0, 50, 500, 0, 52, 499},
        {"hard, well fed", 1, 50, 800, 0, 52, 800 - 2 * 1.15 * 1.25 * 0.5},
        {"hard, little food: no relief", 1, 50, 150, 0, 52, 150 - 2 * 1.15 * 0.5},
        {"impossible, well fed", 2, 50, 800, 0, 52, 800 - 2 * 1.15 * 1.15 * 1.25 * 0.5},
        {"impossible, fooduse 1", 2, 50, 500, 1, 52, 500 - 2 * 1.15 * 1.15 * 2 * 0.5},
        {"no food: no healing", 0, 50, 0, 0, 50, 0},
        {"healthy: nothing used", 0, 99.5, 500, 0, 99.5, 500},
        {"food runs out: not below 0", 0, 50, 0.4, 0, 52, 0},
    };
    for (const FoodCase& c : cases) {
        session().difficulty = c.difficulty;
        player_->setVariable(VarHealth, c.health);
        player_->setVariable(VarFood, c.food);
        player_->setVariable(24, c.foodUse);
        // Calls the needs step alone, so no other part of the update changes health or food.
        session().updatePartyNeeds(0.5f);
        EXPECT_NEAR(player_->getVariable(VarHealth), c.expectedHealth, 1e-3) << c.name;
        EXPECT_NEAR(player_->getVariable(VarFood), c.expectedFood, 1e-3) << c.name;
    }
}

TEST_F(SessionUpdate, FollowersEatAtTheRaceRateAndOthersNotAtAll) {
    walker().foodConsumeSpeed = 2.0f;
    walker().foodHealthRegenerateSpeed = 4.0f;
    // At difficulty 2 the player, well fed, would lose 2 x 1.15 x 1.15 x 1.25 x 0.5 = 1.653 food
    // here. The follower loses exactly 1, the race's plain 2 a second.
    session().difficulty = 2;
    Actor* follower = bot(1, 3.0f, 0.0f);
    brainOf(follower).leaderId = 0;
    Actor* stranger = bot(2, -3.0f, 0.0f);
    Actor* poisoned = bot(3, 0.0f, 3.0f);
    brainOf(poisoned).leaderId = 0;
    // A poisoned follower uses no food, and neither does the stranger, who has no leader.
    poisoned->addPoison(10.0f, -1, 0.0);
    for (Actor* a : {follower, stranger, poisoned}) {
        a->setVariable(VarHealth, 50.0);
        a->setVariable(VarFood, 800.0);
    }
    session().updatePartyNeeds(0.5f);
    EXPECT_NEAR(follower->getVariable(VarFood), 799.0, 1e-3);
    EXPECT_NEAR(follower->getVariable(VarHealth), 52.0, 1e-3);
    EXPECT_EQ(stranger->getVariable(VarFood), 800.0);
    EXPECT_EQ(poisoned->getVariable(VarFood), 800.0);
}

TEST_F(SessionUpdate, ManaAboveItsMaximumIsCut) {
    // The race's default mana serves as the cap: 35 is cut to 20.
    walker().defaultMana = 20.0f;
    player_->setVariable(VarMana, 35.0);
    session().updatePartyNeeds(0.1f);
    EXPECT_EQ(player_->getVariable(VarMana), 20.0);
}

TEST_F(SessionUpdate, TheHungerHintIsSaidOnceAfterThreeIdleSeconds) {
    walker().foodConsumeSpeed = 2.0f;
    player_->setVariable(VarFood, 0.0);
    // Four frames of 1 s: idle for 3 s is not yet "more than 3".
    for (int i = 0; i < 4; ++i) session().update(1.0f);
    EXPECT_EQ(player_->getSpeechLineCount(), 0);
    // The fifth frame takes the idle time past 3 s, and the hint is said.
    session().update(1.0f);
    ASSERT_EQ(player_->getSpeechLineCount(), 1);
    EXPECT_EQ(player_->speechLines[0].text, "If I had some food, I could recover my health.");
    player_->clearSpeechLines();
    // Five more idle frames say nothing, so the hint is given only once.
    for (int i = 0; i < 5; ++i) session().update(1.0f);
    EXPECT_EQ(player_->getSpeechLineCount(), 0);
}

TEST_F(SessionUpdate, NoHungerHintAboveSixtyPercentOrWhileBusy) {
    walker().foodConsumeSpeed = 2.0f;
    player_->setVariable(VarFood, 0.0);
    // 65 lies above the sixty percent in the test's name, so six idle seconds bring no hint.
    player_->setVariable(VarHealth, 65.0);
    for (int i = 0; i < 6; ++i) session().update(1.0f);
    EXPECT_EQ(session().hungerHintShown, 0);
    player_->setVariable(VarHealth, 50.0);
    session().inventoryOpen = 1; // busy: the idle clock starts again
    for (int i = 0; i < 6; ++i) session().update(1.0f);
    EXPECT_EQ(session().hungerHintShown, 0);
    // Six frames of 1 s with the inventory open leave the idle time under 1.5, so it keeps
    // restarting.
    EXPECT_LT(session().idleTime, 1.5);
}

TEST_F(SessionUpdate, DeathStopsThePlayerSystemsAndTheMapChange) {
    session().statusEffects.push_back(SinglePlayer::StatusEffect{});
    session().statusEffects[0].timeLeft = 5.0;
    // Zero health makes the step mark the player dead. The status effect is not counted down in
    // that step, so its 5 s remain.
    player_->setVariable(VarHealth, 0.0);
    session().update(0.5f);
    EXPECT_EQ(session().playerDead, 1);
    EXPECT_EQ(session().statusEffects[0].timeLeft, 5.0);
    // A request made after the death waits.
    session().requestMapChange("cave.map", 0, true, false);
    clearRecordedSteps();
    session().update(0.5f);
    // Two frames later the request still stands unloaded.
    session().update(0.5f);
    EXPECT_TRUE(notedStartingWith("startSinglePlayerGame").empty());
    EXPECT_EQ(session().nextMap, "cave.map");
}

TEST_F(SessionUpdate, TimeScalesEndEarlyOnlyWhenCancellable) {
    struct Case {
        const char* name;
        bool cancellable;
        bool enemyNear, escape, walk;
        double expectedLeft;
    };
    const Case cases[] = {
        {"cancellable, nothing happens", true, false, false, false, 1.9},
        {"cancellable, enemy within 10", true, true, false, false, 0.0},
        {"cancellable, Esc", true, false, true, false, 0.0},
        {"cancellable, walk key", true, false, false, true, 0.0},
        {"not cancellable", false, true, true, true, 1.9},
    };
    for (const Case& c : cases) {
        // A new world and player for each row, so an earlier row's enemy cannot count as near.
        freshWorld();
        player_ = bot(0, 0.0f, 0.0f, 0);
        player_->setVariable(VarHealth, 50.0);
        if (c.enemyNear) {
            // The enemy is 6 units away and hostile through the -1 relation, which is inside the
            // 10 units of the row's name.
            Actor* enemy = bot(1, 6.0f, 0.0f, 2);
            relate(*player_, *enemy, -1.0);
        }
        session().timeScale = 0.25;
        session().timeScaleTimeLeft = 2.0;
        session().timeScaleCancellable = c.cancellable;
        session().timeScaleText = "Slow";
        if (c.escape) view_->pressKeyForTests(keys::kEscape);
        hold('W', c.walk);
        session().updatePlayerState(0.1f);
        // 1.9 is 2.0 less the 0.1 s step; a cancel sets the time left to 0.
        EXPECT_NEAR(session().timeScaleTimeLeft, c.expectedLeft, 1e-6) << c.name;
        if (c.escape && c.cancellable) {
            // A cancelling Esc is consumed, so it no longer reads as pressed.
            EXPECT_FALSE(view_->isKeyPressed(keys::kEscape)) << c.name;
        }
        hold('W', false);
        // The input frame is ended so this row's presses do not carry into the next.
        view_->endInputFrame();
    }
}

TEST_F(SessionUpdate, StatusEffectsCountDownAndFinish) {
    // The three effects start with 1 s, no time and 0.05 s.
    for (double left : {1.0, 0.0, 0.05}) {
        SinglePlayer::StatusEffect effect;
        effect.timeLeft = left;
        session().statusEffects.push_back(effect);
    }
    session().updatePlayerState(0.1f);
    EXPECT_NEAR(session().statusEffects[0].timeLeft, 0.9, 1e-6);
    EXPECT_EQ(session().statusEffects[0].finished, 0);
    EXPECT_EQ(session().statusEffects[1].timeLeft, 0.0); // without a time: it never runs out
    EXPECT_EQ(session().statusEffects[1].finished, 0);
    // 0.05 less the 0.1 s step runs out, so that effect is finished.
    EXPECT_EQ(session().statusEffects[2].finished, 1);
}

TEST_F(SessionUpdate, ThePlayerStaysInsideTheWorld) {
    struct Case {
        float x, y, expectedX, expectedY;
    };
    // Here the world spans -120 to 120 on each axis. Each axis is clamped on its own: (200, 50)
    // becomes (120, 50), (-130, -500) becomes (-120, -120), and (10, -20) is inside and stays.
    const Case cases[] = {{200, 50, 120, 50}, {-130, -500, -120, -120}, {10, -20, 10, -20}};
    for (const Case& c : cases) {
        player_->x = c.x;
        player_->y = c.y;
        session().updatePlayerState(0.01f);
        EXPECT_EQ(player_->x, c.expectedX) << c.x << " " << c.y;
        EXPECT_EQ(player_->y, c.expectedY) << c.x << " " << c.y;
    }
}

TEST_F(SessionUpdate, SpeedFactorFollowsAgility) {
    const double oldMultiplier = getModConfig().agilityMultiplier;
    getModConfig().agilityMultiplier = 0.05;
    player_->setVariable(VarAgility, 10.0);
    session().updatePlayerState(0.01f);
    // 1 + 10 x 0.05 = 1.5.
    EXPECT_NEAR(session().playerSpeedFactor, 1.5, 1e-6);
    EXPECT_EQ(session().playerUpdated, 1);
    // Restored by hand; EXPECT failures do not stop the test, so this line always runs.
    getModConfig().agilityMultiplier = oldMultiplier;
}

TEST_F(SessionUpdate, ADelayedLevelUpIsGrantedWhenItsTimeRunsOut) {
    session().levelUpFlag = 0;
    session().levelUpDelay = 0.25;
    player_->setVariable(VarHealth, 40.0);
    // 0.25 less 0.1 leaves 0.15, so nothing is granted yet; the next 0.2 takes it below zero.
    session().updatePlayerState(0.1f);
    EXPECT_EQ(session().levelUpFlag, 0);
    session().updatePlayerState(0.2f);
    EXPECT_EQ(session().levelUpFlag, 1);
    // Variables 48 and 49 each reach 1, and health is refilled to its maximum.
    EXPECT_EQ(player_->getVariable(48), 1.0);
    EXPECT_EQ(player_->getVariable(49), 1.0);
    EXPECT_EQ(player_->getVariable(VarHealth), player_->getMaxHealth());
    // Granted once.
    session().updatePlayerState(0.2f);
    EXPECT_EQ(player_->getVariable(48), 1.0);
}

TEST_F(SessionUpdate, CombatMusicOutlastsShortPausesByOneSecond) {
    Actor* enemy = bot(1, 40.0f, 0.0f, 2);
    // The enemy is hostile through the -1 relation; fighting means the player holds a melee attack
    // task on it.
    relate(*player_, *enemy, -1.0);
    auto fight = [&](bool on) {
        brainOf(player_).clearTasks();
        if (on) brainOf(player_).addTask(TaskAttackMelee, enemy, 0.0f, 0.0f, 0.0f, false);
    };
    // Makes music_combat playable in the test's sound setup.
    testsupport::playableSoundsForTests({"music_combat"});
    MusicController& music = getMusicController();
    // Stopped first so music left by an earlier test does not count.
    music.stopCombatMusic();
    fight(true);
    session().updatePlayerState(0.1f);
    EXPECT_TRUE(music.combatMusicActive());
    fight(false);
    session().updatePlayerState(0.6f); // a pause shorter than a second
    EXPECT_TRUE(music.combatMusicActive());
    fight(true);
    // Fighting again resets the pause clock, so the next pause is counted from here.
    session().updatePlayerState(0.1f);
    EXPECT_TRUE(music.combatMusicActive());
    fight(false);
    session().updatePlayerState(0.6f);
    EXPECT_TRUE(music.combatMusicActive());
    session().updatePlayerState(0.4f);
    // 0.6 + 0.4 = 1 s without fighting, and the music ends.
    EXPECT_FALSE(music.combatMusicActive());
}

TEST_F(SessionUpdate, WalkKeysSteerThePlayer) {
    constexpr int kUp = 0x26, kRight = 0x27;
    struct Case {
        const char* name;
        std::vector<int> keys;
        int bindArrowUpTo; // an action bound to the Up arrow; -1 none
        bool inputEnabled;
        bool stopTask;
        float expectedX, expectedY;
        uint8_t moving;
    };
    // The diagonal keeps the length of a single key: 2 / sqrt(2) = 1.414 on each axis.
    const float d = 2.0f / std::sqrt(2.0f);
    const Case cases[] = {
        {"up", {'W'}, -1, true, false, 0.0f, 2.0f, 1},
        {"down", {'S'}, -1, true, false, 0.0f, -2.0f, 1},
        {"left and right cancel", {'A', 'D'}, -1, true, false, 9.0f, 9.0f, 1},
        {"up and down cancel", {'W', 'S'}, -1, true, false, 9.0f, 9.0f, 1},
        {"up and right: length kept", {'W', 'D'}, -1, true, false, d, d, 1},
        {"unbound arrows walk", {kUp, kRight}, -1, true, false, d, d, 1},
        {"a bound arrow does not", {kUp}, kBindOpenMap, true, false, 9.0f, 9.0f, 0},
        {"input disabled", {'W'}, -1, false, false, 9.0f, 9.0f, 0},
        {"stop task", {'W'}, -1, true, true, 9.0f, 9.0f, 0},
        {"no key", {}, -1, true, false, 9.0f, 9.0f, 0},
    };
    for (const Case& c : cases) {
        Options& options = getOptions();
        // Either binds the open-map action to the Up arrow or restores its default, so an earlier
        // row's binding does not leak.
        options.keyBindings[kBindOpenMap] = c.bindArrowUpTo >= 0 ? kUp : Options::kKeyBindingDefaults[kBindOpenMap];
        view_->inputEnabled = c.inputEnabled;
        Brain& brain = brainOf(player_);
        brain.clearTasks();
        if (c.stopTask) brain.addTask(TaskStop, nullptr, 0.0f, 0.0f, 0.0f, false);
        // Preset to 9 so a row that leaves the vector alone shows as 9, 9. The rows where opposite
        // keys cancel keep 9 while still setting keyboardMoving.
        brain.moveVectorX = brain.moveVectorY = 9.0f;
        session().keyboardMoving = 0;
        for (int key : c.keys) hold(key);
        session().updatePlayerState(0.01f);
        EXPECT_NEAR(brain.moveVectorX, c.expectedX, 1e-5) << c.name;
        EXPECT_NEAR(brain.moveVectorY, c.expectedY, 1e-5) << c.name;
        EXPECT_EQ(session().keyboardMoving, c.moving) << c.name;
        // Keys are released after each row so the next row holds only its own.
        for (int key : c.keys) hold(key, false);
    }
    view_->inputEnabled = true;
}

TEST_F(SessionUpdate, TheSoundEngineIsFedEveryHundredthOfASecondOfGameTime) {
    testsupport::playableSoundsForTests({});
    // Feeding the listener -1, -1 makes a later feed at the player's position visible.
    getSoundEngine().update(0.0f, -1.0f, -1.0f);
    player_->x = 3.0f;
    player_->y = 4.0f;
    session().update(0.004f);
    session().update(0.004f);
    EXPECT_EQ(getSoundEngine().listenerX(), -1.0f); // not yet
    // Two 0.004 s frames gather 0.008, below 0.01, so the engine is not fed yet.
    EXPECT_NEAR(session().soundUpdateTimer, 0.008, 1e-6);
    session().update(0.004f); // 0.012 gathered
    EXPECT_EQ(getSoundEngine().listenerX(), 3.0f);
    EXPECT_EQ(getSoundEngine().listenerY(), 4.0f);
    // The third frame gathers 0.012 and feeds the engine. The timer goes back to 0 rather than
    // keeping the 0.002 left over.
    EXPECT_EQ(session().soundUpdateTimer, 0.0);
}

} // namespace

namespace {

class RoofFades : public sessiontest::SessionFixture {
public:
    // A Roof terrain over the square of half-width 4 around (x, y), with its scenery top.
    Actor* roofAt(int32_t id, float x, float y) {
        // Builds a terrain actor flagged as a roof at (x, y).
        Actor* roof = make(id, ActorTerrain);
        roof->x = x;
        roof->y = y;
        roof->roof = 1;
        BodyPartRecord record;
        record.id = 0;
        record.parentId = -1;
        record.usesOutline = 1;
        // Five vertices: the four corners and the first again, which closes the square.
        for (auto [px, py] : {std::pair{-4.0f, -4.0f}, {4.0f, -4.0f}, {4.0f, 4.0f}, {-4.0f, 4.0f}, {-4.0f, -4.0f}})
            roof->graphicsOutline.addVertex(px, py, 0.0f);
        actor_add_body_part(roof, record);
        roof->rebuildBodyPartNodes();
        // Registered in the grid so the fade step's search around the player finds it.
        world_->actorGrid.updateActor(roof);
        return roof;
    }
};

TEST_F(RoofFades, RoofsOverOrNearThePlayerFadeOutAndTheOthersBackIn) {
    struct Case {
        const char* name;
        float playerX;
        bool conversation;
        float expectedTarget;
    };
    // The roof's edge is at x = 4. At 8.5 the player is 4.5 from it, inside 5; at 10 the gap is 6,
    // outside.
    const Case cases[] = {
        {"under the roof", 0.0f, false, 0.0f},
        {"within 5 units of its edge", 8.5f, false, 0.0f},
        {"further away", 10.0f, false, 1.0f},
        {"a conversation fades every roof", 10.0f, true, 0.0f},
    };
    for (const Case& c : cases) {
        freshWorld();
        player_ = bot(0, c.playerX, 0.0f);
        Actor* roof = roofAt(1, 0.0f, 0.0f);
        ASSERT_NE(roof->getRootNode(), nullptr);
        session().inConversation = c.conversation;
        const float fadeBefore = roof->fadeFactor;
        session().fadeTerrainNearPlayer(0.1f);
        // The session flag is set only when a roof is being faded out.
        EXPECT_EQ(session().terrainFadedForPlayer, c.expectedTarget == 0.0f ? 1 : 0) << c.name;
        EXPECT_EQ(roof->fadeTarget, c.expectedTarget) << c.name;
        // During a conversation the fade moves at once, as the world does not step the actors.
        if (c.conversation) {
            EXPECT_LT(roof->fadeFactor, fadeBefore) << c.name;
        } else {
            EXPECT_EQ(roof->fadeFactor, fadeBefore) << c.name;
        }
    }
    // Reset so the fixture's later tests are not in a conversation.
    session().inConversation = 0;
}

} // namespace

namespace {

class SessionUpdateSteps : public sessiontest::SessionFixture {};

TEST_F(SessionUpdateSteps, AutoPickupTakesOnlyOwnerlessAutoPickupItemsWithinOneUnit) {
    ItemType& coin = addItemType(5, "Coin", "Coins");
    coin.autoPickup = true;
    addItemType(6, "Rock", "Rocks");
    // Makes room for the picked-up coins.
    player_->ensureInventorySize(200);
    auto drop = [&](int32_t id, int32_t type, float x, int32_t owner) {
        Actor* item = placed(id, ActorItem, x, 0.0f);
        item->itemTypeId = type;
        item->itemCount = 3;
        item->ownerId = owner;
        return item;
    };
    // Only this item is taken: it has no owner, its type picks up by itself, and it lies 0.8 away.
    // The others fail by owner 2, by type and by distance 1.5.
    Actor* taken = drop(3, 5, 0.8f, -1);
    Actor* owned = drop(4, 5, -0.5f, 2);
    Actor* plain = drop(5, 6, 0.5f, -1);
    Actor* far = drop(6, 5, 1.5f, -1);
    // Emptied so the pickup's text is the only one counted.
    view_->floatingTexts[0].clear();
    session().update(0.016f);
    EXPECT_EQ(player_->countItems(5), 3);
    EXPECT_EQ(player_->countItems(6), 0);
    EXPECT_TRUE(taken->removeRequested);
    EXPECT_FALSE(owned->removeRequested);
    EXPECT_FALSE(plain->removeRequested);
    EXPECT_FALSE(far->removeRequested);
    ASSERT_EQ(view_->floatingTexts[0].size(), 1u);
    const FloatingText& text = view_->floatingTexts[0][0];
    // The count and the plural name, drawn at the item's x.
    EXPECT_EQ(text.text, "3 Coins");
    EXPECT_EQ(text.colour, 0xC8FFCD5Au);
    EXPECT_EQ(text.riseSpeed, 1.0f);
    EXPECT_EQ(text.duration, 2.0f);
    EXPECT_EQ(text.x, 0.8f);
}

TEST_F(SessionUpdateSteps, APausedWorldStopsTheNeedsAndTheStateButNotTheHighlight) {
    raceTable[1].foodConsumeSpeed = 2.0f;
    raceTable[1].foodHealthRegenerateSpeed = 4.0f;
    player_->setVariable(VarFood, 500.0);
    SinglePlayer::StatusEffect effect;
    effect.timeLeft = 1.0;
    session().statusEffects.push_back(effect);
    // Pausing the world keeps the needs and state steps from running in the next update.
    world_->setPaused(true);
    session().highlightToggled = 1;
    // Sets the player's variable 27 to 2.
    player_->setVariable(27, 2.0);
    // One unit from the player, with a Use script, so the highlight labels it with its name even
    // while paused.
    Actor* lever = placed(3, ActorObject, 1.0f, 0.0f);
    lever->name = "Lever";
    MapScript use;
    use.activationType = kActivationUse;
    lever->mapScripts.push_back(use);
    session().update(0.5f);
    EXPECT_EQ(player_->getVariable(VarFood), 500.0);
    EXPECT_EQ(player_->getVariable(VarHealth), 50.0);
    EXPECT_EQ(session().statusEffects[0].timeLeft, 1.0);
    EXPECT_EQ(lever->floatingText, "Lever");
    world_->setPaused(false);
    session().update(0.5f);
    // Unpaused, 0.5 s heals 1 x 4 x 0.5 = 2 and takes the effect from 1.0 to 0.5.
    EXPECT_EQ(player_->getVariable(VarHealth), 52.0);
    EXPECT_NEAR(session().statusEffects[0].timeLeft, 0.5, 1e-9);
}

TEST_F(SessionUpdateSteps, AnUnusedAttackReticleLeavesTheScene) {
    ASSERT_NE(world_->reticle, nullptr);
    // Added to a render layer while nothing uses it; the update detaches it from its parent.
    view_->renderLayers[4].addChild(world_->reticle);
    session().update(0.016f);
    EXPECT_EQ(world_->reticle->getParent(), nullptr);
}

} // namespace
