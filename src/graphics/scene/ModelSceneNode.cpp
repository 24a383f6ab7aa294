/*
 * Draws one shared PreloadedModel mesh per node and picks it with rays. Construction copies the
 * model's vertices, indices and bounding sphere into the node, and makes the model's device
 * buffers when the model lacks them, so every node of one model draws from the same buffers. Each
 * render first refreshes the material, either from the light grid or from a fixed colour. It then
 * applies the one state block shared by all model nodes and issues one or two indexed draws. The
 * shared block is applied only after createModelStateBlocks has recorded it, and
 * releaseModelStateBlocks clears it so it can be recorded again.
 */
#include "graphics/scene/ModelSceneNode.h"

#include <algorithm>

#include "engine/GameLog.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "graphics/Camera.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "graphics/View.h"
#include "graphics/scene/SceneLighting.h"
#include "engine/Profiler.h"
#include "platform/DirectXErrors.h"

// Raised once per render that reaches drawing, even when the opaque pre-pass makes that render
// issue two draws.
uint64_t sceneNodeDrawCount = 0;

namespace {

constexpr int32_t kSectionModelRender = 290;
constexpr int32_t kSectionLoad = 295;
// Three position floats, three normal floats and two texture floats make eight 4-byte floats,
// which is the 32-byte stride below.
constexpr uint32_t kModelFvf = platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Tex1;
constexpr uint32_t kModelStride = 32;
// The pre-pass raises the alpha reference to this value so only high-alpha texels pass, then puts
// kAlphaRef back for the full pass.
constexpr uint32_t kOpaqueAlphaRef = 200;
constexpr uint32_t kAlphaRef = 2;

// The device is recorded only when recording succeeded, so release goes only to the device that
// owns the block.
struct ModelStateBlocks {
    platform::RenderDevice* device = nullptr;
    platform::StateBlockHandle block;
};

// A function-local static, so one block serves every model node.
ModelStateBlocks& modelBlocks() {
    static ModelStateBlocks blocks;
    return blocks;
}

void report(int32_t result, int line) {
    if (result != platform::D3D_OK) reportDirectXError(result, "ModelSceneNode", line);
}

} // namespace

// Does nothing without a device or when a block already exists, so repeated calls keep the first
// block; the states set between begin and end become the block.
void createModelStateBlocks(platform::RenderDevice* device) {
    ModelStateBlocks& blocks = modelBlocks();
    if (!device || blocks.block) return;
    using platform::RenderState;
    using platform::SamplerState;
    using platform::rs;
    device->beginStateBlock();
    setAlphaBlendStates(*device);
    device->setRenderState(RenderState::ZEnable, 1);
    device->setSamplerState(0, SamplerState::AddressU, rs(platform::TextureAddress::Wrap));
    device->setSamplerState(0, SamplerState::AddressV, rs(platform::TextureAddress::Wrap));
    const int32_t result = device->endStateBlock(blocks.block);
    report(result, __LINE__);
    if (result == platform::D3D_OK) blocks.device = device;
}

// Clearing the handle lets the next createModelStateBlocks record a new block.
void releaseModelStateBlocks() {
    ModelStateBlocks& blocks = modelBlocks();
    if (blocks.device) blocks.device->release(blocks.block);
    blocks.block = {};
    blocks.device = nullptr;
}

// A name the cache cannot supply leaves the model null; takeModel then leaves the node with no
// mesh, and render returns early.
ModelSceneNode::ModelSceneNode(platform::RenderDevice* renderDevice, World* owner, const std::string& fileName)
    : LayeringSceneNode(renderDevice), world(owner) {
    ProfilerScope section(kSectionLoad);
    takeModel(getPreloadedModelFile(fileName, true));
}

ModelSceneNode::ModelSceneNode(platform::RenderDevice* renderDevice, World* owner, PreloadedModel* source)
    : LayeringSceneNode(renderDevice), world(owner) {
    ProfilerScope section(kSectionLoad);
    takeModel(source);
}

ModelSceneNode::~ModelSceneNode() = default;

// Resetting nextLightTime to 0 makes the first render with a positive time refresh the lighting.
void ModelSceneNode::takeModel(PreloadedModel* source) {
    model = source;
    nextLightTime = 0;
    if (!model) return;
    vertices = model->vertices;
    indices = model->indices;
    boundingSphere = model->boundingSphere;
    createBuffers();
}

// The buffers live on the shared model, so only the first node of a model fills them and later
// nodes find them set. An empty index list returns before the vertex buffer is even considered. As
// an example, 36 indices take 72 bytes and 24 vertices take 24 × 32 = 768 bytes.
void ModelSceneNode::createBuffers() {
    if (!model || !device) return;
    if (!model->indexBuffer) {
        const uint32_t count = static_cast<uint32_t>(indices.size());
        if (count == 0) return;
        platform::IndexBufferHandle buffer;
        int32_t result = device->createIndexBuffer(count * sizeof(uint16_t), platform::UsageWriteOnly,
                                                   platform::IndexFormat::Index16, platform::Pool::Managed, buffer);
        // On failure the model's handle stays empty, so a later call, such as the one in
        // restoreDeviceObjects, tries again.
        if (result != platform::D3D_OK) return report(result, __LINE__);
        void* data = nullptr;
        result = device->lockIndexBuffer(buffer, 0, 0, data, 0);
        if (result != platform::D3D_OK) {
            device->release(buffer);
            return report(result, __LINE__);
        }
        std::copy(indices.begin(), indices.end(), static_cast<uint16_t*>(data));
        device->unlockIndexBuffer(buffer);
        model->indexBuffer = buffer;
        model->bufferDevice = device;
    }
    if (!model->vertexBuffer) {
        const uint32_t count = static_cast<uint32_t>(vertices.size());
        if (count == 0) return;
        platform::VertexBufferHandle buffer;
        int32_t result = device->createVertexBuffer(count * kModelStride, platform::UsageWriteOnly, 0,
                                                    platform::Pool::Managed, buffer);
        if (result != platform::D3D_OK) return report(result, __LINE__);
        void* data = nullptr;
        result = device->lockVertexBuffer(buffer, 0, 0, data, 0);
        if (result != platform::D3D_OK) {
            device->release(buffer);
            return report(result, __LINE__);
        }
        std::copy(vertices.begin(), vertices.end(), static_cast<ModelVertex*>(data));
        device->unlockVertexBuffer(buffer);
        model->vertexBuffer = buffer;
        model->bufferDevice = device;
    }
}

// A zero next time makes the next render recompute the grid light instead of waiting for its
// timer.
void ModelSceneNode::invalidateLighting() {
    nextLightTime = 0;
    LayeringSceneNode::invalidateLighting();
}

// An equal value changes nothing; otherwise the material is recomputed on the next render.
void ModelSceneNode::setOpacity(float value) {
    if (value == opacity) return;
    opacity = value;
    lightingDirty = true;
}

bool ModelSceneNode::isInFrustum() {
    return sceneFrustumTest(*this);
}

// The buffers handed to releaseModelBuffers belong to the shared model, so this affects every node
// drawing it; restoreDeviceObjects remakes them through createBuffers.
void ModelSceneNode::releaseDeviceObjects() {
    LayeringSceneNode::releaseDeviceObjects();
    if (model) releaseModelBuffers(*model);
}

void ModelSceneNode::restoreDeviceObjects() {
    LayeringSceneNode::restoreDeviceObjects();
    createBuffers();
    lightingDirty = true;
}

// Nodes with a fixed light or any emissive colour skip the grid. A refresh happens when the timer
// has passed, when the lighting is dirty, or on every frame while highlighted. Otherwise only the
// alpha is reapplied.
void ModelSceneNode::refreshLight(int32_t timeMs) {
    const bool gridLight =
        !fixedLight && emissiveRed == 0.0f && emissiveGreen == 0.0f && emissiveBlue == 0.0f;
    if (!(timeMs > nextLightTime || lightingDirty || highlighted)) {
        setMaterialAlpha(material, opacity);
        return;
    }
    if (gridLight) {
        ProfilerScope section(kSectionDynamicLights);
        const vmath::Vector3 at = getWorldPosition();
        const SceneLightColour colour = lightGridColourAt(world, at.x, at.y, *this);
        // The grid bytes scale to 0 to 1; a grid colour of (255, 128, 0) gives r 1, g about 0.502
        // and b 0.
        const float r = static_cast<float>(colour.red) / 255.0f;
        const float g = static_cast<float>(colour.green) / 255.0f;
        const float b = static_cast<float>(colour.blue) / 255.0f;
        const bool shading = theView ? theView->shadingEnabled : true;
        // With shading on, a quarter of the grid colour is emissive and three quarters is diffuse,
        // for example emissive (0.25, 0.125, 0). A floor level of 0.5 gives an ambient of 0.15 +
        // 0.425 = 0.575.
        if (shading && !highlighted) {
            material.emissive = {0.25f * r, 0.25f * g, 0.25f * b, 1.0f};
            material.diffuse = {0.75f * r, 0.75f * g, 0.75f * b, 1.0f};
            const float ambient = 0.15f + 0.85f * floorLightLevelAt(world, at.x, at.y);
            material.ambient = {ambient, ambient, ambient, 1.0f};
        } else {
            material.emissive = {r, g, b, 1.0f};
            material.ambient = {0, 0, 0, 1.0f};
            material.diffuse = {0, 0, 0, 1.0f};
        }
    } else if (lightingDirty) {
        const platform::Color4 colour = fixedColourOf(*this);
        material.emissive = colour;
        material.ambient = {0, 0, 0, 1.0f};
        material.diffuse = {0, 0, 0, 1.0f};
    }
    // The random 15-to-20 delay staggers refreshes so many nodes do not all recompute on the same
    // frame.
    nextLightTime = timeMs + static_cast<int32_t>(randomInt(15, 20));
    lightingDirty = false;
    setMaterialAlpha(material, opacity);
}

// Returns before any device state changes when fully transparent, empty, or without buffers.
// refreshLight must run before setMaterial so the draw uses this frame's material.
void ModelSceneNode::render(int32_t, bool, bool, int32_t timeMs) {
    if (opacity <= 0.0f || (texture && texture->allTransparent) || vertices.empty() || indices.empty()) return;
    if (!model || !model->vertexBuffer || !model->indexBuffer || !device) return;
    CameraBounds.nodeType = SceneNodeModel;
    ProfilerScope section(kSectionModelRender);
    refreshLight(timeMs);

    using platform::RenderState;
    using platform::rs;
    if (pixelShader) device->setPixelShader(pixelShader);
    // Flat shading is set after the shared block so it overrides the block, and it is set back to
    // Gouraud at the end.
    if (modelBlocks().block) device->applyStateBlock(modelBlocks().block);
    if (!smoothShading) device->setRenderState(RenderState::ShadeMode, rs(platform::ShadeMode::Flat));

    device->setTransform(platform::TransformKind::World, worldMatrix);
    device->setTexture(0, texture ? texture->getD3DTexture(true) : platform::TextureHandle{});
    report(device->setFVF(kModelFvf), __LINE__);
    // With vertex colour off, the diffuse argument comes from the lit material, and the texture is
    // multiplied by it.
    device->setRenderState(RenderState::ColorVertex, 0);
    device->setTextureStageState(0, platform::TextureStageState::ColorOp, rs(platform::TextureOp::Modulate));
    device->setTextureStageState(0, platform::TextureStageState::ColorArg1, rs(platform::TextureArg::Texture));
    device->setTextureStageState(0, platform::TextureStageState::ColorArg2, rs(platform::TextureArg::Diffuse));
    device->setMaterial(material);

    // Both passes draw the shared mesh from its device buffers: nothing of it is sent to
    // the card again after its first draw.
    const uint32_t triangles = static_cast<uint32_t>(indices.size() / 3);
    // The vertex count comes from the shared model, whose size the vertex buffer was filled with,
    // and 36 indices give 12 triangles.
    const uint32_t vertexCount = static_cast<uint32_t>(model->vertices.size());
    device->setStreamSource(model->vertexBuffer, 0, kModelStride);
    device->setIndices(model->indexBuffer);
    if (depthWrite) {
        device->setRenderState(RenderState::ZWriteEnable, 1);
        // In this case the first draw writes depth only for texels passing the high alpha
        // reference. The second draw then blends the whole mesh with depth writes off, so its
        // translucent edges do not hide what lies behind them.
        if (sceneFastMode && opacity > 0.99f && texture && texture->hasAlpha) {
            // Opaque texels first, writing depth; the whole mesh follows without.
            device->setRenderState(RenderState::AlphaRef, kOpaqueAlphaRef);
            report(device->drawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, 0, vertexCount, 0,
                                                triangles),
                   __LINE__);
            device->setRenderState(RenderState::AlphaRef, kAlphaRef);
            device->setRenderState(RenderState::ZWriteEnable, 0);
        }
    } else {
        device->setRenderState(RenderState::ZWriteEnable, 0);
    }
    report(device->drawIndexedPrimitive(platform::PrimitiveType::TriangleList, 0, 0, vertexCount, 0, triangles),
           __LINE__);
    ++sceneNodeDrawCount;

    if (pixelShader) device->setPixelShader(platform::PixelShaderHandle{});
    if (!smoothShading) device->setRenderState(RenderState::ShadeMode, rs(platform::ShadeMode::Gouraud));
}

// Returns the fraction along start-to-end of the nearest hit and writes that point to x, y and z;
// 0 means no hit. For example, a best of 0.25 from (0,0,10) to (0,0,-10) writes (0,0,5).
float ModelSceneNode::intersectRay(const vmath::Vector3& start, const vmath::Vector3& end, float& x, float& y,
                                   float& z, bool) {
    if (texture && texture->allTransparent) return 0.0f;
    // A node that moved since it was last culled has a stale world sphere; the frustum
    // test still sees it as moved.
    if (moved) boundingSphere.updateWorld(worldMatrix);
    // The sphere test rejects misses cheaply before the per-triangle loop.
    const vmath::Vector4 centre = boundingSphere.getWorldCenter();
    if (!raySphereIntersects(start, end - start, vmath::Vector3{centre.x, centre.y, centre.z},
                             boundingSphere.worldRadius))
        return 0.0f;
    float determinant = 0.0f;
    const vmath::Matrix4 toModel = vmath::inverse(worldMatrix, &determinant);
    // A singular world matrix cannot map the ray into model space, so it counts as no hit.
    if (determinant == 0.0f) return 0.0f;
    // Both ends are mapped by the same inverse affine matrix, so a fraction found in model space
    // is the same fraction along the world segment.
    const vmath::Vector3 a = vmath::transformCoord(start, toModel);
    const vmath::Vector3 b = vmath::transformCoord(end, toModel);
    const vmath::Vector3 direction = b - a;
    float best = 0.0f;
    for (size_t i = 0; i + 2 < indices.size(); i += 3) {
        const size_t i0 = indices[i], i1 = indices[i + 1], i2 = indices[i + 2];
        // Triangles naming a vertex past the node's list are skipped rather than read.
        if (i0 >= vertices.size() || i1 >= vertices.size() || i2 >= vertices.size()) continue;
        const ModelVertex& p = vertices[i0];
        const ModelVertex& q = vertices[i1];
        const ModelVertex& r = vertices[i2];
        float t = 0.0f, u = 0.0f, v = 0.0f;
        if (!rayTriangleIntersection(a, direction, {p.x, p.y, p.z}, {q.x, q.y, q.z}, {r.x, r.y, r.z}, t, u, v))
            continue;
        // A fraction of 0 doubles as "nothing yet", so only positive hits count and the smallest
        // one is kept.
        if (t > 0.0f && (best == 0.0f || t < best)) best = t;
    }
    const vmath::Vector3 hit = start + (end - start) * best;
    x = hit.x;
    y = hit.y;
    z = hit.z;
    return best;
}
