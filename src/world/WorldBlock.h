#pragma once
// The world block of a map as one plain value: everything the block sets in a `World`
// (clock, size, camera, borders, light, fog, reserved ids, encounter races, names, effects,
// the sound-scape grid, path nodes, reusable ids), with the explored minimap picture the
// file's tail replaces. The map reader decodes a block into a `WorldBlock` without touching
// the world and applies it only once the block is whole; a failed load puts back the
// `WorldBlock` taken from the world before it started. Capturing and applying walk one list
// of fields (`forEachWorldBlockField`), so a value added there is both kept and put back.
// Main thread only.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "graphics/MinimapImage.h"
#include "platform/VectorMath.h"
#include "world/MapFile.h"
#include "world/ParticleEffect.h"
#include "world/PathFinder.h"

class World;

struct WorldBlock {
    // Plain values, each copied to and from the world field of the same name.
    uint8_t startScriptsDone = 0;
    float mapSize = 120.0f;
    double cameraStartX = 0.0, cameraStartY = 0.0;
    std::array<double, 4> borders{};
    uint8_t dayCycle = 1;
    int32_t fixedLightR = 255, fixedLightG = 255, fixedLightB = 255;
    uint8_t fogOn = 0;
    int32_t fogR = 255, fogG = 255, fogB = 255;
    double fogStartOffset = 10.0, fogEndOffset = 0.0;
    uint8_t minimapFitsBorders = 1;
    std::unordered_map<int32_t, int32_t> reservedActorIds;
    std::vector<int16_t> hardEncounterRaces, normalEncounterRaces;
    std::string minimapImage, music;
    int32_t defaultSoundscape = 0;
    int32_t soundscapeHalfCells = 0;
    std::vector<uint8_t> soundscapeGrid;
    std::array<std::array<int32_t, 2>, 256> soundscapeSounds{};
    std::vector<int32_t> freeActorIds;
    MinimapImage minimapPicture;

    // The clock: a map stores seconds, from which the clock starts again when applied
    // (`World::setClock`); a world taken as it runs keeps its exact clock.
    struct RunningClock {
        int64_t baseMs = 0, elapsedMs = 0;
        uint32_t reference = 0;
    };
    std::optional<float> storedClock;
    RunningClock clock;

    // The view's camera (none: the view's camera is left as it is).
    struct Camera {
        vmath::Vector3 eye, target;
        float offsetX = 0.0f, offsetY = 0.0f;
    };
    std::optional<Camera> camera;

    // Particle effects: a world taken as it runs keeps copies of its effects, which replace
    // the world's when applied; the map's records are started on top of them.
    std::optional<std::vector<std::optional<ParticleEffect>>> runningEffects;
    std::vector<ParticleEffectRecord> effects;

    // The permanent path nodes (only from a map; the path finder is rebuilt from them).
    std::vector<PathPoint> pathNodes;
};

// Calls visit(worldField, blockField) for every plain value of the block.
template <class W, class B, class Visit>
void forEachWorldBlockField(W& world, B& block, Visit&& visit) {
    visit(world.startScriptsDone, block.startScriptsDone);
    visit(world.mapSize, block.mapSize);
    visit(world.cameraStartX, block.cameraStartX);
    visit(world.cameraStartY, block.cameraStartY);
    for (size_t i = 0; i < 4; ++i) visit(world.borders[i], block.borders[i]);
    visit(world.dayCycle, block.dayCycle);
    visit(world.fixedLightR, block.fixedLightR);
    visit(world.fixedLightG, block.fixedLightG);
    visit(world.fixedLightB, block.fixedLightB);
    visit(world.fogOn, block.fogOn);
    visit(world.fogR, block.fogR);
    visit(world.fogG, block.fogG);
    visit(world.fogB, block.fogB);
    visit(world.fogStartOffset, block.fogStartOffset);
    visit(world.fogEndOffset, block.fogEndOffset);
    visit(world.minimapFitsBorders, block.minimapFitsBorders);
    visit(world.reservedActorIds, block.reservedActorIds);
    visit(world.hardEncounterRaces, block.hardEncounterRaces);
    visit(world.normalEncounterRaces, block.normalEncounterRaces);
    visit(world.minimapImage, block.minimapImage);
    visit(world.music, block.music);
    visit(world.defaultSoundscape, block.defaultSoundscape);
    visit(world.soundscapeHalfCells, block.soundscapeHalfCells);
    visit(world.soundscapeGrid, block.soundscapeGrid);
    visit(world.soundscapeSounds, block.soundscapeSounds);
    visit(world.freeActorIds, block.freeActorIds);
    visit(world.minimapPicture, block.minimapPicture);
}

// The world's block as it stands: its running clock, camera and effects included.
WorldBlock captureWorldBlock(const World& world);
// Puts the block into the world: the plain values, the clock (started at the stored
// seconds, or the running clock as it was), the running effects, the map's effects started,
// and the view's camera. The path nodes are left to the caller.
void applyWorldBlock(World& world, const WorldBlock& block);

// Sizes the block's sound-scape grid for its map size (every cell 0, no loops playing), as
// `World::resizeSoundscapeGrid` does.
void sizeSoundscapeGrid(WorldBlock& block);
