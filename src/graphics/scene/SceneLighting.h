#pragma once
// What model and sprite nodes share when they light and cull themselves: the light-grid
// colour at a point, the floor's light level, the fixed colour and the frustum test.
// Main thread only.
#include <cstdint>

#include "platform/RenderDevice.h"

class LayeringSceneNode;
class World;

constexpr int32_t kSectionDynamicLights = 218;

struct SceneLightColour {
    int32_t red = 0, green = 0, blue = 0;
};

// The floor's lit colour + its light sum at the point + the node's colour offsets. A node
// without a world takes a plain lit floor (255, no light sum).
SceneLightColour lightGridColourAt(const World* world, float x, float y, const LayeringSceneNode& node);
// The floor's light level (0..1) at the point; 1 without a world or floor.
float floorLightLevelAt(const World* world, float x, float y);
// The node's emissive colour when it is not black, else its fixed light; each component
// clamped to 0..255 in whole steps, as 0..1 with alpha 1.
platform::Color4 fixedColourOf(const LayeringSceneNode& node);
// The alpha of the material's four colours.
void setMaterialAlpha(platform::Material& material, float alpha);
// The frustum test of a drawing node: its bounding sphere through its world matrix,
// recomputed when it moved (the flag is cleared).
bool sceneFrustumTest(LayeringSceneNode& node);
