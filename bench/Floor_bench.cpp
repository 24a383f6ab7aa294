// The floor of a map of half width 200 (276 x 276 vertices, 45 x 45 chunks drawn) on the
// recording device: four terrains in patches, hills and flooded hollows, walls in the
// segment index. Measured:
// - FloorRender: one frame's two render calls with the camera 32 units over the ground
//   and 8 frame lights (target: median at most 1 ms of CPU);
// - FloorRebuildChunks: the geometry and layers of the whole floor (at most 250 ms);
// - FloorCalculateLights: the static light of the whole floor from 50 shadow-casting
//   light actors (at most 100 ms);
// - FloorBuildDecorations: the decorations of one chunk whose terrain carries dense props
//   of every kind (objects, rocks, flat props, trees), released again between builds
//   (target: median build at most 1 ms); argument 0 leaves the objects out.
#include <benchmark/benchmark.h>
#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <memory>
#include <vector>

#include "actor/Actor.h"
#include "actor/ObjectFile.h"
#include "content/ObjectCache.h"
#include "engine/Options.h"
#include "graphics/scene/DiscMeshCache.h"
#include "content/Terrain.h"
#include "engine/ModConfig.h"
#include "engine/ModInfo.h"
#include "engine/RandomGenerator.h"
#include "graphics/PngWriter.h"
#include "graphics/View.h"
#include "platform/RecordingRenderDevice.h"
#include "terrain/FloorSceneNode.h"
#include "world/FreeLine.h"
#include "world/World.h"

namespace {

constexpr int kMapSize = 200;

struct FloorSetup {
    std::filesystem::path folder;
    std::unique_ptr<View> view;
    std::unique_ptr<World> world;

    FloorSetup() {
        namespace fs = std::filesystem;
        // The disc-mesh cache must outlive this setup, whose view clears it at exit:
        // statics go in the reverse order of their making, so make the cache first.
        clearDiscMeshCache();
        folder = fs::temp_directory_path() / "tallowfen-floor-bench";
        fs::create_directories(folder / "mainmod" / "graphics" / "terrain");
        fs::current_path(folder);
        const char* names[4] = {"grass.png", "sand.png", "rock.png", "mud.png"};
        std::vector<uint8_t> rgb(64 * 64 * 3);
        for (int t = 0; t < 4; ++t) {
            for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>((i * (t + 3)) & 0xFF);
            writePngFile((folder / "mainmod" / "graphics" / "terrain" / names[t]).string(), rgb.data(), 64, 64);
        }
        writePngFile((folder / "mainmod" / "graphics" / "default.png").string(), rgb.data(), 64, 64);
        writePngFile((folder / "mainmod" / "graphics" / "terrain" / "water4.png").string(), rgb.data(), 64, 64);
        ModInfo mod;
        mod.isMainMod = true;
        mod.isInstalled = true;
        mod.name = "mainmod";
        mod.folder = "mainmod";
        getModConfig().initializeMod(mod);
        getModConfig().buildFileIndex();

        terrains.clear();
        terrainSets.clear();
        terrains.reserve(8);
        terrainSets.reserve(8);
        for (const char* name : names) {
            Terrain t;
            t.index = static_cast<int32_t>(terrains.size());
            t.name = name;
            terrains.push_back(t);
            TerrainSet set;
            set.name = name;
            set.single = true;
            set.ground = {&terrains.back()};
            terrainSets.push_back(set);
        }

        useScriptedViewForTests(ScriptedView{});
        view = std::make_unique<View>();
        theView = view.get();
        static_cast<platform::RecordingRenderDevice*>(view->device)->setKeepDraws(false);
        getModConfig().worldSize = kMapSize;
        world = std::make_unique<World>(view.get(), false);
        currentWorld = world.get();
        FloorSceneNode& floor = *world->floor;
        floor.resize(kMapSize);
        const int32_t w = floor.getGridSize();
        uint16_t textures[4];
        for (int t = 0; t < 4; ++t) textures[t] = static_cast<uint16_t>(floor.addTexture(names[t]));
        seedRandom(7);
        for (int32_t r = 0; r < w; ++r)
            for (int32_t c = 0; c < w; ++c) {
                const int32_t v = r * w + c;
                const int patch = (r / 9 + c / 13 + (r * 7 + c * 3) / 40) % 4;
                floor.setCellTexture(v, textures[patch]);
                const float height = 3.0f * std::sin(float(r) * 0.07f) + 3.5f * std::cos(float(c) * 0.05f) + 1.0f;
                floor.setVertexHeight(v, std::clamp(height, -10.0f, 8.0f));
            }
        world->freeLine->reset(world.get());
        for (int i = 0; i < 300; ++i) {
            const float x = float(randomInt(0, 380)) - 190.0f, y = float(randomInt(0, 380)) - 190.0f;
            world->freeLine->FreeLineAddLine(x, y, x + 3.0f, y + 1.0f, -1, 0, 1);
        }
        for (int i = 0; i < 50; ++i) {
            Actor* light = world->createActorInSlot(100 + i, ActorLight);
            light->x = float(randomInt(0, 380)) - 190.0f;
            light->y = float(randomInt(0, 380)) - 190.0f;
            light->lightArea = 12.0 + randomInt(0, 10);
            light->lightRed = 200;
            light->lightGreen = 180;
            light->lightBlue = 120;
            light->lightNoShadows = 1; // handed on as the shadow flag
        }
        floor.updateAllAvailability();
        calculateLights(&floor, 0, 0, 0, 0);
        floor.rebuildChunks(0, 0, w, w);
        view->setCamera({0.0f, 0.0f, -32.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    }
};

FloorSetup& setup() {
    static FloorSetup instance;
    return instance;
}

void FloorRender(benchmark::State& state) {
    FloorSetup& s = setup();
    World& world = *s.world;
    FloorSceneNode& floor = *world.floor;
    platform::RenderDevice& device = *s.view->device;
    std::vector<double> frames;
    auto& recording = static_cast<platform::RecordingRenderDevice&>(device);
    const uint64_t drawsBefore = recording.drawCount();
    for (auto _ : state) {
        world.frameLights.clear();
        for (int i = 0; i < 8; ++i)
            world.addLight(i, false, static_cast<uint8_t>(i & 1), 8, 150, 120, 90, float(i * 3 - 12), float(6 - i * 2), 0.0f);
        const auto start = std::chrono::steady_clock::now();
        floor.advanceClock(1.0f / 60.0f);
        device.beginScene();
        floor.render(0, false, false, 0);
        floor.render(0, false, false, 0);
        device.endScene();
        frames.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(frames.begin(), frames.end());
    state.counters["median_ms"] = frames.empty() ? 0.0 : frames[frames.size() / 2];
    state.counters["draws_per_frame"] =
        frames.empty() ? 0.0 : double(recording.drawCount() - drawsBefore) / double(frames.size());
}
BENCHMARK(FloorRender)->Unit(benchmark::kMicrosecond)->Iterations(600);

void FloorRebuildChunks(benchmark::State& state) {
    FloorSceneNode& floor = *setup().world->floor;
    for (auto _ : state) floor.rebuildChunks(0, 0, floor.getGridSize(), floor.getGridSize());
}
BENCHMARK(FloorRebuildChunks)->Unit(benchmark::kMillisecond)->Iterations(5);

void FloorCalculateLights(benchmark::State& state) {
    FloorSceneNode& floor = *setup().world->floor;
    for (auto _ : state) calculateLights(&floor, 0, 0, 0, 0);
}
BENCHMARK(FloorCalculateLights)->Unit(benchmark::kMillisecond)->Iterations(5);

void FloorBuildDecorations(benchmark::State& state) {
    FloorSetup& s = setup();
    World& world = *s.world;
    FloorSceneNode& floor = *world.floor;
    getOptions().fastMode = true;
    // An object file of one plain object, in the group form and under the name the game
    // preloads and tries first (".ob2").
    Actor* stump = world.createActorInSlot(900, ActorObject);
    std::filesystem::create_directories(s.folder / "mainmod" / "objects");
    saveObjectFile((s.folder / "mainmod" / "objects" / "stump.ob2").string(), {stump});
    world.removeActor(stump);
    getModConfig().buildFileIndex();
    clearPreloadedObjFiles();
    // Dense props of every kind on the first terrain.
    Terrain& terrain = terrains[0];
    terrain.props.assign(4, TerrainProp{});
    if (state.range(0)) terrain.props[0].object = {"stump"}; // argument 0: no objects
    terrain.props[1].rockTexture = {"rock.png"};
    terrain.props[2].floorProp = "mud.png";
    terrain.props[3].treeFoliage = "grass.png";
    terrain.props[3].treeTrunk = "sand.png";
    for (TerrainProp& prop : terrain.props) {
        prop.probability = 1.5f;
        prop.randomizeLocation = 0.4f;
        prop.minSize = 0.8f;
        prop.maxSize = 1.6f;
        prop.loadTextures();
    }
    const int32_t w = floor.getGridSize();
    const int32_t row = w / 12, column = w / 12; // a chunk near the middle
    const uint16_t grass = static_cast<uint16_t>(floor.addTexture("grass.png"));
    for (int32_t r = row * 6; r < row * 6 + 7; ++r)
        for (int32_t c = column * 6; c < column * 6 + 7; ++c) floor.setCellTexture(r * w + c, grass);
    floor.updateCellTerrains(row * 6, row * 6 + 8, column * 6, column * 6 + 8);
    FloorChunk& chunk = floor.chunkAt(floor.chunkIndex(row, column));
    floor.buildChunkDecorations(chunk, row, column); // warms the disc meshes
    std::vector<double> builds;
    size_t made = 0;
    for (auto _ : state) {
        floor.releaseChunkDecorations(chunk);
        // As every frame does: the removed objects are deleted, the broad phase settles.
        for (Actor* actor : std::vector<Actor*>(world.actors))
            if (actor && actor->removeRequested) world.destroyActor(actor);
        world.physicsWorld->Step(1.0f / 60.0f, 1, 1);
        const auto start = std::chrono::steady_clock::now();
        floor.buildChunkDecorations(chunk, row, column);
        builds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
        made = chunk.objectIds.size() + chunk.rocks.size() + chunk.decorationNodes.size() + chunk.trees.size();
    }
    floor.releaseChunkDecorations(chunk);
    for (TerrainProp& prop : terrain.props) prop.releaseTextures();
    terrain.props.clear();
    std::sort(builds.begin(), builds.end());
    state.counters["median_ms"] = builds.empty() ? 0.0 : builds[builds.size() / 2];
    state.counters["props"] = double(made);
}
BENCHMARK(FloorBuildDecorations)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond)->Iterations(200);

} // namespace
