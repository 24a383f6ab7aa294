// Model and sprite nodes on the recording device: light refresh and shading, transparent
// nodes, the opaque pre-pass of fast mode, shared model buffers through a reset, quad
// fitting, billboards, fade-blur and additive blending.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/GameLog.h"
#include "engine/RandomGenerator.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "platform/DirectXErrors.h"
#include "graphics/scene/ModelSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "platform/RecordingRenderDevice.h"

using platform::RecordedDraw;
using platform::RenderState;

namespace {

// Each test gets a fresh scripted View whose device records every draw, with the camera at z = -25
// looking at the origin, fast mode on and a fixed random seed. quad_ is a 2 by 2 square of four
// vertices that every model node shares. The fixture owns each node and texture made here.
class SceneNodes : public testing::Test {
protected:
    void SetUp() override {
        useScriptedViewForTests(ScriptedView{});
        view_ = std::make_unique<View>();
        ASSERT_TRUE(view_->ready);
        // Set as the global view that the nodes read while drawing; cleared in TearDown before the
        // view is destroyed.
        theView = view_.get();
        // The scripted view's device is used as the recording device, so draws and resource counts
        // can be read back.
        device_ = static_cast<platform::RecordingRenderDevice*>(view_->device);
        view_->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        savedFastMode_ = sceneFastMode;
        // Fast mode is forced on for every test and the previous value put back in TearDown;
        // several tests count on its opaque pre-pass.
        sceneFastMode = true;
        // A fixed seed, so any random draw the nodes make repeats from run to run.
        seedRandom(7);
        getGameLog().flush();
        // A square in the plane z = 0, two triangles.
        quad_.name = "quad";
        quad_.vertices.resize(4);
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 4; ++i) {
            quad_.vertices[i].x = corners[i][0];
            quad_.vertices[i].y = corners[i][1];
            // The bounding sphere grows around each corner, giving this square a radius of
            // sqrt(2).
            quad_.boundingSphere.addPoint(corners[i][0], corners[i][1], 0.0f);
        }
        quad_.indices = {0, 1, 2, 0, 2, 3};
    }
    void TearDown() override {
        // Nodes go first because they refer to quad_ and to the view's device, and both are torn
        // down after them.
        nodes_.clear();
        releaseModelBuffers(quad_);
        sceneFastMode = savedFastMode_;
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        // The sprite draws write the global CameraBounds (see nodeType), so it is reset for the
        // next test.
        CameraBounds = CameraRect{};
    }

    // Makes a one-level managed texture on the recording device, A8R8G8B8 with alpha or X8R8G8B8
    // without. Its record stays alive for the whole test.
    LoadedTexture* texture(uint32_t width, uint32_t height, bool alpha) {
        auto record = std::make_unique<LoadedTexture>();
        const platform::PixelFormat format = alpha ? platform::PixelFormat::A8R8G8B8 : platform::PixelFormat::X8R8G8B8;
        EXPECT_EQ(device_->createTexture(width, height, 1, 0, format, platform::Pool::Managed, record->texture),
                  platform::D3D_OK);
        record->width = static_cast<int32_t>(width);
        record->height = static_cast<int32_t>(height);
        record->hasAlpha = alpha;
        record->resolvedPath = "graphics/test.png";
        textures_.push_back(std::move(record));
        return textures_.back().get();
    }
    ModelSceneNode* model() {
        // Every model node is built on quad_, so they all share the buffers the first one makes on
        // it.
        auto node = std::make_unique<ModelSceneNode>(device_, nullptr, &quad_);
        ModelSceneNode* result = node.get();
        nodes_.push_back(std::move(node));
        return result;
    }
    SpriteSceneNode* sprite(bool keepShape = false, bool additive = false, bool fadeBlur = false) {
        auto node = std::make_unique<SpriteSceneNode>(device_, keepShape, nullptr, additive, fadeBlur);
        SpriteSceneNode* result = node.get();
        nodes_.push_back(std::move(node));
        return result;
    }
    // The node drawn alone at the time; the draws it made.
    const std::vector<RecordedDraw>& draw(LayeringSceneNode& node, int32_t timeMs = 1000, bool sameType = false) {
        // Only this node's draws stay in the record.
        device_->clearRecord();
        // The world matrix is refreshed before render, which reads it.
        node.updateWorldMatrix();
        EXPECT_EQ(device_->beginScene(), platform::D3D_OK);
        node.render(0, false, sameType, timeMs);
        EXPECT_EQ(device_->endScene(), platform::D3D_OK);
        // This is a reference into the device's record, and the next call to draw overwrites it,
        // so read it before drawing again.
        return device_->draws();
    }

    std::unique_ptr<View> view_;
    platform::RecordingRenderDevice* device_ = nullptr;
    PreloadedModel quad_;
    bool savedFastMode_ = true;
    std::vector<std::unique_ptr<LoadedTexture>> textures_;
    std::vector<std::unique_ptr<LayeringSceneNode>> nodes_;
};

TEST_F(SceneNodes, ModelLightIsRefreshedEvery15To19MillisecondsAndAtOnceWhenDirty) {
    ModelSceneNode* node = model();
    node->setTexture(texture(4, 4, false));
    // Drawn at 1000 ms, which sets the first light and the next refresh time.
    ASSERT_EQ(draw(*node, 1000).size(), 1u);
    // No world: a plain lit floor (255) and the shading split of the view.
    EXPECT_FLOAT_EQ(node->material.emissive.r, 0.25f);
    EXPECT_FLOAT_EQ(node->material.diffuse.g, 0.75f);
    EXPECT_FLOAT_EQ(node->material.ambient.b, 1.0f) << "0.15 + 0.85 x a light level of 1";
    // The next refresh lies 15 to 19 ms after the draw.
    const int32_t next = node->nextLightTime;
    EXPECT_GE(next, 1015);
    EXPECT_LE(next, 1019);

    // An offset written past the setters shows only at the next refresh.
    node->colorOffsetRed = -255;
    // At exactly nextLightTime there is no refresh yet. One millisecond later the red offset of
    // -255 takes emissive red from 0.25 down to 0.
    draw(*node, next);
    EXPECT_FLOAT_EQ(node->material.emissive.r, 0.25f);
    draw(*node, next + 1);
    EXPECT_FLOAT_EQ(node->material.emissive.r, 0.0f);
    // The setters take effect at once.
    node->setColorOffset(0, 0, 0);
    draw(*node, next + 2);
    EXPECT_FLOAT_EQ(node->material.emissive.r, 0.25f);

    // Highlighted or without shading: the whole colour is emissive, not clamped.
    node->setColorOffset(255, 0, 0);
    // With a red offset of 255, emissive red reaches 2.0: 1.0 of full light plus 1.0 of offset.
    // Diffuse and ambient drop to 0.
    node->highlightOn();
    draw(*node, next + 3);
    EXPECT_FLOAT_EQ(node->material.emissive.r, 2.0f);
    EXPECT_FLOAT_EQ(node->material.diffuse.r, 0.0f);
    EXPECT_FLOAT_EQ(node->material.ambient.r, 0.0f);
    node->highlightOff();
    view_->shadingEnabled = false;
    // invalidateLighting zeroes nextLightTime, so the next draw refreshes; with shading off,
    // emissive green is the full 1.0.
    node->invalidateLighting();
    EXPECT_EQ(node->nextLightTime, 0);
    draw(*node, next + 4);
    EXPECT_FLOAT_EQ(node->material.emissive.g, 1.0f);

    // A fixed light is clamped to whole steps; the opacity is every colour's alpha.
    node->setFixedLight(true, 1.5f, 0.5f, -1.0f);
    node->setOpacity(0.5f);
    // A fixed light of 1.5 clamps to 1.0, 0.5 becomes 127/255 (127.5 truncated) and -1.0 clamps to
    // 0. The opacity of 0.5 goes into every colour's alpha.
    draw(*node, next + 5);
    EXPECT_FLOAT_EQ(node->material.emissive.r, 1.0f);
    EXPECT_FLOAT_EQ(node->material.emissive.g, 127.0f / 255.0f);
    EXPECT_FLOAT_EQ(node->material.emissive.b, 0.0f);
    EXPECT_FLOAT_EQ(node->material.diffuse.a, 0.5f);
    EXPECT_FLOAT_EQ(node->material.emissive.a, 0.5f);
    // An emissive colour wins over the fixed light.
    node->setEmissiveColor(0.0f, 0.0f, 0.2f);
    // An emissive blue of 0.2 becomes 51/255 (0.2 x 255) and replaces the fixed light's red.
    draw(*node, next + 6);
    EXPECT_FLOAT_EQ(node->material.emissive.r, 0.0f);
    EXPECT_FLOAT_EQ(node->material.emissive.b, 51.0f / 255.0f);
}

TEST_F(SceneNodes, FlatShadingAndThePixelShaderLastOnlyForTheModelsDraw) {
    ModelSceneNode* node = model();
    node->setTexture(texture(4, 4, false));
    node->smoothShading = false;
    node->setPixelShader(platform::PixelShaderHandle{});
    // Flat shading shows only in the draw's recorded states; afterwards the device is back to
    // Gouraud.
    const auto& draws = draw(*node);
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].states.get(RenderState::ShadeMode), platform::rs(platform::ShadeMode::Flat));
    EXPECT_EQ(draws[0].fvf, platform::Fvf::Xyz | platform::Fvf::Normal | platform::Fvf::Tex1);
    // Position, normal and one texture pair make 3 + 3 + 2 floats of 4 bytes, 32 bytes a vertex.
    EXPECT_EQ(draws[0].stride, 32u);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    EXPECT_EQ(draws[0].states.textures[0], node->texture->texture);
    EXPECT_EQ(device_->getRenderState(RenderState::ShadeMode), platform::rs(platform::ShadeMode::Gouraud));
}

TEST_F(SceneNodes, TransparentModelsAreNeitherDrawnNorHitAndInvisibleOnesAreStillHit) {
    ModelSceneNode* node = model();
    LoadedTexture* clear = texture(4, 4, true);
    node->setTexture(clear);
    const vmath::Vector3 above{0.25f, 0.25f, -10.0f}, below{0.25f, 0.25f, 10.0f};
    float x = 0, y = 0, z = 0;
    node->updateWorldMatrix();
    // The ray runs from z = -10 to z = 10 and meets the plane z = 0 halfway, so t is 0.5 and the
    // hit point keeps x = 0.25.
    const float t = node->intersectRay(above, below, x, y, z, false);
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_FLOAT_EQ(x, 0.25f);
    EXPECT_FLOAT_EQ(z, 0.0f);
    EXPECT_EQ(node->intersectRay(vmath::Vector3{5, 5, -10}, vmath::Vector3{5, 5, 10}, x, y, z, false), 0.0f)
        << "beside the mesh";

    clear->allTransparent = true;
    // A texture marked all transparent makes the node neither drawn nor hit.
    EXPECT_TRUE(draw(*node).empty());
    EXPECT_EQ(node->intersectRay(above, below, x, y, z, false), 0.0f);

    clear->allTransparent = false;
    node->setOpacity(0.0f);
    // Opacity 0 only stops the drawing: the ray still hits the node at t = 0.5.
    EXPECT_TRUE(draw(*node).empty());
    EXPECT_FLOAT_EQ(node->intersectRay(above, below, x, y, z, false), 0.5f);

    // A moved node is hit where it is now.
    node->setLocalMatrix(vmath::translation(10, 0, 0));
    // Once the node is moved 10 along x, the old ray misses and a ray at x = 10.25 hits halfway.
    EXPECT_EQ(node->intersectRay(above, below, x, y, z, false), 0.0f);
    EXPECT_FLOAT_EQ(node->intersectRay(vmath::Vector3{10.25f, 0, -10}, vmath::Vector3{10.25f, 0, 10}, x, y, z, false),
                    0.5f);
    EXPECT_FLOAT_EQ(x, 10.25f);
}

// Each case sets the mode, opacity, depth writes and the texture's alpha channel. It then expects
// a number of draws and whether the last one writes depth.
TEST_F(SceneNodes, FastModeDrawsOpaqueTexelsFirstWithDepthWrites) {
    ModelSceneNode* node = model();
    node->setTexture(texture(4, 4, true));
    struct Case {
        bool fast;
        float opacity;
        bool depthWrite;
        bool alpha;
        size_t draws;
        uint32_t lastDepthWrite;
    };
    const Case cases[] = {
        {true, 1.0f, true, true, 2, 0},    // pre-pass, then the mesh without depth writes
        {true, 0.95f, true, true, 1, 1},   // one pass with depth writes
        {true, 1.0f, false, true, 1, 0},   // never more than one pass without depth writes
        {true, 1.0f, true, false, 1, 1},  // no alpha channel: nothing to sort out
        {false, 1.0f, true, true, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "fast " << c.fast << " opacity " << c.opacity << " depth " << c.depthWrite
                                        << " alpha " << c.alpha);
        sceneFastMode = c.fast;
        node->setOpacity(c.opacity);
        node->setDepthWrite(c.depthWrite);
        node->texture->hasAlpha = c.alpha;
        const auto& draws = draw(*node);
        ASSERT_EQ(draws.size(), c.draws);
        // In the two-pass case the pre-pass uses the same stream, an alpha reference of 200 and
        // depth writes, so it draws only the nearly opaque texels.
        if (c.draws == 2) {
            EXPECT_FALSE(draws[0].fromMemory) << "the shared buffers, as the main pass";
            EXPECT_EQ(draws[0].states.stream, draws.back().states.stream);
            EXPECT_EQ(draws[0].states.get(RenderState::AlphaRef), 200u);
            EXPECT_EQ(draws[0].states.get(RenderState::ZWriteEnable), 1u);
            EXPECT_EQ(draws[0].primitiveCount, 2u);
        }
        EXPECT_FALSE(draws.back().fromMemory) << "the shared buffers";
        // The main pass always uses an alpha reference of 2.
        EXPECT_EQ(draws.back().states.get(RenderState::AlphaRef), 2u);
        EXPECT_EQ(draws.back().states.get(RenderState::ZWriteEnable), c.lastDepthWrite);
    }
}

TEST_F(SceneNodes, AMissingModelDrawsNothingAndModelsShareTheirBuffersThroughAReset) {
    // A model path that does not load leaves model null; such a node draws nothing and returns 0
    // for any ray.
    ModelSceneNode missing(device_, nullptr, "models/nothing_here.obj");
    EXPECT_EQ(missing.model, nullptr);
    EXPECT_TRUE(draw(missing).empty());
    float x, y, z;
    EXPECT_EQ(missing.intersectRay({0, 0, -1}, {0, 0, 1}, x, y, z, false), 0.0f);

    ModelSceneNode* a = model();
    ModelSceneNode* b = model();
    // Two nodes on quad_ share one pair of buffers, made on quad_ itself.
    ASSERT_TRUE(quad_.vertexBuffer);
    ASSERT_TRUE(quad_.indexBuffer);
    EXPECT_EQ(a->vertices.size(), 4u);
    EXPECT_FLOAT_EQ(b->boundingSphere.localRadius, std::sqrt(2.0f));
    const platform::VertexBufferHandle shared = quad_.vertexBuffer;
    a->setTexture(texture(4, 4, false));
    b->setTexture(a->texture);
    // Node b, drawn with a's texture, reads from the shared vertex buffer.
    EXPECT_EQ(draw(*b)[0].states.stream, shared);

    // Cleared so the restore below can be seen to set it.
    a->lightingDirty = false;
    // Releasing through a alone drops quad_'s shared buffers, so b draws nothing until a restore.
    a->releaseDeviceObjects();
    EXPECT_FALSE(quad_.vertexBuffer) << "released for every node of the model";
    EXPECT_TRUE(draw(*b).empty());
    // b's restore makes the shared buffers again. a's restore then finds them and still marks its
    // own lighting dirty.
    b->restoreDeviceObjects();
    EXPECT_TRUE(quad_.vertexBuffer);
    a->restoreDeviceObjects();
    EXPECT_TRUE(a->lightingDirty) << "the first frame after a reset lights anew";
    EXPECT_EQ(draw(*a).size(), 1u);
}

// A 128 x 64 texture gives half sides of 1 and 0.5, since the longer side is scaled to 1.
// keepShape keeps the unit square whatever the texture. Only non-square quads get their own vertex
// buffer.
TEST_F(SceneNodes, SpritesFitTheirQuadToTheTexture) {
    struct Case {
        uint32_t w, h;
        bool keepShape;
        float halfWidth, halfHeight;
        bool nonSquare;
    };
    const Case cases[] = {
        {128, 64, false, 1.0f, 0.5f, true},
        {64, 128, false, 0.5f, 1.0f, true},
        {64, 64, false, 1.0f, 1.0f, false},
        {128, 64, true, 1.0f, 1.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h << " keep " << c.keepShape);
        SpriteSceneNode* node = sprite(c.keepShape);
        node->setTexture(texture(c.w, c.h, true));
        EXPECT_EQ(node->nonSquare, c.nonSquare);
        EXPECT_FLOAT_EQ(node->quad[0].x, c.halfWidth);
        EXPECT_FLOAT_EQ(node->quad[3].x, -c.halfWidth);
        EXPECT_FLOAT_EQ(node->quad[2].y, c.halfHeight);
        EXPECT_FLOAT_EQ(node->quad[0].y, -c.halfHeight);
        EXPECT_EQ(static_cast<bool>(node->ownVertexBuffer), c.nonSquare);
        const auto& draws = draw(*node);
        ASSERT_EQ(draws.size(), 2u) << "fast mode: the opaque pass first";
        EXPECT_EQ(draws[1].type, platform::PrimitiveType::TriangleStrip);
        // A strip of 20-byte vertices: three position floats and two texture floats.
        EXPECT_EQ(draws[1].stride, 20u);
        EXPECT_FLOAT_EQ(draws[1].position(0).x, c.halfWidth);
        EXPECT_FLOAT_EQ(draws[1].position(2).y, c.halfHeight);
        EXPECT_EQ(CameraBounds.nodeType, c.nonSquare ? 7 : 1) << "a non-square sprite makes the next set its stream";
    }
}

TEST_F(SceneNodes, ASpriteTextureThatDoesNotLoadIsLogged) {
    SpriteSceneNode* node = sprite();
    LoadedTexture broken;
    broken.failed = true;
    broken.resolvedPath = "mainmod/graphics/broken.png";
    // A texture whose load failed is logged once with its resolved path, and the quad stays
    // square.
    node->setTexture(&broken);
    EXPECT_EQ(getGameLog().text(), "SpriteSceneNode: Failed to load texture: mainmod/graphics/broken.png\n");
    EXPECT_FALSE(node->nonSquare);
    node->setTexture(&broken);  // the same texture does nothing
    EXPECT_EQ(getGameLog().text(), "SpriteSceneNode: Failed to load texture: mainmod/graphics/broken.png\n");
    // Unset before broken, a local, goes out of scope.
    node->setTexture(nullptr);
}

TEST_F(SceneNodes, ABillboardFacesTheCameraWhateverTheNodesTurn) {
    SpriteSceneNode* node = sprite();
    node->setTexture(texture(16, 16, true));
    node->setBillboard(true);
    // A billboard scale of 2 multiplies the rotation that faces the camera.
    node->setBillboardScale(2.0f);
    view_->setCamera({0.0f, 10.0f, -20.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    const vmath::Matrix4& inverse = view_->getInverseViewMatrix();
    for (float turn : {0.0f, 1.0f, 2.5f}) {
        SCOPED_TRACE(turn);
        // The billboard drops the node's own turn about z; only its translation (3, 4, 5) stays.
        node->setLocalMatrix(vmath::rotationZ(turn) * vmath::translation(3, 4, 5));
        const auto& draws = draw(*node);
        ASSERT_FALSE(draws.empty());
        const vmath::Matrix4& world = draws.back().states.transform(platform::TransformKind::World);
        // The upper 3 x 3 of the world matrix is twice the inverse view rotation, and the
        // translation sits in row 3.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c) EXPECT_NEAR(world.m[r][c], 2.0f * inverse.m[r][c], 1e-5f);
        EXPECT_FLOAT_EQ(world.m[3][0], 3.0f);
        EXPECT_FLOAT_EQ(world.m[3][1], 4.0f);
        EXPECT_FLOAT_EQ(world.m[3][2], 5.0f);
    }
}

TEST_F(SceneNodes, FadeBlurFadesThroughTheTextureFactorAndBlursThroughTheMipBias) {
    SpriteSceneNode* node = sprite(false, false, true);
    EXPECT_TRUE(node->fadeBlur);
    // A fade-blur sprite starts with a black, opaque diffuse material.
    EXPECT_EQ(node->material.diffuse, (platform::Color4{0, 0, 0, 1}));
    node->setTexture(texture(16, 16, true));
    node->setOpacity(0.5f);
    const auto& draws = draw(*node);
    ASSERT_EQ(draws.size(), 1u) << "no opaque pass below 0.99";
    // Opacity 0.5 puts 127 (0.5 x 255, truncated) in the texture factor's alpha byte, which the
    // alpha stage takes as its second argument.
    EXPECT_EQ(draws[0].states.get(RenderState::TextureFactor) >> 24, 127u);
    // A mip bias of 1.0 blurs during the draw; afterwards the device is at 0 again.
    EXPECT_FLOAT_EQ(platform::bitsFloat(draws[0].states.get(0, platform::SamplerState::MipMapLodBias)), 1.0f);
    EXPECT_EQ(draws[0].states.get(0, platform::TextureStageState::AlphaArg2), platform::rs(platform::TextureArg::TFactor));
    EXPECT_EQ(draws[0].states.material.emissive, (platform::Color4{0, 0, 0, 1})) << "never lit";
    EXPECT_EQ(device_->getSamplerState(0, platform::SamplerState::MipMapLodBias), platform::floatBits(0.0f));
}

TEST_F(SceneNodes, AdditiveSpritesBlendOntoTheScreenWithoutFogAndScaleTheirLight) {
    SpriteSceneNode* node = sprite(false, true);
    node->setTexture(texture(16, 16, true));
    node->setOpacity(0.5f);
    view_->setFog(true, 0xff808080u, 5.0f, 40.0f);
    const auto& draws = draw(*node);
    ASSERT_EQ(draws.size(), 1u);
    // Additive sprites blend with One and InvSrcColor, turn fog off for the draw and keep the
    // depth test on.
    EXPECT_EQ(draws[0].states.get(RenderState::SrcBlend), platform::rs(platform::Blend::One));
    EXPECT_EQ(draws[0].states.get(RenderState::DestBlend), platform::rs(platform::Blend::InvSrcColor));
    EXPECT_EQ(draws[0].states.get(RenderState::FogEnable), 0u);
    EXPECT_EQ(draws[0].states.get(RenderState::ZEnable), 1u);
    EXPECT_FLOAT_EQ(draws[0].states.material.emissive.r, 127.0f / 255.0f) << "255 x the opacity";
    EXPECT_EQ(device_->getRenderState(RenderState::FogEnable), 1u) << "back on after the sprite";

    // Without the depth test: the block without depth.
    node->setDepthTest(false);
    // With the depth test off, the sprite draws with ZEnable 0.
    EXPECT_EQ(draw(*node)[0].states.get(RenderState::ZEnable), 0u);

    // A plain sprite below full opacity fades through the texture factor.
    SpriteSceneNode* plain = sprite();
    plain->setTexture(node->texture);
    plain->setOpacity(0.5f);
    const auto& faded = draw(*plain);
    ASSERT_EQ(faded.size(), 1u);
    EXPECT_EQ(faded[0].states.get(RenderState::SrcBlend), platform::rs(platform::Blend::SrcAlpha));
    // Opacity 0.5 gives 0x7f in the texture factor's alpha byte, with the colour bytes zero. Fog
    // stays on and the emissive is not scaled.
    EXPECT_EQ(faded[0].states.get(RenderState::TextureFactor), 0x7f000000u);
    EXPECT_EQ(faded[0].states.get(RenderState::FogEnable), 1u);
    EXPECT_FLOAT_EQ(faded[0].states.material.emissive.r, 1.0f) << "not scaled";
    view_->setFog(false, 0, 0, 0);
}

TEST_F(SceneNodes, SpriteStateBlocksGoBeforeAResetAndComeBackAfterIt) {
    SpriteSceneNode* node = sprite();
    node->setTexture(texture(16, 16, true));
    // Counted after the first sprite's texture is set: at least the five sprite blocks and the
    // model block exist.
    const int blocks = device_->stateBlockCount();
    EXPECT_GE(blocks, 6) << "five sprite blocks and the model block";
    // Releasing the view's volatiles drops exactly those six blocks.
    view_->releaseVolatiles();
    EXPECT_EQ(device_->stateBlockCount(), blocks - 6);
    // Without the shared quad the first sprite makes it and draws nothing this time.
    EXPECT_TRUE(draw(*node).empty());
    // Recreating them brings the count back, and the next draw has both passes again.
    view_->recreateVolatiles();
    EXPECT_EQ(device_->stateBlockCount(), blocks);
    EXPECT_EQ(draw(*node).size(), 2u);
}

TEST_F(SceneNodes, TheDeviceLossHookReleasesAndRecreatesEveryNodesObjectsAndTexturesSurvive) {
    // A layering node holds the model and a 64 x 32 sprite, which has its own vertex buffer
    // because it is not square. It goes into render layer 1 so the view's reset reaches both.
    LayeringSceneNode root(device_);
    ModelSceneNode* mesh = model();
    SpriteSceneNode* wide = sprite();
    LoadedTexture* picture = texture(64, 32, true);
    mesh->setTexture(picture);
    wide->setTexture(picture);
    root.addChild(mesh);
    root.addChild(wide);
    view_->renderLayers[1].addChild(&root);
    ASSERT_TRUE(wide->ownVertexBuffer);
    const int defaultPool = device_->defaultPoolResourceCount();

    GameLog& log = getGameLog();
    log.flush();
    // Cleared so the reset can be seen to set them again.
    mesh->lightingDirty = wide->lightingDirty = false;
    // The first pump sees the device lost. The second resets it, releasing and recreating every
    // node's device objects.
    view_->forceDeviceLoss(1);
    view_->pumpMessages();  // lost
    EXPECT_TRUE(view_->deviceLost);
    view_->pumpMessages();  // reset: released, then made again
    EXPECT_FALSE(view_->deviceLost);
    EXPECT_NE(log.text().find("Recreate volatiles 2.\n"), std::string::npos);
    EXPECT_TRUE(quad_.vertexBuffer);
    EXPECT_TRUE(quad_.indexBuffer);
    EXPECT_TRUE(wide->ownVertexBuffer);
    EXPECT_TRUE(mesh->lightingDirty);
    EXPECT_TRUE(wide->lightingDirty);
    // The default-pool resources come back to the same count after the reset.
    EXPECT_EQ(device_->defaultPoolResourceCount(), defaultPool);
    {
        platform::TextureDesc desc;
        // The managed texture lives through the reset, so its description can still be read.
        EXPECT_EQ(device_->getTextureDesc(picture->texture, 0, desc), platform::D3D_OK) << "managed: kept";
    }
    // Two draws: the fast-mode pre-pass and the main pass, since the texture has alpha.
    EXPECT_EQ(draw(*mesh).size(), 2u);
    // Detached before root, a local, is destroyed.
    view_->renderLayers[1].removeChild(&root);
    root.removeAllChildren();
}

} // namespace
