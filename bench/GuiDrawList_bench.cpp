// A steady GUI frame on the recording device: 500 mixed commands (200 cached strings, 100
// rectangles, 100 lines, 50 pictures, 50 triangles) queued and drawn by View::renderGui.
// After the first frames have grown the layers and made the text textures, a frame must
// allocate nothing for its draw list or its text cache: reported as "allocs/frame" (the
// target is 0) beside the time per frame.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "AllocationCounter.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"

namespace {

// The setup sets the global options and the exe folder, makes the scripted view's pump always
// succeed, and creates a View that becomes `theView`. Only the exe folder and the scripted view
// are put back at the end.
void BM_GuiSteadyFrame(benchmark::State& state) {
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
    // The cast is unchecked; it relies on the scripted view giving the View a recording device.
    auto& device = static_cast<platform::RecordingRenderDevice&>(*view->device);
    // With draws not kept, the recording device does not grow a list of every frame's draws while
    // the benchmark runs.
    device.setKeepDraws(false);

    // A 32 x 32 texture is made directly on the device and released before the view is destroyed.
    LoadedTexture picture;
    device.createTexture(32, 32, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed, picture.texture);
    picture.width = picture.height = 32;
    // The strings are built once, outside the frame, so that the measured frames reuse the same
    // text and allocate nothing for it.
    std::vector<std::string> strings;
    for (int i = 0; i < 200; ++i) strings.push_back("Cached string number " + std::to_string(i) + " of the frame");

    // One frame is 200 texts (every fourth, i = 0, 4, …, is a text box, giving 50 boxes and 150
    // plain texts), 100 rectangles, 100 lines, 50 pictures and 50 triangles. That makes 500
    // commands, then drawn by renderGui inside a begin/end scene pair.
    auto oneFrame = [&] {
        for (int i = 0; i < 200; ++i) {
            const float y = static_cast<float>(i) / 200.0f;
            if (i % 4 == 0)
                view->drawTextBox(0.1f, y, 0.4f, y + 0.05f, strings[static_cast<size_t>(i)], 6, 0xFFFFFFFFu);
            else
                view->drawText(0.5f, y, strings[static_cast<size_t>(i)], i % 7, i % 2 == 0, false, 0xFFC8C8C8u, 0);
        }
        for (int i = 0; i < 100; ++i) {
            const float t = static_cast<float>(i) / 100.0f;
            view->drawRect(t, t, t + 0.05f, t + 0.02f, 0xFF000000u, 0x80203040u);
            // Odd i gives a line width of 0.002 and even i gives 0.0, so the frame mixes both
            // kinds of line.
            view->drawLine(t, 0.1f, 0.9f - t, 0.8f, 0xFFFFFF00u, i % 2 ? 0.002f : 0.0f);
        }
        for (int i = 0; i < 50; ++i) {
            const float t = static_cast<float>(i) / 50.0f;
            view->drawImageRect(t, 0.5f, t + 0.02f, 0.54f, &picture, 0xFFFFFFFFu, i % 3 ? 1.0f : 0.5f, nullptr, true);
            view->drawTriangle(t, 0.6f, t + 0.01f, 0.62f, t, 0.63f, 0xFF000000u, 0x50000000u);
        }
        device.beginScene();
        view->renderGui();
        device.endScene();
    };
    // Three untimed frames let the layers and the text texture cache reach their steady size
    // first.
    for (int warm = 0; warm < 3; ++warm) oneFrame();

    long long frames = 0, allocations = 0;
    for (auto _ : state) {
        const long long before = benchAllocationCount();
        oneFrame();
        // Only allocations made between the two counter reads, that is inside `oneFrame`, are
        // added.
        allocations += benchAllocationCount() - before;
        ++frames;
    }
    // The frames check keeps the division from running with zero frames.
    state.counters["allocs/frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
    state.counters["cached texts"] = static_cast<double>(view->textTexturesForTests().size());

    device.release(picture.texture);
    theView = nullptr;
    view.reset();
    useScriptedViewForTests(std::nullopt);
    getModConfig().exeFolder = savedFolder;
}
BENCHMARK(BM_GuiSteadyFrame)->Unit(benchmark::kMicrosecond);

} // namespace
