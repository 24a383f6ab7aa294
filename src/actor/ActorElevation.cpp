// Where an actor stands: the elevation search over floor, bridges and holders with its
// per-position cache, the contact bits and the collision sound. Elevations grow downward
// (the highest surface is the smallest value). Main thread only.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "actor/ProfilerSection.h"
#include "content/ItemType.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "sound/SoundEngine.h"
#include "world/World.h"

namespace {

// Profiler section id passed to actorprofile::Section for the bridge search below.
constexpr int32_t kSectionCalculateBridges = 287;
constexpr int32_t kTerrainGridLayer = 5;
constexpr float kBridgeSearchRadius = 20.0f;
constexpr float kSampleTolerance = 0.02f;
constexpr int kMaxHolderDepth = 64;

// The highest hit of the vertical ray at (x, y) on the scenery nodes of the candidate.
void castBridgeRay(LayeringSceneNode* root, float x, float y, float& best, bool& found) {
    // The ray spans z from -30 to 30; because elevations grow downward, the smallest hit z is the
    // highest surface, so only smaller hits replace best.
    const vmath::Vector3 from{x, y, -30.0f};
    const vmath::Vector3 to{x, y, 30.0f};
    for (LayeringSceneNode* child : root->children) {
        if (child->getType() != SceneNodeScenery) continue;
        vmath::Vector3 hit;
        if (child->intersectRay(from, to, hit.x, hit.y, hit.z, false) > 0.0f && hit.z < best) {
            best = hit.z;
            found = true;
        }
    }
}

} // namespace

float Actor::getElevation() {
    // Terrain and fixed-elevation actors skip the search: their elevation is just their altitude
    // negated, so altitude 2 gives -2.
    if (type == ActorTerrain || fixedElevation) return static_cast<float>(-altitude);
    if (holderId >= 0 && world) {
        // Holders held in a ring would ask each other without end: past a sane depth the
        // actor is taken as standing on its own.
        int& depth = world->holderElevationDepth;
        Actor* holder = world->getActor(holderId);
        // The depth counter lives on the world, so it counts every nested holder call in the
        // chain.
        if (holder && depth < kMaxHolderDepth) {
            ++depth;
            // The actor sits altitude above its holder's surface, so altitude is subtracted from
            // the holder's value.
            const float elevation = holder->getElevation() - static_cast<float>(altitude);
            --depth;
            return elevation;
        }
    }
    const bool editor = world && world->editorFlag;
    // A cache hit needs the position within 0.02 of the last sample on both axes; the editor
    // always recomputes.
    if (std::fabs(x - elevationSampleX) < kSampleTolerance && std::fabs(y - elevationSampleY) < kSampleTolerance &&
        !editor)
        return (type == ActorObject || type == ActorBot) ? displayElevation : groundElevation;

    actorprofile::Section section(kSectionCalculateBridges);
    // Footprint corners, turned with the actor.
    const float cornerX = shapeWidth;
    // Rectangles use their height for the y extent; other shapes use the width on both axes.
    const float cornerY = shapeKind == ShapeRectangle ? shapeHeight : shapeWidth;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    float cornersX[4];
    float cornersY[4];
    const float signs[4][2] = {{1, 1}, {1, -1}, {-1, 1}, {-1, -1}};
    for (int i = 0; i < 4; ++i) {
        const float localX = signs[i][0] * cornerX;
        const float localY = signs[i][1] * cornerY;
        // Each corner offset is rotated by angle, then moved to the actor's position.
        cornersX[i] = x + localX * c - localY * s;
        cornersY[i] = y + localX * s + localY * c;
    }
    float size = shapeWidth;
    if (type == ActorItem) {
        const ItemType* item = InfoHandler::getItemType(itemTypeId);
        // An item whose type is not found gets size 0, which turns off corner and footprint
        // sampling.
        size = item ? item->size : 0.0f;
    }

    // The old values are kept so a changed standing-on id and the distance moved since the last
    // sample can be detected.
    const int32_t previousStandingOn = standingOnId;
    const float previousSampleX = elevationSampleX;
    const float previousSampleY = elevationSampleY;
    standingOnId = -1;
    elevationSampleX = x;
    elevationSampleY = y;
    // 1000 stands for no bridge hit, so the floor wins the min below when no ray hits.
    float best = 1000.0f;

    if (type != ActorItem && world) {
        // The four extra rays run only for actors of nonzero size that have id 0 or an AI brain.
        const bool footprintRays = size > 0.0f && (id == 0 || aiBrain);
        for (Actor* candidate : world->getActorsInRadius(kTerrainGridLayer, x, y, kBridgeSearchRadius, this)) {
            if (!candidate || candidate->hidden || candidate->roof || !candidate->bridge) continue;
            LayeringSceneNode* root = candidate->getRootNode();
            if (!root) continue;
            bool found = false;
            castBridgeRay(root, x, y, best, found);
            if (footprintRays) {
                castBridgeRay(root, x + size, y + size, best, found);
                castBridgeRay(root, x + size, y - size, best, found);
                castBridgeRay(root, x - size, y + size, best, found);
                castBridgeRay(root, x - size, y - size, best, found);
            }
            // standingOnId ends as the last candidate in the list with any hit.
            if (found) standingOnId = candidate->id;
        }
    }
    // Collision filters are refreshed only when the supporting actor changed.
    if (standingOnId != previousStandingOn) updateCollisionFilters();

    float floor = world ? world->getFloorHeightAt(x, y) : 0.0f;
    if (size > 0.0f && world)
        for (int i = 0; i < 4; ++i) floor = std::min(floor, world->getFloorHeightAt(cornersX[i], cornersY[i]));
    // Example: floor 2, bridge hit 1.5, altitude 0.5 gives 1.5 - 0.5 - 0.01 = 0.99.
    groundElevation = std::min(floor, best) - static_cast<float>(altitude) - 0.01f;

    if (type != ActorObject && type != ActorBot) return groundElevation;
    // The shown value snaps to the ground on a gap over 3 or a move over 1 since the previous
    // sample; otherwise it is kept and falls or settles elsewhere.
    if (std::fabs(displayElevation - groundElevation) > 3.0f || std::fabs(x - previousSampleX) > 1.0f ||
        std::fabs(y - previousSampleY) > 1.0f) {
        displayElevation = groundElevation;
        fallSpeed = 0.0f;
    }
    return displayElevation;
}

void Actor::resetElevationCache() {
    // A far-off sample position forces the next getElevation to recompute.
    elevationSampleX = elevationSampleY = -1000000000.0f;
    displayElevation = -99999.0f;
    fallSpeed = 0.0f;
}

void Actor::setGroundElevation(float value) {
    groundElevation = value;
    // Stamping the current position makes the next getElevation return this value as a cache hit.
    elevationSampleX = x;
    elevationSampleY = y;
}

void Actor::setTouching(int32_t otherId, bool isTouching) {
    if (otherId < 0) return;
    std::vector<uint32_t>& words = touching.words;
    const size_t word = static_cast<size_t>(otherId) / 32;
    if (word >= words.size()) {
        const size_t tableSize = world ? world->actors.size() : 0;
        // The table's size with room to spare; never fewer words than the id needs.
        words.resize(std::max((tableSize + 41) / 32, word + 1), 0u);
    }
    // Example: id 70 lands in word 2, bit 6.
    const uint32_t bit = 1u << (static_cast<uint32_t>(otherId) % 32);
    if (isTouching) words[word] |= bit;
    else words[word] &= ~bit;
}

void Actor::playCollisionSound(float speed) {
    LayeringSceneNode* root = getRootNode();
    if (!root || !root->getParent()) return;
    SoundEngine& sound = getSoundEngine();
    // A finished sound's id is dropped so a new one can start.
    if (collisionSoundId != -1 && !sound.isPlaying(collisionSoundId)) collisionSoundId = -1;
    const float mass = body ? body->GetMass() : 0.0f;
    // Example: speed 10, mass 4 gives 10 * 2 * 0.03 = 0.6; a bot gets 0.18.
    float volume = std::fabs(speed) * std::sqrt(mass) * 0.03f;
    if (type == ActorBot) volume *= 0.3f;
    if (volume < 0.1f) return;
    volume = std::min(volume, 1.0f);
    if (collisionSoundId == -1) {
        // Heavier bodies sound lower: mass 2 gives pitch 2, mass 200 gives 0.2, raised to the 0.3
        // floor.
        const float pitch = std::max(2.0f / std::sqrt(0.5f * mass), 0.3f);
        collisionSoundId = sound.playPositionalSound("collision", id, 0, volume, pitch);
    } else if (volume > sound.getVolume(collisionSoundId)) {
        sound.setVolume(collisionSoundId, volume);
    }
}
