/*
 * Implements the lighting and culling helpers that model and sprite nodes call while drawing: they
 * read the world's floor for light-grid colours and light levels, turn a node's emissive or fixed
 * light into a device colour, and run the frustum test that consumes the node's moved flag.
 */
#include "graphics/scene/SceneLighting.h"

#include <algorithm>

#include "graphics/Camera.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

SceneLightColour lightGridColourAt(const World* world, float x, float y, const LayeringSceneNode& node) {
    int32_t litR = 255, litG = 255, litB = 255;
    int32_t sumR = 0, sumG = 0, sumB = 0;
    if (world) {
        world->getFloorLitColourAt(x, y, litR, litG, litB);
        world->getFloorLightSumAt(x, y, sumR, sumG, sumB);
    }
    SceneLightColour colour;
    // The sum is left unclamped here and the caller clamps it; for example, a lit value of 200
    // plus a light sum of 80 plus an offset of 0 gives 280, which a sprite later clamps to 255.
    colour.red = litR + sumR + node.colorOffsetRed;
    colour.green = litG + sumG + node.colorOffsetGreen;
    colour.blue = litB + sumB + node.colorOffsetBlue;
    return colour;
}

float floorLightLevelAt(const World* world, float x, float y) {
    if (!world || !world->floor) return 1.0f;
    return world->floor->getLightLevelAt(x, y);
}

namespace {

float clampedStep(float value) {
    const float scaled = std::clamp(value * 255.0f, 0.0f, 255.0f);
    // Truncation quantises to whole steps: 0.5 scales to 127.5, truncates to 127, and comes back
    // as 127/255, about 0.498.
    return static_cast<float>(static_cast<int32_t>(scaled)) / 255.0f;
}

} // namespace

platform::Color4 fixedColourOf(const LayeringSceneNode& node) {
    const bool emissive = node.emissiveRed != 0.0f || node.emissiveGreen != 0.0f || node.emissiveBlue != 0.0f;
    const float r = emissive ? node.emissiveRed : node.fixedLightRed;
    const float g = emissive ? node.emissiveGreen : node.fixedLightGreen;
    const float b = emissive ? node.emissiveBlue : node.fixedLightBlue;
    return {clampedStep(r), clampedStep(g), clampedStep(b), 1.0f};
}

void setMaterialAlpha(platform::Material& material, float alpha) {
    material.diffuse.a = alpha;
    material.ambient.a = alpha;
    material.specular.a = alpha;
    material.emissive.a = alpha;
}

bool sceneFrustumTest(LayeringSceneNode& node) {
    const bool inside = FrustumCullTest(node.boundingSphere, &node.worldMatrix, node.moved);
    // Cleared after each test, so only the first test after a move asks for a recompute.
    node.moved = false;
    return inside;
}
