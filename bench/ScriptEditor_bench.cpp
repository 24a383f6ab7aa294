// One frame of the script editor window (ScriptEditor::frame, then View::renderGui) on the
// recording device at 1280 x 720: a Timed script of 200 elements (100 conditions, 80
// actions, 20 else actions, every definition's parameters filled) owned by an object of an
// editor world, so the scroll bar exists and the rows on the screen are laid out, labelled
// and given their edit boxes.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "editor/ScriptEditor.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptDefinitions.h"
#include "world/World.h"

namespace {

// Fills every parameter in definition order. Numeric ones get n % 17 as text and the others
// "value" followed by n; for n = 23 that is "6" or "value23". waitSeconds cycles 0, 1, 2.
ScriptComponent benchElement(const ScriptDefinition& definition, int32_t n) {
    ScriptComponent element;
    element.definitionId = definition.id;
    element.waitSeconds = n % 3;
    for (const ScriptParameterDefinition& parameter : definition.parameters)
        element.parameters.push_back(
            StoredScriptParameter{parameter.number, parameter.number ? std::to_string(n % 17) : "value" + std::to_string(n)});
    return element;
}

void BM_ScriptEditorFrame(benchmark::State& state) {
    // Saved here and restored at the end of the benchmark.
    const std::string savedFolder = getModConfig().exeFolder;
    getModConfig().exeFolder = std::string(TALLOWFEN_GAME_DIR) + "/";
    getOptions().windowed = true;
    getOptions().screenWidth = 1280;
    getOptions().screenHeight = 720;
    ScriptedView script;
    script.onPump = [](View&) { return true; };
    useScriptedViewForTests(script);
    auto view = std::make_unique<View>();
    theView = view.get();
    // This cast relies on the scripted view set just above giving the View a recording device.
    auto& device = static_cast<platform::RecordingRenderDevice&>(*view->device);
    device.setKeepDraws(false);
    startWorld(view.get(), true);
    ScriptDefinitions& definitions = getScriptDefinitions();
    definitions.load();

    Actor* owner = currentWorld->createActorInSlot(1, ActorObject);
    MapScript& edited = owner->mapScripts.emplace_back();
    edited.name = "Two hundred elements";
    edited.activationType = kActivationTimed;
    edited.minInterval = 1.0f;
    edited.maxInterval = 3.0f;
    edited.runLimit = 5;
    edited.conditionGroups.emplace_back();
    for (int32_t i = 0; i < 200; ++i) {
        const bool isCondition = i < 100;
        // Conditions cycle through the first 60 condition ids, while actions use ids 100 to 199. A
        // missing definition skips that index, so the "elements" counter can fall below 200.
        const ScriptDefinition* definition = isCondition ? definitions.getCondition(definitions.getNthDefinitionId(false, i % 60))
                                                         : definitions.getAction(definitions.getNthDefinitionId(true, i));
        if (!definition) continue;
        ScriptComponent element = benchElement(*definition, i);
        // Indices 100 to 179 become the 80 actions and 180 to 199 the 20 else actions.
        if (isCondition) edited.conditionGroups[0].components.push_back(std::move(element));
        else if (i < 180) edited.actions.push_back(std::move(element));
        else edited.elseActions.push_back(std::move(element));
    }
    {
        // Scoped so the editor and the window are destroyed before the world is stopped.
        Editor editor(nullptr, theView, currentWorld);
        ScriptEditor window;
        window.open(&editor, &editor, 0.3f, 0.05f, &edited, owner, false, false);
        auto oneFrame = [&] {
            window.frame(*view, currentWorld);
            device.beginScene();
            view->renderGui();
            device.endScene();
            view->endInputFrame();
        };
        for (int warm = 0; warm < 3; ++warm) oneFrame();
        // One extra frame without rendering fills the queue that the counters read.
        // clearDrawLayers then drops it, so the full frame after it starts clean.
        window.frame(*view, currentWorld);
        state.counters["commands"] = static_cast<double>(view->queuedCountForTests());
        state.counters["edit_boxes"] = static_cast<double>(view->editBoxEntries.size());
        view->clearDrawLayers();
        oneFrame();
        state.counters["elements"] = static_cast<double>(edited.conditionGroups[0].components.size() +
                                                         edited.actions.size() + edited.elseActions.size());
        // Each timed iteration covers the editor frame, the GUI render and the end of the input
        // frame.
        for (auto _ : state) oneFrame();
        window.close();
    }

    // Teardown runs in reverse order: the world stops, the global view is cleared, then the view,
    // the scripted view and the folder are restored.
    World::stopWorld();
    theView = nullptr;
    view.reset();
    useScriptedViewForTests(std::nullopt);
    getModConfig().exeFolder = savedFolder;
}
BENCHMARK(BM_ScriptEditorFrame)->Unit(benchmark::kMillisecond);

} // namespace
