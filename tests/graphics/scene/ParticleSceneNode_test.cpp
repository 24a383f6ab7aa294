// The particle node: lists per type and insertion by depth, ageing, moving and expiry,
// the colour ramp, shrinking, buffer growth, one draw call per type with its blend
// states, fog for the additive kinds, undefined types, the view test when drawing and the
// release of device objects. Drawn on the recording device of a scripted view, and the
// three blend kinds on the GL device under the game's camera (test display).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "content/ParticleType.h"
#include "engine/Options.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/ParticleSceneNode.h"
#include "platform/DirectXErrors.h"
#include "platform/RecordingRenderDevice.h"
#include "support/TestMods.h"

using platform::Blend;
using platform::RecordedDraw;
using platform::RenderState;

namespace {

// Each test replaces the global particle type table with types 0 to 3, none removed outside the
// camera, and TearDown restores the saved table. The node draws on a scripted view's recording
// device, with camera bounds from -10 to 10 on both axes.
class ParticleSceneNodeTest : public testing::Test {
protected:
    void SetUp() override {
        savedTable_ = particleTypeTable;
        savedHighest_ = highestParticleTypeId;
        particleTypeTable.clear();
        // The node reads this when it is built: ids 0 to 3 give four lists.
        highestParticleTypeId = 3;
        for (int32_t id : {0, 1, 2, 3}) {
            ParticleType type;
            type.id = id;
            type.removeIfOutsideCamera = false;
            particleTypeTable[id] = type;
        }
        useScriptedViewForTests(ScriptedView{});
        view_ = std::make_unique<View>();
        ASSERT_TRUE(view_->ready);
        theView = view_.get();
        device_ = static_cast<platform::RecordingRenderDevice*>(view_->device);
        // The view rectangle is used both for drawing and for expiry. Expiry adds a margin of 5,
        // so positions out to ±15 still count as inside.
        CameraBounds = CameraRect{-10.0f, -10.0f, 10.0f, 10.0f};
        node_ = std::make_unique<ParticleSceneNode>(view_->device);
    }
    void TearDown() override {
        // The node goes before the view whose device it holds.
        node_.reset();
        theView = nullptr;
        view_.reset();
        useScriptedViewForTests(std::nullopt);
        CameraBounds = CameraRect{};
        particleTypeTable = savedTable_;
        highestParticleTypeId = savedHighest_;
    }

    // A particle of size 0.5 at the point, so its quad reaches 0.5 to either side of it; the test
    // below shows size 1 spanning 1 to 3 around x = 2.
    static Particle particle(float x, float y, float z, float lifetime = 10.0f) {
        Particle p;
        p.x = x;
        p.y = y;
        p.z = z;
        p.lifetime = lifetime;
        p.size = 0.5f;
        return p;
    }
    // One frame of the node alone; the draws it made.
    const std::vector<RecordedDraw>& draw() {
        // Only this frame's draws stay in the record, and render is called at time 0.
        device_->clearRecord();
        EXPECT_EQ(device_->beginScene(), platform::D3D_OK);
        node_->render(0, false, false, 0);
        EXPECT_EQ(device_->endScene(), platform::D3D_OK);
        // A reference into the device record, which the next draw overwrites.
        return device_->draws();
    }
    // The k-th vertex of quad q of a draw, through its indices (0, 3, 2, 2, 1, 0 per quad).
    static vmath::Vector3 corner(const RecordedDraw& d, uint32_t q, int k) {
        // In 0, 3, 2, 2, 1, 0, vertex 0 first appears at slot 0, vertex 1 at slot 4, vertex 2 at
        // slot 2 and vertex 3 at slot 1. For q = 1, k = 1 this reads indices[10], which is 5.
        static const int kSlot[4] = {0, 4, 2, 1}; // where vertex c+k first appears
        return d.position(d.indices[6 * q + kSlot[k]]);
    }
    static std::vector<float> zs(const std::vector<Particle>& list) {
        std::vector<float> out;
        for (const Particle& p : list) out.push_back(p.z);
        return out;
    }

    std::unordered_map<int32_t, ParticleType> savedTable_;
    int32_t savedHighest_ = 1;
    std::unique_ptr<View> view_;
    platform::RecordingRenderDevice* device_ = nullptr;
    std::unique_ptr<ParticleSceneNode> node_;
};

TEST_F(ParticleSceneNodeTest, StartsWithAListPerTypeAndRoomForTwoHundred) {
    // Type 4 is the particle node's type; a later test finds it left in CameraBounds.nodeType
    // after drawing.
    EXPECT_EQ(node_->getType(), 4);
    EXPECT_EQ(node_->particleLists.size(), 4u);
    for (const auto& list : node_->particleLists) EXPECT_TRUE(list.empty());
    // Room for 200 particles at 8 vertices and 12 indices each. That is twice the 4 and 6 one quad
    // needs, so the buffers hold 400 quads.
    EXPECT_EQ(node_->vertexCapacity, 1600);
    EXPECT_EQ(node_->indexCapacity, 2400);
    ASSERT_EQ(node_->indexData.size(), 2400u);
    const std::vector<uint16_t> start(node_->indexData.begin(), node_->indexData.begin() + 12);
    EXPECT_EQ(start, (std::vector<uint16_t>{0, 3, 2, 2, 1, 0, 4, 7, 6, 6, 5, 4}));
    // The last of the 400 quads starts at index 2394 (6 x 399) with vertex 1596 (4 x 399).
    EXPECT_EQ(node_->indexData[2394], 4 * 399);
    EXPECT_EQ(node_->indexData[2395], 4 * 399 + 3);
    // Nothing is made on the device before the first draw.
    EXPECT_FALSE(node_->vertexBuffer);
    EXPECT_FALSE(node_->indexBuffer);
}

TEST_F(ParticleSceneNodeTest, AddedParticlesGoAfterEqualDepthsAndGrowTheLists) {
    Particle p = particle(0, 0, 1.0f);
    p.angle = 0.5f;
    node_->addParticle(2, p);
    node_->addParticle(2, particle(1, 0, -1.0f));
    node_->addParticle(2, particle(2, 0, 3.0f));
    node_->addParticle(2, particle(3, 0, 1.0f)); // after the first of equal z
    const auto& list = node_->particleLists[2];
    // Sorted by ascending z; the later particle at z = 1 (x = 3) goes after the earlier one (x =
    // 0).
    EXPECT_EQ(zs(list), (std::vector<float>{-1.0f, 1.0f, 1.0f, 3.0f}));
    EXPECT_EQ(list[1].x, 0.0f);
    EXPECT_EQ(list[2].x, 3.0f);
    // The sine and cosine of the angle are worked out once, when the particle is added.
    EXPECT_EQ(list[1].sine, std::sin(0.5f));
    EXPECT_EQ(list[1].cosine, std::cos(0.5f));

    // A type id beyond the lists grows them; a negative one is dropped.
    node_->addParticle(9, particle(0, 0, 0));
    EXPECT_EQ(node_->particleLists.size(), 10u);
    EXPECT_EQ(node_->particleLists[9].size(), 1u);
    node_->addParticle(-1, particle(0, 0, 0));
    EXPECT_EQ(node_->particleLists.size(), 10u);
}

TEST_F(ParticleSceneNodeTest, UpdateAgesMovesAndErasesInTheSameFrame) {
    Particle falling = particle(1.0f, 2.0f, -3.0f, 1.0f);
    falling.vx = 0.5f;
    falling.vy = -1.0f;
    falling.gravity = 2.0f;
    node_->addParticle(0, falling);
    node_->addParticle(1, particle(0, 0, 0, 0.15f));
    // One step of 0.1 s: age first, then velocity, then position.
    node_->update_particles(0.1f);

    // The velocity changes first: z moves by g dt² in the first update.
    const Particle& p = node_->particleLists[0].at(0);
    EXPECT_EQ(p.age, 0.1f);
    // Gravity raises vz to 0.2 first, so z moves by 0.2 x 0.1 = 0.02 to -2.98. x and y move by
    // their unchanged velocities.
    EXPECT_EQ(p.vz, 2.0f * 0.1f);
    EXPECT_EQ(p.z, -3.0f + (2.0f * 0.1f) * 0.1f);
    EXPECT_EQ(p.x, 1.0f + 0.5f * 0.1f);
    EXPECT_EQ(p.y, 2.0f - 1.0f * 0.1f);
    // A lifetime of 0.15 outlives an age of 0.1.
    EXPECT_EQ(node_->particleLists[1].size(), 1u);

    // The age passes the lifetime: erased in that update, never drawn again.
    node_->update_particles(0.1f);
    EXPECT_TRUE(node_->particleLists[1].empty());
    EXPECT_EQ(node_->particleLists[0].size(), 1u);
    const auto& draws = draw();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].primitiveCount, 2u);
}

TEST_F(ParticleSceneNodeTest, ExpiryOutsideTheViewHasAMarginOfFiveUnits) {
    struct Case {
        float x, y;
        bool removeOutsideView;
        bool expired;
    };
    // ±15 is the view's 10 plus the margin of 5. 15 and -15 are kept, 15.01 on either axis
    // expires, and a particle not flagged for removal outside the view never expires by position.
    const Case cases[] = {
        {15.0f, 0.0f, true, false},  {15.01f, 0.0f, true, true}, {-15.01f, 0.0f, true, true},
        {0.0f, 15.01f, true, true},  {0.0f, -15.01f, true, true}, {-15.0f, -15.0f, true, false},
        {100.0f, 0.0f, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
        Particle p = particle(c.x, c.y, 0.0f);
        p.removeOutsideView = c.removeOutsideView;
        EXPECT_EQ(ParticleSceneNode::isExpired(p), c.expired);
    }
    Particle old = particle(0, 0, 0, 1.0f);
    old.age = 1.0f;
    EXPECT_FALSE(ParticleSceneNode::isExpired(old)); // the age must pass the lifetime
    old.age = 1.001f;
    EXPECT_TRUE(ParticleSceneNode::isExpired(old));
}

TEST_F(ParticleSceneNodeTest, ColourFollowsTheThreeKeys) {
    ParticleType& type = particleTypeTable[0];
    // With a lifetime of 4 and fadeInPercent 0.5, the middle key falls at age 2.
    type.fadeInPercent = 0.5f;
    type.color_min = {255, 255, 0, 0};
    type.color_middle = {128, 0, 255, 0};
    type.color_max = {0, 0, 0, 255};
    struct Case {
        float age;
        uint32_t colour;
    };
    // Keys are read as alpha, red, green, blue and packed as ARGB. At age 1, halfway from (255,
    // 255, 0, 0) to (128, 0, 255, 0), the values are 191.5, 127.5, 127.5 and 0, truncated to
    // 0xbf7f7f00.
    const Case cases[] = {
        {0.0f, 0xffff0000u}, // birth key
        {1.0f, 0xbf7f7f00u}, // a quarter of its life: (191, 127, 127, 0)
        {2.0f, 0x8000ff00u}, // the middle key
        {3.0f, 0x40007f7fu}, // three quarters
        {4.0f, 0x000000ffu}, // death key
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.age);
        node_->particleLists[0].clear();
        Particle p = particle(0, 0, 0, 4.0f);
        p.age = c.age;
        node_->addParticle(0, p);
        const auto& draws = draw();
        ASSERT_EQ(draws.size(), 1u);
        // All four vertices of the quad carry the same colour.
        for (uint32_t i = 0; i < 4; ++i) EXPECT_EQ(draws[0].diffuse(i), c.colour);
    }
    // Keys given with fewer than four values read 0 for the rest.
    type.color_min = {255};
    node_->particleLists[0].clear();
    node_->addParticle(0, particle(0, 0, 0, 4.0f));
    const auto& draws = draw();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].diffuse(0), 0xff000000u);
}

TEST_F(ParticleSceneNodeTest, QuadsAreTurnedAndShrinkWithFadeTypeOne) {
    Particle p = particle(2.0f, 3.0f, -1.5f, 4.0f);
    p.size = 1.0f;
    p.age = 2.0f;
    node_->addParticle(0, p);
    p.angle = static_cast<float>(M_PI / 2);
    // The same particle, turned a quarter, is also added as type 1.
    node_->addParticle(1, p);
    // Set after the add, because the type is read when drawing. At age 2 of 4, fade type 1 halves
    // the size to 0.5.
    particleTypeTable[1].fadeType = 1; // half its life: half its size
    const auto& draws = draw();
    ASSERT_EQ(draws.size(), 2u);
    const float full[4][2] = {{1, 2}, {3, 2}, {3, 4}, {1, 4}};
    // Turned a quarter: C = 0, S = 0.5.
    const float half[4][2] = {{2.5f, 2.5f}, {2.5f, 3.5f}, {1.5f, 3.5f}, {1.5f, 2.5f}};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(k);
        const vmath::Vector3 a = corner(draws[0], 0, k);
        EXPECT_FLOAT_EQ(a.x, full[k][0]);
        EXPECT_FLOAT_EQ(a.y, full[k][1]);
        // The quad stays in the particle's plane, at its z.
        EXPECT_EQ(a.z, -1.5f);
        const vmath::Vector3 b = corner(draws[1], 0, k);
        EXPECT_NEAR(b.x, half[k][0], 1e-6f);
        EXPECT_NEAR(b.y, half[k][1], 1e-6f);
    }
    // Texture coordinates (0, 1), (1, 1), (1, 0), (0, 0).
    const float uv[4][2] = {{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    for (int k = 0; k < 4; ++k) {
        float u, v;
        // Each vertex is 24 bytes: position at 0, diffuse at 12, u at 16 and v at 20.
        std::memcpy(&u, draws[0].vertices.data() + 24 * k + 16, 4);
        std::memcpy(&v, draws[0].vertices.data() + 24 * k + 20, 4);
        EXPECT_EQ(u, uv[k][0]);
        EXPECT_EQ(v, uv[k][1]);
    }
}

TEST_F(ParticleSceneNodeTest, OneDrawCallPerTypeWithItsBlendStates) {
    particleTypeTable[1].blend_type = 1;
    particleTypeTable[2].blend_type = 2;
    particleTypeTable[3].blend_type = 7; // unknown kinds blend as kind 0
    LoadedTexture picture;
    ASSERT_EQ(device_->createTexture(4, 4, 0, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed,
                                     picture.texture),
              platform::D3D_OK);
    particleTypeTable[2].textureHandle = &picture;
    // Added in the order 3, 0, 2, 1, three particles each. The draws come out in id order 0 to 3,
    // so blends[i] belongs to type i.
    for (int32_t id : {3, 0, 2, 1})
        for (int i = 0; i < 3; ++i) node_->addParticle(id, particle(static_cast<float>(i), 0, 0));
    // Depth writes are turned on first, to show that each particle draw turns them off.
    device_->setRenderState(RenderState::ZWriteEnable, 1);
    const auto& draws = draw();
    ASSERT_EQ(draws.size(), 4u);
    const std::pair<Blend, Blend> blends[4] = {{Blend::SrcAlpha, Blend::InvSrcAlpha},
                                               {Blend::One, Blend::InvSrcColor},
                                               {Blend::SrcColor, Blend::InvSrcColor},
                                               {Blend::SrcAlpha, Blend::InvSrcAlpha}};
    for (size_t i = 0; i < draws.size(); ++i) {
        SCOPED_TRACE(i);
        const RecordedDraw& d = draws[i];
        EXPECT_TRUE(d.indexed);
        EXPECT_EQ(d.type, platform::PrimitiveType::TriangleList);
        // Three quads make six triangles a draw.
        EXPECT_EQ(d.primitiveCount, 6u);
        EXPECT_EQ(d.fvf, platform::Fvf::Xyz | platform::Fvf::Diffuse | platform::Fvf::Tex1);
        EXPECT_EQ(d.stride, 24u);
        EXPECT_EQ(d.states.get(RenderState::Lighting), 0u);
        EXPECT_EQ(d.states.get(RenderState::ZEnable), 1u);
        EXPECT_EQ(d.states.get(RenderState::ZWriteEnable), 0u);
        EXPECT_EQ(d.states.get(RenderState::ShadeMode), platform::rs(platform::ShadeMode::Flat));
        EXPECT_EQ(d.states.get(RenderState::AlphaBlendEnable), 1u);
        EXPECT_EQ(d.states.get(RenderState::SrcBlend), platform::rs(blends[i].first));
        EXPECT_EQ(d.states.get(RenderState::DestBlend), platform::rs(blends[i].second));
        EXPECT_EQ(d.states.get(1, platform::TextureStageState::ColorOp), platform::rs(platform::TextureOp::Disable));
    }
    // Each type's texture (none without one).
    EXPECT_EQ(draws[2].states.textures[0], picture.texture);
    // Type 1 has no texture, so none is bound.
    EXPECT_FALSE(draws[1].states.textures[0]);
    // Kind 1 takes its alpha from the vertex colour alone.
    EXPECT_EQ(draws[1].states.get(0, platform::TextureStageState::AlphaOp),
              platform::rs(platform::TextureOp::SelectArg1));
    EXPECT_EQ(draws[1].states.get(0, platform::TextureStageState::AlphaArg1),
              platform::rs(platform::TextureArg::Diffuse));
    // Lighting and Gouraud shading are back on after the node.
    EXPECT_EQ(device_->getRenderState(RenderState::Lighting), 1u);
    EXPECT_EQ(device_->getRenderState(RenderState::ShadeMode), platform::rs(platform::ShadeMode::Gouraud));
    EXPECT_EQ(CameraBounds.nodeType, 4);

    // The blocks are recorded once and kept.
    const platform::StateBlockHandle kept[3] = {node_->blendStates[0], node_->blendStates[1], node_->blendStates[2]};
    EXPECT_EQ(draw().size(), 4u);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(node_->blendStates[k], kept[k]);
    // Unset and released here because picture is a local.
    particleTypeTable[2].textureHandle = nullptr;
    device_->release(picture.texture);
}

TEST_F(ParticleSceneNodeTest, AdditiveKindsDrawWithoutFogAndFogComesBack) {
    particleTypeTable[1].blend_type = 1;
    particleTypeTable[2].blend_type = 2;
    for (int32_t id : {0, 1, 2}) node_->addParticle(id, particle(0, 0, 0));
    // First drawn without fog, then with it: the blocks recorded without fog still leave
    // the additive kinds unfogged.
    for (bool fog : {false, true, true}) {
        SCOPED_TRACE(fog);
        view_->setFog(fog, 0xff808080u, 10.0f, 40.0f);
        const auto& draws = draw();
        ASSERT_EQ(draws.size(), 3u);
        EXPECT_EQ(draws[0].states.get(RenderState::FogEnable), fog ? 1u : 0u);
        EXPECT_EQ(draws[1].states.get(RenderState::FogEnable), 0u);
        EXPECT_EQ(draws[2].states.get(RenderState::FogEnable), 0u);
        EXPECT_EQ(device_->getRenderState(RenderState::FogEnable), fog ? 1u : 0u);
    }
    // Blocks recorded while fog is on.
    node_->releaseDeviceObjects();
    const auto& draws = draw();
    ASSERT_EQ(draws.size(), 3u);
    EXPECT_EQ(draws[0].states.get(RenderState::FogEnable), 1u);
    EXPECT_EQ(draws[1].states.get(RenderState::FogEnable), 0u);
    EXPECT_EQ(draws[2].states.get(RenderState::FogEnable), 0u);
    EXPECT_EQ(device_->getRenderState(RenderState::FogEnable), 1u);
}

TEST_F(ParticleSceneNodeTest, BuffersGrowToTwiceTheCount) {
    // Room for 200 makes buffers for 400: those fit without growing.
    for (int i = 0; i < 400; ++i) node_->addParticle(1, particle(0, 0, static_cast<float>(i)));
    ASSERT_EQ(draw().size(), 1u);
    EXPECT_EQ(node_->vertexCapacity, 1600);
    EXPECT_EQ(node_->indexCapacity, 2400);
    const platform::VertexBufferHandle first = node_->vertexBuffer;
    EXPECT_TRUE(first);

    // 500 particles pass that room. The capacities become 8 x 500 = 4000 vertices and 12 x 500 =
    // 6000 indices, and the vertex buffer is made anew.
    for (int i = 400; i < 500; ++i) node_->addParticle(1, particle(0, 0, static_cast<float>(i)));
    const auto& draws = draw();
    EXPECT_EQ(node_->vertexCapacity, 8 * 500);
    EXPECT_EQ(node_->indexCapacity, 12 * 500);
    ASSERT_EQ(node_->indexData.size(), 6000u);
    EXPECT_EQ(node_->indexData[5994], 4 * 999);
    ASSERT_EQ(draws.size(), 1u);
    // One draw holds all 500 quads: 1000 triangles from 3000 indices, and quad 499 is the particle
    // at depth 499.
    EXPECT_EQ(draws[0].primitiveCount, 1000u);
    EXPECT_EQ(draws[0].indices.size(), 3000u);
    EXPECT_EQ(corner(draws[0], 499, 0).z, 499.0f);
    EXPECT_NE(node_->vertexBuffer, first); // made anew at the larger size
    // Fewer particles later keep the larger buffers.
    node_->particleLists[1].resize(10);
    EXPECT_EQ(draw().size(), 1u);
    EXPECT_EQ(node_->vertexCapacity, 8 * 500);
    EXPECT_EQ(node_->indexCapacity, 12 * 500);
}

TEST_F(ParticleSceneNodeTest, MoreQuadsThanSixteenBitIndicesReachTakeAFurtherDraw) {
    // kQuadsPerDraw quads fill one draw. The 100 more take a second draw of 200 triangles,
    // starting at the particle at depth kQuadsPerDraw and ending at the last one, at depth count -
    // 1.
    const int count = ParticleSceneNode::kQuadsPerDraw + 100;
    for (int i = 0; i < count; ++i) node_->addParticle(0, particle(0, 0, static_cast<float>(i)));
    const auto& draws = draw();
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitiveCount, 2u * ParticleSceneNode::kQuadsPerDraw);
    EXPECT_EQ(draws[1].primitiveCount, 200u);
    EXPECT_EQ(corner(draws[0], 0, 0).z, 0.0f);
    EXPECT_EQ(corner(draws[1], 0, 0).z, static_cast<float>(ParticleSceneNode::kQuadsPerDraw));
    EXPECT_EQ(corner(draws[1], 99, 2).z, static_cast<float>(count - 1));
}

TEST_F(ParticleSceneNodeTest, UndefinedTypesAndParticlesOutsideTheViewAreNotDrawn) {
    node_->addParticle(2, particle(0, 0, 0));
    node_->addParticle(9, particle(0, 0, 0)); // no definition has id 9
    particleTypeTable.erase(2);               // nor, any more, id 2
    node_->addParticle(0, particle(0, 0, 0));
    node_->addParticle(0, particle(15.5f, 0, 1)); // outside the view and its margin
    node_->addParticle(0, particle(0, -14.5f, 2)); // inside the margin
    particleTypeTable[3].removeIfOutsideCamera = true; // kept for drawing: the update removes it
    node_->addParticle(3, particle(50.0f, 0, 0));
    const auto& draws = draw();
    // Ids 2 and 9 have no type and draw nothing. Type 0 draws the particles at depths 0 and 2 (4
    // triangles, so quad 1 is at z 2), and draws[1] is type 3's single quad even at x = 50.
    ASSERT_EQ(draws.size(), 2u);
    EXPECT_EQ(draws[0].primitiveCount, 4u);
    EXPECT_EQ(corner(draws[0], 1, 0).z, 2.0f);
    EXPECT_EQ(draws[1].primitiveCount, 2u);
    EXPECT_EQ(node_->particleLists[9].size(), 1u); // kept, only not drawn

    // Nothing inside the view: no draw call at all.
    node_->particleLists[0].erase(node_->particleLists[0].begin());
    node_->particleLists[0].pop_back();
    node_->particleLists[3].clear();
    EXPECT_TRUE(draw().empty());
}

TEST_F(ParticleSceneNodeTest, ReleasedObjectsAreMadeAgainAtTheNextDraw) {
    particleTypeTable[1].blend_type = 1;
    node_->addParticle(1, particle(0, 0, 0));
    ASSERT_EQ(draw().size(), 1u);
    EXPECT_TRUE(node_->vertexBuffer);
    EXPECT_TRUE(node_->indexBuffer);
    EXPECT_TRUE(node_->blendStates[1]);
    // Release drops both buffers and every blend block.
    node_->releaseDeviceObjects();
    EXPECT_FALSE(node_->vertexBuffer);
    EXPECT_FALSE(node_->indexBuffer);
    for (const auto& block : node_->blendStates) EXPECT_FALSE(block);
    // Restore makes nothing yet. The next draw makes the buffers and records kind 1's block again,
    // so its One source blend comes back.
    node_->restoreDeviceObjects();
    EXPECT_FALSE(node_->vertexBuffer); // made when next drawn
    const auto& draws = draw();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].states.get(RenderState::SrcBlend), platform::rs(Blend::One));
    EXPECT_TRUE(node_->vertexBuffer);
}

// Unpacks red, green and blue from an ARGB value and checks each one within the tolerance.
void expectColour(uint32_t argb, int red, int green, int blue, int tolerance) {
    EXPECT_NEAR(static_cast<int>((argb >> 16) & 0xff), red, tolerance);
    EXPECT_NEAR(static_cast<int>((argb >> 8) & 0xff), green, tolerance);
    EXPECT_NEAR(static_cast<int>(argb & 0xff), blue, tolerance);
}

TEST(ParticlePixels, TheThreeBlendKindsShowUnderTheGamesCamera) {
    // The test needs a real window, so it is skipped when no display is set.
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    const auto savedTable = particleTypeTable;
    const int32_t savedHighest = highestParticleTypeId;
    // A 160 x 120 window, which is the size the frame read back must have.
    testsupport::useSmallWindowForTests(160, 120);
    {
        View view;
        ASSERT_TRUE(view.ready);
        theView = &view;
        platform::RenderDevice& device = *view.device;
        view.setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);

        // A white picture: the vertex colour shows as it is.
        LoadedTexture white;
        ASSERT_EQ(device.createTexture(8, 8, 1, 0, platform::PixelFormat::A8R8G8B8, platform::Pool::Managed,
                                       white.texture),
                  platform::D3D_OK);
        platform::LockedRect rect;
        ASSERT_EQ(device.lockTexture(white.texture, 0, rect, 0), platform::D3D_OK);
        // Each of the 8 rows gets 32 bytes of 0xff, which is 8 pixels of 4 bytes; rows start pitch
        // bytes apart.
        for (int y = 0; y < 8; ++y) std::memset(rect.bits + y * rect.pitch, 0xff, 32);
        device.unlockTexture(white.texture, 0);

        particleTypeTable.clear();
        highestParticleTypeId = 2;
        // Kind 0 red, kind 1 blue (alpha 0, added), kind 2 green (times itself, added).
        const std::vector<int32_t> keys[3] = {{255, 255, 0, 0}, {0, 0, 0, 255}, {255, 0, 255, 0}};
        for (int32_t id = 0; id < 3; ++id) {
            ParticleType type;
            type.id = id;
            type.blend_type = id;
            type.textureHandle = &white;
            // All three keys are the same, so the colour does not change with age.
            type.color_min = type.color_middle = type.color_max = keys[id];
            type.removeIfOutsideCamera = false;
            particleTypeTable[id] = type;
        }
        {
            ParticleSceneNode node(&device);
            // Kind 0 sits at x = -4, kind 1 at 4 and kind 2 at 0, all at depth 0, each with a quad
            // reaching 1.5 to either side.
            const float at[3] = {-4.0f, 4.0f, 0.0f};
            for (int32_t id = 0; id < 3; ++id) {
                Particle p;
                p.x = at[id];
                p.lifetime = 10.0f;
                p.size = 1.5f;
                node.addParticle(id, p);
            }
            // Put in render layer 3 so the view's frame draws it.
            view.renderLayers[3].addChild(&node);
            for (int frame = 0; frame < 2; ++frame) view.drawSceneFrame(0.016f);
            std::vector<uint32_t> argb;
            int w = 0, h = 0;
            ASSERT_TRUE(device.readPresentedFrame(argb, w, h));
            ASSERT_EQ(w, 160);
            ASSERT_EQ(h, 120);
            // worldToScreen gives a fraction of the frame on each axis. Scaled by the frame size,
            // it picks a pixel from the row-by-row array.
            const auto pixelAt = [&](float x) {
                const ScreenPoint p = view.worldToScreen(vmath::Vector3{x, 0.0f, 0.0f});
                return argb[static_cast<size_t>(p.y * static_cast<float>(h)) * w +
                            static_cast<size_t>(p.x * static_cast<float>(w))];
            };
            {
                SCOPED_TRACE("kind 0: alpha blended");
                expectColour(pixelAt(-4.0f), 255, 0, 0, 8);
            }
            {
                SCOPED_TRACE("kind 1: added over the clear colour");
                // Blue added over the clear colour saturates at 255, while red and green keep the
                // clear colour's values.
                expectColour(pixelAt(4.0f), 0x0d, 0x0f, 255, 8);
            }
            {
                SCOPED_TRACE("kind 2: its colour squared, added");
                // Green squared stays 255, and the zero red and blue add nothing, so those
                // channels keep the clear colour.
                expectColour(pixelAt(0.0f), 0x0d, 255, 0x14, 8);
            }
            SCOPED_TRACE("a corner keeps the clear colour");
            // No particle reaches the corner pixel.
            expectColour(argb[0], 0x0d, 0x0f, 0x14, 2);
            // Detached before node, a local, is destroyed.
            view.renderLayers[3].removeChild(&node);
        }
        device.release(white.texture);
        theView = nullptr;
    }
    // The global type table and highest id are put back for later tests.
    particleTypeTable = savedTable;
    highestParticleTypeId = savedHighest;
}

} // namespace
