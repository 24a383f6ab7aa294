// What a modder types into the editor's boxes is kept whatever they do next: a text typed
// into a box (never committed by Enter) and then left by another tab, a list row, a button,
// a closed window, Save, Ctrl+S, Test Play or a click on the world is in the map saved
// afterwards, as one undo step. The whole editor frame runs (panels, toolbar, keys, mouse)
// over the player's own input events, over an own mod below a temporary game folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "actor/ActorFixture.h"
#include "editor/Editor.h"
#include "editor/EditorModalLoop.h"
#include "editor/ObjectPanel.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/Options.h"
#include "engine/ProgramStart.h"
#include "graphics/KeyCodes.h"
#include "platform/Clock.h"
#include "platform/gl/GlWindow.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "support/TypedText.h"
#include "world/MapFile.h"
#include "world/World.h"
#include "graphics/View.h"

namespace editortest {
namespace {

namespace fs = std::filesystem;

constexpr float kLeavingStep = 1.0f / 64.0f;
constexpr int kLeavingRestX = 640, kLeavingRestY = 400;
constexpr int kLeavingEndKey = 35;
constexpr int kLeavingRightButton = 3;  // as the window system numbers it
constexpr int32_t kLeavingActorId = 1;

// An environment variable set for as long as it lives.
class LeavingEnvVar {
public:
    LeavingEnvVar(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) setenv(name, value, 1);
        else unsetenv(name);
    }
    ~LeavingEnvVar() {
        if (old_) setenv(name_, old_->c_str(), 1);
        else unsetenv(name_);
    }
    LeavingEnvVar(const LeavingEnvVar&) = delete;
    LeavingEnvVar& operator=(const LeavingEnvVar&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

// What reportError showed, in order.
std::vector<std::string>& leavingErrors() {
    static std::vector<std::string> errors;
    return errors;
}

class BoxLeaving : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        home_ = std::make_unique<LeavingEnvVar>("HOME", (root_ + "/home").c_str());
        documents_ = std::make_unique<LeavingEnvVar>("XDG_DOCUMENTS_DIR", nullptr);
        fs::create_directories(root_ + "/home/Documents");
        modFolder = root_ + "/mods/mine";
        fs::create_directories(modFolder + "/maps");
        ModInfo mod;
        mod.isOwnMod = true;
        mod.isInstalled = true;
        mod.name = "mine";
        mod.folder = modFolder;
        getModConfig().initializeMod(mod);
        getModConfig().buildFileIndex();
        setDevVersionForTests(false);
        getOptions().editorRunMap = "editor_run.map";
        // The shipped script definitions (travelToMap among them).
        ModConfig& config = getModConfig();
        const std::string savedFolder = config.exeFolder;
        config.exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        config.exeFolder = savedFolder;

        theView = view_;
        view_->setRecordingClickRegions(true);
        leavingErrors().clear();
        errorhooks::setErrorBoxHandler([](const std::string& message) { leavingErrors().push_back(message); });
        platform::holdTickCountForTests(100000);
        EditorModalLoop::setBackgroundSleepForTests([](uint32_t) {});
        platform::pushMouseMove(kLeavingRestX, kLeavingRestY);
        openEditor();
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

    // A fresh editor world and editor on the map "heron.map", no file of it written yet.
    void openEditor() {
        editor.reset();
        if (currentWorld && currentWorld != world_) World::stopWorld();
        currentWorld = nullptr;
        startWorld(view_, true);
        editor = std::make_unique<Editor>(nullptr, theView, currentWorld);
        editor->mapName = "heron.map";
        std::error_code ec;
        fs::remove(savedMap(), ec);
        fs::remove(testPlayMap(), ec);
        frame();
    }
    World* world() const { return editor->world; }
    std::string savedMap() const { return modFolder + "/maps/heron.map"; }
    std::string testPlayMap() const { return modFolder + "/maps/editor_run.map"; }

    // One editor frame over the events pushed since the last one; true when it asks to leave.
    bool frame() {
        view_->pumpMessages();
        const bool leave = editor->runFrame(kLeavingStep);
        view_->endInputFrame();
        world_release_scheduled_actors();
        return leave;
    }

    // A click at a hand's pace (the left button unless told): the press in one frame, the
    // release in the next, then the pointer back at rest; true when a frame asked to leave
    // the editor.
    bool clickAt(int x, int y, int button = 1) {
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(button, true, x, y);
        if (frame()) return true;
        platform::pushMouseButton(button, false, x, y);
        if (frame()) return true;
        platform::pushMouseMove(kLeavingRestX, kLeavingRestY);
        return frame();
    }
    const View::ClickRegion* region(const std::string& label) const {
        for (const View::ClickRegion& r : view_->lastFrameClickRegions())
            if (r.label == label) return &r;
        return nullptr;
    }
    bool clickLabel(const std::string& label) {
        const View::ClickRegion* r = region(label);
        EXPECT_NE(r, nullptr) << "no widget labelled \"" << label << "\"";
        if (!r) return false;
        return clickAt((r->x1 + r->x2) / 2, (r->y1 + r->y2) / 2);
    }
    // A key pressed and let go, with Ctrl held down from the frame before to the frame after
    // when asked.
    bool key(int virtualKey, bool withControl = false) {
        if (withControl) {
            platform::pushKeyEvent(keys::kControl, true);
            if (frame()) return true;
        }
        platform::pushKeyEvent(virtualKey, true);
        platform::pushKeyEvent(virtualKey, false);
        if (frame()) return true;
        if (withControl) platform::pushKeyEvent(keys::kControl, false);
        return frame();
    }

    // The box that shows the text; false when none does.
    bool boxShowing(const std::string& text, int& x, int& y) const {
        for (const EditBoxEntry& entry : view_->editBoxEntries) {
            const EditBoxState& state = view_->editBoxPool[static_cast<size_t>(entry.state)];
            if (state.text != text) continue;
            x = (state.x1 + state.x2) / 2;
            y = (state.y1 + state.y2) / 2;
            return true;
        }
        return false;
    }
    // The box showing `shown` (at x, y) clicked, the press and the release in frames of their
    // own, and End pushed for the next frame.
    void clickBoxToItsEnd(const std::string& shown, int& x, int& y) {
        ASSERT_TRUE(boxShowing(shown, x, y)) << "no edit box showing \"" << shown << "\"";
        platform::pushMouseMove(x, y);
        platform::pushMouseButton(1, true, x, y);
        frame();
        platform::pushMouseButton(1, false, x, y);
        frame();
        platform::pushKeyEvent(kLeavingEndKey, true);
        platform::pushKeyEvent(kLeavingEndKey, false);
    }
    // The box showing `shown` clicked, emptied and `typed` typed into it; no Enter. `kept`:
    // the box shows the typed text (letters the game's text holds).
    void typeInto(const std::string& shown, const std::string& typed, bool kept = true) {
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(clickBoxToItsEnd(shown, x, y));
        for (size_t i = 0; i < shown.size() + 2; ++i) {
            platform::pushKeyEvent(keys::kBackspace, true);
            platform::pushKeyEvent(keys::kBackspace, false);
        }
        testsupport::pushTypedText(typed);
        frame();
        if (kept) ASSERT_TRUE(boxShowing(typed, x, y)) << "the box holds what was typed";
    }

    // As typeInto, at a low frame rate's pace: the first three letters, the wheel turned over
    // the toolbar's row (it ends the typing: that text is handed out; the script window
    // covering the world would scroll), then one letter a frame while the pointer moves, so
    // that every frame up to the next input brings some. `undoBefore`: the undo count before
    // the wheel.
    void typeWhileEveryFrameBringsInput(const std::string& shown, const std::string& typed, size_t& undoBefore) {
        ASSERT_NO_FATAL_FAILURE(typeInto(shown, typed.substr(0, 3)));
        undoBefore = editor->undoRecords.size();
        platform::pushMouseMove(kLeavingRestX, 6);
        platform::pushWheel(1);
        frame();
        // A box whose width follows its value is another box after the commit: clicked again.
        int x = 0, y = 0;
        ASSERT_NO_FATAL_FAILURE(clickBoxToItsEnd(typed.substr(0, 3), x, y));
        frame();
        for (size_t i = 3; i < typed.size(); ++i) {
            platform::pushMouseMove(kLeavingRestX + static_cast<int>(i) * 7, 6 + static_cast<int>(i) % 3);
            testsupport::pushTypedText(typed.substr(i, 1));
            frame();
        }
        ASSERT_TRUE(boxShowing(typed, x, y)) << "the box holds what was typed";
    }

    // Actor 1, an object or a bot at the origin, selected: named "Stone", its tag "marker"
    // and its Use script "Crossing", which travels to "start_map".
    Actor* heron(int32_t type) {
        Actor* actor = world()->createActorInSlot(kLeavingActorId, type);
        actor->setName("Stone");
        actor->addTag("marker");
        MapScript script;
        script.id = 7;
        script.name = "Crossing";
        script.activationType = kActivationUse;
        script.runLimit = -1;
        const ScriptDefinition* travel = getScriptDefinitions().findActionByName("travelToMap");
        EXPECT_NE(travel, nullptr);
        if (travel) {
            ScriptComponent action;
            action.definitionId = travel->id;
            for (const ScriptParameterDefinition& p : travel->parameters)
                action.parameters.push_back(StoredScriptParameter{p.number, p.defaultValue});
            action.parameters[0].text = "start_map";
            script.actions.push_back(action);
        }
        actor->mapScripts.push_back(script);
        editor->selectActor(actor);
        frame();
        return actor;
    }

    std::unique_ptr<Editor> editor;
    std::string modFolder;

private:
    std::unique_ptr<LeavingEnvVar> home_, documents_;
};

// The boxes: where each is, what it shows and how its kept text is read from the saved map.
enum class Box { ObjectName, BotName, ScriptValue, ScriptName, Tag };
// The ways of leaving a box with its text typed.
enum class Leaving { OtherTab, ScriptRow, AddScript, CreateLight, Escape, RightClick, Save, CtrlS, TestPlay, World };

const char* boxName(Box box) {
    switch (box) {
    case Box::ObjectName: return "the graphics tab's Name box";
    case Box::BotName: return "the bot panel's Name box";
    case Box::ScriptValue: return "travelToMap's map box";
    case Box::ScriptName: return "the script's name box";
    case Box::Tag: return "the tag box";
    }
    return "";
}
const char* leavingName(Leaving leaving) {
    switch (leaving) {
    case Leaving::OtherTab: return "another tab";
    case Leaving::ScriptRow: return "the script's row in the list";
    case Leaving::AddScript: return "Add Script";
    case Leaving::CreateLight: return "Create New Light";
    case Leaving::Escape: return "Esc closing the window";
    case Leaving::RightClick: return "a right click closing the window";
    case Leaving::Save: return "Save";
    case Leaving::CtrlS: return "Ctrl+S";
    case Leaving::TestPlay: return "Test Play";
    case Leaving::World: return "a click on the world";
    }
    return "";
}

// What the saved actor holds where the box wrote.
std::string keptText(const Actor& actor, Box box) {
    switch (box) {
    case Box::ObjectName:
    case Box::BotName: return actor.getDisplayName(false);
    case Box::ScriptValue:
        if (actor.mapScripts.empty() || actor.mapScripts[0].actions.empty() ||
            actor.mapScripts[0].actions[0].parameters.empty())
            return "(no value)";
        return actor.mapScripts[0].actions[0].parameters[0].text;
    case Box::ScriptName: return actor.mapScripts.empty() ? "(no script)" : actor.mapScripts[0].name;
    case Box::Tag: return actor.tags.empty() ? "(no tag)" : actor.tags[0];
    }
    return "";
}

TEST_F(BoxLeaving, WhatWasTypedIsInTheSavedMapWhateverLeavesTheBox) {
    struct Case {
        Box box;
        Leaving leaving;
        int leavingUndoSteps;  // the undo records the leaving makes of its own
    };
    // A renamed tag takes no undo snapshot; every other box's commit takes one.
    const Case cases[] = {
        {Box::ObjectName, Leaving::OtherTab, 0},   {Box::ObjectName, Leaving::CreateLight, 1},
        {Box::ObjectName, Leaving::Save, 0},       {Box::ObjectName, Leaving::CtrlS, 0},
        {Box::ObjectName, Leaving::TestPlay, 0},   {Box::ObjectName, Leaving::World, 1},
        {Box::BotName, Leaving::CreateLight, 1},   {Box::BotName, Leaving::CtrlS, 0},
        {Box::BotName, Leaving::World, 1},         {Box::ScriptValue, Leaving::OtherTab, 0},
        {Box::ScriptValue, Leaving::ScriptRow, 0}, {Box::ScriptValue, Leaving::AddScript, 1},
        {Box::ScriptValue, Leaving::Escape, 0},    {Box::ScriptValue, Leaving::RightClick, 0},
        {Box::ScriptValue, Leaving::Save, 0},      {Box::ScriptValue, Leaving::CtrlS, 0},
        {Box::ScriptValue, Leaving::TestPlay, 0},  {Box::ScriptName, Leaving::ScriptRow, 0},
        {Box::ScriptName, Leaving::OtherTab, 0},   {Box::Tag, Leaving::OtherTab, 0},
        {Box::Tag, Leaving::CreateLight, 1},       {Box::Tag, Leaving::World, 1},
    };
    for (const bool busy : {false, true})
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(boxName(c.box)) + ", left by " + leavingName(c.leaving) +
                     (busy ? ", every frame bringing input before it" : ", from rest"));
        openEditor();
        const bool bot = c.box == Box::BotName;
        const bool scriptTab = c.box == Box::ScriptValue || c.box == Box::ScriptName || c.box == Box::Tag;
        editor->objectPanel.tab = scriptTab ? ObjectPanel::kTabScript : ObjectPanel::kTabGraphics;
        heron(bot ? ActorBot : ActorObject);
        if (c.box == Box::ScriptValue || c.box == Box::ScriptName) {
            clickLabel("Crossing");
            ASSERT_NE(region("Add Action"), nullptr) << "the script is open";
        }
        const char* shown = c.box == Box::ScriptValue ? "start_map"
                            : c.box == Box::ScriptName ? "Crossing"
                            : c.box == Box::Tag        ? "marker"
                                                       : "Stone";
        const std::string typed = c.box == Box::ScriptValue ? "fen_a"
                                  : c.box == Box::ScriptName ? "Heron Crossing"
                                  : c.box == Box::Tag        ? "heron_tag"
                                                             : "Heron Stone";
        size_t undoBefore = 0;
        if (busy) {
            ASSERT_NO_FATAL_FAILURE(typeWhileEveryFrameBringsInput(shown, typed, undoBefore));
        } else {
            ASSERT_NO_FATAL_FAILURE(typeInto(shown, typed));
            undoBefore = editor->undoRecords.size();
        }

        bool left = false;
        switch (c.leaving) {
        case Leaving::OtherTab: left = clickLabel(scriptTab ? "graphics" : "script"); break;
        case Leaving::ScriptRow:
            // Busy, the script's row shows the name handed out at the wheel.
            left = clickLabel(busy && c.box == Box::ScriptName ? typed.substr(0, 3) : "Crossing");
            break;
        case Leaving::AddScript: left = clickLabel("Add Script"); break;
        case Leaving::CreateLight: left = clickLabel("Create New Light"); break;
        case Leaving::Escape: left = key(keys::kEscape); break;
        case Leaving::RightClick: left = clickAt(kLeavingRestX, kLeavingRestY, kLeavingRightButton); break;
        case Leaving::Save: left = clickLabel("Save"); break;
        case Leaving::CtrlS: left = key('S', true); break;
        case Leaving::TestPlay: left = clickLabel("Test Play"); break;
        case Leaving::World: left = clickAt(1100, 620); break;
        }
        EXPECT_EQ(left, c.leaving == Leaving::TestPlay) << "only Test Play leaves the editor";
        // The input that left the box still did what it does.
        switch (c.leaving) {
        case Leaving::OtherTab:
            EXPECT_EQ(editor->objectPanel.tab, scriptTab ? ObjectPanel::kTabGraphics : ObjectPanel::kTabScript);
            break;
        case Leaving::ScriptRow:
        case Leaving::Escape:
        case Leaving::RightClick: EXPECT_EQ(region("Add Action"), nullptr) << "the script closed"; break;
        case Leaving::AddScript: EXPECT_EQ(editor->selected()->mapScripts.size(), 2u); break;
        case Leaving::CreateLight:
            ASSERT_NE(editor->selected(), nullptr);
            EXPECT_EQ(editor->selected()->type, ActorLight);
            break;
        case Leaving::Save:
        case Leaving::CtrlS: EXPECT_TRUE(fs::is_regular_file(savedMap())); break;
        case Leaving::TestPlay: EXPECT_EQ(editor->leaveRequest, EditorLeave::TestPlay); break;
        case Leaving::World: EXPECT_EQ(editor->dragMode, kDragNone) << "the drag the press began ended"; break;
        }
        // Busy, the wheel's commit of the first letters took a step of its own.
        const size_t commitSteps = c.box == Box::Tag ? 0 : busy ? 2 : 1;
        EXPECT_EQ(editor->undoRecords.size(), undoBefore + commitSteps + static_cast<size_t>(c.leavingUndoSteps))
            << "the kept text is one undo step";
        EXPECT_TRUE(leavingErrors().empty()) << leavingErrors().front();
        if (c.leaving != Leaving::Save && c.leaving != Leaving::CtrlS && c.leaving != Leaving::TestPlay) {
            clickLabel("Save");
        }
        const std::string map = c.leaving == Leaving::TestPlay ? testPlayMap() : savedMap();
        ASSERT_TRUE(fs::is_regular_file(map)) << map;
        editor->deselectAll();
        ASSERT_TRUE(loadWorld(world(), map));
        const Actor* saved = world()->getActor(kLeavingActorId);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(keptText(*saved, c.box), typed);
    }
}

// Delete in a box deletes a letter, whatever the pointer is over: with the pointer on the world
// it does not also delete the selected actor (and with it the box being typed in).
TEST_F(BoxLeaving, DeleteTypedIntoABoxWithThePointerOnTheWorldLeavesTheSelectedActor) {
    constexpr int kDeleteKey = 0x2E, kHomeKey = 0x24;
    openEditor();
    editor->objectPanel.tab = ObjectPanel::kTabGraphics;
    heron(ActorObject);
    ASSERT_NO_FATAL_FAILURE(typeInto("Stone", "xHeron Stone"));
    platform::pushMouseMove(1100, 620);
    frame();
    const size_t undoBefore = editor->undoRecords.size();
    key(kHomeKey);
    key(kDeleteKey);
    ASSERT_NE(world()->getActor(kLeavingActorId), nullptr) << "Delete took the selected actor";
    ASSERT_NE(editor->selected(), nullptr);
    EXPECT_EQ(editor->selected()->id, kLeavingActorId);
    EXPECT_EQ(editor->undoRecords.size(), undoBefore);
    int x = 0, y = 0;
    EXPECT_TRUE(boxShowing("Heron Stone", x, y)) << "the box deleted its first letter";
    clickLabel("Save");
    editor->deselectAll();
    ASSERT_TRUE(loadWorld(world(), savedMap()));
    const Actor* saved = world()->getActor(kLeavingActorId);
    ASSERT_NE(saved, nullptr);
    EXPECT_EQ(keptText(*saved, Box::ObjectName), "Heron Stone");
}

// The box of a refused value opened by the input that ended the typing runs its own loop,
// answered through real input.
class BoxRefusal : public BoxLeaving {
protected:
    void adjustScript(ScriptedView& script) override {
        script.runModalBoxes = true;
        // The questions (none here) answer at once; the error box runs its loop.
        script.onMessageBox = [](const std::string&, const std::string&, bool okOnly) { return okOnly; };
        script.onPump = [this](View& v) {
            if (!v.errorBoxOpen) return true;
            ++boxPasses;
            // A box that is never answered fails the test, never hangs it.
            return boxPasses <= 60 && (!onBoxPass || onBoxPass(v));
        };
    }
    bool drew(const std::string& text) const {
        for (const guilayout::FrameItem& item : view_->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == text) return true;
        return false;
    }
    std::function<bool(View&)> onBoxPass;
    int boxPasses = 0;
};

// "Болото" typed into travelToMap's box and the typing ended by Ctrl+S, Save, Esc or a click on
// Add Action: the refusal stays up over the editor until its OK is clicked; then the input
// that ended the typing does its job (the map saved, the window closed, the picker open)
// and the value stays as it was. The refusal is one line in the log.
TEST_F(BoxRefusal, ARefusalOpenedByTheTypingsEndIsAnsweredFirstThenTheInputActs) {
    constexpr int kOkPass = 8;
    const std::string refusal =
        "The value was not kept: it has a letter the game cannot keep (shown as a box). Type the value without it.";
    for (const Leaving leaving : {Leaving::CtrlS, Leaving::Save, Leaving::Escape, Leaving::AddScript}) {
        const bool addAction = leaving == Leaving::AddScript;  // here: the script's Add Action
        SCOPED_TRACE(addAction ? "left by Add Action" : leavingName(leaving));
        openEditor();
        errorhooks::setErrorBoxHandler(&view_showReportedError);
        editor->objectPanel.tab = ObjectPanel::kTabScript;
        heron(ActorObject);
        clickLabel("Crossing");
        ASSERT_NE(region("Add Action"), nullptr) << "the script is open";
        ASSERT_NO_FATAL_FAILURE(typeInto("start_map", "\xD0\x91\xD0\xBE\xD0\xBB\xD0\xBE\xD1\x82\xD0\xBE", false));
        const size_t undoBefore = editor->undoRecords.size();
        getGameLog().flush();

        boxPasses = 0;
        bool drewOverTheEditor = false, drewTheRefusal = false;
        bool handHolds = false;  // a press on a button waits for its release
        int pressedX = 0, pressedY = 0;
        onBoxPass = [&](View& v) {
            // The hand lets a button go a frame after its press, while the box is up.
            if (boxPasses == 1 && handHolds) platform::pushMouseButton(1, false, pressedX, pressedY);
            if (boxPasses == 3) {
                drewTheRefusal = drew(refusal);
                // The script window's and the toolbar's words.
                drewOverTheEditor = drew("Add Action") && drew("ID:");
            }
            const View::ClickRegion* ok = region("OK");
            if (boxPasses == kOkPass && ok) {
                platform::pushMouseMove((ok->x1 + ok->x2) / 2, (ok->y1 + ok->y2) / 2);
                platform::pushMouseButton(1, true, (ok->x1 + ok->x2) / 2, (ok->y1 + ok->y2) / 2);
            }
            if (boxPasses == kOkPass + 1 && ok) platform::pushMouseButton(1, false, (ok->x1 + ok->x2) / 2, (ok->y1 + ok->y2) / 2);
            (void)v;
            return true;
        };
        const auto pressOn = [&](const char* label) {
            const View::ClickRegion* r = region(label);
            ASSERT_NE(r, nullptr) << label;
            pressedX = (r->x1 + r->x2) / 2;
            pressedY = (r->y1 + r->y2) / 2;
            handHolds = true;
            platform::pushMouseMove(pressedX, pressedY);
            platform::pushMouseButton(1, true, pressedX, pressedY);
            frame();
        };
        switch (leaving) {
        case Leaving::CtrlS: key('S', true); break;
        case Leaving::Save: pressOn("Save"); break;
        case Leaving::Escape: key(keys::kEscape); break;
        default: pressOn("Add Action"); break;
        }
        for (int i = 0; i < 3; ++i) frame();
        onBoxPass = nullptr;
        EXPECT_EQ(boxPasses, kOkPass + 1) << "the refusal was up until its OK was clicked";
        EXPECT_TRUE(drewTheRefusal);
        EXPECT_TRUE(drewOverTheEditor) << "the refusal stands over the editor's frame";
        const std::string& log = getGameLog().text();
        const size_t first = log.find(refusal);
        EXPECT_NE(first, std::string::npos);
        EXPECT_EQ(log.find(refusal, first + 1), std::string::npos) << "the refusal is logged once:\n" << log;
        switch (leaving) {
        case Leaving::CtrlS:
        case Leaving::Save: EXPECT_TRUE(fs::is_regular_file(savedMap())) << "the save asked for was made"; break;
        case Leaving::Escape: EXPECT_EQ(region("Add Action"), nullptr) << "Esc closed the script window"; break;
        default: EXPECT_TRUE(drew("Search")) << "the click opened the picker"; break;
        }
        EXPECT_EQ(editor->undoRecords.size(), undoBefore) << "the refused value took no undo step";
        errorhooks::setErrorBoxHandler(nullptr);
        clickAt(kLeavingRestX, kLeavingRestY, kLeavingRightButton);
        clickLabel("Save");
        editor->deselectAll();
        ASSERT_TRUE(loadWorld(world(), savedMap()));
        const Actor* saved = world()->getActor(kLeavingActorId);
        ASSERT_NE(saved, nullptr);
        EXPECT_EQ(keptText(*saved, Box::ScriptValue), "start_map");
    }
}

} // namespace
} // namespace editortest
