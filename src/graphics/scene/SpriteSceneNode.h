#pragma once
// A scene node drawing one textured quad, fitted to its texture's aspect unless it keeps
// its shape, optionally facing the camera (billboard), with alpha, additive (screen blend,
// no fog) or fade-blur blending (alpha through the texture factor, blur through the mip
// bias). Lit like models from the world's light grid. Main thread only.
#include <cstdint>

#include "graphics/scene/LayeringSceneNode.h"

class World;

class SpriteSceneNode : public LayeringSceneNode {
public:
    // 20 bytes: position and texture coordinates.
    struct QuadVertex {
        float x, y, z, u, v;
    };

    SpriteSceneNode(platform::RenderDevice* device, bool keepShape, World* world, bool additive, bool fadeBlur);
    ~SpriteSceneNode() override;

    void render(int32_t pass, bool parentIsLayering, bool sameTypeAsPrevious, int32_t timeMs) override;
    void invalidateLighting() override;
    void setOpacity(float value) override;
    bool isInFrustum() override;
    // Fits the quad to the texture (unless keepShape); logs a texture that does not load.
    void setTexture(LoadedTexture* value) override;
    void releaseDeviceObjects() override;
    void restoreDeviceObjects() override;
    int32_t getType() const override { return SceneNodeSprite; }
    virtual void setDepthTest(bool value) { depthTest = value; }
    // The shared unit quad buffer when missing, and the node's own quad when it needs one.
    void createBuffers();

    World* world = nullptr;
    platform::VertexBufferHandle ownVertexBuffer;
    QuadVertex quad[4];
    bool additiveBlend = false;
    bool depthTest = true;
    bool keepShape = false;
    int32_t nextLightTime = 0;
    bool nonSquare = false;

private:
    void refreshLight(int32_t timeMs);
};

// The five shared sprite state blocks and the unit quad buffer: made when missing, and
// released (before a device reset, with the view).
void createSpriteStateBlocks(platform::RenderDevice* device);
void releaseSpriteStateBlocks();
