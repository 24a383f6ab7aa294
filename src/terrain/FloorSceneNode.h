#pragma once
// The floor scene node: height, texture, walkability and light grids over the map, drawn
// under scene layers 0 and 2. For now a stand-in: it notes every call the world makes
// (engine/StandInCalls.h) and answers the queries as a flat, unlit, walkable floor would
// (height 0 unless a test sets one, lit colour 255/255/255, light sum 0, light level 1,
// footsteps "walkdefault"). Its map-file section holds only the magic and the version.
// Main thread only.
#include <cstdint>
#include <functional>
#include <string>

#include "graphics/scene/LayeringSceneNode.h"

class Actor;
class ByteStream;
class World;
namespace platform {
class RenderDevice;
}

class FloorSceneNode : public LayeringSceneNode {
public:
    static constexpr uint16_t kSectionMagic = 25421;
    static constexpr int32_t kSectionVersion = 1;

    FloorSceneNode(World* world, platform::RenderDevice* device);
    ~FloorSceneNode() override;
    int32_t getType() const override { return SceneNodeFloor; }

    // Re-creates the grids for a map of half-width `size`.
    void resize(int32_t size);
    // Frees the grids and texture records before a map is loaded.
    void releaseGrids();
    // Advances the animation clock of the water.
    void advanceClock(float dt);
    // Applies a floor-attached terrain actor's outline to the cells under it.
    void attachTerrainActor(Actor* actor);
    // Recomputes which cells are blocked for walking, after the actors are loaded.
    void updateAllAvailability();
    // Makes the static edges along the borders of blocked cells.
    void createPhysicsGrid();
    void setUniformLighting(bool on);
    bool getUniformLighting() const { return uniformLighting_; }
    // While set the world's day fraction answers 0.25.
    bool lightPreview = false;

    // Device resources and the editor's highlight.
    void releaseDeviceObjects();
    void restoreDeviceObjects();
    void highlightOn();
    void highlightOff();

    // Editor brushes and the layer-count overlay.
    void paintTexture(float x, float y, float radius, int32_t textureIndex);
    void raiseHeight(float x, float y, float radius, float amount);
    void setHeight(float x, float y, float radius, float height);
    void fillHeight(float x, float y, float height);
    void smoothHeight(float x, float y, float radius);
    void drawLayerCounts();

    // Queries.
    float getHeightAt(float x, float y) const;
    void getLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const;
    void getLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const;
    // Non-zero: not walkable.
    int32_t isBlockedAt(float x, float y) const;
    std::string getWalkSound(float x, float y) const;
    float getLightLevelAt(float x, float y) const;

    // The floor's section of a map file, appended to the stream: the uint16 magic and the
    // int32 version. Load reads it at the stream's read position and leaves the position
    // after the section; a wrong magic, a cut section or a newer version is logged and
    // answers false with the position where it was.
    void save(ByteStream& stream) const;
    bool load(ByteStream& stream, int32_t mapSize);

    World* getWorld() const { return world_; }
    platform::RenderDevice* getDevice() const { return device_; }
    int32_t getSize() const { return size_; }
    // Set by tests: the floor height at a point.
    std::function<float(float x, float y)> heightQuery;

private:
    World* world_;
    platform::RenderDevice* device_;
    int32_t size_ = 0;
    bool uniformLighting_ = false;
};

// Recomputes the floor lighting of a cell range from the world's lights.
void calculateLights(FloorSceneNode* floor, int32_t firstX, int32_t firstY, int32_t lastX, int32_t lastY);
