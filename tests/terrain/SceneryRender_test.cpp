// Scenery drawn on the recording device: which states each part is drawn with, what an
// opacity change rebuilds, the rims' depth bias, and the vertex colours of fixed,
// emissive and unlit scenery.
#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/ModelSceneNode.h"
#include "platform/RecordingRenderDevice.h"
#include "terrain/ScenerySceneNode.h"

namespace {

using platform::RenderState;
using platform::TextureStageState;

class SceneryRender : public ::testing::Test {
protected:
    void SetUp() override {
        useScriptedViewForTests(ScriptedView{});
        view_ = std::make_unique<View>();
        ASSERT_TRUE(view_->ready);
        theView = view_.get();
        device_ = static_cast<platform::RecordingRenderDevice*>(view_->device);
        Polygon polygon;
        polygon.addVertex(0, 0, 0);
        polygon.addVertex(6, 0, 0);
        polygon.addVertex(6, 6, 0);
        polygon.addVertex(0, 6, 0);
        for (PolygonVertex& vertex : polygon.vertices) vertex.edgeTexture = "graphics/edges/stone.png";
        ScenerySettings settings;
        settings.effect = Terrain3dWall;
        settings.height = 2.0f;
        node_ = std::make_unique<ScenerySceneNode>(polygon, settings, view_->device);
    }
    void TearDown() override {
        node_.reset();
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
    }
    // The draws of one render: top, side batch, rim batch.
    std::vector<platform::RecordedDraw> drawOnce(int32_t now = 1000) {
        device_->clearRecord();
        device_->beginScene();
        node_->render(0, false, false, now);
        device_->endScene();
        return device_->draws();
    }
    std::unique_ptr<View> view_;
    platform::RecordingRenderDevice* device_ = nullptr;
    std::unique_ptr<ScenerySceneNode> node_;
};

TEST_F(SceneryRender, StatesOfTopSidesAndRimsFollowOpacityAndDepthWrites) {
    const uint64_t drawnBefore = sceneNodeDrawCount;
    std::vector<platform::RecordedDraw> draws = drawOnce();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(sceneNodeDrawCount, drawnBefore + 1);
    EXPECT_TRUE(draws[0].fromMemory && draws[0].indexed);
    EXPECT_EQ(draws[0].stride, 36u);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
    EXPECT_EQ(draws[0].states.get(RenderState::ZWriteEnable), 1u) << "opaque top writes depth";
    EXPECT_EQ(draws[0].states.get(RenderState::AlphaBlendEnable), 0u);
    EXPECT_EQ(draws[1].primitiveCount, 8u) << "four side quads in one batch";
    EXPECT_EQ(draws[2].states.get(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draws[2].states.get(RenderState::DepthBias), platform::floatBits(-0.0001f)) << "rims pulled forward";
    EXPECT_EQ(draws[2].states.get(RenderState::SlopeScaleDepthBias), platform::floatBits(-0.0001f));
    EXPECT_EQ(device_->getRenderState(RenderState::DepthBias), platform::floatBits(0.0f)) << "bias reset";
    EXPECT_EQ(draws[0].states.get(RenderState::Lighting), 0u) << "device lighting off without lamps";
    EXPECT_EQ(device_->getRenderState(RenderState::Lighting), 1u) << "and switched on again";

    // Half opacity: the recorded blocks are rebuilt, the top blends by the vertex alpha and
    // the rims by vertex x texture alpha.
    node_->setOpacity(0.5f);
    draws = drawOnce();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].states.get(RenderState::ZWriteEnable), 0u);
    EXPECT_EQ(draws[0].states.get(RenderState::AlphaBlendEnable), 1u);
    EXPECT_EQ(draws[0].states.get(0, TextureStageState::AlphaOp), platform::rs(platform::TextureOp::SelectArg1));
    EXPECT_EQ(draws[0].states.get(0, TextureStageState::AlphaArg1), platform::rs(platform::TextureArg::Diffuse));
    EXPECT_EQ(draws[0].diffuse(0) >> 24, 127u) << "alpha from the opacity";
    EXPECT_EQ(draws[2].states.get(0, TextureStageState::AlphaOp), platform::rs(platform::TextureOp::Modulate));

    // Depth writes off at full opacity take the vertex-alpha states too.
    node_->setOpacity(1.0f);
    node_->setDepthWrite(false);
    node_->setOpacity(0.999f);
    node_->setOpacity(1.0f);
    draws = drawOnce();
    EXPECT_EQ(draws[0].states.get(RenderState::ZWriteEnable), 0u);

    node_->setOpacity(0.0f);
    EXPECT_TRUE(drawOnce().empty()) << "nothing at opacity 0, strips included";
}

TEST_F(SceneryRender, FixedEmissiveAndUnlitColours) {
    // No world: static scenery is lit white (255 before the floor sum, clamped).
    std::vector<platform::RecordedDraw> draws = drawOnce();
    for (size_t d = 0; d < draws.size(); ++d)
        for (uint32_t i = 0; i < draws[d].vertexCount(); ++i) EXPECT_EQ(draws[d].diffuse(i), 0xFFFFFFFFu) << d;

    node_->setFixedLight(true, 0.5f, 0.25f, 1.0f);
    node_->invalidateLighting();
    node_->lightingDirty = true;
    draws = drawOnce(5000);
    for (const platform::RecordedDraw& draw : draws)
        for (uint32_t i = 0; i < draw.vertexCount(); ++i) EXPECT_EQ(draw.diffuse(i), 0xFF7F3FFFu);

    node_->setEmissiveColor(0.0f, 1.0f, 0.0f);
    node_->lightingDirty = true;
    draws = drawOnce(9000);
    EXPECT_EQ(draws[0].diffuse(0), 0xFF00FF00u) << "the emissive colour wins over the fixed light";
    EXPECT_FLOAT_EQ(draws[0].states.material.emissive.g, 0.0f) << "device lighting is off: the material is not set";
}

TEST_F(SceneryRender, SpreadingGivesStripsTheLightOfTheirCorner) {
    drawOnce();
    const SceneryStripBatch& side = node_->sideBatches()[0];
    ASSERT_EQ(side.lights.size(), side.vertices.size());
    // Ground vertices of a side lie under top corners with the same x and y.
    EXPECT_EQ(side.lights[1].red, 255);
    EXPECT_EQ(side.lights[1].alpha, 255);
}

} // namespace

namespace {

// A node made without a texture holds the default picture; the actor code later sets the
// part's own texture on it (texture replacements, animations). The node gives its default
// back then, and never releases a texture it only borrowed.
TEST_F(SceneryRender, ASetTextureGivesTheDefaultBackAndABorrowedOneIsNeverReleased) {
    LoadedTexture* fallback = node_->getTexture();
    ASSERT_NE(fallback, nullptr);
    const int32_t fallbackHeld = fallback->referenceCount;
    LoadedTexture part; // the body part's texture, held by the part
    part.referenceCount = 1;
    LoadedTexture* own = &part;

    node_->setTexture(own);
    EXPECT_EQ(node_->getTexture(), own);
    EXPECT_EQ(fallback->referenceCount, fallbackHeld - 1);
    node_->setTexture(own);
    EXPECT_EQ(fallback->referenceCount, fallbackHeld - 1) << "setting the same texture again changes nothing";
    node_.reset();
    EXPECT_EQ(part.referenceCount, 1) << "the node borrowed it";
}

} // namespace
