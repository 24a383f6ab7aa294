// Scenery meshes on the recording device, without textures on disk (no view: strips get no
// texture, the top none). Measured:
// - SceneryBuild: the meshes of 200 polygons, each a 40-corner concave star outline with
//   the inner grid and Wall strips with rims (target: at most 150 ms);
// - SceneryDraw: one render call of each of 200 built nodes whose colours are not due
//   (target: median at most 1 ms of CPU).
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

#include "platform/RecordingRenderDevice.h"
#include "terrain/ScenerySceneNode.h"

namespace {

constexpr int kSceneryNodes = 200;

Polygon sceneryStar(float cx, float cy) {
    Polygon polygon;
    for (int i = 0; i < 40; ++i) {
        const float angle = static_cast<float>(i) * 6.2831853f / 40.0f;
        const float radius = i % 2 ? 9.0f : 14.0f;
        polygon.addVertex(cx + radius * std::cos(angle), cy + radius * std::sin(angle), 0.0f);
        polygon.vertices.back().edgeTexture = i % 3 ? "graphics/edges/stone.png" : "graphics/edges/brick.png";
    }
    return polygon;
}

ScenerySettings scenerySettings() {
    ScenerySettings settings;
    settings.effect = Terrain3dWall;
    settings.height = 3.0f;
    settings.subdivide = true;
    return settings;
}

void BM_SceneryBuild(benchmark::State& state) {
    std::vector<Polygon> outlines;
    for (int i = 0; i < kSceneryNodes; ++i) outlines.push_back(sceneryStar(static_cast<float>(i % 20) * 30.0f,
                                                                           static_cast<float>(i / 20) * 30.0f));
    for (auto _ : state) {
        std::vector<std::unique_ptr<ScenerySceneNode>> nodes;
        nodes.reserve(kSceneryNodes);
        for (const Polygon& outline : outlines)
            nodes.push_back(std::make_unique<ScenerySceneNode>(outline, scenerySettings()));
        benchmark::DoNotOptimize(nodes.back()->topIndexCount());
    }
}
BENCHMARK(BM_SceneryBuild)->Unit(benchmark::kMillisecond)->Iterations(10);

void BM_SceneryDraw(benchmark::State& state) {
    platform::RecordingRenderDevice device;
    platform::PresentParameters params;
    params.backBufferWidth = 1280;
    params.backBufferHeight = 720;
    device.create(params);
    device.setKeepDraws(false);
    std::vector<std::unique_ptr<ScenerySceneNode>> nodes;
    for (int i = 0; i < kSceneryNodes; ++i)
        nodes.push_back(std::make_unique<ScenerySceneNode>(
            sceneryStar(static_cast<float>(i % 20) * 30.0f, static_cast<float>(i / 20) * 30.0f), scenerySettings(),
            &device));
    int32_t now = 1000;
    device.beginScene();
    for (auto& node : nodes) node->render(0, false, false, now);  // relight and record the blocks
    for (auto _ : state) {
        // Within the 30 ms refresh: only the state blocks and the draws.
        for (auto& node : nodes) node->render(0, false, false, now + 1);
    }
    device.endScene();
}
BENCHMARK(BM_SceneryDraw)->Unit(benchmark::kMicrosecond)->Repetitions(5)->ReportAggregatesOnly(true);

} // namespace
