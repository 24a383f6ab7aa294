// The title and pause menu through the engine's frames on the scripted view: a small mod
// whose main content has "menu.map", a start map and a race for the player; fixed frame
// times, keys and clicks given per frame, boxes answered by the test, and the GUI's draw
// lists read just before each frame's GUI pass. Clicks go to the place where the button's
// label was drawn in the frame before.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

#include "actor/ActorFixture.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/ProgramStart.h"
#include "engine/StepRecorder.h"
#include "frontend/GameMenu.h"
#include "graphics/KeyCodes.h"
#include "graphics/View.h"
#include "platform/gl/GlWindow.h"
#include "singleplayer/FrameRender.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "support/SessionHelpers.h"
#include "support/SoundsForTests.h"
#include "support/TempFolder.h"
#include "world/MapFile.h"
#include "world/World.h"

namespace gamemenutest {
namespace {

namespace fs = std::filesystem;

// The race id that the saved body is made for and that every started game uses for the player.
constexpr int32_t kMenuTestRace = 1;       // the player's race
// The fixed frame time frame(), click() and run() use unless a test gives its own.
constexpr float kMenuFrameSeconds = 0.02f;
// Opaque black in ARGB, the outline colour of the labels' shadow copies, which the lookups below
// skip.
constexpr uint32_t kMenuBlack = 0xFF000000u;
constexpr const char* kRefusedText =
    "The editor cannot be started because you cannot write to the mod directory.";

using Labels = std::vector<std::string>;

class GameMenuTest : public actortest::ActorFixture {
protected:
    // Replaces the base fixture's world and view with the engine's own, builds a mod with a saved
    // race body and two maps, enters the title screen and runs one frame, so the first action in a
    // test has a drawn frame to click on.
    void SetUp() override {
        ActorFixture::SetUp();
        // The engine makes its own view, and the game starts make their own worlds.
        currentWorld = nullptr;
        // Deleted here because the engine creates its own view and every game start creates its
        // own world.
        delete world_;
        world_ = nullptr;
        delete view_;
        view_ = nullptr;
        // Developer mode is off, so the title shows the plain layout unless a test turns it on.
        setDevVersionForTests(false);
        ScriptedView script;
        script.onPump = [](View&) { return true; };
        // Every box is recorded as "caption|text"; OK-only boxes get true and question boxes get
        // false.
        script.onMessageBox = [this](const std::string& caption, const std::string& text, bool okOnly) {
            boxes.push_back(caption + "|" + text);
            return okOnly;
        };
        useScriptedViewForTests(script);
        engine = std::make_unique<GameEngine>(nullptr, 1.0f);
        theEngine = engine.get();
        engine->timeScale = 1.0;
        // The view the tests drive is the engine's, taken from theView.
        view = theView;
        ASSERT_NE(view, nullptr);

        documents = std::getenv("XDG_DOCUMENTS_DIR");
        std::error_code ec;
        // The game's folder under the documents folder is removed, so no save or settings from an
        // earlier run are seen.
        fs::remove_all(documents + "/Tallowfen", ec);
        getModConfig().loadModSettings(); // no settings file: every setting at its default
        // -1 means no remembered save slot, so the title draws no "Continue Game" until a test
        // sets one.
        getModConfig().saveSlot = -1;

        Race& human = addRace(kMenuTestRace, "Human");
        human.defaultHealth = 50.0f;
        human.objectName = "human";
        saveRaceBody();
        for (const char* map : {"menu.map", "home.map"}) makeMap(map);

        testsupport::freshSession();
        // Runs just before each GUI pass: it copies the three layers of queued draw commands and
        // whether Esc is still down, which is everything the lookups below read.
        setBeforeGuiHookForTests([this](View& v) {
            for (int layer = 0; layer < 3; ++layer) queued[layer] = v.queuedCommandsForTests(layer);
            escapeHeld = v.keys[keys::kEscape];
        });
        // Recording is on from the start so tests can find calls such as the feedback form;
        // clearing it means only this test's steps count.
        setStepRecording(true);
        clearRecordedSteps();
        engine->enterTitleScreen();
        ASSERT_NE(currentWorld, nullptr);
        ASSERT_EQ(session().menuOpen, 1);
        // One frame so queued holds the title page before the first click.
        frame();
    }

    void TearDown() override {
        // The hook captures this, so it is removed before the fixture goes away.
        setBeforeGuiHookForTests(nullptr);
        setStepRecording(false);
        clearRecordedSteps();
        setDevVersionForTests(false);
        // All four sound categories are resumed, since a test may end with the pause menu open and
        // its categories paused.
        for (int category = 0; category < 4; ++category) getSoundEngine().resumeCategory(category);
        engine->stopGame(); // the editor, when one started, and the world
        testsupport::freshSession();
        raceTable.clear();
        itemTypes.clear();
        engine.reset(); // the view goes with the engine
        theEngine = nullptr;
        ActorFixture::TearDown();
    }

    SinglePlayer& session() { return getSinglePlayer(); }
    GameMenu& menu() { return *getSinglePlayer().menu; }

    // A world is started only to create one circle-shaped actor, which is saved as "human.ob2"
    // before the world stops; the file index is rebuilt and preloaded objects are dropped so later
    // loads read the new file.
    void saveRaceBody() {
        startWorld(view, false);
        Actor* body = currentWorld->createActor(ActorObject, false);
        body->makeCircleShape(0.4f, 0.0f);
        body->density = 1.0f;
        fs::create_directories(root_ + "/mainmod/objects");
        ASSERT_TRUE(saveObjectFile(root_ + "/mainmod/objects/human.ob2", {body}));
        World::stopWorld();
        getModConfig().buildFileIndex();
        clearPreloadedObjFiles();
    }
    // Saves an empty world under mainmod/maps and rebuilds the file index so the engine finds the
    // map by its name.
    void makeMap(const std::string& name) {
        startWorld(view, false);
        fs::create_directories(root_ + "/mainmod/maps");
        ASSERT_TRUE(saveWorld(currentWorld, root_ + "/mainmod/maps/" + name, false, nullptr)) << name;
        World::stopWorld();
        getModConfig().buildFileIndex();
    }

    // One engine frame: the window events pushed before it, the keys pressed in it.
    void frame(std::initializer_list<int> pressed = {}, float seconds = kMenuFrameSeconds) {
        // Window events queued before the frame, such as pushed text, are taken in first; the keys
        // are then pressed for this frame only.
        view->pumpMessages();
        for (int key : pressed) view->pressKeyForTests(key);
        run(seconds);
    }
    // A frame with a click on the button whose label the last frame drew; false when it
    // drew none.
    bool click(const std::string& label) {
        // The label's first point from the last frame is in 0..1 of the window; for example x 0.5
        // on an 800-pixel-wide window clicks at pixel 400.
        const GuiDrawCommand* text = labelCommand(label);
        if (!text) return false;
        const float x = text->points[0].x, y = text->points[0].y;
        view->pumpMessages();
        view->setMouseForTests(static_cast<int>(x * view->width()), static_cast<int>(y * view->height()));
        view->leftReleased = true;
        run(kMenuFrameSeconds);
        // The mouse goes back to the corner so the next frame does not hover over or click the
        // same spot.
        view->setMouseForTests(0, 0);
        return true;
    }
    void run(float seconds) {
        // Cleared before the frame, so a frame with no GUI pass leaves the lists empty instead of
        // holding the frame before.
        for (auto& layer : queued) layer.clear();
        engine->frame(seconds);
        view->endInputFrame();
    }

    // The labels of the last frame's menu buttons and go-on buttons, top to bottom (their
    // black shadows left out).
    Labels buttons() const {
        // Only centred texts in the display font count; shadow copies, outlined in black, and the
        // "Loading..." line are left out.
        std::vector<const GuiDrawCommand*> found;
        for (const auto& layer : queued)
            for (const GuiDrawCommand& c : layer)
                if (c.kind == GuiDrawKind::Text && c.font == kDisplayFont && c.centerX && c.centerY &&
                    c.outlineColor != kMenuBlack && c.text != "Loading...")
                    found.push_back(&c);
        // A stable sort keeps the draw order for labels on the same row.
        std::stable_sort(found.begin(), found.end(),
                         [](const GuiDrawCommand* a, const GuiDrawCommand* b) { return a->points[0].y < b->points[0].y; });
        Labels labels;
        for (const GuiDrawCommand* c : found) labels.push_back(c->text);
        return labels;
    }
    // Returns the first match in layer order 0, 1, 2, skipping shadows; the pointer stays valid
    // only until the next run() clears queued.
    const GuiDrawCommand* labelCommand(const std::string& label) const {
        for (const auto& layer : queued)
            for (const GuiDrawCommand& c : layer)
                if (c.kind == GuiDrawKind::Text && c.text == label && c.outlineColor != kMenuBlack) return &c;
        return nullptr;
    }
    bool shows(const std::string& label) const { return labelCommand(label) != nullptr; }
    // The layer a text was drawn in; -1 when not drawn.
    int layerOf(const std::string& label) const {
        // Unlike labelCommand, this does not skip shadows; the lowest layer holding the text wins.
        for (int layer = 0; layer < 3; ++layer)
            for (const GuiDrawCommand& c : queued[layer])
                if (c.kind == GuiDrawKind::Text && c.text == label) return layer;
        return -1;
    }
    // The veil's fill colour and layer in the last frame; 0 and -1 when none was drawn.
    std::pair<uint32_t, int> veil() const {
        // The veil is the rectangle from -0.01 to 1.01 on both axes, just past the window's edges;
        // the first one found is returned.
        for (int layer = 0; layer < 3; ++layer)
            for (const GuiDrawCommand& c : queued[layer])
                if (c.kind == GuiDrawKind::Rect && c.points[0].x == -0.01f && c.points[0].y == -0.01f &&
                    c.points[1].x == 1.01f && c.points[1].y == 1.01f)
                    return {c.color, layer};
        return {0u, -1};
    }

    std::string tempsave() const { return documents + "/Tallowfen/mainmod/tempsave/"; }
    // A game on "home.map" with its player, the menu closed.
    void startGame() {
        // Starts single player on "home.map" with the test race, the remaining arguments empty or
        // zero.
        start_single_player_game_(engine.get(), "home.map", false, kMenuTestRace, "", 0, 0, 0.0, 0.0);
        ASSERT_NE(session().getPlayer(), nullptr);
        ASSERT_EQ(session().menuOpen, 0);
    }

    std::unique_ptr<GameEngine> engine;
    View* view = nullptr;
    std::string documents;
    std::vector<std::string> boxes; // "caption|text" of every box shown
    // One list per GUI layer, filled by the before-GUI hook.
    std::vector<GuiDrawCommand> queued[3];
    bool escapeHeld = false; // Esc was still down when the GUI was drawn
};

// "Continue Game" is drawn only with a remembered slot (-1 means none); "Editor" is left out only
// for the main content without developer mode.
TEST_F(GameMenuTest, TitleButtonsFollowTheRememberedSlotTheModAndDeveloperMode) {
    struct Case {
        const char* name;
        bool mainContent;
        bool developerMode;
        int32_t rememberedSlot;
        Labels expected;
    };
    const Case cases[] = {
        {"main content, nothing saved", true, false, -1,
         {"New Game", "Load Game", "Options", "Send Feedback", "Exit"}},
        {"main content in developer mode, slot 0", true, true, 0,
         {"New Game", "Continue Game", "Load Game", "Options", "Send Feedback", "Editor", "Exit"}},
        {"another mod, slot 5", false, false, 5,
         {"New Game", "Continue Game", "Load Game", "Options", "Send Feedback", "Editor", "Exit"}},
        {"another mod, nothing saved", false, true, -1,
         {"New Game", "Load Game", "Options", "Send Feedback", "Editor", "Exit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        getModConfig().activeMod.isMainMod = c.mainContent;
        setDevVersionForTests(c.developerMode);
        getModConfig().saveSlot = c.rememberedSlot;
        // Set to true first, so the check below shows that drawing the title page sets it back to
        // false.
        menu().inGame = true;
        frame();
        EXPECT_EQ(buttons(), c.expected);
        EXPECT_EQ(layerOf("New Game"), 0); // the title page draws in the first layer
        EXPECT_FALSE(menu().inGame);
        // One row after the other, 40 scaled pixels apart.
        const float row = 40.0f * view->getFontScale() / static_cast<float>(view->height());
        for (size_t i = 1; i < c.expected.size(); ++i)
            EXPECT_NEAR(labelCommand(c.expected[i])->points[0].y - labelCommand(c.expected[i - 1])->points[0].y, row,
                        1e-5f)
                << c.expected[i];
    }
}

TEST_F(GameMenuTest, TitleButtonsOpenTheirPages) {
    // Slot 2 is remembered, so "Continue Game" is drawn and has a slot to load.
    getModConfig().saveSlot = 2;
    frame();
    // Filled with "stale" so the check shows that "Load Game" rewrites every caption; with no
    // saves, each one becomes kUnusedSlotCaption.
    menu().slotCaptions.fill("stale");
    ASSERT_TRUE(click("Load Game"));
    EXPECT_EQ(menu().page, LoadSlots);
    for (const std::string& caption : menu().slotCaptions) EXPECT_EQ(caption, kUnusedSlotCaption);

    // The page is set directly and one frame is run, so the title buttons are drawn again before
    // the next click.
    menu().page = TitleMain;
    frame();
    ASSERT_TRUE(click("Options"));
    EXPECT_EQ(menu().page, OptionsPage);

    // "Continue Game" takes the load road with the remembered slot.
    menu().page = TitleMain;
    // -3 is a value no menu path sets, so reading 2 afterwards shows that "Continue Game" copied
    // the remembered slot.
    menu().chosenSlot = -3;
    frame();
    ASSERT_TRUE(click("Continue Game"));
    EXPECT_EQ(menu().page, LoadLoading);
    EXPECT_EQ(menu().chosenSlot, 2);

    // "Send Feedback" opens the form with nothing filled in and stays on the page.
    menu().page = TitleMain;
    frame();
    clearRecordedSteps();
    ASSERT_TRUE(click("Send Feedback"));
    EXPECT_EQ(menu().page, TitleMain);
    // The form is opened through a recorded step, so the test looks for that call in the recorded
    // list.
    const std::vector<std::string> calls = recordedSteps();
    EXPECT_NE(std::find(calls.begin(), calls.end(), "openFeedbackForm |1"), calls.end());
}

TEST_F(GameMenuTest, ExitAndEscOnTheTitleReturnToTheLauncher) {
    ASSERT_TRUE(click("Exit"));
    EXPECT_EQ(engine->state, kEngineLeaveLoop);

    // The state is put back to the title so Esc is tested on its own.
    engine->state = kEngineTitle;
    frame({keys::kEscape});
    EXPECT_EQ(engine->state, kEngineLeaveLoop);
    EXPECT_TRUE(escapeHeld); // the title leaves with Esc without taking it
    EXPECT_EQ(menu().page, TitleMain);
}

TEST_F(GameMenuTest, EscOnAPageWithABackButtonGoesBackOnePage) {
    struct Case {
        int32_t page;
        int32_t back;
    };
    // Each page with a back button and the page it returns to: both new-game pages step back one,
    // and the refusal page goes back to the title.
    for (const Case& c : {Case{NewGameName, TitleMain}, Case{NewGameDifficulty, NewGameName},
                          Case{EditorRefused, TitleMain}}) {
        SCOPED_TRACE(c.page);
        menu().page = c.page;
        frame({keys::kEscape});
        EXPECT_EQ(menu().page, c.back);
        EXPECT_FALSE(escapeHeld); // taken: it cannot act again in this frame
        EXPECT_EQ(engine->state, kEngineTitle);
        EXPECT_EQ(session().menuOpen, 1);
        // The back button does the same.
        menu().page = c.page;
        frame();
        ASSERT_TRUE(click("Back"));
        EXPECT_EQ(menu().page, c.back);
    }
}

// The editor's start first makes a probe file in the mod folder; where that fails, the menu shows
// the refusal page and the editor stays off.
TEST_F(GameMenuTest, EditorStartsOnlyWhenTheModFolderCanBeWritten) {
    // Another mod whose folder is a file: nothing can be made in it.
    ModInfo& mod = getModConfig().activeMod;
    mod.isMainMod = false;
    mod.folder = root_ + "/blocked";
    // A plain file at the folder's path makes any creation inside it fail.
    testsupport::writeFile(mod.folder, "not a folder");
    frame();
    ASSERT_TRUE(click("Editor"));
    EXPECT_EQ(menu().page, EditorRefused);
    EXPECT_FALSE(engine->editorOn);
    EXPECT_EQ(engine->editor, nullptr);
    frame();
    EXPECT_TRUE(shows(kRefusedText));
    EXPECT_TRUE(shows("Back"));
    // The blocking file is unchanged, so the failed probe wrote nothing over it.
    EXPECT_EQ(testsupport::readFile(mod.folder), "not a folder");

    struct Case {
        const char* name;
        bool mainContent;
        std::string folder; // the folder the probe goes into
    };
    const Case cases[] = {
        {"a writable mod folder", false, root_ + "/ownmod"},
        {"the main content in developer mode", true, root_ + "/mainmod"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts again from the title, since the case before left the editor running.
        engine->stopGame();
        engine->enterTitleScreen();
        mod.isMainMod = c.mainContent;
        mod.folder = c.folder;
        // Developer mode is on only in the main-content case, the one where the main content's
        // folder may be edited.
        setDevVersionForTests(c.mainContent);
        fs::create_directories(c.folder);
        frame();
        ASSERT_TRUE(click("Editor"));
        EXPECT_TRUE(engine->editorOn);
        EXPECT_NE(engine->editor, nullptr);
        // The probe is gone again.
        for (const auto& entry : fs::directory_iterator(c.folder))
            EXPECT_EQ(entry.path().filename().string().rfind(".write_probe_", 0), std::string::npos)
                << entry.path();
    }
}

TEST_F(GameMenuTest, NewGameAsksForANameAndGoesOnOnlyWithOne) {
    // Old values are set so the checks show that "New Game" clears both names and resets the
    // difficulty to 0.
    menu().nameInput = "Old";
    menu().playerName = "Old";
    menu().difficulty = 2;
    frame();
    ASSERT_TRUE(click("New Game"));
    EXPECT_EQ(menu().page, NewGameName);
    EXPECT_EQ(menu().difficulty, 0);
    EXPECT_TRUE(menu().nameInput.empty());
    EXPECT_TRUE(menu().playerName.empty());

    frame();
    const GuiDrawCommand* caption = labelCommand("Name"); // the mod's name description
    ASSERT_NE(caption, nullptr);
    EXPECT_EQ(caption->outlineColor, 0xFF969696u);
    // The name page draws in layer 1, over the title's layer 0.
    EXPECT_EQ(layerOf("Name"), 1);
    EXPECT_FALSE(shows("Continue"));
    // With an empty name, Enter stays on the page, matching the missing "Continue" above.
    frame({keys::kEnter});
    EXPECT_EQ(menu().page, NewGameName); // an empty name cannot go on

    // Typed over two frames: every keystroke reaches the box.
    platform::pushText("Va");
    frame();
    EXPECT_EQ(menu().nameInput, "Va");
    EXPECT_EQ(menu().playerName, "Va");
    EXPECT_TRUE(shows("Continue"));
    platform::pushText("di");
    frame();
    EXPECT_EQ(menu().nameInput, "Vadi");
    // Enter takes the non-empty name on to the difficulty page and copies it into playerName.
    frame({keys::kEnter});
    EXPECT_EQ(menu().page, NewGameDifficulty);
    EXPECT_EQ(menu().playerName, "Vadi");

    // Back on the name page the name is still there, and "Continue" takes it on.
    frame({keys::kEscape});
    EXPECT_EQ(menu().page, NewGameName);
    frame();
    EXPECT_EQ(menu().nameInput, "Vadi");
    ASSERT_TRUE(click("Continue"));
    EXPECT_EQ(menu().page, NewGameDifficulty);
    EXPECT_EQ(menu().playerName, "Vadi");
}

// The name box is as tall as the typed line in our face, so the letters stay inside it, and
// the caption and "Continue" keep clear of it.
TEST_F(GameMenuTest, TheTypedNameStaysInsideItsBox) {
    // Without loaded fonts the height is 0 and the layout check would prove nothing, so the test
    // stops here.
    ASSERT_GT(view->getFontHeight(kDisplayFont), 0.0f) << "the check needs the game's fonts";
    view->setRecordingClickRegions(true);
    frame();
    ASSERT_TRUE(click("New Game"));
    frame();  // the box takes the focus
    platform::pushText("Wren");
    frame();
    frame();
    ASSERT_EQ(menu().nameInput, "Wren");
    // The last drawn frame is wrapped with the window size for checkFrame, which measures each
    // text through the view.
    guilayout::Frame drawn{view->width(), view->height(), view->lastFrameDrawList(), {}};
    std::string faults;
    bool typed = false;
    for (const guilayout::FrameItem& item : drawn.items) typed |= item.command.text == "Wren";
    // Only faults involving the typed name, "Continue" or the mod's name caption are collected;
    // other faults in the frame are ignored.
    for (const guilayout::Fault& f :
         guilayout::checkFrame(drawn, [this](const GuiDrawCommand& c) { return view->measureTextForLayout(c); }))
        if (f.text == "Wren" || f.text == "Continue" || f.other == "Wren" || f.other == "Continue" ||
            f.text == getModConfig().nameDescription)
            faults += f.describe() + "\n";
    EXPECT_TRUE(typed) << "the box draws the typed name";
    EXPECT_EQ(faults, "");
    view->setRecordingClickRegions(false);
}

// Every frame on the difficulty page puts all five attributes back to 1 and sets the points from
// the difficulty: with these settings, -1, 0, 1 and 2 give 3, 2, 1 and 0. With points left,
// "Continue" goes to the attributes page; with none, "Create Character" goes straight to loading.
TEST_F(GameMenuTest, DifficultyPageStartsTheDistributionAnewEveryFrame) {
    struct Case {
        int32_t difficulty;
        int32_t points;
        const char* button;
        int32_t next;
    };
    const Case cases[] = {
        {-1, 3, "Continue", NewGameAttributes},
        {0, 2, "Continue", NewGameAttributes},
        {1, 1, "Continue", NewGameAttributes},
        {2, 0, "Create Character", NewGameLoading},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.difficulty);
        menu().page = NewGameDifficulty;
        menu().difficulty = c.difficulty;
        // Uneven attributes and 40 points are set so the frame must overwrite both.
        menu().attributes = {{8, 2, 8, 3, 8}};
        menu().pointsLeft = 40;
        frame();
        EXPECT_EQ(menu().attributes, (std::array<int32_t, 5>{{1, 1, 1, 1, 1}}));
        EXPECT_EQ(menu().pointsLeft, c.points);
        EXPECT_EQ(shows("Continue"), c.points > 0);
        EXPECT_EQ(shows("Create Character"), c.points == 0);
        ASSERT_TRUE(click(c.button));
        EXPECT_EQ(menu().page, c.next);
    }
    // The mod's own settings give the points.
    getModConfig().normalSkillPoints = 6;
    menu().page = NewGameDifficulty;
    menu().difficulty = 0;
    frame();
    EXPECT_EQ(menu().pointsLeft, 6);
}

TEST_F(GameMenuTest, LoadingPageThenTheNewGameStartsOnTheStartMapWithTheCharacter) {
    // What an earlier game left in "tempsave/": a damaged copy of the start map among it.
    fs::create_directories(tempsave() + "keep");
    for (const char* file : {"village.map", "dungeon.map", "player.dat"})
        testsupport::writeFile(tempsave() + file, "left over");
    testsupport::writeFile(tempsave() + "keep/note.txt", "kept");
    // startMap is given without ".map", and the game starts on "village.map".
    getModConfig().startMap = "village";
    makeMap("village.map");

    menu().page = NewGameLoading;
    menu().playerName = "Vadi";
    menu().difficulty = -1;
    menu().attributes = {{2, 1, 3, 1, 1}};
    menu().pointsLeft = 0;
    // An old message is added so the check shows the loading page clears the view's text messages.
    view->addTextMessage("an old message", 0);
    frame();
    const GuiDrawCommand* loading = labelCommand("Loading...");
    ASSERT_NE(loading, nullptr);
    EXPECT_TRUE(loading->centerX && loading->centerY);
    EXPECT_EQ(loading->outlineColor, 0xFFFFFFFFu);
    EXPECT_TRUE(view->textMessages.empty());
    EXPECT_EQ(menu().page, NewGameStart);
    EXPECT_EQ(session().getPlayer(), nullptr); // the game starts with the next frame

    frame();
    EXPECT_EQ(engine->lastMapName, "village.map");
    EXPECT_EQ(session().mapName, "village.map");
    Actor* player = session().getPlayer();
    // On failure, the first recorded box, if any, is printed to show why the start failed.
    ASSERT_NE(player, nullptr) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(player->name, "Vadi");
    // The attribute array is read in this order: strength, dexterity, agility, constitution,
    // intelligence.
    const int32_t variables[5] = {VarStrength, VarDexterity, VarAgility, VarConstitution, VarIntelligence};
    const double values[5] = {2.0, 1.0, 3.0, 1.0, 1.0};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(player->getVariable(variables[i]), values[i]) << i;
    EXPECT_DOUBLE_EQ(player->getVariable(VarHealth), player->getMaxHealth());
    EXPECT_EQ(session().difficulty, -1);
    EXPECT_FALSE(session().wasStartedFromEditor());
    EXPECT_EQ(session().menuOpen, 0);
    EXPECT_TRUE(menu().inGame);
    EXPECT_EQ(engine->editorMapName, "");
    EXPECT_TRUE(boxes.empty());
    // The old files went before the start (the start then keeps its own copies there);
    // folders stay.
    EXPECT_FALSE(fs::exists(tempsave() + "dungeon.map"));
    // Either the damaged copy is gone or the start replaced it with its own copy; only the "left
    // over" content fails.
    EXPECT_FALSE(fs::exists(tempsave() + "village.map") && testsupport::readFile(tempsave() + "village.map") == "left over");
    EXPECT_EQ(testsupport::readFile(tempsave() + "keep/note.txt"), "kept");
}

// initNewCharacter sets the attributes before filling health, so the maximum follows the new
// constitution: after health drops to 1, a second call with constitution 8 gives full health
// again.
TEST_F(GameMenuTest, NewCharacterTakesTheAttributesBeforeItsFullHealth) {
    startGame();
    Actor* player = session().getPlayer();
    session().initNewCharacter({{1, 1, 1, 1, 1}}, "Ann");
    const double weakHealth = player->getVariable(VarHealth);
    EXPECT_DOUBLE_EQ(weakHealth, player->getMaxHealth());
    player->setVariable(VarHealth, 1.0);
    session().initNewCharacter({{1, 1, 1, 8, 1}}, "Bo");
    EXPECT_EQ(player->name, "Bo");
    EXPECT_DOUBLE_EQ(player->getVariable(VarConstitution), 8.0);
    EXPECT_DOUBLE_EQ(player->getVariable(VarHealth), player->getMaxHealth());

    // Without a player nothing happens.
    session().playerId = -1;
    session().initNewCharacter({{5, 5, 5, 5, 5}}, "Nobody");
    EXPECT_EQ(player->name, "Bo");
}

TEST_F(GameMenuTest, PausePageFollowsTheRunningGame) {
    startGame();
    struct Case {
        const char* name;
        void (*set)(SinglePlayer&, View&);
        Labels expected;
    };
    // "Save Game" is left out when input is disabled or during a conversation; a game started from
    // the editor shows "Return to Editor" in place of "Quit Game".
    const Case cases[] = {
        {"plain play", [](SinglePlayer&, View&) {},
         {"Continue", "Save Game", "Load Game", "Options", "Send Feedback", "Quit Game"}},
        {"saving not allowed", [](SinglePlayer&, View& v) { v.setInputEnabled(false); },
         {"Continue", "Load Game", "Options", "Send Feedback", "Quit Game"}},
        {"in a conversation", [](SinglePlayer& s, View&) { s.inConversation = 1; },
         {"Continue", "Load Game", "Options", "Send Feedback", "Quit Game"}},
        {"a test play", [](SinglePlayer& s, View&) { s.startedFromEditor = 1; },
         {"Continue", "Save Game", "Load Game", "Options", "Send Feedback", "Return to Editor"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        session().inConversation = 0;
        session().startedFromEditor = 0;
        view->setInputEnabled(true);
        session().openMenu();
        // Cleared first, so the check shows the pause page sets it.
        menu().inGame = false;
        c.set(session(), *view);
        frame();
        EXPECT_EQ(buttons(), c.expected);
        EXPECT_EQ(layerOf("Continue"), 1);
        EXPECT_TRUE(menu().inGame);
        EXPECT_EQ(session().menuOpen, 1);
    }
    // The state is reset after the loop, so later frames and the teardown see plain play.
    session().inConversation = 0;
    session().startedFromEditor = 0;
    view->setInputEnabled(true);
}

TEST_F(GameMenuTest, ContinueAndEscCloseThePauseMenuAndResumeTheGameSounds) {
    startGame();
    std::vector<int32_t> sounds;
    // One looping sound per bus; the checks below take categories 0 to 3 in this order.
    const char* buses[] = {"ambient", "ingame", "top", "gui"};
    for (const char* bus : buses) testsupport::playableSoundsForTests({std::string("menutest_") + bus}, bus);
    for (const char* bus : buses)
        sounds.push_back(getSoundEngine().playSound(std::string("menutest_") + bus, true, 1.0f, 1.0f));
    testsupport::updateSoundsForTests();
    // Finds the sound by its id in its category; a sound that is not found reads as not paused.
    auto paused = [&](int category) {
        for (const auto& sound : getSoundEngine().category(category))
            if (sound->id == sounds[static_cast<size_t>(category)]) return sound->paused;
        return false;
    };
    for (bool byEsc : {false, true}) {
        SCOPED_TRACE(byEsc ? "Esc" : "Continue");
        session().openMenu();
        frame();
        // While the menu is open, the first three categories are paused; the gui category is not
        // checked here.
        for (int category = 0; category < 3; ++category) EXPECT_TRUE(paused(category));
        if (byEsc) frame({keys::kEscape});
        else ASSERT_TRUE(click("Continue"));
        EXPECT_EQ(session().menuOpen, 0);
        for (int category = 0; category < 4; ++category) EXPECT_FALSE(paused(category)) << category;
        EXPECT_NE(session().getPlayer(), nullptr);
    }
}

TEST_F(GameMenuTest, QuitGameEndsTheGameAndShowsTheTitle) {
    startGame();
    // A file in tempsave shows that quitting empties the game's tempsave folder.
    testsupport::writeFile(tempsave() + "left.map", "from the game");
    session().openMenu();
    frame();
    ASSERT_TRUE(click("Quit Game"));
    EXPECT_EQ(session().getPlayer(), nullptr);
    EXPECT_EQ(engine->lastMapName, "menu.map");
    EXPECT_EQ(engine->state, kEngineTitle);
    EXPECT_EQ(session().menuOpen, 1);
    EXPECT_EQ(menu().page, TitleMain);
    EXPECT_FALSE(menu().inGame);
    EXPECT_FALSE(fs::exists(tempsave() + "left.map")); // the game's "tempsave/" was emptied
    frame();
    EXPECT_TRUE(shows("New Game"));
}

TEST_F(GameMenuTest, ReturnToEditorStartsTheEditorOnTheTestedMap) {
    startGame();
    session().startedFromEditor = 1;
    session().openMenu();
    frame();
    ASSERT_TRUE(click("Return to Editor"));
    // The click only sets the pending flag; the editor starts in the following frame.
    EXPECT_EQ(session().returnToEditorPending, 1);
    EXPECT_FALSE(engine->editorOn);
    frame();
    EXPECT_TRUE(engine->editorOn);
    ASSERT_NE(engine->editor, nullptr);
    EXPECT_EQ(session().getPlayer(), nullptr);
}

// The veil rises at 350 per second up to 160 on every page but the title, where it falls at the
// same rate and stops at 0. The drawn alpha is the opacity cut to an integer, so 43.75 gives 43,
// and at 0 no rectangle is drawn. On the options page, 0.0078125 s gives 350 * 0.0078125 =
// 2.734375.
TEST_F(GameMenuTest, VeilRisesOnEveryPageButTheTitleAndFallsThere) {
    struct Step {
        int32_t page;
        float seconds;
        double opacity;
        uint32_t alpha; // 0: no veil drawn
        int layer;
    };
    // Frame times a float holds exactly (and within the engine's 0.2 s cap), so every
    // opacity below is exact.
    const Step steps[] = {
        {PauseMain, 0.125f, 43.75, 43, 1},   {PauseMain, 0.125f, 87.5, 87, 1},
        {PauseMain, 0.125f, 131.25, 131, 1}, {PauseMain, 0.125f, 160.0, 160, 1}, // capped
        {PauseMain, 0.125f, 160.0, 160, 1},  {TitleMain, 0.125f, 116.25, 116, 0},
        {TitleMain, 0.125f, 72.5, 72, 0},    {TitleMain, 0.125f, 28.75, 28, 0},
        {TitleMain, 0.125f, 0.0, 0, -1},
        {OptionsPage, 0.0078125f, 2.734375, 2, 1}, {TitleMain, 0.0078125f, 0.0, 0, -1},
    };
    // The title's own fade from black is over (it draws a black rectangle of its own).
    session().fadeOpacity = 0.0;
    session().fadeTimeLeft = 0.0;
    menu().veilOpacity = 0.0;
    for (const Step& s : steps) {
        SCOPED_TRACE(std::to_string(s.page) + " " + std::to_string(s.opacity));
        menu().page = s.page;
        frame({}, s.seconds);
        EXPECT_NEAR(menu().veilOpacity, s.opacity, 1e-4);
        const auto [colour, layer] = veil();
        // The fill is black with the veil's alpha in the top byte; it is drawn in layer 1 on other
        // pages and in layer 0 on the title.
        EXPECT_EQ(colour, s.alpha << 24);
        EXPECT_EQ(layer, s.layer);
    }
}

// The clock adds each frame time: 0.02 + 0.05 = 0.07, within float rounding.
TEST_F(GameMenuTest, ClockSumsTheFrameTimes) {
    menu().clock = 0.0;
    frame({}, 0.02f);
    frame({}, 0.05f);
    EXPECT_NEAR(menu().clock, 0.07, 1e-6);
}

} // namespace
} // namespace gamemenutest
