// One frame of the editor's overlays on the recording device: 5,000 actors of every type
// spread over a map seen from above (about a third of them on the screen), queued by
// Editor::drawOverlays and drawn by View::renderGui.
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
        actor->x = static_cast<float>((i * 37) % 200) - 100.0f;
        actor->y = static_cast<float>((i * 53) % 120) - 60.0f;
        actor->itemTypeId = i % 3;
        actor->autoDifficulty = static_cast<int8_t>(i % 4);
        actor->lightRed = (i * 7) % 256;
        actor->lightArea = 3.0;
    }
    {
        Editor editor(nullptr);
        editor.cameraDistance = 90.0f;
        editor.holdSelected(currentWorld->getActor(2));  // an item: its type pulses
        editor.updateCamera(0.0f);
        view->updateVisibleArea();
        auto oneFrame = [&] {
            view->drawLayer = 0;
            editor.drawOverlays();
            device.beginScene();
            view->renderGui();
            device.endScene();
        };
        for (int warm = 0; warm < 3; ++warm) oneFrame();
        for (auto _ : state) oneFrame();
    }

    World::stopWorld();
    theView = nullptr;
    view.reset();
    useScriptedViewForTests(std::nullopt);
    getModConfig().exeFolder = savedFolder;
}
BENCHMARK(BM_EditorOverlays)->Unit(benchmark::kMillisecond);

} // namespace
