// Screens a player or a modder reaches that the longer plays pass by, each visited from a
// script under the play driver with real input, text typed into its boxes, its tooltips
// shown, the layout check and a picture: the title's pages and a new game's windows
// (screens.play), the village's chest, steal and trade questions (village.play), and the
// editor's panels and pickers (editorpanels.play). Each run keeps its pictures and logs in
// build/test-artefacts/play/<name>/.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/Animation.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "platform/CrashHook.h"
#include "support/PlayRunner.h"
#include "support/TempFolder.h"
#include "support/TestMods.h"
#include "world/World.h"

namespace playscreens {

namespace fs = std::filesystem;

const std::string kScripts = std::string(TALLOWFEN_SOURCE_DIR) + "/tests/play/";

std::string describeRun(const playtest::PlayResult& r) {
    return "exit " + std::to_string(r.exitCode) + (r.exited ? "" : " (did not end by itself)") + "\nstderr:\n" +
           r.errors + "\nartefacts: " + r.artefacts;
}

// The run's picture of that name ("NN_<name>.png", whatever its number).
playtest::PictureFacts pictureNamed(const std::string& artefacts, const std::string& name) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(artefacts, ec)) {
        const std::string file = entry.path().filename().string();
        if (file.size() == name.size() + 7 && std::isdigit(static_cast<unsigned char>(file[0])) &&
            std::isdigit(static_cast<unsigned char>(file[1])) && file.compare(2, name.size() + 1, "_" + name) == 0 &&
            file.compare(file.size() - 4, 4, ".png") == 0)
            return playtest::readPicture(entry.path().string());
    }
    return {};
}

// Every named picture was taken, as large as the window and not of one colour.
void expectPictures(const playtest::PlayResult& r, std::initializer_list<const char*> names) {
    for (const char* name : names) {
        const playtest::PictureFacts p = pictureNamed(r.artefacts, name);
        ASSERT_TRUE(p.read) << name << " in " << r.artefacts;
        EXPECT_EQ(p.width, 1280) << name;
        EXPECT_EQ(p.height, 720) << name;
        EXPECT_FALSE(p.uniform) << name;
    }
}

// What the editor's visits left in the map they saved ("mainmod/maps/<map>" of the game
// folder), loaded as the game loads it.
struct SavedPanels {
    bool loaded = false;
    std::string botOne;             // the display name of the actor of id 1
    int movedCorners = 0;           // terrain corners 2 units or more from their terrain's origin
    bool keyImage = false;          // an object's animation 3 "default sway" keys the object's picture
    std::map<int32_t, int> groups;  // members by outermost group
};
// The game folder made the working folder with its main content active and an empty world
// current for as long as it lives; all put back at its end.
struct GameFolderWorld {
    explicit GameFolderWorld(const std::string& gameFolder) {
        fs::current_path(gameFolder);
        testsupport::activateMainModForTests();
        world = new World(nullptr, false);
        currentWorld = world;
    }
    ~GameFolderWorld() {
        currentWorld = nullptr;
        delete world;
        getGameLog().flush();
        getModConfig().initializeMod(ModInfo());
        fs::current_path(was);
    }
    const fs::path was = fs::current_path();
    World* world = nullptr;
};
SavedPanels readSavedPanels(const std::string& gameFolder, const std::string& map) {
    const GameFolderWorld game(gameFolder);
    SavedPanels saved;
    saved.loaded = loadWorld(game.world, "mainmod/maps/" + map);
    for (const Actor* actor : saved.loaded ? game.world->actors : std::vector<Actor*>{}) {
        if (!actor) continue;
        if (actor->id == 1) saved.botOne = actor->getDisplayName(true);
        if (!actor->linkedIds.empty()) ++saved.groups[actor->linkedIds.back()];
        if (actor->type == ActorTerrain)
            for (const PolygonVertex& v : actor->getTerrainVertices().vertices)
                if (std::abs(v.x) >= 2.0f || std::abs(v.y) >= 2.0f) ++saved.movedCorners;
        for (const Animation& a : actor->animations)
            for (const AnimationTrack& track : a.index == 3 && a.name == "default sway" ? a.tracks
                                                                                       : std::vector<AnimationTrack>{})
                for (const Keyframe& k : track.keyframes)
                    if (k.texturePath.find("default.png") != std::string::npos) saved.keyImage = true;
    }
    return saved;
}

// Sets or clears the folder's immutable flag: nobody, not even the super-user, makes a file
// in it while it is set. False where the file system or the user cannot.
bool setImmutable(const std::string& folder, bool on) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    if (fd < 0) return false;
    int flags = 0;
    bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    if (done) {
        flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
        done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    }
    ::close(fd);
    return done;
}

// A developer copy whose main content folder cannot be written: read-only for a user, and
// immutable besides where the tests run as the super-user, who writes past the mode.
void lockMainContent(const std::string& game) {
    testsupport::writeFile(game + "/devVersion.txt", "");
    const std::string folder = game + "/mainmod";
    fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    if (::geteuid() == 0) setImmutable(folder, true);
}

// The report an earlier run's crash left in the player's documents, not yet decided on.
void leaveCrashReport(const std::string& home) {
    const std::string folder = home + "/Documents/Tallowfen/crash_reports/2026-12-01_10-15-00";
    fs::create_directories(folder);
    testsupport::writeFile(folder + "/" + platform::kCrashReportMarkFile, platform::kCrashReportMarkText);
    testsupport::writeFile(folder + "/report.txt",
                           "Version: 1.0\nSubject: Crash\nTime: 2026-12-01 10:15:00\nSignal: SIGSEGV\n"
                           "Reason: a read of address 0\nFiles:\n  log.txt (Log File)\n");
    testsupport::writeFile(folder + "/log.txt", "Game engine: Start game loop\n");
}

playtest::PlayResult play(const std::string& name, int seconds, bool developerCopy = false,
                          std::function<void(const std::string&, const std::string&)> afterRun = nullptr) {
    playtest::PlayRun run;
    run.afterRun = std::move(afterRun);
    run.script = kScripts + name + ".play";
    run.name = name;
    run.secondsAllowed = seconds;
    // A developer copy: the title offers the editor for the main content.
    if (developerCopy)
        run.prepareGame = [](const std::string& game) { testsupport::writeFile(game + "/devVersion.txt", ""); };
    return playtest::runPlay(run);
}

// The title's load list without saves, its options and key bindings (a walk key's tip),
// the new game's difficulty and attribute tips, the HUD's tip, the bag with an item's info
// box, its Messages and Crafting pages, the character sheet's Skills and Talents tabs, and
// the level-up window reached by the debug keys: its attribute page (every value clear of
// its name) and its talent page (the points line clear of the button).
//
// Before them the box that offers an earlier crash's report (declined, and so marked), and
// in a developer copy whose main content cannot be written the page that refuses the
// editor. After them the give-item picker of the debug keys hands out four papers, a quick
// save keeps them, and the title's Continue Game brings them back: the letter read in the
// two-page viewer, the drawing in the picture viewer, the map scrap's "New Area!" notice
// and the tale's screen-text slideshow.
TEST(PlayScreens, TheTitlesPagesAndANewGamesWindowsWithTheirTooltips) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    std::string decision;
    playtest::PlayRun run;
    run.script = kScripts + "screens.play";
    run.name = "screens";
    run.secondsAllowed = 300;
    run.prepareGame = lockMainContent;
    run.prepareHome = leaveCrashReport;
    run.afterRun = [&decision](const std::string& game, const std::string& home) {
        setImmutable(game + "/mainmod", false);
        fs::permissions(game + "/mainmod", fs::perms::owner_all, fs::perm_options::add);
        decision = testsupport::readFile(home + "/Documents/Tallowfen/crash_reports/2026-12-01_10-15-00/decision.txt");
    };
    const playtest::PlayResult r = playtest::runPlay(run);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    expectPictures(r, {"crash_report", "editor_refused", "load_empty", "title_options", "key_bindings_tip",
                       "difficulty_tip", "attribute_tip", "hud_tip", "item_info", "bag_messages", "bag_crafting",
                       "skills", "talents", "debug_keys", "new_level", "level_up_attributes", "level_up_talents",
                       "give_item_picker", "title_continue", "continued", "two_page_document", "picture_viewer",
                       "new_area", "slideshow", "slideshow_second"});
    EXPECT_EQ(decision, "declined\n");
    // The bag's pages differ: the knife lies on the first, not on the others.
    EXPECT_NE(pictureNamed(r.artefacts, "bag_messages").bgra, pictureNamed(r.artefacts, "talents").bgra);
}

// The Shed Chest beside the bag with its Take All tip, the question before a candle is taken
// from the chandler's table, and the chandler's wares with a bread's info box and the
// question of how many to buy; then the yard's Bog Hound attacked, its name under the mouse
// clear of "Cancel Combat".
TEST(PlayScreens, TheVillagesChestStealQuestionAndTradeQuestion) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const playtest::PlayResult r = play("village", 300);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    expectPictures(r, {"chest", "steal", "trade_item_info", "trade_quantity", "attack"});
}

// Tooltips and labels beside what they explain, at the usual text size and the largest: the
// difficulties' descriptions beside the new game's names (and under the options' row), the
// food counter's tooltip clear of its icon and count, every page of the Causeway Notice at
// the largest size, a hovered item's name by the minimap out of the minimap's corner, and
// the world map's "New Area!" notice with the compass whole in the window; each through the
// layout check.
TEST(PlayScreens, TooltipsAndLabelsStandBesideWhatTheyExplain) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const playtest::PlayResult r = play("tooltips", 300);
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    expectPictures(r, {"difficulty_first", "food", "item_by_minimap", "world_map", "options_row_largest",
                       "food_largest", "item_by_minimap_largest", "world_map_largest", "difficulty_first_largest",
                       "difficulty_last_largest", "notice_largest_1", "notice_largest_4", "notice_largest_7"});
}

// A bot named, its script editor with the condition and action pickers searched, a
// condition added, a tag typed, the item panel, a line typed into the dialogue editor, the
// portrait picker searched; an object's script tab (its buttons below the references line),
// its image picker searched and its model browser; an item's owner picker; the map
// settings' minimap and music pickers; the floor editor's texture picker (each name on its
// own tile); the toolbar's ID box; a terrain's vertex tools (a corner's tip, the corner
// dragged, its fine-tuning boxes, the height tool); an object's animation with its boxes,
// its part's keys and its image picker searched; a group boxed, made and exported, and
// imported again; the Save As browser with a name typed, New Map's question and the
// editor's exit question. The map saved on the way holds what the visits asked for.
TEST(PlayScreens, TheEditorsPanelsAndPickersWithTypedText) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    SavedPanels saved;
    bool exported = false;
    const playtest::PlayResult r =
        play("editorpanels", 300, true, [&](const std::string& game, const std::string&) {
            exported = fs::is_regular_file(game + "/mainmod/objects/reed_group.ob2");
            saved = readSavedPanels(game, "reedwater_panels.map");
        });
    ASSERT_TRUE(r.exited) << describeRun(r);
    EXPECT_EQ(r.exitCode, 0) << describeRun(r);
    EXPECT_EQ(r.errors.find("Play test failed"), std::string::npos) << describeRun(r);
    expectPictures(r, {"script_editor", "condition_picker", "condition_added", "action_picker", "tag_typed",
                       "item_panel", "dialogue_typed", "portrait_picker", "object_script_tab", "object_image_picker",
                       "object_model_browser", "owner_picker", "minimap_picker", "music_picker",
                       "floor_texture_picker", "id_box", "terrain_vertex_tip", "terrain_fine_tuning",
                       "terrain_height_tip", "terrain_height_tool", "animation_tip", "animation_key",
                       "animation_image_picker", "animation_image_chosen", "group_buttons", "group_made",
                       "export_typed", "import_browser", "imported", "save_as_typed", "new_map_question",
                       "exit_question"});
    // An undo with the script open opens it again where a click on its name does, beside the
    // 300-pixel list: no strip of the editor's green between them.
    const playtest::PictureFacts undone = pictureNamed(r.artefacts, "script_after_undo");
    ASSERT_TRUE(undone.read);
    int green = 0;
    for (int y = 200; y < std::min(undone.height, 700); ++y)
        for (int x = 302; x < std::min(undone.width, 390); ++x) {
            const size_t i = (static_cast<size_t>(y) * undone.width + x) * 4;
            const int b = undone.bgra[i], g = undone.bgra[i + 1], rd = undone.bgra[i + 2];
            green += g > rd + 60 && g > b + 60 ? 1 : 0;
        }
    EXPECT_EQ(green, 0) << "green pixels beside the script list after the undo";
    // The ID box found the bot (its panel came up); the group went out as an object file
    // and came back in as a second group of as many actors, with the moved terrain corner
    // and the keyed picture in both.
    EXPECT_TRUE(exported);
    ASSERT_TRUE(saved.loaded);
    EXPECT_EQ(saved.botOne, "Reed Warden");
    ASSERT_EQ(saved.groups.size(), 2u);
    EXPECT_GE(saved.groups.begin()->second, 2);
    EXPECT_EQ(saved.groups.begin()->second, saved.groups.rbegin()->second);
    EXPECT_EQ(saved.movedCorners, 2);
    EXPECT_TRUE(saved.keyImage);
}

} // namespace playscreens
