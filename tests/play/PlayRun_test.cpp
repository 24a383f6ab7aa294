// The real program played from scripts under the play driver: the road of a new game
// (road.play), the demo world played for a while (world.play), Marra's quest played to its
// end by a new character (quest.play), Marra found by the game's own words (newcomer.play),
// Warden Hesk still on the gate road after five minutes away (hesk.play), where Tobin trades
// said by the notice, no unseen archer and the jetty's rails (landing.play), a new user's first start
// through to the editor (editor.play), the feedback form against the loopback web server
// (feedback.play), a first start
// without options, and the driver's own failure paths. Each run keeps its pictures and logs
// in build/test-artefacts/play/<name>/.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "script/ScriptDefinitions.h"
#include "support/PlayRunner.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "support/TestWebServer.h"
#include "support/ZipWriter.h"
#include "world/World.h"

namespace {

namespace fs = std::filesystem;
using playtest::readPicture;

const std::string kScripts = std::string(TALLOWFEN_SOURCE_DIR) + "/tests/play/";

std::string describe(const playtest::PlayResult& r) {
    return "exit " + std::to_string(r.exitCode) + (r.exited ? "" : " (did not end by itself)") + "\nstderr:\n" +
           r.errors + "\nartefacts: " + r.artefacts;
}

bool endsWith(const std::string& text, const std::string& tail) {
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

// The road's picture of that name ("NN_<name>.png", whatever its number); empty facts when
// there is none.
playtest::PictureFacts pictureNamed(const std::string& artefacts, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(artefacts, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() == name.size() + 7 && std::isdigit(static_cast<unsigned char>(file[0])) &&
            std::isdigit(static_cast<unsigned char>(file[1])) && file[2] == '_' && endsWith(file, "_" + name + ".png"))
            return readPicture(entry.path().string());
    }
    return {};
}

double meanBrightness(const playtest::PictureFacts& p) {
    double sum = 0.0;
    for (size_t i = 0; i + 3 < p.bgra.size(); i += 4) sum += p.bgra[i] + p.bgra[i + 1] + p.bgra[i + 2];
    return p.bgra.empty() ? 0.0 : sum / static_cast<double>(p.bgra.size() / 4 * 3);
}

// Pixels of skin, leather and hair in the square of the picture around (cx, cy): red well
// above blue and above green. The ground of the causeway and the fallback picture (grey and
// green squares) have none.
int warmPixels(const playtest::PictureFacts& p, int cx, int cy, int half) {
    int count = 0;
    for (int y = std::max(0, cy - half); y < std::min(p.height, cy + half); ++y) {
        for (int x = std::max(0, cx - half); x < std::min(p.width, cx + half); ++x) {
            const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
            const int b = p.bgra[i], g = p.bgra[i + 1], r = p.bgra[i + 2];
            if (r > b + 60 && r > g + 15) ++count;
        }
    }
    return count;
}

TEST(PlayRun, TheRoadOfANewGameFromTheTitleToAQuickLoadAndBackOut) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "road.play";
    run.name = "road";
    // Three to six minutes: eight map loads and some two hundred steps of walking. Played
    // once: the game runs on the driver's play clock, a frame's time a frame, so the bots
    // walk the same ways on a loaded machine as on an idle one, and every wait is the game's;
    // a loaded machine draws fewer frames a second and takes longer, up to near the play
    // label's 900 s.
    run.secondsAllowed = 800;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    EXPECT_TRUE(endsWith(r.log, "Game engine: Stopped\n")) << r.log;
    // The driver's copy of the log beside the pictures ends the same way.
    EXPECT_TRUE(endsWith(testsupport::readFile(r.artefacts + "/log.txt"), "Game engine: Stopped\n"));

    // Each picture is a whole window's frame with something drawn on it, every step's picture
    // as wide and as tall as the window. (The window has been seen to come up 1024 wide on a
    // loaded machine, so the width is held to the first frame's.)
    const auto picture = [&r](const std::string& name) { return pictureNamed(r.artefacts, name); };
    const int width = picture("title").width;
    EXPECT_GE(width, 1024);
    const char* const pictures[] = {"title",        "home",       "walked",     "document",   "marra_talks",
                                    "quest_log",    "yard",       "fought",     "trade",      "traded",
                                    "saved",        "loaded",     "eelmarsh",   "home_again", "pause",
                                    "area_map",     "before_slot_save",         "game_saved", "slot_loaded",
                                    "quick_loaded_from_title"};
    for (const char* name : pictures) {
        const playtest::PictureFacts p = picture(name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(r.artefacts, ec)) {
        const std::string file = entry.path().filename().string();
        if (!endsWith(file, ".png")) continue;
        const playtest::PictureFacts p = readPicture(entry.path().string());
        EXPECT_EQ(p.width, width) << file;
        EXPECT_EQ(p.height, 720) << file;
    }
    EXPECT_NE(picture("title").bgra, picture("home").bgra) << "the title and the start map look the same";
    EXPECT_NE(picture("marra_talks").bgra, picture("quest_log").bgra);
    EXPECT_NE(picture("walked").bgra, picture("document").bgra) << "the notice did not open over the game";
    // The camera followed the player to the middle of the window, where its body is drawn
    // from its own pictures: skin and leather there, none on the gravel around it.
    const playtest::PictureFacts walked = picture("walked");
    const int cx = walked.width / 2, cy = walked.height / 2;
    EXPECT_GE(warmPixels(walked, cx, cy, 20), 40) << "no body in the middle of the walked picture";
    for (const auto& [x, y] :
         {std::pair{cx - 100, cy}, std::pair{cx + 100, cy}, std::pair{cx, cy - 100}, std::pair{cx, cy + 100}})
        EXPECT_LT(warmPixels(walked, x, y, 20), 10) << x << ", " << y << " in the walked picture";
    EXPECT_LT(meanBrightness(picture("pause")), meanBrightness(picture("home_again")))
        << "the pause menu should darken the game behind it";
    // What a player sees after every load: the game as it was, never darker than the picture
    // before the save by more than the pause menu's veil (160 of 255) would make it. The quick
    // save is loaded twice: in play, and from the title's Load Game page.
    constexpr double kPauseShade = (255.0 - 160.0) / 255.0;
    for (const auto& [before, after] : {std::pair{"saved", "loaded"}, std::pair{"before_slot_save", "slot_loaded"},
                                        std::pair{"saved", "quick_loaded_from_title"}}) {
        const double was = meanBrightness(picture(before));
        const double is = meanBrightness(picture(after));
        EXPECT_GE(is, was * kPauseShade) << after << " is much darker than " << before;
    }
}

// The demo world as a player who takes their time meets it: the character sheet's Stats
// tab, every page of the Causeway Notice (at the usual text size and at the smallest, where
// no page is blank), the yard's Bog Hound fought under the willows (the
// player in sight under a willow's crown, and the health back with the food after the
// bites), a bow and arrows bought from the chandler and the
// bow taken in hand, Sedge Hollow's Mireling Skulker attacked from beyond the player's sight
// (the player stands, keeps the attack and looses nothing) and shot from within it (it falls,
// an arrow is gone), the way home from the Eelmarsh arriving by the East Gate, half an hour of the
// game's clock run by the time-lapse key, and Marra found and talked to after all that.
// Played once: each step waits for what it needs, so the first play passes.
TEST(PlayRun, TheDemoWorldAfterALongWhileEveryPageFitsABowIsSoldAndMarraIsThere) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "world.play";
    run.name = "world";
    // About four minutes alone on two idle cores, five and a half beside the other tests
    // (the yard's fight and the rest after it some 50 s): as much room as the quest's run.
    run.secondsAllowed = 800;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    EXPECT_TRUE(endsWith(r.log, "Game engine: Stopped\n")) << r.log;
    // Beside a willow's trunk, under its crown, the player's body still shows in the middle
    // of the window, where the camera keeps it: skin and leather between the fronds and
    // through them. A crown that hides whoever stands under it leaves none there.
    for (const char* name : {"notice_smallest_1", "notice_smallest_2", "notice_smallest_7"}) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
    const playtest::PictureFacts underWillow = pictureNamed(r.artefacts, "under_willow");
    ASSERT_TRUE(underWillow.read) << r.artefacts;
    EXPECT_GE(warmPixels(underWillow, underWillow.width / 2, underWillow.height / 2, 20), 12)
        << "the player is lost under the willow's crown in " << r.artefacts;
}

// Marra's quest, the first a new player gets, played to its end by a new character at the
// difficulty recommended for new players: Marra sends the player to Warden Hesk, who walks
// out with them; the two Bog Hounds by the first basket are fought with the starting knife,
// the player rests on the food, the second basket is taken at the edge of the Mirelings'
// sight and the third from the herons' pool; home through the west gate, Marra takes the
// baskets and pays, and the quest log shows the quest completed.
TEST(PlayRun, ANewCharacterFinishesMarrasQuestWithTheDemosOwnItems) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "quest.play";
    run.name = "quest";
    // About six minutes on an idle machine (the rest after the hounds' fight some 90 s).
    run.secondsAllowed = 800;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    EXPECT_TRUE(endsWith(r.log, "Game engine: Stopped\n")) << r.log;
    for (const char* name : {"marra_names_hesk", "first_basket", "third_basket", "quest_done"}) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
}

// A new player who knows nothing finds Marra by the game's own words (newcomer.play): the
// wardens' notice and the reedcutter by the spawn point say she lives at the west moorings
// down the track by the signpost; the script walks only there and finds her, takes her
// quest, and the quest log shows her directions.
TEST(PlayRun, ANewPlayerFindsMarraByTheGamesOwnWords) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "newcomer.play";
    run.name = "newcomer";
    // About a minute and a half on an idle machine.
    run.secondsAllowed = 400;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    for (const char* name : {"notice", "pell_points", "signpost", "marra_asks", "quest_log"}) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
}

// Warden Hesk keeps the gate road (hesk.play): a new player sees him on it from the yard,
// lets five minutes of play pass back along the causeway out of his sight, and walks the
// road Marra's words and the quest log name; he stands there within talking distance and
// joins.
TEST(PlayRun, WardenHeskIsOnTheGateRoadAfterFiveMinutesAway) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "hesk.play";
    run.name = "hesk";
    // About a minute on an idle core: the five minutes pass by the time-lapse key (450
    // frames, where a plain wait would draw 9000).
    run.secondsAllowed = 400;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    for (const char* name : {"hesk_on_the_road", "five_minutes_later", "hesk_after_five_minutes"}) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
}

// Three things a new player met on the demo world (landing.play): the wardens' notice says
// where Tobin the Chandler trades; the player who walks
// up to the Mirelings' rise and back loses no health by the small pond south of the fork,
// where an archer below the window's edge shot the player; the mouse held past the jetty's east end stops the player at its rail, and held on the
// bank west of the water walks the player back out within a few seconds.
TEST(PlayRun, TheNoticeSaysWhereTobinTradesNoArcherShootsUnseenAndTheJettyKeepsThePlayer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "landing.play";
    run.name = "landing";
    run.secondsAllowed = 400;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    for (const char* name : {"where_tobin_trades", "by_the_small_pond", "jetty_end", "back_on_the_bank"}) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
}

// The way home on the world map (wayhome.play): after a new game, Warden Hesk in the party,
// the Eelmarsh's waymark takes the player to Sedge Hollow, whose waymark, clicked once with
// Hesk between it and the player, is reached and opens a world map that shows Tallowfen,
// where the game began; a click on it takes the player home.
TEST(PlayRun, AWaymarksWorldMapShowsTallowfenAndTakesThePlayerHome) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "wayhome.play";
    run.name = "wayhome";
    run.secondsAllowed = 400;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    for (const char* name : {"hesk_between", "world_map_home", "home_from_the_world_map"}) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
}

// The bots of a map of the game folder, loaded as the game loads it: per bot its race, its
// dialogue's texts and its scripts' actions (the definition id, then the parameters'
// texts); nullopt when it does not load.
struct MapBot {
    int32_t raceId;
    std::vector<std::string> lines;
    std::vector<std::vector<std::string>> actions;
};
// How many actors of the map ("mainmod/maps/<map>" of the game folder) have the name, as
// the game loads it; -1 when the map does not load.
int countActorsNamed(const std::string& gameFolder, const std::string& map, const std::string& name) {
    const fs::path was = fs::current_path();
    fs::current_path(gameFolder);
    testsupport::activateMainModForTests();
    World* world = new World(nullptr, false);
    currentWorld = world;
    int count = -1;
    if (loadWorld(world, "mainmod/maps/" + map)) {
        count = 0;
        for (const Actor* actor : world->actors)
            if (actor && actor->getDisplayName(false) == name) ++count;
    }
    currentWorld = nullptr;
    delete world;
    getGameLog().flush();
    getModConfig().initializeMod(ModInfo());
    fs::current_path(was);
    return count;
}

std::optional<std::vector<MapBot>> botsOf(const std::string& gameFolder, const std::string& map) {
    const fs::path was = fs::current_path();
    fs::current_path(gameFolder);
    testsupport::activateMainModForTests();
    World* world = new World(nullptr, false);
    currentWorld = world;
    std::optional<std::vector<MapBot>> bots;
    if (loadWorld(world, "mainmod/maps/" + map)) {
        bots.emplace();
        for (const Actor* actor : world->actors) {
            if (!actor || actor->type != ActorBot) continue;
            MapBot bot{actor->getRaceId(), {}, {}};
            for (const DialogueNode& node : actor->dialogue) bot.lines.push_back(node.text);
            for (const MapScript& script : actor->mapScripts)
                for (const ScriptComponent& action : script.actions) {
                    std::vector<std::string> texts{std::to_string(action.definitionId)};
                    for (const StoredScriptParameter& p : action.parameters) texts.push_back(p.text);
                    bot.actions.push_back(std::move(texts));
                }
            bots->push_back(std::move(bot));
        }
    }
    currentWorld = nullptr;
    delete world;
    getGameLog().flush();
    getModConfig().initializeMod(ModInfo());
    fs::current_path(was);
    return bots;
}
// The bots of the race; with `lines`, only those whose dialogue is exactly these lines.
int countBots(const std::vector<MapBot>& bots, int32_t raceId,
              const std::optional<std::vector<std::string>>& lines = std::nullopt) {
    int n = 0;
    for (const MapBot& b : bots)
        if (b.raceId == raceId && (!lines || b.lines == *lines)) ++n;
    return n;
}

// The share of the picture's row y in the colour (within 3 a channel); 0 without the row.
double shareOfRowIn(const playtest::PictureFacts& p, int y, int r, int g, int b) {
    if (y < 0 || y >= p.height || p.width <= 0) return 0.0;
    int count = 0;
    for (int x = 0; x < p.width; ++x) {
        const size_t i = (static_cast<size_t>(y) * p.width + x) * 4;
        if (std::abs(p.bgra[i] - b) <= 3 && std::abs(p.bgra[i + 1] - g) <= 3 && std::abs(p.bgra[i + 2] - r) <= 3)
            ++count;
    }
    return static_cast<double>(count) / p.width;
}

// A new user's first start through to the editor: the first-run questions as a fresh store
// shows them, the launcher, the title, the editor on the demo's home map, a bot added and
// made another race through the race picker, its dialogue editor opened and closed twice, a
// script whose action's race is set through the race picker, the
// map saved under a new name, a test play and back, a second save, and out through the
// title and the launcher. The game folder is a developer copy, so the editor saves into it;
// what it saved is checked there after the run.
TEST(PlayRun, ANewUsersFirstStartThroughTheEditorSavesAndTestPlaysAMap) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "editor.play";
    run.name = "editor";
    run.firstStart = true;
    run.prepareGame = [](const std::string& game) {
        testsupport::writeFile(game + "/devVersion.txt", "");
        fs::remove(game + "/data/webserver.txt");
        // A damaged map for the toolbar's Load: the home map cut in the middle.
        const std::string home = testsupport::readFile(game + "/mainmod/maps/home.map");
        testsupport::writeFile(game + "/mainmod/maps/cut_home.map", home.substr(0, home.size() / 2));
    };
    const std::string shipped = std::string(TALLOWFEN_GAME_DIR) + "/mainmod/maps/";
    bool checked = false;
    run.afterRun = [&](const std::string& game, const std::string& home) {
        checked = true;
        const std::string maps = game + "/mainmod/maps/";
        ASSERT_TRUE(fs::exists(maps + "e2e_home.map")) << "the map saved under its new name";
        EXPECT_TRUE(fs::exists(maps + "editor_run.map")) << "the test play's copy";
        EXPECT_EQ(testsupport::readFile(maps + "home.map"), testsupport::readFile(shipped + "home.map"))
            << "the loaded map was changed";
        // The damaged map's failed load kept the open map and its name: the save after it
        // wrote e2e_home (checked below: the bot is there), never the damaged file.
        const std::string homeMap = testsupport::readFile(shipped + "home.map");
        EXPECT_EQ(testsupport::readFile(maps + "cut_home.map"), homeMap.substr(0, homeMap.size() / 2))
            << "the save after the failed load wrote over the damaged map";
        // The bot added was made a Grey Heron (race 6) through the picker, and its dialogue
        // editor, opened and closed twice, left it the one line a new dialogue starts with.
        const auto homeBots = botsOf(game, "home.map");
        ASSERT_TRUE(homeBots) << "home.map does not load";
        const auto savedBots = botsOf(game, "e2e_home.map");
        ASSERT_TRUE(savedBots) << "e2e_home.map does not load";
        EXPECT_EQ(savedBots->size(), homeBots->size() + 1);
        EXPECT_EQ(countBots(*savedBots, 1), countBots(*homeBots, 1)) << "the new bot is still of the race it was made with";
        EXPECT_EQ(countBots(*savedBots, 6), countBots(*homeBots, 6) + 1);
        const std::vector<std::string> hello = {"\"Hello!\""};
        EXPECT_EQ(countBots(*savedBots, 6, hello), countBots(*homeBots, 6, hello) + 1)
            << "the dialogue editor's openings changed the new bot's dialogue";
        // Its script's one action makes a bot a Mire Toad: the race chosen through the row's
        // "set" button and the race picker, kept by the save.
        ModConfig& config = getModConfig();
        const std::string exeFolder = config.exeFolder;
        config.exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        config.exeFolder = exeFolder;
        const ScriptDefinition* changeRace = getScriptDefinitions().findActionByName("changeBotRace");
        ASSERT_NE(changeRace, nullptr);
        const std::vector<std::vector<std::string>> toad = {{std::to_string(changeRace->id), "Mire Toad"}};
        int herons = 0;
        for (const MapBot& bot : *savedBots)
            if (bot.raceId == 6 && bot.lines == hello && bot.actions == toad) ++herons;
        EXPECT_EQ(herons, 1) << "the new bot's script does not make a bot a Mire Toad";
        // The object named in its Name box, the box left at once by another tab.
        EXPECT_EQ(countActorsNamed(game, "e2e_home.map", "Heron Stone"), 1) << "the typed name was lost";
        // The second save kept the first one's map as a dated backup.
        int backups = 0;
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(home + "/Documents/Tallowfen/map_backup", ec)) {
            const std::string file = entry.path().filename().string();
            if (file.rfind("e2e_home.map_", 0) == 0 && endsWith(file, ".backup")) ++backups;
        }
        EXPECT_GE(backups, 1) << "no backup of e2e_home.map";
        // The first-run questions were answered as they came up: both switches on.
        const std::string options = testsupport::readFile(home + "/.config/Tallowfen/Software_Tallowfen.reg");
        for (const char* entry : {"n askedUpdateAndModListQuestion=1\n", "n modsEnabled=1\n", "n disableUpdater=0\n"})
            EXPECT_NE(options.find(entry), std::string::npos) << entry << options;
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describe(r);
    EXPECT_TRUE(checked);
    EXPECT_TRUE(endsWith(r.log, "Game engine: Stopped\n")) << r.log;

    const auto picture = [&r](const std::string& name) { return pictureNamed(r.artefacts, name); };
    const char* const pictures[] = {"first_run", "launcher",    "title",     "browser",    "home_in_editor",
                                    "bot_added", "race_picker", "save_as",   "test_play",  "back_in_editor",
                                    "damaged_load", "damaged_kept", "stroke", "saved", "reloaded",
                                    "script_race_picker", "script_race_row"};
    for (const char* name : pictures) {
        const playtest::PictureFacts p = picture(name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_EQ(p.width, 1280) << name;
        EXPECT_EQ(p.height, 720) << name;
        EXPECT_FALSE(p.uniform) << name;
    }
    EXPECT_NE(picture("launcher").bgra, picture("title").bgra) << "the launcher and the title look the same";
    // The floor stroke beside water showed the water as the reload of the saved map does: no
    // block of water is lighter or darker than after the reload (beyond the water's ripple,
    // which moves between the two pictures). Water: the pixels bluer than red in both
    // pictures (mud and grass are redder than blue); a block counts when half of it is water.
    {
        const playtest::PictureFacts stroke = picture("stroke");
        const playtest::PictureFacts reloaded = picture("reloaded");
        ASSERT_EQ(stroke.bgra.size(), reloaded.bgra.size());
        constexpr int kBlock = 40;
        const auto water = [](const playtest::PictureFacts& p, size_t i) { return p.bgra[i] > p.bgra[i + 2] + 8; };
        double worst = 0.0;
        int worstX = -1, worstY = -1, blocks = 0;
        for (int by = kBlock; by + kBlock <= stroke.height; by += kBlock)
            for (int bx = 0; bx + kBlock <= stroke.width; bx += kBlock) {
                double before = 0.0, after = 0.0;
                int count = 0;
                for (int y = by; y < by + kBlock; ++y)
                    for (int x = bx; x < bx + kBlock; ++x) {
                        const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(stroke.width) + static_cast<size_t>(x)) * 4;
                        if (!water(stroke, i) || !water(reloaded, i)) continue;
                        before += stroke.bgra[i] + stroke.bgra[i + 1] + stroke.bgra[i + 2];
                        after += reloaded.bgra[i] + reloaded.bgra[i + 1] + reloaded.bgra[i + 2];
                        ++count;
                    }
                if (count < kBlock * kBlock / 2) continue;
                ++blocks;
                const double d = std::abs(before - after) / (3.0 * count);
                if (d > worst) {
                    worst = d;
                    worstX = bx;
                    worstY = by;
                }
            }
        // The reload shows some 24 such blocks (both pools); water of another colour after the
        // stroke is no longer bluer than red there.
        EXPECT_GE(blocks, 12) << "the water after the stroke is not the colour the reload shows";
        EXPECT_LT(worst, 12.0) << "the water at " << worstX << "," << worstY << " after the stroke differs from the reload";
    }
    // The editor's toolbar row runs across the top of the window in its dark grey (over half
    // of the top row: the icon buttons take the rest); the test play shows the game there.
    for (const char* name : {"home_in_editor", "back_in_editor", "damaged_kept", "saved"})
        EXPECT_GE(shareOfRowIn(picture(name), 0, 0x32, 0x32, 0x32), 0.5) << name << ": no toolbar at the top";
    EXPECT_LT(shareOfRowIn(picture("test_play"), 0, 0x32, 0x32, 0x32), 0.1) << "the toolbar over the test play";
}

TEST(PlayRun, ALineThatNeverComesFailsInItsTimeoutWithAPictureAndTheLine) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string folder = testsupport::makeTempFolder("play-script-");
    const std::string script = folder + "/never.play";
    testsupport::writeFile(script,
                           "# a line the game never writes\n"
                           "click \"Play Tallowfen!\" timeout 60\n"
                           "wait-log \"Ready to play.\" timeout 60\n"
                           "picture title\n"
                           "wait-log \"The fen is dry today\" timeout 2\n"
                           "click \"Exit\"\n"
                           "expect-shown \"Play Tallowfen!\"\n"
                           "click \"Exit\"\n");
    playtest::PlayRun run;
    run.script = script;
    run.name = "never";
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 3) << describe(r);
    EXPECT_NE(r.errors.find("Play test failed at line 5: wait-log \"The fen is dry today\" timeout 2: \"The fen is "
                            "dry today\" did not come in the log within 2 s"),
              std::string::npos)
        << describe(r);
    EXPECT_TRUE(fs::exists(r.artefacts + "/01_title.png"));
    const playtest::PictureFacts fail = readPicture(r.artefacts + "/fail_02.png");
    ASSERT_TRUE(fail.read) << r.artefacts;
    EXPECT_EQ(fail.width, 1280);
    EXPECT_NE(testsupport::readFile(r.artefacts + "/log.txt").find("Play test failed at line 5"), std::string::npos);
    fs::remove_all(folder);
}

// What the player carried and where it stood, noted under a name and compared later: the
// same frame passes, and after a walk the check fails naming where the player stands now.
TEST(PlayRun, ARememberedPlaceThePlayerLeftFailsWithWhereItStandsNow) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string folder = testsupport::makeTempFolder("play-script-");
    const std::string script = folder + "/remembered.play";
    testsupport::writeFile(script,
                           "click \"Play Tallowfen!\" timeout 60\n"
                           "wait-log \"Ready to play.\" timeout 60\n"
                           "click \"New Game\"\n"
                           "type \"Wren\"\n"
                           "click \"Continue\"\n"
                           "click \"Warlord\"\n"
                           "click \"Continue\"\n"
                           "click \"gui/splus0.png\"\n"
                           "click \"Create Character\"\n"
                           "wait-log \"startSinglePlayerGame home.map\" timeout 60\n"
                           "wait-log \"Ready to play.\" timeout 60\n"
                           "expect \"playerVariableEquals(money,20)\"\n"
                           "wait 1\n"
                           "remember start\n"
                           "expect-remembered start timeout 1\n"
                           "hold WalkRight 2\n"
                           "expect-moved\n"
                           "expect-remembered start timeout 1\n");
    playtest::PlayRun run;
    run.script = script;
    run.name = "remembered";
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 3) << describe(r);
    const std::string failure = "Play test failed at line 18: expect-remembered start timeout 1: the player stands at ";
    const size_t at = r.errors.find(failure);
    ASSERT_NE(at, std::string::npos) << describe(r);
    // Where it stands, how far from where it stood, and no other difference: the walk
    // changed nothing in the bag or the purse.
    const std::string rest = r.errors.substr(at + failure.size(), r.errors.find('\n', at) - at - failure.size());
    EXPECT_NE(rest.find(" from "), std::string::npos) << rest;
    EXPECT_EQ(rest.find("bag slot"), std::string::npos) << rest;
    EXPECT_EQ(rest.find("coins"), std::string::npos) << rest;
    EXPECT_TRUE(endsWith(rest, " within 1 s")) << rest;
    fs::remove_all(folder);
}

// A new user's very first start, without an options file: full screen at the display's
// size, the first-run questions (their layout checked) answered, the title, and a clean end.
TEST(PlayRun, ANewUsersFirstStartWithoutOptionsReachesTheTitle) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string folder = testsupport::makeTempFolder("play-script-");
    const std::string script = folder + "/first.play";
    testsupport::writeFile(script,
                           "expect-shown \"All done, let's play already!\" timeout 90\n"
                           "check-layout\n"
                           "click \"All done, let's play already!\"\n"
                           "click \"Play Tallowfen!\" timeout 90\n"
                           "wait-log \"Ready to play.\" timeout 90\n"
                           "picture title\n"
                           "quit\n");
    playtest::PlayRun run;
    run.script = script;
    run.name = "first_start";
    run.optionsFile = false;
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 0) << describe(r) << "\n" << r.log;
    EXPECT_NE(r.log.find("Graphics: Start full screen\n"), std::string::npos) << r.log;
    EXPECT_EQ(r.log.find("Failed to create device"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("Ready to play."), std::string::npos) << r.log;
    EXPECT_TRUE(endsWith(r.log, "Game engine: Stopped\n")) << r.log;
    const playtest::PictureFacts title = readPicture(r.artefacts + "/01_title.png");
    ASSERT_TRUE(title.read) << r.artefacts;
    EXPECT_FALSE(title.uniform);
    fs::remove_all(folder);
}

// The line of the script that holds the text, from 1; 0 when none does.
int lineHolding(const std::string& script, const std::string& text) {
    const std::string all = testsupport::readFile(script);
    int line = 1;
    for (size_t start = 0; start < all.size(); ++line) {
        const size_t end = std::min(all.find('\n', start), all.size());
        if (all.compare(start, end - start, text) == 0) return line;
        start = end + 1;
    }
    return 0;
}

// A game copy without its start map: the new game's start shows the error box, and the run
// fails there, in step 2, with a picture of the box.
TEST(PlayRun, AGameWithoutItsStartMapFailsAtTheNewGameOnTheShownError) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    playtest::PlayRun run;
    run.script = kScripts + "road.play";
    run.name = "no_home_map";
    run.prepareGame = [](const std::string& game) { fs::remove(game + "/mainmod/maps/home.map"); };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 3) << describe(r);
    const int line = lineHolding(run.script, "wait-log \"startSinglePlayerGame home.map\" timeout 60");
    ASSERT_GT(line, 0);
    EXPECT_NE(r.errors.find("Play test failed at line " + std::to_string(line) +
                            ": wait-log \"startSinglePlayerGame home.map\" timeout 60: an error box is shown"),
              std::string::npos)
        << describe(r);
    EXPECT_TRUE(fs::exists(r.artefacts + "/01_title.png"));
    const playtest::PictureFacts fail = readPicture(r.artefacts + "/fail_02.png");
    ASSERT_TRUE(fail.read) << r.artefacts;
    EXPECT_FALSE(fail.uniform);
}

// A script the driver cannot read stops the program at its first bad line, before any
// input is made up from it.
TEST(PlayRun, ABadScriptLineStopsTheProgramAtThatLine) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const std::string folder = testsupport::makeTempFolder("play-script-");
    const std::string script = folder + "/bad.play";
    testsupport::writeFile(script, "click \"Play Tallowfen!\" timeout 60\nwait-log \"Ready to play.\"\n\nclick ground 3\n"
                                   "click \"Exit\"\n");
    playtest::PlayRun run;
    run.script = script;
    run.name = "bad_line";
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describe(r);
    EXPECT_EQ(r.exitCode, 3) << describe(r);
    EXPECT_NE(r.errors.find("Play test failed at line 4: script: the ground point needs two coordinates"),
              std::string::npos)
        << describe(r);
    fs::remove_all(folder);
}

// The launcher's mod browser played against the loopback web server: the list fetched once
// mods are turned on, the package fetched once when the player clicks the entry, the like
// clicked; every page on the way passes the layout check.
TEST(PlayRun, TheModBrowserInstallsAndLikesAModFromTheLoopbackServer) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    testsupport::ZipWriter zip;
    zip.addFile("script/installed.txt", "x");
    zip.addFile("maps/lights.map", "a map");
    const std::string folder = testsupport::makeTempFolder("browser-play-");
    ASSERT_TRUE(zip.save(folder + "/7.zip"));
    const std::string package = testsupport::readFile(folder + "/7.zip");
    fs::remove_all(folder);
    const std::string list = "<mod><id>7</id><name>Marsh Lights</name><modder>Reedwright</modder><type>mod</type>"
                             "<desc>Lanterns drift over the reeds at night.</desc><date>1700000000</date>"
                             "<likes>4</likes><downloads>17</downloads><filesize>" +
                             std::to_string(package.size()) + "</filesize><file>" + server.base() +
                             "pkg/7.zip?id=7</file></mod>\n";
    server.setRoutes({{"/tallowfen_data/mods/", testsupport::WebRoute(200, list)},
                      {"/pkg/7.zip", testsupport::WebRoute(200, package)},
                      {"/tallowfen_data/like/", testsupport::WebRoute(200, "ok")}});
    playtest::PlayRun run;
    run.script = kScripts + "browser.play";
    run.name = "browser";
    run.secondsAllowed = 240;
    run.prepareGame = [&](const std::string& game) {
        testsupport::writeFile(game + "/data/webserver.txt", server.base() + "\n");
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    EXPECT_TRUE(r.exited && r.exitCode == 0) << describe(r);
    std::size_t lists = 0, packages = 0;
    for (const auto& request : server.requests()) {
        lists += request.path == "/tallowfen_data/mods/" ? 1 : 0;
        packages += request.path == "/pkg/7.zip" ? 1 : 0;
    }
    EXPECT_EQ(lists, 1u);
    EXPECT_EQ(packages, 1u);
}

// The feedback form's multi-line box played against the loopback web server: three lines
// typed, the caret moved up a line and a word put there, an address typed into the email box;
// the server receives the three lines with the word in its place and the address, once. The
// form with a text taller than its box passes the layout check (the script's check-layout)
// and is cancelled without sending.
TEST(PlayRun, TheFeedbackFormSendsThreeLinesWithAWordPutInTheMiddleOne) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    testsupport::TestWebServer server;
    std::string why;
    ASSERT_TRUE(server.start(why)) << why;
    server.setRoutes({{"/tallowfen_data/feedback/", testsupport::WebRoute(200, "VALID\nThank you for the lights!\n")}});
    playtest::PlayRun run;
    run.script = kScripts + "feedback.play";
    run.name = "feedback";
    run.secondsAllowed = 240;
    run.prepareGame = [&](const std::string& game) {
        testsupport::writeFile(game + "/data/webserver.txt", server.base() + "\n");
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    EXPECT_TRUE(r.exited && r.exitCode == 0) << describe(r);
    std::vector<std::string> feedback, email;
    for (const auto& request : server.requests()) {
        if (request.path != "/tallowfen_data/feedback/") continue;
        for (const testsupport::WebPart& part : request.parts) {
            if (part.name == "feedback") feedback.push_back(part.data);
            if (part.name == "email") email.push_back(part.data);
        }
    }
    EXPECT_EQ(feedback, std::vector<std::string>{"Lights over the marsh:\na lamp that shines low\na lamp"});
    EXPECT_EQ(email, std::vector<std::string>{"wren@fen.example"});
    for (const char* name : {"three_lines", "taller_than_the_box"}) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_FALSE(p.uniform) << name;
    }
}

} // namespace
