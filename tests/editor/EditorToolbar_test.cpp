// The editor's toolbar through the player's path: clicks on its buttons in editor frames,
// the file browser answered through its own loop, message boxes answered by the view's
// script, over an own mod below a temporary game folder and a temporary HOME.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actor/ActorFixture.h"
#include "actor/BodyPart.h"
#include "editor/Editor.h"
#include "editor/EditorModalLoop.h"
#include "editor/FileBrowser.h"
#include "editor/ObjectPanel.h"
#include "engine/ModConfig.h"
#include "platform/TextEncoding.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "graphics/GuiLayoutCheck.h"
#include "graphics/KeyCodes.h"
#include "platform/Clock.h"
#include "platform/Process.h"
#include "platform/gl/GlWindow.h"
#include "script/ScriptActivationType.h"
#include "world/MapFile.h"
#include "support/TypedText.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

#include "EditorFixture.h"
#include "FloorTerrainSets.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

constexpr float kStep = 1.0f / 64.0f;
constexpr int kBackspace = 0x08;
constexpr int kEnter = 0x0D;
constexpr int kCtrl = 0x11;

// An environment variable set for the test and put back afterwards.
class EnvSetting {
public:
    EnvSetting(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~EnvSetting() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

// What reportError showed, in order.
std::vector<std::string>& shownErrors() {
    static std::vector<std::string> errors;
    return errors;
}
bool wasShown(const std::string& text) {
    for (const std::string& e : shownErrors())
        if (e.find(text) != std::string::npos) return true;
    return false;
}

class Toolbar : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        home_ = std::make_unique<EnvSetting>("HOME", (root_ + "/home").c_str());
        documents_ = std::make_unique<EnvSetting>("XDG_DOCUMENTS_DIR", nullptr);
        fs::create_directories(root_ + "/home/Documents");
        modFolder = root_ + "/mods/mine";
        fs::create_directories(modFolder);
        ModInfo mod;
        mod.isOwnMod = true;
        mod.isInstalled = true;
        mod.name = "mine";
        mod.folder = modFolder;
        getModConfig().initializeMod(mod);
        getModConfig().buildFileIndex();
        setDevVersionForTests(false);
        getOptions().editorRunMap = "editor_run.map";

        // A scripted view whose pumps run the browser's script and whose boxes are answered here.
        currentWorld = nullptr;
        delete world_;
        delete view_;
        ScriptedView script;
        script.onPump = [this](View& v) {
            // A click's release comes in the pump after the one that took its press.
            ++pumps_;
            if (pendingRelease_ && pumps_ > pressPump_) releasePending();
            if (inFrame_) return true;
            ++passes;
            if (passes > 40) return false;
            inPump_ = true;
            const bool go = onPass ? onPass(v, passes) : true;
            inPump_ = false;
            return go;
        };
        script.onMessageBox = [this](const std::string& caption, const std::string& text, bool) {
            boxes.push_back(caption + "|" + text);
            // The box's own frames draw whatever is queued: the toolbar's half-drawn row
            // (the "ID:" box among it) must not show over the question.
            queuedUnderBoxes.push_back(view_->queuedCountForTests());
            return boxAnswer;
        };
        useScriptedViewForTests(script);
        view_ = new View();
        world_ = new World(view_, false);
        theView = view_;
        view_->setRecordingClickRegions(true);
        shownErrors().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { shownErrors().push_back(message); });
        platform::holdTickCountForTests(100000);
        EditorModalLoop::setBackgroundSleepForTests([](uint32_t) {});
        currentWorld = nullptr;
        startWorld(view_, true);
        editor = std::make_unique<Editor>(nullptr, theView, currentWorld);
        platform::pushMouseMove(640, 400);
        frame();
    }
    void TearDown() override {
        editor.reset();
        World::stopWorld();
        currentWorld = world_;
        EditorModalLoop::setBackgroundSleepForTests(nullptr);
        errorhooks::setErrorBoxHandler(nullptr);
        platform::releaseTickCountForTests();
        theView = nullptr;
        getOptions().editorRunMap.clear();
        documents_.reset();
        home_.reset();
        ActorFixture::TearDown();
    }

    World* world() const { return editor->world; }

    // One editor frame over the events pushed since the last one; true when it asks to leave.
    bool frame() {
        inFrame_ = true;
        view_->pumpMessages();
        inFrame_ = false;
        const bool leave = editor->runFrame(kStep);
        view_->endInputFrame();
        world_release_scheduled_actors();
        return leave;
    }

    const View::ClickRegion* region(const std::string& label) const {
        for (const View::ClickRegion& r : view_->lastFrameClickRegions())
            if (r.label == label) return &r;
        return nullptr;
    }
    // A click at a hand's pace: the press in this pass (pushed between frames: in the next
    // one), the release at the start of the pass or frame after that.
    void clickAt(int x, int y) {
        releasePending();
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, true, x, y);
        pendingRelease_ = {x, y};
        pressPump_ = inPump_ ? pumps_ : pumps_ + 1;
    }
    void releasePending() {
        if (!pendingRelease_) return;
        const auto [x, y] = *pendingRelease_;
        pendingRelease_.reset();
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, false, x, y);
    }
    // A click on the labelled widget of the last drawn frame, taken in the next frame.
    bool clickButton(const std::string& label) {
        const View::ClickRegion* r = region(label);
        EXPECT_NE(r, nullptr) << "no toolbar widget \"" << label << "\"";
        if (!r) return false;
        passes = 0;
        platform::pushMouseMove((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
        platform::pushMouseButton(1, true, (r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
        // Leaving: the engine would delete the editor now.
        if (frame()) return true;
        platform::pushMouseButton(1, false, (r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
        if (frame()) return true;
        platform::pushMouseMove(640, 400);
        frame();
        return false;
    }
    // The browser's passes: the name box emptied and `name` typed, then `button` clicked.
    void answerTyped(const std::string& name, const std::string& button) {
        onPass = [this, name, button](View&, int pass) {
            if (pass == 2) {
                const View::ClickRegion* accept = region(button);
                EXPECT_NE(accept, nullptr);
                if (accept) clickAt(accept->x1 - 100, (accept->y1 + accept->y2) / 2);
            }
            // The click's release comes in pass 3; the keys after it, from the text's end.
            if (pass == 4) {
                platform::pushKeyEvent(35, true);  // End
                platform::pushKeyEvent(35, false);
            }
            if (pass == 4)
                for (int i = 0; i < 40; ++i) {
                    platform::pushKeyEvent(kBackspace, true);
                    platform::pushKeyEvent(kBackspace, false);
                }
            if (pass == 5) testsupport::pushTypedText(name);
            if (pass == 6) {
                const View::ClickRegion* accept = region(button);
                if (accept) clickAt((accept->x1 + accept->x2) / 2, (accept->y1 + accept->y2) / 2);
            }
            return true;
        };
    }
    // Esc in that pass of the browser's script: a refused name leaves the browser open.
    void escapeInPass(int escapePass) {
        const auto script = onPass;
        onPass = [script, escapePass](View& v, int pass) {
            if (pass == escapePass) platform::pushKeyEvent(0x1B, true);
            return script(v, pass);
        };
    }
    // The browser's passes: the listed file clicked, then `button`.
    void answerListed(const std::string& file, const std::string& button) {
        onPass = [this, file, button](View&, int pass) {
            const std::string label = pass == 2 ? file : pass == 3 ? button : std::string();
            if (!label.empty()) {
                const View::ClickRegion* r = region(label);
                EXPECT_NE(r, nullptr) << label;
                if (r) clickAt((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
            }
            return true;
        };
    }
    void answerCancel() {
        onPass = [](View&, int pass) { return pass < 2 ? true : (platform::pushKeyEvent(0x1B, true), true); };
    }

    // The message box runs frames of its own, in which the browser draws no name box (two
    // passes of the GUI without it retire a box), as the real box does.
    static void showErrorsInFrames() {
        errorhooks::setErrorBoxHandler([](const std::string& message) {
            shownErrors().push_back(message);
            for (int frame = 0; frame < 2; ++frame) {
                theView->device->beginScene();
                theView->renderGui();
                theView->device->endScene();
            }
        });
    }
    // The text of the name box as it stands (the browser's one edit box).
    std::string nameBoxText() const {
        std::string text;
        for (const EditBoxEntry& entry : view_->editBoxEntries)
            text = view_->editBoxPool[static_cast<size_t>(entry.state)].text;
        return text;
    }

    // Every file below a folder, as paths relative to the game folder.
    std::set<std::string> filesBelow(const std::string& folder) const {
        std::set<std::string> out;
        std::error_code ec;
        if (!fs::exists(folder, ec)) return out;
        for (const fs::directory_entry& e : fs::recursive_directory_iterator(folder, ec))
            if (e.is_regular_file()) out.insert(fs::relative(e.path(), root_).generic_string());
        return out;
    }
    std::string documents() const { return root_ + "/home/Documents"; }

    std::unique_ptr<Editor> editor;
    std::string modFolder;
    std::function<bool(View&, int)> onPass;
    int passes = 0;
    std::vector<std::string> boxes;
    std::vector<int> queuedUnderBoxes;  // GUI commands queued when each box opened
    bool boxAnswer = true;

private:
    bool inFrame_ = false;
    std::optional<std::pair<int, int>> pendingRelease_;
    int pressPump_ = 0;  // the pump that takes the pending click's press
    int pumps_ = 0;
    bool inPump_ = false;
    std::unique_ptr<EnvSetting> home_, documents_;
};

// ---- the row ----

TEST_F(Toolbar, ButtonsStandInTheirOrderWithGapsAndKeepTheDebugButtonsPlace) {
    // h = 26 - 3 pixels; each button h + 2 after the last, a gap half of that.
    struct Button {
        const char* tooltip;
        float left;
    };
    const Button row[] = {
        {"Exit", 5},
        {"Save As", 30},
        {"Save", 55},
        {"Load", 80},
        {"New Map", 105},
        {"Physics On / Off", 142.5f},
        {"Physics Debug On / Off", 167.5f},
        {"Map settings", 192.5f},
        {"Create New Object", 230},
        {"Create New Bot", 255},
        {"Create New Terrain", 280},
        {"Create New Item", 305},
        {"Create New Light", 330},
        {"Path Tool", 367.5f},
        {"Floor editor", 392.5f},
        {"Soundscapes", 417.5f},
        {"Reset Zoom", 455},
        {"Reload Textures", 480},
        {"Change Test Play Difficulty: 0", 505},
        {"Test Play", 530},
        {"Import", 580},
        {"Modding Wiki", 1280 - 3 - 23},
    };
    for (bool physics : {false, true}) {
        SCOPED_TRACE(physics ? "physics on" : "physics off");
        editor->physicsOn = physics;
        frame();
        for (const Button& b : row) {
            const View::ClickRegion* r = region(b.tooltip);
            if (!physics && std::string(b.tooltip) == "Physics Debug On / Off") {
                EXPECT_EQ(r, nullptr) << "not shown while physics is off";
                continue;
            }
            ASSERT_NE(r, nullptr) << b.tooltip;
            EXPECT_NEAR(r->x1, b.left, 1.0f) << b.tooltip;
            EXPECT_NEAR(r->y1, 1, 1) << b.tooltip;
            const int width = std::string(b.tooltip) == "Import" ? 75 : 23;
            EXPECT_NEAR(r->x2 - r->x1, width, 1) << b.tooltip;
            EXPECT_NEAR(r->y2 - r->y1, 23, 1) << b.tooltip;
        }
        EXPECT_EQ(region("Export"), nullptr);
    }
    // The bar itself and the layer of the text buttons.
    bool bar = false, importInLayer2 = false, testPlayInLayer1 = false;
    for (const guilayout::FrameItem& item : view_->lastFrameDrawList()) {
        const GuiDrawCommand& c = item.command;
        if (c.kind == GuiDrawKind::Rect && c.color == 0xFF323232u) bar = true;
        if (c.kind == GuiDrawKind::Text && c.text == "Import") importInLayer2 = item.layer == 2;
    }
    (void)testPlayInLayer1;
    EXPECT_TRUE(bar);
    EXPECT_TRUE(importInLayer2);
    guilayout::Frame f{view_->width(), view_->height(), view_->lastFrameDrawList(), {}};
    std::string faults;
    for (const guilayout::Fault& fault :
         guilayout::checkFrame(f, [this](const GuiDrawCommand& c) { return view_->measureTextForLayout(c); }))
        faults += fault.describe() + "\n";
    EXPECT_EQ(faults, "");
}

TEST_F(Toolbar, ExportReplacesImportWhileSomethingIsSelectedAndToolPanelsHideImport) {
    Actor* rock = world()->createActorInSlot(3, ActorObject);
    editor->selectActor(rock);
    frame();
    EXPECT_EQ(region("Import"), nullptr);
    const View::ClickRegion* exportButton = region("Export");
    ASSERT_NE(exportButton, nullptr);
    EXPECT_NEAR(exportButton->x1, 655, 1);
    editor->deselectAll();
    editor->pathToolOpen = true;
    frame();
    EXPECT_EQ(region("Import"), nullptr);
    EXPECT_EQ(region("Export"), nullptr);
}

TEST_F(Toolbar, SwitchesResetsAndTheDifficultyCycle) {
    clickButton("Physics On / Off");
    EXPECT_TRUE(editor->physicsOn);
    clickButton("Physics Debug On / Off");
    EXPECT_NE(world()->physicsDebugDraw, 0);
    clickButton("Physics Debug On / Off");
    EXPECT_EQ(world()->physicsDebugDraw, 0);
    clickButton("Physics On / Off");
    EXPECT_FALSE(editor->physicsOn);

    editor->cameraDistance = 300.0f;
    clickButton("Reset Zoom");
    EXPECT_EQ(editor->cameraDistance, 45.0f);

    for (int expected : {1, 2, -1, 0}) {
        const int before = editor->testPlayDifficulty;
        clickButton("Change Test Play Difficulty: " + std::to_string(before));
        EXPECT_EQ(editor->testPlayDifficulty, expected);
    }
}

TEST_F(Toolbar, OpeningAToolPanelDropsTheSelectionAndClosesTheOtherPanels) {
    Actor* rock = world()->createActorInSlot(3, ActorObject);
    editor->selectActor(rock);
    frame();
    clickButton("Floor editor");
    EXPECT_TRUE(editor->floorEditorOpen);
    EXPECT_EQ(editor->selected(), nullptr);
    clickButton("Path Tool");
    EXPECT_TRUE(editor->pathToolOpen);
    EXPECT_FALSE(editor->floorEditorOpen);
    clickButton("Path Tool");
    EXPECT_FALSE(editor->pathToolOpen);
    EXPECT_FALSE(editor->floorEditorOpen);
    clickButton("Map settings");
    EXPECT_TRUE(editor->mapSettingsOpen);
    clickButton("Soundscapes");
    EXPECT_TRUE(editor->soundscapesOpen);
    EXPECT_FALSE(editor->mapSettingsOpen);
}

TEST_F(Toolbar, ModdingWikiOpensTheServersWikiPageAndNothingWithTheServicesOff) {
    // The opener writes the page it was asked for into a pipe; reading the pipe waits for it.
    const std::string record = root_ + "/opened.fifo";
    const std::string opener = root_ + "/opener.sh";
    ASSERT_TRUE(testsupport::makeFifo(record));
    testsupport::writeFile(opener, "#!/bin/sh\nprintf '%s\\n' \"$1\" > \"" + record + "\"\n");
    fs::permissions(opener, fs::perms::owner_all);
    platform::setWebPageOpener(opener);
    {
        EnvSetting off("TALLOWFEN_WEB_SERVER", nullptr);
        clickButton("Modding Wiki");
    }
    {
        EnvSetting on("TALLOWFEN_WEB_SERVER", "http://127.0.0.1:9");
        clickButton("Modding Wiki");
    }
    platform::setWebPageOpener("");
    EXPECT_EQ(testsupport::readFile(record), "http://127.0.0.1:9/wiki/\n") << "opened once, with the services on";
}

// ---- saving ----

TEST_F(Toolbar, SaveAsWritesThroughTheSafeWriteWithADatedBackupAndSubFolders) {
    answerTyped("fen", "save");
    clickButton("Save As");
    EXPECT_EQ(editor->mapName, "fen.map");
    const std::string map = modFolder + "/maps/fen.map";
    ASSERT_TRUE(fs::is_regular_file(map));
    EXPECT_EQ(filesBelow(modFolder + "/maps"), std::set<std::string>{"mods/mine/maps/fen.map"})
        << "no temporary or probe file left";
    EXPECT_TRUE(filesBelow(documents() + "/Tallowfen/map_backup").empty()) << "nothing to back up yet";

    // Save (no browser) writes the same file again and backs the old one up.
    passes = 0;
    onPass = nullptr;
    clickButton("Save");
    EXPECT_EQ(passes, 0) << "no browser for a named map";
    const std::set<std::string> backups = filesBelow(documents() + "/Tallowfen/map_backup");
    ASSERT_EQ(backups.size(), 1u);
    EXPECT_NE(backups.begin()->find("fen"), std::string::npos);
    EXPECT_EQ(backups.begin()->substr(backups.begin()->size() - 7), ".backup");

    answerTyped("west\\deep\\bog", "save");
    clickButton("Save As");
    EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/west/deep/bog.map"));
    EXPECT_EQ(editor->mapName, "west\\deep\\bog.map");
}

// Saves within one second: each backup keeps its own copy, none overwrites another.
TEST_F(Toolbar, SavesWithinOneSecondKeepEveryBackup) {
    std::tm pinned{};
    pinned.tm_year = 126;
    pinned.tm_mon = 0;
    pinned.tm_mday = 2;
    pinned.tm_hour = 3;
    pinned.tm_min = 4;
    pinned.tm_sec = 5;
    struct Unpin {
        ~Unpin() { setMapBackupTimeForTests(nullptr); }
    } unpin;
    setMapBackupTimeForTests(&pinned);
    const std::string backups = documents() + "/Tallowfen/map_backup/";
    const std::string dated = backups + "fen.map_01.02.26_03.04.05";
    // Something of the player's already holds the third name.
    fs::create_directories(backups);
    testsupport::writeFile(dated + "_3.backup", "mine");

    answerTyped("fen", "save");
    clickButton("Save As");
    std::vector<std::string> versions{testsupport::readFile(modFolder + "/maps/fen.map")};
    for (int i = 0; i < 3; ++i) {
        clickButton("Create New Light");
        clickButton("Save");
        versions.push_back(testsupport::readFile(modFolder + "/maps/fen.map"));
        ASSERT_NE(versions[versions.size() - 1], versions[versions.size() - 2]);
    }
    EXPECT_EQ(filesBelow(backups).size(), 4u);
    EXPECT_EQ(testsupport::readFile(dated + ".backup"), versions[0]);
    EXPECT_EQ(testsupport::readFile(dated + "_2.backup"), versions[1]);
    EXPECT_EQ(testsupport::readFile(dated + "_3.backup"), "mine");
    EXPECT_EQ(testsupport::readFile(dated + "_4.backup"), versions[2]);
}

// Save As opens with an empty box, never with a folder path of another system: the name
// typed is the name saved, whatever map is open.
TEST_F(Toolbar, SaveAsStartsWithAnEmptyBox) {
    struct Case {
        const char* mapName;
        const char* typed;
    };
    const Case cases[] = {
        {"", "bog"}, {".\\editor_run.map", "moor"}, {"west\\fen.map", "heath"}, {".\\home.map", "west\\mere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapName);
        editor->mapName = c.mapName;
        onPass = [&](View&, int pass) {
            if (pass < 2 || pass > 7) return true;  // pass 1 reads the editor's frame
            const View::ClickRegion* accept = region("save");
            EXPECT_NE(accept, nullptr);
            if (!accept) return true;
            // Each click's release comes in the pass after its press.
            if (pass == 2) clickAt(accept->x1 - 100, (accept->y1 + accept->y2) / 2);  // into the box
            if (pass == 4) platform::pushText(c.typed);
            if (pass == 5) clickAt((accept->x1 + accept->x2) / 2, (accept->y1 + accept->y2) / 2);
            if (pass == 7) platform::pushKeyEvent(0x1B, true);  // still open: not accepted
            return true;
        };
        clickButton("Save As");
        onPass = nullptr;
        const std::string typed = c.typed;
        EXPECT_EQ(editor->mapName, typed + ".map");
        std::string file = typed;
        for (char& ch : file)
            if (ch == '\\') ch = '/';
        EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/" + file + ".map"));
    }
}

TEST_F(Toolbar, SaveOpensTheBrowserForAMapWithoutANameOfItsOwn) {
    struct Case {
        const char* mapName;
        bool ctrlS;
    };
    for (const Case& c : {Case{"", false}, Case{"", true}, Case{".\\editor_run.map", false}}) {
        SCOPED_TRACE(std::string(c.mapName) + (c.ctrlS ? " Ctrl+S" : ""));
        editor->mapName = c.mapName;
        answerCancel();
        passes = 0;
        if (c.ctrlS) {
            platform::pushKeyEvent(kCtrl, true);
            platform::pushKeyEvent('S', true);
            frame();
            platform::pushKeyEvent('S', false);
            platform::pushKeyEvent(kCtrl, false);
            frame();
        } else {
            clickButton("Save");
        }
        EXPECT_GT(passes, 0) << "the browser ran";
        EXPECT_EQ(editor->mapName, c.mapName) << "cancelled: nothing changes";
    }
    EXPECT_TRUE(filesBelow(modFolder).empty());
}

TEST_F(Toolbar, AFailingSaveReportsThePathAndKeepsWhatWasThere) {
    fs::create_directories(modFolder + "/maps/bad.map");
    testsupport::writeFile(modFolder + "/maps/bad.map/keep", "old");
    editor->mapName = "bad.map";
    shownErrors().clear();
    clickButton("Save");
    const std::string path = getModConfig().getModFilePath("maps/bad.map");
    EXPECT_EQ(shownErrors(), std::vector<std::string>{"Error saving file: " + path});
    EXPECT_TRUE(fs::is_directory(modFolder + "/maps/bad.map"));
    EXPECT_EQ(filesBelow(modFolder + "/maps"), std::set<std::string>{"mods/mine/maps/bad.map/keep"});
}

// A name longer than a file or folder name may be is refused with that cause before anything
// is written, and the map keeps its name; a name just within the limits is saved. The limit
// counts bytes with the extension: 224 typed letters and ".map" fit, 225 not.
TEST_F(Toolbar, ANameTooLongForAFileSaysSoAndWritesNothing) {
    const std::string fileTooLong =
        "Error saving file: the name is too long. A file name can have at most 228 bytes with its extension "
        "(this one has ";
    const std::string folderTooLong =
        "Error saving file: a folder name is too long. A folder name can have at most 255 bytes (this one has ";
    struct Case {
        std::string typed;
        std::string error;  // empty: saved
        std::string file;   // below maps/, when saved
    };
    const Case cases[] = {
        {std::string(224, 'a'), "", std::string(224, 'a') + ".map"},
        {std::string(225, 'a'), fileTooLong + "229).", ""},
        {"deep\\" + std::string(300, 'b'), fileTooLong + "304).", ""},
        {std::string(256, 'c') + "\\fen", folderTooLong + "256).", ""},
        {std::string(255, 'c') + "\\fen", "", std::string(255, 'c') + "/fen.map"},
    };
    editor->mapName = "kept.map";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 12) + "... (" + std::to_string(c.typed.size()) + " bytes)");
        const std::set<std::string> before = filesBelow(root_);
        shownErrors().clear();
        answerTyped(c.typed, "save");
        escapeInPass(9);
        clickButton("Save As");
        if (c.error.empty()) {
            EXPECT_TRUE(shownErrors().empty()) << shownErrors().front();
            EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/" + c.file));
            editor->mapName = "kept.map";
            continue;
        }
        EXPECT_EQ(shownErrors(), std::vector<std::string>{c.error});
        EXPECT_EQ(editor->mapName, "kept.map");
        EXPECT_EQ(filesBelow(root_), before);
    }

    // A map of a name too long for the save, loaded as it was put there: Save says so too.
    shownErrors().clear();
    editor->mapName = std::string(226, 'd') + ".map";
    const std::set<std::string> before = filesBelow(root_);
    passes = 0;
    clickButton("Save");
    EXPECT_EQ(passes, 0) << "no browser for a named map";
    EXPECT_EQ(shownErrors(), std::vector<std::string>{fileTooLong + "230)."});
    EXPECT_EQ(filesBelow(root_), before);

    // An object file named too long for its ".ob2".
    Actor* rock = world()->createActorInSlot(3, ActorObject);
    editor->mapName = "kept.map";
    editor->selectActor(rock);
    frame();
    shownErrors().clear();
    answerTyped(std::string(225, 'e'), "save");
    escapeInPass(9);
    clickButton("Export");
    EXPECT_EQ(shownErrors(), std::vector<std::string>{fileTooLong + "229)."});
    EXPECT_FALSE(fs::exists(modFolder + "/objects/" + std::string(225, 'e') + ".ob2"));
    EXPECT_EQ(filesBelow(root_), before);
    editor->deselectAll();
    frame();
}

// Names typed with letters beyond ASCII, as the window system hands them over (UTF-8):
// every file and folder is written as the UTF-8 of the letters typed, an existing folder
// typed with them is the one written into, the length limit counts the UTF-8 bytes written,
// and a letter the game's text cannot hold is refused with its cause (the browser stays
// open), writing nothing, so a name never lands in the folder above the one typed. A
// script's travel to the letters typed finds the file written, also when their Latin-1
// bytes happen to be UTF-8 ("NÃ©").
TEST_F(Toolbar, TypedNamesAreWrittenAsTheirUtf8OrRefusedWithTheirCause) {
    const std::string e = "\xC3\xA9";  // "é"
    const std::string chateau = "xCh\xC3\xA2teau";
    const std::string castle = "\xD0\x97\xD0\xB0\xD0\xBC\xD0\xBE\xD0\xBA";  // "Замок"
    const std::string lost =
        "Error saving file: the name has a letter the game cannot keep (shown as a box). Type the name without it.";
    const std::string fileTooLong =
        "Error saving file: the name is too long. A file name can have at most 228 bytes with its extension "
        "(this one has ";
    auto times = [](const std::string& text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    // The modder's folder with a letter beyond ASCII, and a person's file beside it.
    fs::create_directories(modFolder + "/maps/" + chateau);
    testsupport::writeFile(modFolder + "/maps/" + chateau + "/keep.map", "mine");
    testsupport::writeFile(modFolder + "/maps/notes.txt", "a person's notes");
    struct Case {
        std::string typed;  // UTF-8
        std::string file;   // below maps/, when saved
        std::string error;  // when refused
    };
    const Case cases[] = {
        {"fen", "fen.map", ""},
        {"Caf" + e, "Caf" + e + ".map", ""},
        // "N\xC3\xA9" typed ("NÃ©"): its letters' UTF-8, beside the file of "N\xE9" ("Né").
        {"N\xC3\x83\xC2\xA9", "N\xC3\x83\xC2\xA9.map", ""},
        {"N" + e, "N" + e + ".map", ""},
        {chateau + "\\bog", chateau + "/bog.map", ""},
        {castle + "\\fen", "", lost},
        {"Xx\xF0\x9F\x98\x80Yy", "", lost},
        {times(e, 112), times(e, 112) + ".map", ""},
        {times(e, 113), "", fileTooLong + "230)."},
        {times(e, 114), "", fileTooLong + "232)."},
        {times(e, 115), "", fileTooLong + "234)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 24) + " (" + std::to_string(c.typed.size()) + " bytes)");
        editor->mapName = "kept.map";
        const std::set<std::string> before = filesBelow(root_);
        shownErrors().clear();
        answerTyped(c.typed, "save");
        const auto typedOnly = onPass;
        // A refused name leaves the browser open: Esc then.
        onPass = [typedOnly](View& v, int pass) {
            if (pass == 9) platform::pushKeyEvent(0x1B, true);
            return typedOnly(v, pass);
        };
        clickButton("Save As");
        std::set<std::string> after = filesBelow(root_);
        if (c.error.empty()) {
            EXPECT_TRUE(shownErrors().empty()) << shownErrors().front();
            EXPECT_EQ(editor->mapName, c.typed + ".map") << "the name as written";
            EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/" + c.file));
            after.erase("mods/mine/maps/" + c.file);
            EXPECT_EQ(after, before) << "only the file typed is written";
            // A script's travel to the letters typed finds the file written.
            ModConfig& config = getModConfig();
            config.buildFileIndex();
            const std::string travel = "maps/" + platform::utf8ToLatin1(c.typed) + ".map";
            EXPECT_EQ(config.contentFilePath(config.resolvePath(travel)), modFolder + "/maps/" + c.file);
        } else {
            EXPECT_EQ(shownErrors(), std::vector<std::string>{c.error});
            EXPECT_EQ(editor->mapName, "kept.map");
            EXPECT_EQ(after, before);
        }
    }
    // The modder's folder is the one written into; no second folder of other bytes beside it.
    std::set<std::string> folders;
    for (const fs::directory_entry& entry : fs::directory_iterator(modFolder + "/maps"))
        if (entry.is_directory()) folders.insert(entry.path().filename().string());
    EXPECT_EQ(folders, std::set<std::string>{chateau});
    EXPECT_EQ(testsupport::readFile(modFolder + "/maps/notes.txt"), "a person's notes");
}

// A Save As the browser refuses (a name too long to write, a letter the game cannot keep)
// says why and leaves the browser open with the name in its box as typed: one Backspace
// mends it and the map is saved under the name.
TEST_F(Toolbar, ARefusedSaveAsKeepsTheBrowserOpenWithTheNameAsTyped) {
    const std::string lost =
        "Error saving file: the name has a letter the game cannot keep (shown as a box). Type the name without it.";
    const std::string fileTooLong =
        "Error saving file: the name is too long. A file name can have at most 228 bytes with its extension "
        "(this one has 229).";
    struct Case {
        std::string typed;      // UTF-8, as the window system hands it over
        std::string error;
        std::string boxText;    // the box after the message (the game's text)
        std::string saved;      // below maps/, after one Backspace
    };
    const Case cases[] = {
        {std::string(225, 'a'), fileTooLong, std::string(225, 'a'), std::string(224, 'a') + ".map"},
        {"Caf\xC3\xA9X\xE2\x82\xAC", lost, "Caf\xE9X\x1A", "Caf\xC3\xA9X.map"},
    };
    showErrorsInFrames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.substr(0, 12));
        editor->mapName = "kept.map";
        shownErrors().clear();
        answerTyped(c.typed, "save");
        const auto typedOnly = onPass;
        std::string boxAfter;
        onPass = [&, typedOnly](View& v, int pass) {
            if (pass == 10) {
                boxAfter = nameBoxText();
                platform::pushKeyEvent(kBackspace, true);
                platform::pushKeyEvent(kBackspace, false);
            }
            if (pass == 12) {
                const View::ClickRegion* accept = region("save");
                if (accept) clickAt((accept->x1 + accept->x2) / 2, (accept->y1 + accept->y2) / 2);
            }
            if (pass == 20) platform::pushKeyEvent(0x1B, true);  // not reached once saved
            return typedOnly(v, pass);
        };
        clickButton("Save As");
        EXPECT_EQ(shownErrors(), std::vector<std::string>{c.error});
        EXPECT_EQ(boxAfter, c.boxText) << "the box after the message";
        EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/" + c.saved));
        EXPECT_EQ(editor->mapName, c.saved);
    }
}

// Names typed into Save As, through the browser and the save. A name that names no map file
// inside maps/ (nothing typed, nothing after its last folder, a file name of dots alone, a
// climb out with "..", the top of a disk, a drive) is refused by the browser, which says
// what is wrong and what to type instead and stays open with the name as typed: nothing is
// written and the map keeps its name and its state. Names inside maps/ are saved as before:
// sub folders by either separator, "." folders as the browser answers them, a long name and
// a name starting with a dot (the browser lists it, so it can be opened again).
TEST_F(Toolbar, SaveAsRefusesANameOfNoMapFileSayingWhyAndSavesTheOthers) {
    const std::string error = "Error saving file: ";
    const std::string typeInside = " Type a name inside maps/, as fen or west\\fen.";
    const std::string climbs = error + "the name goes up out of maps/ with \"..\"." + typeInside;
    auto onlyDots = [&](const std::string& dots) {
        return error + "a name of dots alone (\"" + dots +
               "\") names no file: \".\" is the folder itself and \"..\" the one above. Type a name with a letter "
               "or a digit in it, as fen.";
    };
    auto endsInFolder = [&](const std::string& separator) {
        return error + "the name ends with \"" + separator +
               "\" and so names a folder, not a file. Type the file's name after it, as west\\fen.";
    };
    const std::string outside = root_ + "/outside";
    struct Case {
        std::string typed;
        std::string error;  // empty: saved
        std::string file;   // below maps/, when saved
    };
    const Case cases[] = {
        {"", error + "the name is empty. Type a name, as fen or west\\fen.", ""},
        {"sub\\", endsInFolder("\\"), ""},
        {"sub/", endsInFolder("/"), ""},
        {".", onlyDots("."), ""},
        {"..", onlyDots(".."), ""},
        {"...", onlyDots("..."), ""},
        {"sub\\.", onlyDots("."), ""},
        {"../x", climbs, ""},
        {"sub\\..\\..\\x", climbs, ""},
        {outside, error + "the name starts with \"/\", so it names a place outside maps/." + typeInside, ""},
        {"\\x", error + "the name starts with \"\\\", so it names a place outside maps/." + typeInside, ""},
        {"C:\\x", error + "the name starts with the drive \"C:\", so it names a place outside maps/." + typeInside,
         ""},
        {"fen", "", "fen.map"},
        {"sub/fen", "", "sub/fen.map"},
        {"sub\\mere", "", "sub/mere.map"},
        {".\\moor", "", "moor.map"},
        {".x", "", ".x.map"},
        {std::string(224, 'a'), "", std::string(224, 'a') + ".map"},
    };
    showErrorsInFrames();
    for (const Case& c : cases) {
        SCOPED_TRACE("typed \"" + c.typed.substr(0, 24) + "\"");
        editor->mapName = "kept.map";
        world()->setClock(500.0f);
        const std::set<std::string> before = filesBelow(root_);
        shownErrors().clear();
        answerTyped(c.typed, "save");
        const auto typedOnly = onPass;
        std::string boxAfter = "(closed)";
        onPass = [&, typedOnly](View& v, int pass) {
            if (pass == 10) {
                boxAfter = nameBoxText();
                platform::pushKeyEvent(0x1B, true);  // not reached once saved
            }
            return typedOnly(v, pass);
        };
        clickButton("Save As");
        onPass = nullptr;
        std::set<std::string> after = filesBelow(root_);
        if (c.error.empty()) {
            EXPECT_TRUE(shownErrors().empty()) << shownErrors().front();
            EXPECT_EQ(boxAfter, "(closed)");
            EXPECT_EQ(editor->mapName, c.typed + ".map") << "the name as typed";
            EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/" + c.file));
            after.erase("mods/mine/maps/" + c.file);
            EXPECT_EQ(after, before) << "only the file typed is written";
            continue;
        }
        EXPECT_EQ(shownErrors(), std::vector<std::string>{c.error});
        EXPECT_EQ(boxAfter, c.typed) << "the browser stays open with the name as typed";
        EXPECT_EQ(editor->mapName, "kept.map");
        EXPECT_EQ(world()->getClock(), 500.0) << "the map is not readied for a save";
        EXPECT_EQ(after, before);
    }
    // The browser lists the map whose name starts with a dot: it can be opened again.
    const std::vector<std::string> listed = fileBrowserFiles("maps", ".", "map");
    EXPECT_NE(std::find(listed.begin(), listed.end(), ".x"), listed.end());
}

// A save that fails names the file in its message with the letters typed, not the UTF-8
// bytes it has on disk; the folder in the way is left as it was.
TEST_F(Toolbar, AFailedSaveNamesTheFileWithItsLetters) {
    const std::string onDisk = modFolder + "/maps/Caf\xC3\xA9.map";
    testsupport::writeFile(onDisk + "/keep", "old");
    editor->mapName = "kept.map";
    answerTyped("Caf\xC3\xA9", "save");
    clickButton("Save As");
    EXPECT_EQ(shownErrors(), std::vector<std::string>{"Error saving file: " + modFolder + "/maps/Caf\xE9.map"});
    EXPECT_EQ(testsupport::readFile(onDisk + "/keep"), "old");
    shownErrors().clear();
    clickButton("Save");
    EXPECT_EQ(shownErrors(), std::vector<std::string>{"Error saving file: " + modFolder + "/maps/Caf\xE9.map"});
}

TEST_F(Toolbar, AModFolderThatCannotTakeMapsStopsSaveAndTestPlay) {
    // "maps" is a file: neither the folder nor the probe can be made.
    testsupport::writeFile(modFolder + "/maps", "not a folder");
    const std::string refusal =
        "You do not have write access to the mod folder, map cannot be saved. You might want to start a new mod to "
        "test out the editor. You can do that in the main mod screen.";
    editor->mapName = "fen.map";
    clickButton("Save");
    EXPECT_EQ(shownErrors(), std::vector<std::string>{refusal});
    shownErrors().clear();
    EXPECT_FALSE(clickButton("Test Play"));
    EXPECT_EQ(shownErrors(), std::vector<std::string>{refusal});
    EXPECT_EQ(editor->leaveRequest, EditorLeave::None);
    EXPECT_EQ(testsupport::readFile(modFolder + "/maps"), "not a folder");
}

TEST_F(Toolbar, TheMainContentIsSavedOnlyInDeveloperMode) {
    testsupport::activateMainModForTests();
    editor->mapName = "mine.map";
    shownErrors().clear();
    clickButton("Save");
    EXPECT_TRUE(wasShown("Cannot save map, because you are currently editing the main game. Don't worry, you can "
                         "make your own mod through the main mod screen, and edit that any way you like!"));
    EXPECT_FALSE(fs::exists(root_ + "/mainmod/maps/mine.map"));

    setDevVersionForTests(true);
    clickButton("Save");
    setDevVersionForTests(false);
    EXPECT_TRUE(fs::is_regular_file(root_ + "/mainmod/maps/mine.map"));
}

// Names that leave the folder, typed into Save As and Export: the browser refuses each,
// saying why in the folder's words, and nothing is written anywhere.
TEST_F(Toolbar, HostileNamesWriteNothingOutsideTheModAndChangeNothing) {
    struct Case {
        std::string typed;
        std::string why;  // with "<>" for the folder
    };
    const Case cases[] = {
        {"..\\x", "the name goes up out of <>/ with \"..\". Type a name inside <>/, as fen or west\\fen."},
        {"/etc/x", "the name starts with \"/\", so it names a place outside <>/. Type a name inside <>/, as fen or "
                   "west\\fen."},
        {"C:\\x", "the name starts with the drive \"C:\", so it names a place outside <>/. Type a name inside <>/, as "
                  "fen or west\\fen."},
        {"a/../../x", "the name goes up out of <>/ with \"..\". Type a name inside <>/, as fen or west\\fen."},
    };
    auto refusal = [](std::string why, const std::string& folder) {
        for (size_t at = why.find("<>"); at != std::string::npos; at = why.find("<>")) why.replace(at, 2, folder);
        return std::vector<std::string>{"Error saving file: " + why};
    };
    editor->mapName = "kept.map";
    Actor* rock = world()->createActorInSlot(3, ActorObject);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const std::set<std::string> before = filesBelow(root_);
        shownErrors().clear();
        answerTyped(c.typed, "save");
        escapeInPass(9);
        clickButton("Save As");
        EXPECT_EQ(editor->mapName, "kept.map");
        EXPECT_EQ(shownErrors(), refusal(c.why, "maps"));

        editor->selectActor(rock);
        frame();
        shownErrors().clear();
        answerTyped(c.typed, "save");
        escapeInPass(9);
        clickButton("Export");
        EXPECT_EQ(shownErrors(), refusal(c.why, "objects"));
        editor->deselectAll();
        frame();
        EXPECT_EQ(filesBelow(root_), before);
        EXPECT_FALSE(fs::exists("/etc/x.map") || fs::exists("/etc/x.ob2"));
    }
}

// Save writes the open map under its own name with no browser; a name Save As would refuse
// (one that leaves maps/, or names no map file, as a map saved under such a name before had)
// is refused the same way, saying why, and nothing is written.
TEST_F(Toolbar, AStoredMapNameRefusedToSaveSaysWhyAndNoBrowserOpens) {
    const std::string error = "Error saving file: ";
    const std::string typeInside = " Type a name inside maps/, as fen or west\\fen.";
    const std::string climbs = error + "the name goes up out of maps/ with \"..\"." + typeInside;
    const std::pair<std::string, std::string> cases[] = {
        {"..\\x.map", climbs},
        {"/etc/x.map", error + "the name starts with \"/\", so it names a place outside maps/." + typeInside},
        {"C:\\x.map", error + "the name starts with the drive \"C:\", so it names a place outside maps/." + typeInside},
        {"a/../../x.map", climbs},
        {std::string("a\0b.map", 7),
         error + "the name holds a zero byte, which no file name can hold. Type the name without it."},
        {"sub\\.map", error + "the name ends with \"\\\" and so names a folder, not a file. Type the file's name after "
                              "it, as west\\fen."},
        {".\\..map", error + "a name of dots alone (\".\") names no file: \".\" is the folder itself and \"..\" the "
                             "one above. Type a name with a letter or a digit in it, as fen."},
    };
    for (const auto& [name, why] : cases) {
        SCOPED_TRACE(name);
        editor->mapName = name;
        const std::set<std::string> before = filesBelow(root_);
        shownErrors().clear();
        passes = 0;
        clickButton("Save");
        EXPECT_EQ(passes, 0);
        EXPECT_EQ(editor->mapName, name);
        EXPECT_EQ(shownErrors(), std::vector<std::string>{why});
        EXPECT_EQ(filesBelow(root_), before);
    }
}

// ---- the world's start state ----

TEST_F(Toolbar, PrepareWorldForSaveResetsClockScriptsAndBots) {
    Race& orc = addRace(2, "Orc");
    orc.defaultHealth = 40.0f;
    World* w = world();
    w->setClock(500.0f);
    w->startScriptsDone = 1;
    Actor* rock = w->createActorInSlot(1, ActorObject);
    rock->waitingScripts.push_back(WaitingScript{});
    MapScript timed, staggered, used;
    timed.activationType = kActivationTimed;
    timed.minInterval = 2.0f;
    timed.maxInterval = 3.0f;
    timed.timer = 99.0;
    staggered = timed;
    staggered.staggerStart = 1;
    used.activationType = kActivationUse;
    used.timer = 99.0;
    rock->mapScripts = {timed, staggered, used};

    Actor* bot = w->createActorInSlot(2, ActorBot);
    bot->setRaceId(2);
    bot->setVariable(1, 5.0);
    bot->skills.push_back(ActorSkill{});
    bot->textureReplacements.push_back({"a.png", "b.png"});
    bot->inventory.resize(3);
    bot->inventory[0].itemTypeId = 7;
    bot->inventory[0].count = 2;
    bot->inventory[0].noDrop = 1;  // given by the race
    bot->inventory[1].itemTypeId = 8;
    bot->inventory[1].count = 4;

    editor->prepareWorldForSave();
    EXPECT_LT(w->getClock(), 0.01);
    EXPECT_EQ(w->startScriptsDone, 0);
    EXPECT_TRUE(rock->waitingScripts.empty());
    EXPECT_GE(rock->mapScripts[0].timer, 2.0);
    EXPECT_LE(rock->mapScripts[0].timer, 3.0);
    EXPECT_GE(rock->mapScripts[1].timer, 2.0);
    EXPECT_LT(rock->mapScripts[1].timer, 4.0);
    EXPECT_EQ(rock->mapScripts[2].timer, 99.0) << "only timed scripts";
    EXPECT_EQ(bot->getVariable(1), 40.0);
    EXPECT_TRUE(bot->skills.empty());
    EXPECT_TRUE(bot->textureReplacements.empty());
    EXPECT_EQ(bot->inventory[0].count, 0);
    EXPECT_EQ(bot->inventory[1].count, 4);
}

// ---- load and new map ----

TEST_F(Toolbar, LoadReadsTheChosenMapAndClearsTheHistory) {
    answerTyped("west\\fen", "save");
    clickButton("Save As");
    ASSERT_TRUE(fs::is_regular_file(modFolder + "/maps/west/fen.map"));
    editor->mapName.clear();
    clickButton("Create New Light");
    ASSERT_FALSE(editor->undoRecords.empty());
    answerListed("fen", "load");
    clickButton("Load");
    EXPECT_EQ(editor->mapName, "west\\fen.map");
    EXPECT_TRUE(editor->undoRecords.empty());
    EXPECT_EQ(editor->selected(), nullptr);
}

TEST_F(Toolbar, NewMapAsksFirstThenStartsAnEmptyWorld) {
    editor->mapName = "old.map";
    clickButton("Create New Light");
    World* old = world();
    boxAnswer = false;
    clickButton("New Map");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Start new map?|Lose all unsaved changes, and start new map?");
    EXPECT_EQ(world(), old);
    EXPECT_EQ(editor->mapName, "old.map");

    boxAnswer = true;
    clickButton("New Map");
    EXPECT_NE(world(), nullptr);
    EXPECT_EQ(world(), currentWorld);
    EXPECT_EQ(editor->mapName, "");
    EXPECT_TRUE(editor->undoRecords.empty());
    EXPECT_EQ(editor->selected(), nullptr);
}

// What a map holds of its actors, for comparing the open map before and after.
std::vector<std::string> savedActors(const World& w) {
    std::vector<std::string> out;
    for (const Actor* a : w.actors)
        if (a && a->savedWithMap && !a->removeRequested)
            out.push_back(std::to_string(a->id) + ":" + std::to_string(a->type) + "@" + std::to_string(a->x) + "," +
                          std::to_string(a->y));
    return out;
}

TEST_F(Toolbar, AMapThatFailsToLoadLeavesTheOpenMapItsNameAndItsHistory) {
    answerTyped("fen", "save");
    clickButton("Save As");
    ASSERT_EQ(editor->mapName, "fen.map");
    const std::string saved = testsupport::readFile(modFolder + "/maps/fen.map");
    ASSERT_GT(saved.size(), 9u);
    // Work after the save: the open map holds more than its file.
    clickButton("Create New Light");
    clickButton("Create New Object");
    const std::vector<std::string> open = savedActors(*world());
    ASSERT_EQ(open.size(), 2u);
    const size_t undoSteps = editor->undoRecords.size();
    ASSERT_EQ(undoSteps, 2u);

    std::string damaged = saved;
    damaged[damaged.size() - 8] ^= 0x5A;  // the sentinel before the minimap flag
    std::string newer = saved;
    newer[0] = char(24);
    const std::string broken = "Unfortunately this saved file is broken.";
    struct Case {
        const char* file;
        std::string bytes;
        std::string message;
    };
    const Case cases[] = {
        {"damaged", damaged, broken},
        {"cut", saved.substr(0, saved.size() / 2), broken},
        {"newer", newer, "This file was saved with a newer version of the game. Please update your version."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::writeFile(modFolder + "/maps/" + c.file + ".map", c.bytes);
        shownErrors().clear();
        answerListed(c.file, "load");
        clickButton("Load");
        EXPECT_EQ(shownErrors(), std::vector<std::string>{c.message});
        EXPECT_EQ(editor->mapName, "fen.map");
        EXPECT_EQ(savedActors(*world()), open);
        EXPECT_EQ(editor->undoRecords.size(), undoSteps);
        EXPECT_EQ(world(), currentWorld);
    }
    // The history still undoes the open map's own steps.
    editor->undoLast();
    EXPECT_EQ(savedActors(*world()).size(), 1u);
    editor->redoLast();
    EXPECT_EQ(savedActors(*world()), open);

    // Save writes the open map over its own file, never an emptied one.
    onPass = nullptr;
    clickButton("Save");
    answerListed("fen", "load");
    clickButton("Load");
    EXPECT_EQ(savedActors(*world()), open);
}

// A roof faded out under a close camera is saved shown: the fading is the editor's view,
// not the map's.
TEST_F(Toolbar, ARoofFadedUnderTheCameraIsSavedShown) {
    Actor* roof = roofAt(*world(), 5, 0.0f, 0.0f);
    editor->cameraX = editor->cameraY = 0.0f;
    editor->cameraDistance = 10.0f;
    for (int i = 0; i < 20; ++i) frame();
    ASSERT_TRUE(editor->roofsHidden);
    ASSERT_EQ(roof->fadeFactor, 0.0f) << "faded out under the camera";

    editor->mapName = "roofed.map";
    clickButton("Save");
    const std::string path = getModConfig().getModFilePath("maps/roofed.map");
    ASSERT_TRUE(fs::is_regular_file(path));
    ASSERT_TRUE(loadWorld(world(), path));
    const Actor* loaded = world()->getActor(5);
    ASSERT_NE(loaded, nullptr);
    ASSERT_TRUE(loaded->isRoof());
    EXPECT_EQ(loaded->fadeFactor, 1.0f);
    EXPECT_EQ(loaded->fadeTarget, 1.0f);
    EXPECT_EQ(loaded->fadeTimeLeft, 0.0f);
}

TEST_F(Toolbar, ExitAsksAndLeavesOnlyOnYes) {
    boxAnswer = false;
    clickButton("Exit");
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], "Exit|Exit editor and lose all changes?");
    EXPECT_EQ(queuedUnderBoxes[0], 0) << "the box opens over nothing of the editor's frame";
    EXPECT_EQ(editor->leaveRequest, EditorLeave::None);
    boxAnswer = true;
    EXPECT_TRUE(clickButton("Exit"));
    EXPECT_EQ(editor->leaveRequest, EditorLeave::ToTitle);
}

// ---- creation ----

TEST_F(Toolbar, EachCreateButtonMakesItsActorAtTheCentreSelectedWithOneUndoRecord) {
    addRace(1, "Human");
    struct Case {
        const char* button;
        int32_t type;
    };
    const Case cases[] = {{"Create New Object", ActorObject},
                          {"Create New Bot", ActorBot},
                          {"Create New Terrain", ActorTerrain},
                          {"Create New Item", ActorItem},
                          {"Create New Light", ActorLight}};
    addItemType(1, "Coin", "Coins");
    const vmath::Vector3 centre = view_->screenToWorld(640.0f, 360.0f, 0.0f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        editor->clearUndoHistory();
        clickButton(c.button);
        Actor* made = editor->selected();
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->type, c.type);
        EXPECT_NEAR(made->x, centre.x, 1e-3);
        EXPECT_NEAR(made->y, centre.y, 1e-3);
        ASSERT_EQ(editor->undoRecords.size(), 1u);
        EXPECT_EQ(editor->undoRecords[0]->kind, kUndoCreated);
        EXPECT_EQ(editor->dragMode, kDragNone);
        switch (c.type) {
        case ActorObject:
            EXPECT_EQ(made->shapeKind, ShapeCircle);
            ASSERT_EQ(made->bodyPartList.size(), 2u);
            EXPECT_EQ(made->bodyPartList[1]->texturePath, "graphics/object/default.png");
            break;
        case ActorBot: EXPECT_EQ(made->getRaceId(), 1); break;
        case ActorTerrain: {
            EXPECT_EQ(made->shapeKind, ShapeChain);
            const Polygon outline = made->getPhysicsOutline();
            ASSERT_EQ(outline.vertices.size(), 5u);
            EXPECT_EQ(outline.vertices[2].x, 1.0f);
            EXPECT_EQ(outline.vertices[2].y, 1.0f);
            EXPECT_EQ(outline.vertices[0].edgeTexture, "graphics\\edges\\metal.png");
            EXPECT_EQ(made->rootBodyPart->texturePath, "default.png");
            break;
        }
        case ActorItem: EXPECT_EQ(made->itemTypeId, editor->lastItemType); break;
        case ActorLight:
            EXPECT_EQ(made->getLightRed(), 255);
            EXPECT_EQ(made->getLightGreen(), 255);
            EXPECT_EQ(made->getLightBlue(), 255);
            EXPECT_EQ(made->getLightArea(), 10.0);
            EXPECT_EQ(made->onMinimap, 0);
            break;
        }
        // One step back removes it again.
        const int32_t id = made->id;
        EXPECT_TRUE(editor->undoLast());
        world_release_scheduled_actors();
        Actor* left = world()->getActor(id);
        EXPECT_TRUE(left == nullptr || left->removeRequested) << "undone";
        editor->deselectAll();
        frame();
    }
}

// ---- test play ----

TEST_F(Toolbar, TestPlayEmptiesTempsaveWritesTheCopyAndHandsTheStartToTheEngine) {
    struct Case {
        const char* mapName;
        const char* playName;
    };
    const Case cases[] = {{"", "editor_run.map"}, {".\\west\\fen.map", "west\\fen.map"}, {"./a/./b.map", "a/b.map"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mapName);
        initUserFolder();
        const std::string tempsave = getUserSavePath("tempsave/");
        fs::create_directories(tempsave);
        testsupport::writeFile(tempsave + "old.map", "old");
        editor->mapName = c.mapName;
        editor->testPlayDifficulty = 2;
        editor->leaveRequest = EditorLeave::None;
        Actor* rock = world()->createActorInSlot(3, ActorObject);
        editor->selectActor(rock);
        frame();
        EXPECT_TRUE(clickButton("Test Play"));
        EXPECT_EQ(editor->leaveRequest, EditorLeave::TestPlay);
        EXPECT_FALSE(fs::exists(tempsave + "old.map"));
        EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/editor_run.map"));
        EXPECT_TRUE(filesBelow(documents() + "/Tallowfen/map_backup").empty()) << "the copy has no backup";
        EXPECT_EQ(editor->selected(), nullptr);
        EXPECT_EQ(editor->testPlay.mapFile, "editor_run.map");
        EXPECT_EQ(editor->testPlay.playName, c.playName);
        EXPECT_EQ(editor->testPlay.editorMap, c.mapName);
        EXPECT_EQ(editor->testPlay.difficulty, 2);
        const vmath::Vector3 centre = view_->screenToWorld(640.0f, 360.0f, 0.0f);
        EXPECT_NEAR(editor->testPlay.x, centre.x, 1e-3);
        EXPECT_NEAR(editor->testPlay.y, centre.y, 1e-3);
    }
}

TEST_F(Toolbar, AHostileStoredTestPlayNameCountsAsMissing) {
    const std::string hostile[] = {"editor_run..\\..\\x.map", "/etc/x.map", "C:\\x.map", "a/../../x.map",
                                   std::string("editor_run\0x.map", 16)};
    for (const std::string& stored : hostile) {
        SCOPED_TRACE(stored);
        getOptions().editorRunMap = stored;
        const std::set<std::string> before = filesBelow(root_);
        editor->leaveRequest = EditorLeave::None;
        EXPECT_TRUE(clickButton("Test Play"));
        EXPECT_EQ(editor->testPlay.mapFile, "editor_run.map");
        std::set<std::string> after = filesBelow(root_);
        for (const std::string& f : before) after.erase(f);
        for (const std::string& f : after)
            EXPECT_TRUE(f.rfind("mods/mine/", 0) == 0 || f.rfind("home/", 0) == 0) << f;
        EXPECT_TRUE(fs::is_regular_file(modFolder + "/maps/editor_run.map"));
    }
}

// ---- object files ----

TEST_F(Toolbar, ExportThenImportSelectsOneActorOrGroupsSeveralEachUndoneInOneStep) {
    Actor* a = world()->createActorInSlot(3, ActorObject);
    a->x = 1.0f;
    editor->selectActor(a);
    frame();
    answerTyped("one", "save");
    clickButton("Export");
    ASSERT_TRUE(fs::is_regular_file(modFolder + "/objects/one.ob2"));

    Actor* b = world()->createActorInSlot(4, ActorObject);
    b->x = 3.0f;
    editor->deselectAll();
    editor->multiSelection = {3, 4};
    frame();
    answerTyped("two", "save");
    clickButton("Export");
    ASSERT_TRUE(fs::is_regular_file(modFolder + "/objects/two.ob2"));
    editor->deselectAll();
    editor->clearUndoHistory();
    frame();

    answerListed("one", "load");
    clickButton("Import");
    Actor* imported = editor->selected();
    ASSERT_NE(imported, nullptr);
    const int32_t importedId = imported->id;  // the actor itself goes with the undo
    EXPECT_GT(importedId, 4);
    ASSERT_EQ(editor->undoRecords.size(), 1u);
    EXPECT_TRUE(editor->undoLast());
    world_release_scheduled_actors();
    EXPECT_TRUE(world()->getActor(importedId) == nullptr || world()->getActor(importedId)->removeRequested);

    editor->deselectAll();
    frame();
    answerListed("two", "load");
    clickButton("Import");
    ASSERT_EQ(editor->multiSelection.size(), 2u);
    const std::vector<int32_t> ids = editor->multiSelection;
    EXPECT_TRUE(editor->undoLast());
    world_release_scheduled_actors();
    for (int32_t id : ids)
        EXPECT_TRUE(world()->getActor(id) == nullptr || world()->getActor(id)->removeRequested) << id;
}

TEST_F(Toolbar, AnObjectFileWithoutActorsIsReportedAndDropsTheSelection) {
    fs::create_directories(modFolder + "/objects");
    testsupport::writeFile(modFolder + "/objects/broken.ob2", "xx");
    getModConfig().buildFileIndex();
    shownErrors().clear();
    answerListed("broken", "load");
    clickButton("Import");
    ASSERT_FALSE(shownErrors().empty());
    EXPECT_EQ(shownErrors().back(), "Couldn't load file objects/broken.ob2");
    EXPECT_TRUE(editor->multiSelection.empty());
    EXPECT_TRUE(editor->undoRecords.empty());
}

// ---- the ID box ----

TEST_F(Toolbar, TheIdBoxSelectsByIdAndEmptiesForAMissingOne) {
    world()->createActorInSlot(0, ActorObject);
    Actor* seven = world()->createActorInSlot(7, ActorObject);
    struct Case {
        const char* typed;
        int32_t selectedId;  // -1: none
        const char* textAfter;
    };
    const Case cases[] = {
        {"7", 7, "7"}, {" +7x", 7, "7"}, {"0", 0, "0"}, {"abc", -1, "abc"}, {"12", -1, ""}, {"-3", -1, ""},
    };
    (void)seven;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        editor->deselectAll();
        editor->idText.clear();
        frame();
        // The box lies from 120 to 40 pixels left of the right edge, 3 pixels down.
        clickAt(1280 - 80, 8);
        frame();
        for (int i = 0; i < 10; ++i) {
            platform::pushKeyEvent(kBackspace, true);
            platform::pushKeyEvent(kBackspace, false);
        }
        platform::pushText(c.typed);
        frame();
        platform::pushKeyEvent(kEnter, true);
        platform::pushKeyEvent(kEnter, false);
        frame();
        frame();
        Actor* now = editor->selected();
        EXPECT_EQ(now ? now->id : -1, c.selectedId);
        EXPECT_EQ(editor->idText, c.textAfter);
    }
}

// ---- keys typed into a box ----

// The toolbar's editor with two terrain sets the floor can be painted from, gone again once
// the editor world that points into them is.
class ToolbarOverFloorSets : public Toolbar {
protected:
    void SetUp() override {
        placeFloorTerrainSets();
        Toolbar::SetUp();
    }
    void TearDown() override {
        Toolbar::TearDown();
        clearFloorTerrainSets();
    }
};

// A key typed into a box is the box's, with the floor editor open, its texture chosen and the
// pointer on the world: F (the floor editor's fill) and Esc (the toolbar's exit question,
// answered Yes here) fire nothing while the ID box or the graphics tab's Name box has the
// keyboard. Esc hands out what was typed (held back one frame while the box holds text not
// yet handed out, and still the box's in the frame it then acts); an Esc outside any box
// asks to leave.
TEST_F(ToolbarOverFloorSets, AKeyTypedIntoABoxFiresNoEditorCommand) {
    constexpr int kFKey = 0x46, kEndKey = 0x23;
    FloorSceneNode* floor = world()->floor;
    ASSERT_NE(floor, nullptr);
    const auto floorCells = [floor] {
        std::vector<int32_t> cells;
        for (int32_t r = 0; r < floor->getGridSize(); ++r)
            for (int32_t c = 0; c < floor->getGridSize(); ++c) cells.push_back(floor->getCellTexture(r, c));
        cells.push_back(static_cast<int32_t>(floor->getTextures().size()));
        return cells;
    };
    Actor* stone = world()->createActorInSlot(1, ActorObject);

    enum class InBox { Id, Name };
    struct Case {
        const char* name;
        InBox box;
        const char* typed;  // typed after the box was emptied; nothing: the box as it was
        int key;
    };
    const Case cases[] = {
        {"F in the ID box", InBox::Id, nullptr, kFKey},
        {"F after 12 typed into the ID box", InBox::Id, "12", kFKey},
        {"Esc in the ID box", InBox::Id, nullptr, keys::kEscape},
        {"Esc after 12 typed into the ID box", InBox::Id, "12", keys::kEscape},
        {"F after a name typed into the Name box", InBox::Name, "Heron", kFKey},
        {"Esc after a name typed into the Name box", InBox::Name, "Heron", keys::kEscape},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A click on the toolbar's empty stretch ends what the case before typed.
        clickAt(800, 12);
        frame();
        frame();
        frame();
        editor->deselectAll();
        editor->idText.clear();
        stone->setName("Stone");
        if (c.box == InBox::Name) {
            editor->objectPanel.tab = ObjectPanel::kTabGraphics;
            editor->selectActor(stone);
        }
        floor->resize(15);  // one texture everywhere
        editor->floorEditorOpen = true;
        editor->floorEditor.textureSet = "dunes";
        frame();
        // The ID box lies from 120 to 40 pixels left of the right edge, 3 pixels down.
        int x = 1280 - 80, y = 8;
        if (c.box == InBox::Name) {
            bool found = false;
            for (const EditBoxEntry& entry : view_->editBoxEntries) {
                const EditBoxState& s = view_->editBoxPool[static_cast<size_t>(entry.state)];
                if (s.text != "Stone") continue;
                x = (s.x1 + s.x2) / 2;
                y = (s.y1 + s.y2) / 2;
                found = true;
            }
            ASSERT_TRUE(found) << "no Name box showing \"Stone\"";
        }
        clickAt(x, y);
        frame();
        frame();
        if (c.typed) {
            platform::pushKeyEvent(kEndKey, true);
            platform::pushKeyEvent(kEndKey, false);
            for (int i = 0; i < 8; ++i) {
                platform::pushKeyEvent(kBackspace, true);
                platform::pushKeyEvent(kBackspace, false);
            }
            platform::pushText(c.typed);
            frame();
        }
        platform::pushMouseMove(640, 400);
        frame();
        ASSERT_TRUE(view_->isTextEditActive()) << "the box has the keyboard";
        const std::vector<int32_t> cellsBefore = floorCells();
        boxes.clear();
        boxAnswer = true;
        // The key goes down in one frame (F with its letter) and up in a later one.
        platform::pushKeyEvent(c.key, true);
        if (c.key == kFKey) platform::pushText("f");
        bool left = frame();
        platform::pushKeyEvent(c.key, false);
        left = frame() || left;
        left = frame() || left;
        ASSERT_FALSE(left) << "the editor was left";
        EXPECT_TRUE(boxes.empty()) << "asked: " << boxes.front();
        EXPECT_EQ(editor->leaveRequest, EditorLeave::None);
        EXPECT_TRUE(editor->floorEditorOpen);
        EXPECT_EQ(floorCells(), cellsBefore) << "the floor was filled";
        if (c.key != keys::kEscape) continue;
        if (c.box == InBox::Name) EXPECT_EQ(stone->getDisplayName(false), c.typed) << "Esc handed the name out";
        // Once a click elsewhere took the keyboard from the box, Esc asks to leave the editor.
        clickAt(800, 12);
        frame();
        frame();
        platform::pushMouseMove(640, 400);
        frame();
        ASSERT_FALSE(view_->isTextEditActive());
        boxAnswer = false;
        platform::pushKeyEvent(keys::kEscape, true);
        frame();
        platform::pushKeyEvent(keys::kEscape, false);
        frame();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0], "Exit|Exit editor and lose all changes?");
    }
}

} // namespace
} // namespace editortest

#include "RealWindowFixture.h"

namespace {

class ToolbarPixels : public editortest::RealWindowFixture {};

TEST_F(ToolbarPixels, TheBarAndAButtonsFillReachTheScreen) {
    ASSERT_NO_FATAL_FAILURE(openView());
    Editor editor(nullptr, theView, currentWorld);
    EXPECT_FALSE(editor.runFrame(0.016f));
    const Frame f = presented(320, 240);
    // Left of the first button, inside the row.
    EXPECT_EQ(f.pixel(2, 12), 0x323232u) << std::hex << f.pixel(2, 12);
    // Just inside the Exit button's outline (x 5 to 28, y 1 to 24), beside its icon.
    EXPECT_EQ(f.pixel(6, 2), 0xB4B4B4u) << std::hex << f.pixel(6, 2);
    // Below the row the green clear colour.
    EXPECT_EQ(f.pixel(2, 40), 0x008000u) << std::hex << f.pixel(2, 40);
}

} // namespace
