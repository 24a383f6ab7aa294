#pragma once
// The script editor window on the scripted 1280 x 720 view over an editor world: actor 5
// (an object) owns the edited script, an Editor takes the undo snapshots and is handed to
// the pickers, and the shipped script definitions are loaded. Each frame() is one pass of
// the window: the view pumps the events pushed since the last frame, the window runs, the
// GUI pass closes the frame. A modal picker opened inside a frame runs its passes from 2
// (onPass), the frame's own pump being pass 1.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "PickerFixture.h"
#include "actor/Actor.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "editor/Editor.h"
#include "editor/ScriptEditor.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/RandomGenerator.h"
#include "graphics/KeyCodes.h"
#include "script/ScriptDefinitions.h"
#include "world/World.h"

namespace scripteditortest {

constexpr int kEndKey = 35;
constexpr int kUpKey = 0x26, kDownKey = 0x28;
constexpr int32_t kOwnerId = 5;

class ScriptEditorFixture : public pickertest::PickerFixture {
protected:
    void SetUp() override {
        PickerFixture::SetUp();
        if (HasFatalFailure()) return;
        ModConfig& config = getModConfig();
        const std::string savedFolder = config.exeFolder;
        config.exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
        getScriptDefinitions().load();
        config.exeFolder = savedFolder;
        config.worldSize = 120.0;
        world = new World(view.get(), true);
        currentWorld = world;
        view->setCamera(vmath::Vector3{0.0f, 0.0f, -25.0f}, vmath::Vector3{0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        view->applyCameraTransforms();
        world->createActorInSlot(kOwnerId, ActorObject);
        owner()->mapScripts.emplace_back();
        // Times as a stored script has them (a record read back raises them to 0.1 at least).
        script().minInterval = 1.0f;
        script().maxInterval = 2.0f;
        editor = std::make_unique<Editor>(nullptr, theView, currentWorld);
        editor->world = world;
        editor->view = view.get();
        editor->cameraX = 0.0f, editor->cameraY = 0.0f, editor->cameraDistance = 25.0f, editor->cameraTilt = 0.0f;
        seedRandom(7);
        scriptClipboard.reset();
        // The pointer rests in the window's free lower left corner.
        movePointer(restX, restY);
    }
    void TearDown() override {
        window.close();
        editor.reset();
        currentWorld = nullptr;
        delete world;
        world = nullptr;
        scriptClipboard.reset();
        // The races and item types some tests give the pickers and value lists.
        raceTable.clear();
        raceNameIndex.clear();
        itemTypes.clear();
        itemCategories.clear();
        PickerFixture::TearDown();
    }

    Actor* owner() const { return world->getActor(kOwnerId); }
    MapScript& script() const { return owner()->mapScripts[0]; }
    void openWindow(bool conditionsOnly = false, bool actionsOnly = false) {
        window.open(editor.get(), editor.get(), 0.3f, 0.05f, &script(), owner(), conditionsOnly, actionsOnly);
        frame();
    }

    // One pass of the window over the events pushed since the last one.
    void frame() {
        passes = 0;
        ASSERT_TRUE(view->pumpMessages());
        window.frame(*view, world);
        window.sayRefusal(*view);
        view->device->beginScene();
        view->renderGui();
        view->device->endScene();
        view->endInputFrame();
    }
    // A click on the n-th widget with the label in the last drawn frame: the press in one
    // frame, the release in the next; then a frame with the pointer back at rest.
    void press(const std::string& label, size_t n = 0) {
        const std::vector<View::ClickRegion> found = regions(label);
        ASSERT_LT(n, found.size()) << "no widget \"" << label << "\" #" << n;
        clickAt((found[n].x1 + found[n].x2) / 2, (found[n].y1 + found[n].y2) / 2);
        frame();
        frame();
        movePointer(restX, restY);
        frame();
    }
    bool shows(const std::string& label) const { return !regions(label).empty(); }

    // The pixel centre of the n-th edit box holding this text; false when there is none.
    bool boxCentre(const std::string& text, size_t n, int& x, int& y) const {
        size_t seen = 0;
        for (const EditBoxEntry& entry : view->editBoxEntries) {
            const EditBoxState& state = view->editBoxPool[static_cast<size_t>(entry.state)];
            if (state.text != text) continue;
            if (seen++ < n) continue;
            x = (state.x1 + state.x2) / 2;
            y = (state.y1 + state.y2) / 2;
            return true;
        }
        return false;
    }
    // Focuses the n-th box showing `shown` and replaces its text with `typed`; Enter commits
    // it unless told otherwise (the box keeps the focus then, its text typed).
    void typeInto(const std::string& shown, const std::string& typed, size_t n = 0, bool commit = true) {
        int x = 0, y = 0;
        ASSERT_TRUE(boxCentre(shown, n, x, y)) << "no edit box showing \"" << shown << "\"";
        clickAt(x, y);
        frame();
        pressKey(kEndKey);
        for (size_t i = 0; i < shown.size() + 2; ++i) pressKey(keys::kBackspace);
        typeText(typed);
        frame();
        // The typed text reaches the caller's copy in the next frame.
        frame();
        if (!commit) return;
        pressKey(keys::kEnter);
        frame();
        movePointer(restX, restY);
        frame();
    }

    static const ScriptDefinition& condition(const std::string& name) {
        const ScriptDefinition* d = getScriptDefinitions().findConditionByName(name);
        EXPECT_NE(d, nullptr) << name;
        static const ScriptDefinition none;
        return d ? *d : none;
    }
    static const ScriptDefinition& action(const std::string& name) {
        const ScriptDefinition* d = getScriptDefinitions().findActionByName(name);
        EXPECT_NE(d, nullptr) << name;
        static const ScriptDefinition none;
        return d ? *d : none;
    }
    // An element of the definition with the values (the defaults for those left out).
    static ScriptComponent element(const ScriptDefinition& definition, std::vector<std::string> values = {},
                                   int32_t elementId = 0) {
        ScriptComponent c;
        c.definitionId = definition.id;
        c.singleId = elementId;
        for (size_t i = 0; i < definition.parameters.size(); ++i)
            c.parameters.push_back(StoredScriptParameter{definition.parameters[i].number,
                                                         i < values.size() ? values[i]
                                                                           : definition.parameters[i].defaultValue});
        return c;
    }

    // The number of undo steps recorded so far.
    size_t undoSteps() const { return editor->undoRecords.size(); }

    int restX = 400, restY = 700;
    World* world = nullptr;
    std::unique_ptr<Editor> editor;
    ScriptEditor window;
};

// Everything of a script but the element ids, which the window draws anew every frame.
inline std::string describeScript(const MapScript& s) {
    std::string out = s.name + "|" + std::to_string(s.activationType) + "|" + std::to_string(s.runLimit) + "|" +
                      std::to_string(s.minInterval) + "|" + std::to_string(s.maxInterval) + "|" +
                      std::to_string(s.staggerStart);
    auto list = [&out](const std::vector<ScriptComponent>& components) {
        for (const ScriptComponent& c : components) {
            out += " " + std::to_string(c.definitionId) + (c.negated ? "!" : "") + (c.single ? "s" : "") + "w" +
                   std::to_string(c.waitSeconds) + "(";
            for (const StoredScriptParameter& p : c.parameters) out += std::to_string(p.flag) + ":" + p.text + ",";
            out += ")";
        }
    };
    for (const ScriptConditionGroup& group : s.conditionGroups) {
        out += " [";
        list(group.components);
        out += " ]";
    }
    out += " then";
    list(s.actions);
    out += " else";
    list(s.elseActions);
    return out;
}

} // namespace scripteditortest
