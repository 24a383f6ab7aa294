// Lighting and drawing of scenery meshes. Light is gathered per vertex on the processor
// only when something marks the node dirty (a rebuild, movement, an opacity change, a
// device restore); the vertex colours are recomputed from those values and the floor's
// light sum at each vertex when the node refreshes its floor light level, about every 30
// to 40 ms with a random stagger so nodes do not all refresh in one frame. Other frames
// only apply the two recorded state blocks and draw the arrays from memory.
#include <algorithm>
#include <cmath>

#include "actor/Actor.h"
#include "actor/ActorRecords.h"
#include "engine/GameLog.h"
#include "engine/Profiler.h"
#include "engine/RandomGenerator.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "graphics/View.h"
#include "graphics/Camera.h"
#include "graphics/scene/ModelSceneNode.h"
#include "platform/DirectXErrors.h"
#include "terrain/FloorSceneNode.h"
#include "terrain/ScenerySceneNode.h"
#include "world/World.h"

namespace {

// Profiler section ids for the scopes below.
constexpr int32_t kScenerySectionVertexLights = 56;       // vertex_lights
constexpr int32_t kSectionSceneryRender = 136;     // ScenerySceneNodeRender
constexpr int32_t kSectionSceneryEdges = 137;      // ScenerySceneNodeRenderEdge
constexpr int32_t kSectionSceneryTop = 214;        // ScenerySceneNodeRenderTop
constexpr int32_t kSectionSceneryColours = 218;    // DynamicLights
constexpr int32_t kSectionSceneryRims = 366;       // ScenerySceneNodeRenderTop2
// Position, normal, diffuse colour and one texture coordinate. The stride comes from
// SceneryVertex, so this mask must match that struct's layout.
constexpr uint32_t kSceneryFvf =
    platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Diffuse | platform::Fvf::Tex1;
constexpr uint32_t kSceneryStride = sizeof(SceneryVertex);

using platform::RenderState;
using platform::TextureArg;
using platform::TextureOp;
using platform::TextureStageState;
using platform::rs;

// Logs failed device calls only, tagged with the calling source line.
void sceneryReport(int32_t result, int line) {
    if (result != platform::D3D_OK) reportDirectXError(result, "ScenerySceneNode", line);
}

// Truncates, then clamps. For example, 300.7 becomes 255 and -3.2 becomes 0.
int32_t sceneryByte(float value) { return std::clamp(static_cast<int32_t>(value), 0, 255); }

// Packs A, R, G, B with each channel clamped first. For example, (255, 300, 128, -1) gives
// 0xFFFF8000.
uint32_t sceneryArgb(int32_t a, int32_t r, int32_t g, int32_t b) {
    return static_cast<uint32_t>(std::clamp(a, 0, 255)) << 24 | static_cast<uint32_t>(std::clamp(r, 0, 255)) << 16 |
           static_cast<uint32_t>(std::clamp(g, 0, 255)) << 8 | static_cast<uint32_t>(std::clamp(b, 0, 255));
}

// Turns off stages 1 and above and makes stage 0 colour texture × diffuse. The three presets below
// then choose the stage-0 alpha source.
void sceneryStagesOff(platform::RenderDevice& device, bool blend) {
    for (int stage = 1; stage < platform::MaxTextureStages; ++stage) {
        device.setTextureStageState(stage, TextureStageState::ColorOp, rs(TextureOp::Disable));
        device.setTextureStageState(stage, TextureStageState::AlphaOp, rs(TextureOp::Disable));
    }
    device.setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::Modulate));
    device.setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Texture));
    device.setTextureStageState(0, TextureStageState::ColorArg2, rs(TextureArg::Diffuse));
    device.setRenderState(RenderState::AlphaBlendEnable, blend ? 1 : 0);
    if (blend) {
        device.setRenderState(RenderState::SrcBlend, rs(platform::Blend::SrcAlpha));
        device.setRenderState(RenderState::DestBlend, rs(platform::Blend::InvSrcAlpha));
    }
}

} // namespace

// Ignores alpha entirely. Used for opaque tops.
void setSceneryOpaqueStates(platform::RenderDevice& device) {
    sceneryStagesOff(device, false);
    device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::Disable));
}

// Takes alpha from the vertex colour only and ignores texture alpha. Used for translucent tops or
// tops without depth writes.
void setSceneryVertexAlphaStates(platform::RenderDevice& device) {
    sceneryStagesOff(device, true);
    device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::SelectArg1));
    device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Diffuse));
}

// Alpha is diffuse × texture alpha. Used for rims when opacity is in [0, 1).
void setSceneryBlendStates(platform::RenderDevice& device) {
    sceneryStagesOff(device, true);
    device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::Modulate));
    device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Diffuse));
    device.setTextureStageState(0, TextureStageState::AlphaArg2, rs(TextureArg::Texture));
}

// The recorded state blocks depend on opacity, so a change drops them to be recorded again, and
// the lights carry the new alpha.
void ScenerySceneNode::setOpacity(float value) {
    if (value == opacity) return;
    opacity = value;
    lightingDirty = true;
    releaseStateBlocks();
}

// Moves the lit position to here so the move test starts afresh. A zero refresh time makes the
// next render refresh the light level.
void ScenerySceneNode::invalidateLighting() {
    const vmath::Vector3 position = getWorldPosition();
    litX_ = position.x;
    litY_ = position.y;
    lightRefreshTime_ = 0;
    LayeringSceneNode::invalidateLighting();
}

// Handles are released only through the device that recorded them. The handles and device are then
// cleared so applyTopStateBlock records again.
void ScenerySceneNode::releaseStateBlocks() {
    if (stateBlockDevice_) {
        stateBlockDevice_->release(topStateBlock_);
        stateBlockDevice_->release(rimStateBlock_);
    }
    topStateBlock_ = platform::StateBlockHandle{};
    rimStateBlock_ = platform::StateBlockHandle{};
    stateBlockDevice_ = nullptr;
}

void ScenerySceneNode::releaseDeviceObjects() {
    LayeringSceneNode::releaseDeviceObjects();
    releaseStateBlocks();
}

// A restored device needs the lights gathered again on the next render.
void ScenerySceneNode::restoreDeviceObjects() {
    LayeringSceneNode::restoreDeviceObjects();
    lightingDirty = true;
}

// A side or rim vertex at the same x, y as a top vertex copies that vertex's light. Any other
// vertex sums the top lights, each weighted by that top vertex's share of the summed distances.
// With distances 1 and 3, the weights are 0.25 and 0.75.
void ScenerySceneNode::spreadVertexLights(std::vector<SceneryStripBatch>& batches) {
    for (SceneryStripBatch& batch : batches)
        for (size_t i = 0; i < batch.vertices.size() && i < batch.lights.size(); ++i) {
            const SceneryVertex& vertex = batch.vertices[i];
            VertexLight& light = batch.lights[i];
            bool same = false;
            for (size_t k = 0; k < topVertices_.size() && !same; ++k)
                if (topVertices_[k].x == vertex.x && topVertices_[k].y == vertex.y) {
                    light = topLights_[k];
                    same = true;
                }
            if (same) continue;
            // Starts from opaque black and accumulates.
            light = VertexLight{255, 0, 0, 0};
            float total = 0.0f;
            for (const SceneryVertex& top : topVertices_) total += std::hypot(top.x - vertex.x, top.y - vertex.y);
            // An empty top leaves the vertex opaque black.
            if (!(total > 0.0f)) continue;
            for (size_t k = 0; k < topVertices_.size(); ++k) {
                const float weight = std::hypot(topVertices_[k].x - vertex.x, topVertices_[k].y - vertex.y) / total;
                light.red = static_cast<int32_t>(topLights_[k].red * weight + light.red);
                light.green = static_cast<int32_t>(topLights_[k].green * weight + light.green);
                light.blue = static_cast<int32_t>(topLights_[k].blue * weight + light.blue);
            }
        }
}

// Chooses among four cases in order. Fixed or emissive colour is written straight into the
// vertices. An owner actor with positive effective density samples the floor's lit colour. Without
// a world or floor-light preview, every light is full white. Otherwise dynamic lights are
// accumulated on the top vertices.
void ScenerySceneNode::relight() {
    World* world = settings_.world;
    const int32_t alpha = sceneryByte(opacity * 255.0f);
    const bool emissive = emissiveRed != 0.0f || emissiveGreen != 0.0f || emissiveBlue != 0.0f;
    const auto forEachMesh = [&](auto&& visit) {
        visit(topVertices_, topLights_);
        for (std::vector<SceneryStripBatch>* list : {&sideBatches_, &rimBatches_})
            for (SceneryStripBatch& batch : *list) visit(batch.vertices, batch.lights);
    };
    // Emissive colour takes precedence over fixed light.
    if (fixedLight || emissive) {
        const float r = emissive ? emissiveRed : fixedLightRed;
        const float g = emissive ? emissiveGreen : fixedLightGreen;
        const float b = emissive ? emissiveBlue : fixedLightBlue;
        const int32_t cr = sceneryByte(r * 255.0f), cg = sceneryByte(g * 255.0f), cb = sceneryByte(b * 255.0f);
        forEachMesh([&](std::vector<SceneryVertex>& vertices, std::vector<VertexLight>&) {
            for (SceneryVertex& vertex : vertices) vertex.diffuse = sceneryArgb(alpha, cr, cg, cb);
        });
        material.emissive = {cr / 255.0f, cg / 255.0f, cb / 255.0f, 1.0f};
        material.ambient = {0.0f, 0.0f, 0.0f, 0.0f};
        return;
    }
    ProfilerScope section(kScenerySectionVertexLights);
    // The colour offset is also passed as the material's emissive term.
    material.emissive = {colorOffsetRed / 255.0f, colorOffsetGreen / 255.0f, colorOffsetBlue / 255.0f, 1.0f};
    const Actor* owner = world ? world->getActor(settings_.actorId) : nullptr;
    if (world && owner && owner->getEffectiveDensity() > 0.0f) {
        forEachMesh([&](std::vector<SceneryVertex>& vertices, std::vector<VertexLight>& lights) {
            for (size_t i = 0; i < vertices.size() && i < lights.size(); ++i) {
                const vmath::Vector3 p = toWorld(vertices[i]);
                lights[i].alpha = alpha;
                world->getFloorLitColourAt(p.x, p.y, lights[i].red, lights[i].green, lights[i].blue);
            }
        });
        return;
    }
    // Without a world, or outside floor-light preview, every light is full white.
    if (!world || !world->isFloorLightPreview()) {
        forEachMesh([&](std::vector<SceneryVertex>&, std::vector<VertexLight>& lights) {
            for (VertexLight& light : lights) light = VertexLight{alpha, 255, 255, 255};
        });
        return;
    }
    forEachMesh([&](std::vector<SceneryVertex>&, std::vector<VertexLight>& lights) {
        for (VertexLight& light : lights) light = VertexLight{alpha, 0, 0, 0};
    });
    // A source with radius 0 or less lights every top vertex at full strength, with no shadow
    // test.
    for (const DynamicLight& source : world->collectLights(highlighted)) {
        for (size_t i = 0; i < topVertices_.size(); ++i) {
            const vmath::Vector3 p = toWorld(topVertices_[i]);
            float factor = 1.0f;
            if (source.radius > 0.0f) {
                const float distance = std::hypot(p.x - source.x, p.y - source.y);
                if (distance > source.radius) continue;
                if (source.shadowFlag) {
                    bool reached = false;
                    // Tries four points 0.01 off the vertex diagonally. Any one clear line to the
                    // source counts as reached.
                    for (const auto& [dx, dy] : {std::pair{-0.01f, -0.01f}, {0.01f, -0.01f}, {0.01f, 0.01f}, {-0.01f, 0.01f}})
                        if (world->isLineFree(p.x + dx, p.y + dy, source.x, source.y, nullptr, true, false, nullptr, false,
                                              false)) {
                            reached = true;
                            break;
                        }
                    if (!reached) continue;
                }
                // Falloff is linear. With radius 10 and distance 4 the factor is 0.6, so a red of
                // 200 adds 120.
                factor = std::max(0.0f, (source.radius - distance) / source.radius);
            }
            VertexLight& light = topLights_[i];
            // Clamped after each source, so the sum saturates at 255.
            light.red = std::min(255, static_cast<int32_t>(source.red * factor + light.red));
            light.green = std::min(255, static_cast<int32_t>(source.green * factor + light.green));
            light.blue = std::min(255, static_cast<int32_t>(source.blue * factor + light.blue));
            light.alpha = alpha;
        }
        // Runs after every source, so the last pass spreads the fully summed top lights.
        spreadVertexLights(sideBatches_);
        spreadVertexLights(rimBatches_);
    }
}

// For fixed light that is not frozen, relight already wrote the colours. Frozen lighting uses one
// colour: the world light scaled by opacity. Otherwise each channel is floor light sum × opacity +
// vertex light + colour offset. For example, 100 × 0.5 + 40 + 10 = 100, clamped to 255.
void ScenerySceneNode::recolour(std::vector<SceneryVertex>& vertices, const std::vector<VertexLight>& lights) const {
    if (fixedLight && !lightingFrozen) return;
    World* world = settings_.world;
    const int32_t alpha = sceneryByte(opacity * 255.0f);
    if (lightingFrozen) {
        const int32_t r = world ? world->getLightRed() : 255, g = world ? world->getLightGreen() : 255,
                      b = world ? world->getLightBlue() : 255;
        const uint32_t colour = sceneryArgb(alpha, static_cast<int32_t>(opacity * r), static_cast<int32_t>(opacity * g),
                                            static_cast<int32_t>(opacity * b));
        for (SceneryVertex& vertex : vertices) vertex.diffuse = colour;
        return;
    }
    for (size_t i = 0; i < vertices.size() && i < lights.size(); ++i) {
        int32_t sr = 255, sg = 255, sb = 255;
        if (world) {
            const vmath::Vector3 p = toWorld(vertices[i]);
            world->getFloorLightSumAt(p.x, p.y, sr, sg, sb);
        }
        const VertexLight& light = lights[i];
        vertices[i].diffuse = sceneryArgb(light.alpha,
            static_cast<int32_t>(sr * opacity) + light.red + colorOffsetRed,
            static_cast<int32_t>(sg * opacity) + light.green + colorOffsetGreen,
            static_cast<int32_t>(sb * opacity) + light.blue + colorOffsetBlue);
    }
}

namespace {

// One list of triangles drawn from memory; nothing without a vertex or a triangle.
void drawSceneryTriangles(platform::RenderDevice& device, const std::vector<SceneryVertex>& vertices,
                          const std::vector<uint16_t>& indices, int32_t vertexCount, int32_t indexCount) {
    // Draws nothing without a vertex or a whole triangle.
    if (vertexCount < 1 || indexCount < 3) return;
    // Draws straight from the arrays, so colours written just before take effect in this frame.
    sceneryReport(device.drawIndexedPrimitiveUP(platform::PrimitiveType::TriangleList, 0, static_cast<uint32_t>(vertexCount),
                                                static_cast<uint32_t>(indexCount / 3), indices.data(),
                                                platform::IndexFormat::Index16, vertices.data(), kSceneryStride),
                  __LINE__);
}

} // namespace

// Draws in this order: light refresh, vertex format and transform, material, top state block, top,
// side strips, rims, then restoring lighting.
void ScenerySceneNode::render(int32_t, bool, bool, int32_t now) {
    if (opacity <= 0.0f || topVertexCount_ < 1 || !device) return;
    CameraBounds.nodeType = SceneNodeScenery;
    ProfilerScope section(kSectionSceneryRender);

    const bool coloursDue = refreshSceneryLight(now);
    sceneryReport(device->setFVF(kSceneryFvf), __LINE__);
    device->setTransform(platform::TransformKind::World, worldMatrix);
    const bool lightingOff = applySceneryMaterial();
    applyTopStateBlock();
    {
        ProfilerScope top(kSectionSceneryTop);
        // Recolours only when refreshSceneryLight says colours are due.
        if (coloursDue) {
            ProfilerScope colours(kSectionSceneryColours);
            recolour(topVertices_, topLights_);
        }
        device->setTexture(0, texture ? texture->getD3DTexture(true) : platform::TextureHandle{});
        drawSceneryTriangles(*device, topVertices_, topIndices_, topVertexCount_, topIndexCount_);
    }
    {
        ProfilerScope edges(kSectionSceneryEdges);
        // The top block may have turned depth writes off, for example for an alpha texture. Sides
        // of a fully opaque node write depth again.
        if (!sideBatches_.empty() && opacity >= 1.0f) device->setRenderState(RenderState::ZWriteEnable, 1);
        drawStripBatches(sideBatches_, coloursDue);
    }
    if (hasRims_) {
        ProfilerScope rims(kSectionSceneryRims);
        applyRimStateBlock();
        drawStripBatches(rimBatches_, coloursDue);
        // The rim block sets depth biases and nothing else resets them, so they are zeroed here
        // for later draws.
        device->setRenderState(RenderState::DepthBias, platform::floatBits(0.0f));
        device->setRenderState(RenderState::SlopeScaleDepthBias, platform::floatBits(0.0f));
    }
    ++sceneNodeDrawCount;
    // Restores the lighting that applySceneryMaterial turned off.
    if (lightingOff) device->setRenderState(RenderState::Lighting, 1);
}

// Relit when moved by more than 0.05 or marked, and highlighted every frame; the light
// level under the node every 30 to 40 ms (and with a relight).
bool ScenerySceneNode::refreshSceneryLight(int32_t now) {
    const vmath::Vector3 position = getWorldPosition();
    // A move counts only when x or y changes by more than 0.05.
    if (moved && (std::fabs(position.x - litX_) > 0.05f || std::fabs(position.y - litY_) > 0.05f)) {
        litX_ = position.x;
        litY_ = position.y;
        lightingDirty = true;
    }
    bool relit = false;
    // Frozen lighting skips relight but still counts as relit, so colours refresh.
    if (lightingDirty || highlighted) {
        lightingDirty = false;
        relit = true;
        if (!lightingFrozen) relight();
    }
    const bool emissive = emissiveRed != 0.0f || emissiveGreen != 0.0f || emissiveBlue != 0.0f;
    bool coloursDue = false;
    // A refresh at 1000 with a stagger of 7 stamps 1007, and the next refresh comes at 1038 or
    // later.
    if (now - lightRefreshTime_ > 30 || relit || highlighted) {
        lightRefreshTime_ = now + static_cast<int32_t>(randomInt(0, 10));
        // Without a floor, the ambient level is 1.
        const float level = settings_.world && settings_.world->floor
                                ? settings_.world->floor->getLightLevelAt(position.x, position.y) : 1.0f;
        material.ambient = {level, level, level, 1.0f};
        // Emissive nodes keep the colours relight wrote and are never recoloured.
        coloursDue = !emissive;
    }
    return coloursDue;
}

bool ScenerySceneNode::applySceneryMaterial() {
    // With lighting off, vertex colours show directly. The result tells render to turn lighting
    // back on.
    const bool lightingOff = !theView || !theView->lampLighting || highlighted;
    if (lightingOff) {
        device->setRenderState(RenderState::Lighting, 0);
    } else {
        platform::Material drawn;
        drawn.diffuse = {1, 1, 1, 1};
        drawn.ambient = {material.ambient.r, material.ambient.g, material.ambient.b, 1};
        drawn.specular = {1, 1, 1, 1};
        drawn.emissive = {material.emissive.r, material.emissive.g, material.emissive.b, 1};
        drawn.power = 1;
        device->setMaterial(drawn);
        // Diffuse comes from the vertex colour, so recolour's values feed the lit result.
        device->setRenderState(RenderState::DiffuseMaterialSource, rs(platform::MaterialSource::Color1));
    }
    return lightingOff;
}

void ScenerySceneNode::applyTopStateBlock() {
    // Blocks recorded on another device are dropped and recorded again.
    if (stateBlockDevice_ != device) releaseStateBlocks();
    if (!topStateBlock_) {
        device->beginStateBlock();
        device->setRenderState(RenderState::ZEnable, 1);
        device->setSamplerState(0, platform::SamplerState::AddressU, rs(platform::TextureAddress::Wrap));
        device->setSamplerState(0, platform::SamplerState::AddressV, rs(platform::TextureAddress::Wrap));
        // The choice is baked into the block. An alpha texture gets no depth write and alpha
        // blending. Translucent opacity, or depthWrite off, gets vertex alpha. Anything else is
        // opaque with depth writes. setOpacity drops the block so it is recorded again.
        if (texture && texture->hasAlpha) {
            device->setRenderState(RenderState::ZWriteEnable, 0);
            setAlphaBlendStates(*device);
        } else if ((opacity >= 0.0f && opacity < 1.0f) || !depthWrite) {
            device->setRenderState(RenderState::ZWriteEnable, 0);
            setSceneryVertexAlphaStates(*device);
        } else {
            device->setRenderState(RenderState::ZWriteEnable, 1);
            setSceneryOpaqueStates(*device);
        }
        sceneryReport(device->endStateBlock(topStateBlock_), __LINE__);
        stateBlockDevice_ = device;
    }
    if (topStateBlock_) device->applyStateBlock(topStateBlock_);
}

void ScenerySceneNode::applyRimStateBlock() {
    // No device check here. render calls applyTopStateBlock first, which releases both blocks when
    // the device has changed.
    if (!rimStateBlock_) {
        device->beginStateBlock();
        device->setRenderState(RenderState::ZWriteEnable, 0);
        // Opacity of 1 or more, or below 0, uses the alpha-blend preset. Opacity in [0, 1)
        // multiplies diffuse alpha by texture alpha.
        if (opacity >= 1.0f || opacity < 0.0f) setAlphaBlendStates(*device);
        else setSceneryBlendStates(*device);
        // Both biases are set 0.0001 below the node's own depthBias.
        device->setRenderState(RenderState::DepthBias, platform::floatBits(depthBias - 0.0001f));
        device->setRenderState(RenderState::SlopeScaleDepthBias, platform::floatBits(depthBias - 0.0001f));
        sceneryReport(device->endStateBlock(rimStateBlock_), __LINE__);
    }
    if (rimStateBlock_) device->applyStateBlock(rimStateBlock_);
}

// Each batch is recoloured only when due and drawn with its own texture.
void ScenerySceneNode::drawStripBatches(std::vector<SceneryStripBatch>& batches, bool coloursDue) {
    for (SceneryStripBatch& batch : batches) {
        if (coloursDue) recolour(batch.vertices, batch.lights);
        device->setTexture(0, batch.texture ? batch.texture->getD3DTexture(true) : platform::TextureHandle{});
        drawSceneryTriangles(*device, batch.vertices, batch.indices, batch.vertexCount, batch.indexCount);
    }
}
