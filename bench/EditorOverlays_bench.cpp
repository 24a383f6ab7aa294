// One frame of the editor's overlays on the recording device: 5,000 actors of every type
// spread over the default map (240 x 240 units) and filed in its grid, seen from 90 units
// above its centre, queued by Editor::drawOverlays (render:0) and also drawn by
// View::renderGui (render:1).
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"
#include "world/World.h"

namespace {

void BM_EditorOverlays(benchmark::State& state) {
    const bool render = state.range(0) != 0;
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
    auto& device = static_cast<platform::RecordingRenderDevice&>(*view->device);
    device.setKeepDraws(false);
    startWorld(view.get(), true);

    const int32_t types[] = {ActorObject, ActorItem, ActorTerrain, ActorBot, ActorLight};
    for (int32_t i = 0; i < 5000; ++i) {
        Actor* actor = currentWorld->createActorInSlot(i + 1, types[i % 5]);
        actor->x = static_cast<float>((i * 37) % 240) - 120.0f;
        actor->y = static_cast<float>((i * 53) % 240) - 120.0f;
        actor->itemTypeId = i % 3;
        actor->autoDifficulty = static_cast<int8_t>(i % 4);
        actor->lightRed = (i * 7) % 256;
        actor->lightArea = 3.0;
        currentWorld->actorGrid.updateActor(actor);  // filed where it stands, as a loaded map's
    }
    {
        Editor editor(nullptr, theView, currentWorld);
        editor.cameraDistance = 90.0f;
        editor.holdSelected(currentWorld->getActor(2));  // an item: its type pulses
        editor.updateCamera(0.0f);
        view->updateVisibleArea();
        auto oneFrame = [&] {
            view->drawLayer = 0;
            editor.drawOverlays();
            if (render) {
                device.beginScene();
                view->renderGui();
                device.endScene();
            } else {
                view->clearDrawLayers();
            }
        };
        for (int warm = 0; warm < 3; ++warm) oneFrame();
        view->drawLayer = 0;
        editor.drawOverlays();
        state.counters["commands"] = static_cast<double>(view->queuedCountForTests());
        view->clearDrawLayers();
        for (auto _ : state) oneFrame();
    }

    World::stopWorld();
    theView = nullptr;
    view.reset();
    useScriptedViewForTests(std::nullopt);
    getModConfig().exeFolder = savedFolder;
}
BENCHMARK(BM_EditorOverlays)->ArgName("render")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
