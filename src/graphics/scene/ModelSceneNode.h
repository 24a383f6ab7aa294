#pragma once
// A scene node drawing a triangle mesh of a PreloadedModel (a cached OBJ model or a disc
// mesh) with one texture, lit from the world's light grid at its position (refreshed every
// 15 to 19 ms, at once when its lighting is dirty or it is highlighted). The mesh buffers
// belong to the shared model; the node keeps its own copy of vertices and indices for
// picking and for the opaque pre-pass of fast mode. Main thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "content/ObjectCache.h"
#include "graphics/scene/LayeringSceneNode.h"

class World;

class ModelSceneNode : public LayeringSceneNode {
public:
    // From the model cache; a missing model leaves the node empty (it draws nothing).
    ModelSceneNode(platform::RenderDevice* device, World* world, const std::string& fileName);
    // From a model in memory (disc meshes, floor decorations); null leaves it empty.
    ModelSceneNode(platform::RenderDevice* device, World* world, PreloadedModel* model);
    ~ModelSceneNode() override;

    void render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs) override;
    void invalidateLighting() override;
    void setOpacity(float value) override;
    bool isInFrustum() override;
    void releaseDeviceObjects() override;
    void restoreDeviceObjects() override;
    int32_t getType() const override { return SceneNodeModel; }
    float intersectRay(const vmath::Vector3& start, const vmath::Vector3& end, float& x, float& y, float& z,
                       bool flag) override;
    virtual void emptyHook() {}
    // Makes the model's missing index and vertex buffers.
    virtual void createBuffers();

    World* world = nullptr;
    std::vector<ModelVertex> vertices;
    std::vector<uint16_t> indices;
    int32_t nextLightTime = 0;
    PreloadedModel* model = nullptr;

private:
    void takeModel(PreloadedModel* source);
    void refreshLight(int32_t timeMs);
};

// The shared model state block (alpha blending, depth test, wrapped sampling): made when
// missing, and released (before a device reset, with the view).
void createModelStateBlocks(platform::RenderDevice* device);
void releaseModelStateBlocks();

// Meshes and sprites drawn since the start (model and sprite nodes count their draws).
extern uint64_t sceneNodeDrawCount;
