// The view's scene graph: the root node with its five layers, the per-frame scene render,
// and the scene's share of a device reset (node state blocks, mesh buffers, the device
// objects of every node). Main thread only.
#include "actor/Actor.h"
#include "actor/BodyPart.h"
#include "content/ObjectCache.h"
#include "engine/GameLog.h"
#include "graphics/View.h"
#include "graphics/scene/DiscMeshCache.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "platform/Clock.h"
#include "platform/DirectXErrors.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

constexpr int kActorLayer = 1;
constexpr int kTerrainLayer = 4;

// The root nodes of the world's actors that hang in no layer (out of view), which the tree
// walk does not reach.
template <class Visit>
void forEachDetachedActorRoot(const View& view, Visit visit) {
    if (!currentWorld || currentWorld->view != &view) return;
    for (Actor* actor : currentWorld->actors) {
        if (!actor) continue;
        LayeringSceneNode* root = actor->getRootNode();
        if (root && !root->getParent()) visit(*root);
    }
}

} // namespace

void View::makeSceneGraph() {
    for (int i = 0; i < kRenderLayerCount; ++i) {
        RenderLayer& layer = renderLayers[i];
        layer.device = device;
        if (i == kActorLayer || i == kTerrainLayer) layer.setLayering(true);
        rootNode.addChild(&layer);
    }
    rootNode.device = device;
}

void View::createNodeStateBlocks() {
    rootNode.device = device;
    for (RenderLayer& layer : renderLayers) layer.device = device;
    if (!device) return;
    createSpriteStateBlocks(device);
    createModelStateBlocks(device);
}

void View::releaseSceneVolatiles() {
    releaseSpriteStateBlocks();
    releaseModelStateBlocks();
    releaseDiscMeshBuffers();
    releasePreloadedModelBuffers();
    rootNode.releaseDeviceObjects();
    if (currentWorld && currentWorld->view == this) {
        if (currentWorld->floor && !currentWorld->floor->getParent()) currentWorld->floor->releaseDeviceObjects();
        forEachDetachedActorRoot(*this, [](LayeringSceneNode& root) { root.releaseDeviceObjects(); });
    }
}

void View::restoreSceneVolatiles() {
    rootNode.restoreDeviceObjects();
    getGameLog().writeText("Recreate volatiles 2.\n");
    if (currentWorld && currentWorld->view == this) {
        if (currentWorld->floor && !currentWorld->floor->getParent()) currentWorld->floor->restoreDeviceObjects();
        forEachDetachedActorRoot(*this, [](LayeringSceneNode& root) { root.restoreDeviceObjects(); });
        getGameLog().writeText("Recreate volatiles 3.\n");
        // The reset put every state back at its default: the world's fog and lamps again.
        const World& world = *currentWorld;
        const uint32_t fogColour = 0xFF000000u | (uint32_t(uint8_t(world.fogR)) << 16) |
                                   (uint32_t(uint8_t(world.fogG)) << 8) | uint32_t(uint8_t(world.fogB));
        setFog(world.fogOn != 0, fogColour, static_cast<float>(world.fogStartOffset),
               static_cast<float>(world.fogEndOffset));
        currentWorld->restoreLights();
    }
}

void View::releaseSceneForShutdown() {
    GameLog& log = getGameLog();
    releaseSpriteStateBlocks();
    log.writeText("3 ");
    releaseModelStateBlocks();
    log.writeText("4 ");
    releaseDiscMeshBuffers();
    log.writeText("5 ");
    clearDiscMeshCache();
    log.writeText("6 ");
    releasePreloadedModelBuffers();
    log.writeText("7\n");
}

void View::renderScene(float seconds) {
    ++fpsFrames;
    fpsTime += seconds;
    if (fpsTime > 1.0f) {
        fpsTime -= 1.0f;
        fps = static_cast<float>(fpsFrames);
        fpsFrames = 0;
    }
    updateVisibleArea();
    if (!device) return;
    device->setRenderState(platform::RenderState::Lighting, 1);
    const int32_t result =
        device->setFVF(platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Diffuse | platform::Fvf::Tex1);
    if (result != platform::D3D_OK) reportDirectXError(result, "view", __LINE__);
    if (deviceObjectsBroken) {
        deviceObjectsBroken = false;
        releaseVolatiles();
        recreateVolatiles();
    }
    rootNode.updateTransforms();
    rootNode.render(0, false, false, static_cast<int32_t>(platform::tickCount()));
}

void View::drawSceneFrame(float seconds) {
    if (device && !deviceLost) {
        device->clear({}, platform::ClearTarget | platform::ClearZBuffer, 0xff0d0f14u, 1.0f, 0);
        device->beginScene();
        renderScene(seconds);
        renderGui();
        device->endScene();
        device->present();
    } else {
        // A dropped frame drops its GUI too, so nothing piles up while the device is lost.
        for (GuiDrawLayer& layer : drawLayers_) layer.count = 0;
        tooltip.clear();
    }
    ++framesPresented;
}
