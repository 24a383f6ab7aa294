/*
 * Copies a world's block-level state into a `WorldBlock` value and back, and sizes a block's
 * sound-scape grid. Capture and apply pass the same field list, `forEachWorldBlockField`, with the
 * lambda's parameters swapped, so one list drives both directions. The clock, camera and particle
 * effects are handled around that list.
 */
#include "world/WorldBlock.h"

#include <memory>

#include "graphics/View.h"
#include "world/MapFileLoad.h"
#include "world/World.h"

WorldBlock captureWorldBlock(const World& world) {
    WorldBlock block;
    forEachWorldBlockField(world, block, [](const auto& from, auto& to) { to = from; });
    block.clock = {world.clockBaseMs, world.clockElapsedMs, world.clockReference};
    if (world.view)
        block.camera = WorldBlock::Camera{world.view->cameraEye, world.view->cameraTarget, world.view->screenOffsetX,
                                          world.view->screenOffsetY};
    // Setting `runningEffects` tells apply to replace the world's effects. Empty slots stay as
    // `nullopt`, so every effect keeps its index.
    auto& running = block.runningEffects.emplace();
    running.reserve(world.particleEffects.size());
    for (const auto& effect : world.particleEffects)
        running.push_back(effect ? std::optional<ParticleEffect>(*effect) : std::nullopt);
    return block;
}

void applyWorldBlock(World& world, const WorldBlock& block) {
    if (block.storedClock) {
        // Stored seconds restart the clock through `setClock`. A captured block instead restores
        // the exact running values.
        world.setClock(*block.storedClock);
    } else {
        world.clockBaseMs = block.clock.baseMs;
        world.clockElapsedMs = block.clock.elapsedMs;
        world.clockReference = block.clock.reference;
    }
    forEachWorldBlockField(world, block, [](auto& to, const auto& from) { to = from; });
    if (block.runningEffects) {
        // The world's effects are cleared only for a captured block. A map's block leaves them
        // alone, and its records are started on top.
        world.particleEffects.clear();
        for (const auto& effect : *block.runningEffects)
            world.particleEffects.push_back(effect ? std::make_unique<ParticleEffect>(*effect) : nullptr);
    }
    for (const ParticleEffectRecord& record : block.effects) startMapEffect(world, record);
    if (world.view && block.camera)
        world.view->setCamera(block.camera->eye, block.camera->target, block.camera->offsetX, block.camera->offsetY);
}

void sizeSoundscapeGrid(WorldBlock& block) {
    // Example: a `mapSize` of 120 gives 120/6+5 = 25 half cells, a side of 50 and 2500 cells.
    block.soundscapeHalfCells = static_cast<int32_t>(block.mapSize) / 6 + 5;
    const size_t side = static_cast<size_t>(2 * block.soundscapeHalfCells);
    block.soundscapeGrid.assign(side * side, 0);
    for (auto& pair : block.soundscapeSounds) pair = {-1, -1};
}
