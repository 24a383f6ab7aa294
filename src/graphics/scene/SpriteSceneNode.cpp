/*
 * Draws a sprite node as a four-vertex triangle strip using device objects that all sprites share:
 * five recorded state blocks and a unit-quad vertex buffer, kept in one function-local static
 * together with the device that made them. createSpriteStateBlocks and createBuffers fill the
 * empty slots lazily, and both release everything first when a different device appears. A node
 * whose texture is not square gets its own quad buffer, scaled to the aspect in setTexture. Each
 * render refreshes the material from the light grid on a random timer, applies one of three blend
 * set-ups, sets the transform and stream, and draws; a missing buffer skips the draw and requests
 * creation for the next frame.
 */
#include "graphics/scene/SpriteSceneNode.h"

#include <algorithm>
#include <cstring>

#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "graphics/LoadedTexture.h"
#include "graphics/RenderStatePresets.h"
#include "graphics/View.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SceneLighting.h"
#include "engine/Profiler.h"
#include "platform/DirectXErrors.h"

namespace {

constexpr int32_t kSectionSetTexture = 25;
constexpr int32_t kSectionCreateVertexBuffer = 26;
constexpr int32_t kSectionRenderRender2 = 30;
constexpr int32_t kSectionSpriteRender = 138;
constexpr int32_t kSectionRenderLights = 139;
constexpr int32_t kSectionRenderRender = 140;
constexpr uint32_t kSpriteFvf = platform::Fvf::Xyz | platform::Fvf::Tex1;
// The stride matches QuadVertex: five 4-byte floats, a position and then one texture-coordinate
// pair, which is what the Xyz|Tex1 format describes.
constexpr uint32_t kSpriteStride = 20;
constexpr uint32_t kQuadBytes = 4 * kSpriteStride;
// Alpha-test references on the 0..255 scale: the higher one limits the depth-writing pass to
// near-opaque texels, and the lower one is restored for the ordinary pass.
constexpr uint32_t kSpriteOpaqueAlphaRef = 200;
constexpr uint32_t kSpriteAlphaRef = 2;
constexpr float kSpriteRadius = 1.5f;

// Corners in triangle-strip order, forming two triangles that cover the square from -1 to 1; v is
// flipped so that v=0 is the top edge at y=1.
constexpr SpriteSceneNode::QuadVertex kUnitQuad[4] = {
    {1, -1, 0, 1, 1}, {-1, -1, 0, 0, 1}, {1, 1, 0, 1, 0}, {-1, 1, 0, 0, 0}};

struct SpriteDeviceObjects {
    platform::RenderDevice* device = nullptr;
    platform::StateBlockHandle screenDepth, screenNoDepth, alphaDepth, alphaNoDepth, textureFactor;
    platform::VertexBufferHandle unitQuad;
};

// One set of shared objects serves every sprite node; its handles start empty, and the create
// functions use that to tell which objects are missing.
SpriteDeviceObjects& spriteObjects() {
    static SpriteDeviceObjects objects;
    return objects;
}

// A non-OK result is reported with the caller's __LINE__, and the caller then carries on.
void reportSpriteResult(int32_t result, int line) {
    if (result != platform::D3D_OK) reportDirectXError(result, "SpriteSceneNode", line);
}

// A vertex buffer of the quad; false (reported, nothing kept) on failure.
bool makeQuadBuffer(platform::RenderDevice& device, const SpriteSceneNode::QuadVertex* quad,
                    platform::VertexBufferHandle& out) {
    platform::VertexBufferHandle buffer;
    int32_t result =
        device.createVertexBuffer(kQuadBytes, platform::UsageWriteOnly, kSpriteFvf, platform::Pool::Managed, buffer);
    if (result != platform::D3D_OK) {
        reportSpriteResult(result, __LINE__);
        return false;
    }
    void* data = nullptr;
    result = device.lockVertexBuffer(buffer, 0, 0, data, 0);
    if (result != platform::D3D_OK) {
        reportSpriteResult(result, __LINE__);
        // If the new buffer cannot be locked, it is released, so a failed call leaves `out`
        // untouched.
        device.release(buffer);
        return false;
    }
    // Copies exactly four vertices (4 x 20 = 80 bytes), so `quad` must point to at least four
    // QuadVertex values.
    std::memcpy(data, quad, kQuadBytes);
    device.unlockVertexBuffer(buffer);
    out = buffer;
    return true;
}

platform::StateBlockHandle recordBlock(platform::RenderDevice& device, bool screen, bool depth) {
    using platform::RenderState;
    using platform::SamplerState;
    using platform::rs;
    // Records screen or alpha blend presets, the depth test on or off, depth writes always off and
    // clamped addressing; a failed endStateBlock is reported and the handle is returned
    // regardless.
    device.beginStateBlock();
    if (screen) setScreenBlendStates(device);
    else setAlphaBlendStates(device);
    device.setRenderState(RenderState::ZEnable, depth ? 1 : 0);
    device.setRenderState(RenderState::ZWriteEnable, 0);
    device.setSamplerState(0, SamplerState::AddressU, rs(platform::TextureAddress::Clamp));
    device.setSamplerState(0, SamplerState::AddressV, rs(platform::TextureAddress::Clamp));
    platform::StateBlockHandle block;
    reportSpriteResult(device.endStateBlock(block), __LINE__);
    return block;
}

platform::StateBlockHandle recordTextureFactorBlock(platform::RenderDevice& device) {
    using platform::RenderState;
    using platform::TextureArg;
    using platform::TextureOp;
    using platform::TextureStageState;
    using platform::rs;
    // The fade-blur block: colour is texture times diffuse, alpha is texture alpha times the
    // texture-factor alpha that render sets from opacity, and blending is source alpha over
    // inverse source alpha, depth-tested but not written.
    device.beginStateBlock();
    device.setRenderState(RenderState::ZEnable, 1);
    device.setRenderState(RenderState::ZWriteEnable, 0);
    device.setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::Modulate));
    device.setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Texture));
    device.setTextureStageState(0, TextureStageState::ColorArg2, rs(TextureArg::Diffuse));
    device.setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::Modulate));
    device.setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Texture));
    device.setTextureStageState(0, TextureStageState::AlphaArg2, rs(TextureArg::TFactor));
    device.setRenderState(RenderState::AlphaBlendEnable, 1);
    device.setRenderState(RenderState::SrcBlend, rs(platform::Blend::SrcAlpha));
    device.setRenderState(RenderState::DestBlend, rs(platform::Blend::InvSrcAlpha));
    platform::StateBlockHandle block;
    reportSpriteResult(device.endStateBlock(block), __LINE__);
    return block;
}

uint32_t alphaByte(float opacity) {
    // Expects opacity within 0..1 and puts it in the top byte with the other channels zero: 0.5
    // gives 127 after truncation, which is 0x7F000000.
    return static_cast<uint32_t>(static_cast<int32_t>(opacity * 255.0f)) << 24;
}

} // namespace

void createSpriteStateBlocks(platform::RenderDevice* device) {
    if (!device) return;
    SpriteDeviceObjects& objects = spriteObjects();
    // Objects recorded on another device cannot serve this one, so all shared objects are dropped
    // before recording on the new device.
    if (objects.device && objects.device != device) releaseSpriteStateBlocks();
    objects.device = device;
    // Only empty slots are recorded, so repeated calls keep the existing blocks.
    if (!objects.screenDepth) objects.screenDepth = recordBlock(*device, true, true);
    if (!objects.screenNoDepth) objects.screenNoDepth = recordBlock(*device, true, false);
    if (!objects.alphaDepth) objects.alphaDepth = recordBlock(*device, false, true);
    if (!objects.alphaNoDepth) objects.alphaNoDepth = recordBlock(*device, false, false);
    if (!objects.textureFactor) objects.textureFactor = recordTextureFactorBlock(*device);
}

void releaseSpriteStateBlocks() {
    SpriteDeviceObjects& objects = spriteObjects();
    // Releases go through the device that made the objects; every filled slot implies a recorded
    // device.
    if (objects.device) {
        objects.device->release(objects.screenDepth);
        objects.device->release(objects.screenNoDepth);
        objects.device->release(objects.alphaDepth);
        objects.device->release(objects.alphaNoDepth);
        objects.device->release(objects.textureFactor);
        objects.device->release(objects.unitQuad);
    }
    // Resetting to defaults empties every handle and forgets the device, so the next create call
    // records everything afresh.
    objects = SpriteDeviceObjects{};
}

SpriteSceneNode::SpriteSceneNode(platform::RenderDevice* renderDevice, bool keep, World* owner, bool additive,
                                 bool fade)
    : LayeringSceneNode(renderDevice), world(owner), additiveBlend(additive), keepShape(keep) {
    // A radius of 1.5 covers the unit quad's half-diagonal of about 1.41.
    boundingSphere.localRadius = kSpriteRadius;
    std::copy(std::begin(kUnitQuad), std::end(kUnitQuad), quad);
    fadeBlur = fade;
    // render skips the light refresh for a fade-blur node, so this black material is what it draws
    // with.
    if (fadeBlur) {
        const platform::Color4 black{0, 0, 0, 1};
        material.diffuse = material.ambient = material.specular = material.emissive = black;
    }
}

SpriteSceneNode::~SpriteSceneNode() {
    if (device) device->release(ownVertexBuffer);
}

void SpriteSceneNode::invalidateLighting() {
    // Zeroing the timer makes the next refreshLight at any time above 0 recompute the grid colour.
    nextLightTime = 0;
    LayeringSceneNode::invalidateLighting();
}

void SpriteSceneNode::setOpacity(float value) {
    if (value != opacity) opacity = value;
}

bool SpriteSceneNode::isInFrustum() {
    return sceneFrustumTest(*this);
}

void SpriteSceneNode::setTexture(LoadedTexture* value) {
    ProfilerScope section(kSectionSetTexture);
    // With the same texture, the quad and buffers are kept as they are.
    if (value == texture) return;
    nextLightTime = 0;
    texture = value;
    // A keepShape node, or one given no texture, keeps its current quad and buffer.
    if (keepShape || !texture) return;
    // The texture's width and height are read only after this load succeeds; on failure the old
    // quad and buffer stay.
    if (!texture->getD3DTexture(true)) {
        getGameLog()
            .writeText("SpriteSceneNode: Failed to load texture: ")
            .writeText(texture->resolvedPath)
            .writeText("\n");
        return;
    }
    const float w = static_cast<float>(texture->width);
    const float h = static_cast<float>(texture->height);
    std::copy(std::begin(kUnitQuad), std::end(kUnitQuad), quad);
    // For example, a 64x128 texture has w<h, so each x is scaled by 0.5 and the quad spans
    // -0.5..0.5 by -1..1; a square or zero-sized texture keeps the unit quad and uses the shared
    // buffer.
    nonSquare = w != h && w > 0.0f && h > 0.0f;
    if (nonSquare) {
        for (QuadVertex& vertex : quad) {
            if (w < h) vertex.x *= w / h;
            else vertex.y *= h / w;
        }
    }
    // The old own buffer holds the previous shape, so it is dropped before createBuffers builds
    // one from the new quad.
    if (device) device->release(ownVertexBuffer);
    createBuffers();
}

void SpriteSceneNode::createBuffers() {
    ProfilerScope section(kSectionCreateVertexBuffer);
    if (!device) return;
    SpriteDeviceObjects& objects = spriteObjects();
    // The shared unit quad is made once per device, and the device is recorded only when the
    // buffer exists, so a failed attempt is retried on the next call.
    if (!objects.unitQuad) {
        if (objects.device && objects.device != device) releaseSpriteStateBlocks();
        if (makeQuadBuffer(*device, kUnitQuad, objects.unitQuad)) objects.device = device;
    }
    // A failure leaves ownVertexBuffer empty; render then skips the draw and retries.
    if (nonSquare && !ownVertexBuffer) makeQuadBuffer(*device, quad, ownVertexBuffer);
}

void SpriteSceneNode::releaseDeviceObjects() {
    LayeringSceneNode::releaseDeviceObjects();
    SpriteDeviceObjects& objects = spriteObjects();
    // Releasing any sprite drops the shared unit quad, and the next createBuffers remakes it; the
    // state blocks are left to releaseSpriteStateBlocks.
    if (objects.device) objects.device->release(objects.unitQuad);
    if (device) device->release(ownVertexBuffer);
}

void SpriteSceneNode::restoreDeviceObjects() {
    LayeringSceneNode::restoreDeviceObjects();
    // Marking the node dirty makes the next render recompute the material, including the
    // fixed-colour branch, which runs only when dirty.
    lightingDirty = true;
    createBuffers();
}

void SpriteSceneNode::refreshLight(int32_t timeMs) {
    const bool gridLight =
        !fixedLight && emissiveRed == 0.0f && emissiveGreen == 0.0f && emissiveBlue == 0.0f;
    // Recomputed when the timer has passed, after invalidation, or on every frame while the node
    // is highlighted.
    if (timeMs > nextLightTime || lightingDirty || highlighted) {
        if (gridLight) {
            ProfilerScope section(kSectionDynamicLights);
            const vmath::Vector4 centre = boundingSphere.getWorldCenter();
            SceneLightColour colour = lightGridColourAt(world, centre.x, centre.y, *this);
            int32_t c[3] = {colour.red, colour.green, colour.blue};
            for (int32_t& component : c) {
                // Additive sprites scale their colour by opacity before clamping: 300 at opacity
                // 0.5 becomes 150, while 300 at opacity 1 clamps to 255.
                if (additiveBlend) component = static_cast<int32_t>(static_cast<float>(component) * opacity);
                component = std::clamp(component, 0, 255);
            }
            const platform::Color4 lit{c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
            material.emissive = material.ambient = material.diffuse = lit;
            material.specular = {0, 0, 0, 1.0f};
        } else if (lightingDirty) {
            material.emissive = fixedColourOf(*this);
            material.ambient = material.diffuse = material.specular = {0, 0, 0, 1.0f};
        }
        // The next grid lookup waits a random 15 to 20 ms; at time 1000, for example, it comes
        // after 1015 to 1020.
        nextLightTime = timeMs + static_cast<int32_t>(randomInt(15, 20));
        lightingDirty = false;
    }
    // Alpha is set on every call, so an opacity change shows at once, even between light
    // refreshes.
    setMaterialAlpha(material, opacity);
}

void SpriteSceneNode::render(int32_t, bool, bool sameTypeAsPrevious, int32_t timeMs) {
    // An invisible node, an all-transparent texture or a missing device draws nothing and leaves
    // the draw count unchanged.
    if (opacity <= 0.0f || (texture && texture->allTransparent) || !device) return;
    // Records the node type for this draw; it becomes SceneNodeSpriteOwnQuad below when the node
    // draws from its own quad.
    CameraBounds.nodeType = SceneNodeSprite;
    ProfilerScope section(kSectionSpriteRender);
    if (!fadeBlur) {
        ProfilerScope lights(kSectionRenderLights);
        refreshLight(timeMs);
    }

    using platform::RenderState;
    using platform::SamplerState;
    using platform::TextureStageState;
    using platform::rs;
    SpriteDeviceObjects& objects = spriteObjects();
    bool fogSuspended = false;
    {
        ProfilerScope states(kSectionRenderRender);
        if (fadeBlur) {
            if (objects.textureFactor) device->applyStateBlock(objects.textureFactor);
            // The mip bias grows as opacity falls: opacity 0.25 gives a bias of 1.5, which selects
            // blurrier mip levels; the bias is reset to 0 after the draw.
            device->setSamplerState(0, SamplerState::MipMapLodBias, platform::floatBits((1.0f - opacity) * 2.0f));
            device->setRenderState(RenderState::TextureFactor, alphaByte(opacity));
        } else if (additiveBlend) {
            // Fog is suspended only when there is a view, and it is resumed after the draw only if
            // this call suspended it.
            if (theView) {
                theView->suspendFog();
                fogSuspended = true;
            }
            const platform::StateBlockHandle block = depthTest ? objects.screenDepth : objects.screenNoDepth;
            if (block) device->applyStateBlock(block);
        } else {
            const platform::StateBlockHandle block = depthTest ? objects.alphaDepth : objects.alphaNoDepth;
            if (block) device->applyStateBlock(block);
            // Below full opacity, the stage's second alpha argument becomes the texture factor,
            // which holds the opacity byte.
            if (opacity < 1.0f) {
                device->setTextureStageState(0, TextureStageState::AlphaArg2, rs(platform::TextureArg::TFactor));
                device->setRenderState(RenderState::TextureFactor, alphaByte(opacity));
            }
        }
        if (pixelShader) device->setPixelShader(pixelShader);
        device->setMaterial(material);
    }

    bool draw = true;
    {
        ProfilerScope drawing(kSectionRenderRender2);
        if (billboard) {
            // The inverse view matrix turns the quad to face the camera with a uniform scale, and
            // only the translation is taken from worldMatrix, so that matrix's rotation and scale
            // are ignored.
            vmath::Matrix4 facing = theView ? theView->getInverseViewMatrix() : vmath::identity();
            facing = vmath::scaling(billboardScale, billboardScale, billboardScale) * facing;
            facing.m[3][0] = worldMatrix.m[3][0];
            facing.m[3][1] = worldMatrix.m[3][1];
            facing.m[3][2] = worldMatrix.m[3][2];
            device->setTransform(platform::TransformKind::World, facing);
        } else {
            device->setTransform(platform::TransformKind::World, worldMatrix);
        }
        device->setTexture(0, texture ? texture->getD3DTexture(true) : platform::TextureHandle{});

        // After a node of the same type, the format, the unit-quad stream and ColorVertex are left
        // as that node set them.
        if (!sameTypeAsPrevious) {
            if (!objects.unitQuad) {
                createBuffers();
                // The buffer is requested now, and the node draws nothing this frame.
                draw = false;
            } else {
                reportSpriteResult(device->setFVF(kSpriteFvf), __LINE__);
                device->setStreamSource(objects.unitQuad, 0, kSpriteStride);
                device->setRenderState(RenderState::ColorVertex, 0);
            }
        }
        // Non-square sprites bind their own buffer in place of any unit-quad stream.
        if (draw && nonSquare) {
            if (ownVertexBuffer) {
                device->setStreamSource(ownVertexBuffer, 0, kSpriteStride);
            } else {
                createBuffers();
                draw = false;
            }
            CameraBounds.nodeType = SceneNodeSpriteOwnQuad;
        }
        if (draw) {
            // Without fast mode or near-full opacity, depth writes stay on for the single draw
            // below.
            if (depthWrite) {
                device->setRenderState(RenderState::ZWriteEnable, 1);
                if (sceneFastMode && opacity > 0.99f) {
                    // Opaque texels first, writing depth; the whole quad follows without.
                    device->setRenderState(RenderState::AlphaRef, kSpriteOpaqueAlphaRef);
                    reportSpriteResult(device->drawPrimitive(platform::PrimitiveType::TriangleStrip, 0, 2), __LINE__);
                    device->setRenderState(RenderState::ZWriteEnable, 0);
                    device->setRenderState(RenderState::AlphaRef, kSpriteAlphaRef);
                }
            }
            reportSpriteResult(device->drawPrimitive(platform::PrimitiveType::TriangleStrip, 0, 2), __LINE__);
        }
    }

    // Per-draw changes are undone so that the next node does not inherit the blur bias, the pixel
    // shader or the suspended fog.
    if (fadeBlur) device->setSamplerState(0, SamplerState::MipMapLodBias, platform::floatBits(0.0f));
    if (pixelShader) device->setPixelShader(platform::PixelShaderHandle{});
    if (fogSuspended) theView->resumeFog();
    // Counts the node only when a primitive was submitted.
    if (draw) ++sceneNodeDrawCount;
}
