// The editor's minimap capture: which actors it draws, the black bands outside the borders
// (or the borders fitted), the PNG written, and the view's state put back afterwards. The
// selection and the bands run on the windowless view; one capture runs on the GL device
// under the test display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "actor/ActorFixture.h"
#include "engine/Options.h"
#include "graphics/TextureDecoder.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "platform/DirectXErrors.h"
#include "platform/RenderDevice.h"
#include "terrain/FloorSceneNode.h"
#include "support/SmallRealWindow.h"

namespace {

using namespace platform;

// Stands for the map's contents: paints the whole target white when drawn (on the recording
// device by a clear, on GL by a quad over the map a little above the ground).
class PaintNode : public LayeringSceneNode {
public:
    PaintNode(RenderDevice* d, float size, bool quad) : LayeringSceneNode(d), size_(size), quad_(quad) {}
    int32_t getType() const override { return SceneNodeModel; }
    void render(int32_t, bool, bool, int32_t) override {
        ++draws;
        if (!quad_) {
            device->clear({}, ClearTarget, 0xffffffffu, 1.0f, 0);
            return;
        }
        struct Vertex {
            float x, y, z;
            uint32_t colour;
        };
        const float s = size_;
        const Vertex vertices[6] = {{-s, -s, -1, 0xffffffffu}, {s, -s, -1, 0xffffffffu}, {s, s, -1, 0xffffffffu},
                                    {-s, -s, -1, 0xffffffffu}, {s, s, -1, 0xffffffffu}, {-s, s, -1, 0xffffffffu}};
        device->setRenderState(RenderState::Lighting, 0);
        device->setRenderState(RenderState::CullMode, rs(CullMode::None));
        device->setRenderState(RenderState::AlphaBlendEnable, 0);
        device->setTexture(0, TextureHandle{});
        device->setTextureStageState(0, TextureStageState::ColorOp, rs(TextureOp::SelectArg1));
        device->setTextureStageState(0, TextureStageState::ColorArg1, rs(TextureArg::Diffuse));
        device->setTextureStageState(0, TextureStageState::AlphaOp, rs(TextureOp::SelectArg1));
        device->setTextureStageState(0, TextureStageState::AlphaArg1, rs(TextureArg::Diffuse));
        device->setFVF(Fvf::Xyz | Fvf::Diffuse);
        device->drawPrimitiveUP(PrimitiveType::TriangleList, 2, vertices, sizeof(Vertex));
    }
    int draws = 0;

private:
    float size_;
    bool quad_;
};

// The picture's pixel (x, y) as 0xRRGGBB.
uint32_t pixel(const DecodedPicture& picture, int x, int y) {
    const uint8_t* p = picture.bgra.data() + (static_cast<size_t>(y) * picture.width + x) * 4;
    return (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

DecodedPicture readPng(const std::string& path) {
    const std::string bytes = testsupport::readFile(path);
    DecodedPicture picture;
    EXPECT_EQ(decodePngTexture(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), picture),
              DecodeStatus::Complete);
    return picture;
}

class MinimapCapture : public actortest::ActorFixture {
protected:
    void SetUp() override {
        ActorFixture::SetUp();
        world_->mapSize = 100.0f;
        // bottom, right, top, left
        world_->borders[0] = -100.0;
        world_->borders[1] = 100.0;
        world_->borders[2] = 50.0;
        world_->borders[3] = -50.0;
        outDir = testsupport::makeTempFolder("tallowfen-minimap-");
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(outDir, ec);
        ActorFixture::TearDown();
    }
    Actor* shown(int32_t id, int32_t type, const std::string& texture = "graphics/body.png") {
        Actor* actor = make(id, type);
        BodyPartRecord record;
        record.id = 0;
        record.parentId = -1;
        record.texturePath = texture;
        actor_add_body_part(actor, record);
        actor->onMinimap = 1;
        actor->addToRenderLayer();
        return actor;
    }
    std::string outDir;
};

TEST_F(MinimapCapture, OnlyTheMinimapsActorsAreDrawnAndTheViewIsPutBack) {
    Actor* object = shown(1, ActorObject);
    Actor* terrain = shown(2, ActorTerrain);
    Actor* notChosen = shown(3, ActorObject);
    notChosen->onMinimap = 0;
    Actor* item = shown(4, ActorItem);
    Actor* bot = shown(5, ActorBot);
    Actor* hidden = shown(6, ActorObject);
    hidden->hidden = 1;
    Actor* roof = shown(7, ActorTerrain);
    roof->roof = 1;
    Actor* spawner = shown(8, ActorObject, "graphics/spawner3_orc.png");
    Actor* random = shown(9, ActorObject, "graphics/random_chest.png");
    Actor* tutorial = shown(10, ActorObject, "graphics/tutorial/arrow.png");
    Actor* offScreen = shown(11, ActorObject);
    for (Actor* actor : {object, terrain, notChosen, item, bot, hidden, roof, spawner, random, tutorial})
        ASSERT_NE(actor->getRootNode()->getParent(), nullptr) << "actor " << actor->id;
    offScreen->getRootNode()->detachFromParent();  // chosen but culled by the camera

    world_->floor->setUniformLighting(false);
    const TextureHandle oldTarget = view_->device->getRenderTarget();
    const DepthSurfaceHandle oldDepth = view_->device->getDepthStencilSurface();
    view_->setCamera({3.0f, 4.0f, -25.0f}, {3.0f, 4.0f, 0.0f}, 0.0f, 0.0f);
    view_->applyCameraTransforms();
    const vmath::Matrix4 oldProjection = view_->device->getTransform(TransformKind::Projection);
    CameraBounds = CameraRect{-1.0f, -2.0f, 3.0f, 4.0f, 6};

    const std::string path = outDir + "/town_minimap.png";
    ASSERT_TRUE(view_->createMinimap(path));

    for (Actor* actor : {object, terrain, offScreen})
        EXPECT_EQ(actor->getRootNode()->getParent(), &view_->renderLayers[1]) << "actor " << actor->id;
    for (Actor* actor : {notChosen, item, bot, hidden, roof, spawner, random, tutorial})
        EXPECT_EQ(actor->getRootNode()->getParent(), nullptr) << "actor " << actor->id;
    for (Actor* actor : {object, item, roof}) EXPECT_FALSE(actor->getRootNode()->highlighted);
    EXPECT_FALSE(view_->rootNode.highlighted);
    EXPECT_FALSE(world_->floor->getUniformLighting());
    EXPECT_EQ(view_->device->getRenderTarget(), oldTarget);
    EXPECT_EQ(view_->device->getDepthStencilSurface(), oldDepth);
    EXPECT_EQ(view_->device->getTransform(TransformKind::Projection).m[0][0], oldProjection.m[0][0]);
    EXPECT_EQ(CameraBounds.maxY, 4.0f);
    EXPECT_EQ(CameraBounds.nodeType, 6);
    const DecodedPicture picture = readPng(path);
    EXPECT_EQ(picture.width, 1024);
    EXPECT_EQ(picture.height, 1024);
    // The device can be reset: nothing of the capture is left in its default pool.
    EXPECT_EQ(view_->device->reset(view_->presentParameters), D3D_OK);
}

TEST_F(MinimapCapture, OutsideTheBordersIsBlackUnlessTheMapFitsThem) {
    PaintNode paint(view_->device, 100.0f, false);
    view_->renderLayers[3].addChild(&paint);
    const std::string path = outDir + "/map_minimap.png";

    world_->minimapFitsBorders = 0;
    ASSERT_TRUE(view_->createMinimap(path));
    EXPECT_EQ(paint.draws, 1);
    DecodedPicture picture = readPng(path);
    // Left border -50: columns below (100 - 50) x 1024 / 200 = 256 are black; top border
    // 50: the rows above 1024 - 768 = 256; right and bottom lie on the map's edge.
    EXPECT_EQ(pixel(picture, 255, 600), 0x000000u);
    EXPECT_EQ(pixel(picture, 256, 600), 0xffffffu);
    EXPECT_EQ(pixel(picture, 600, 255), 0x000000u);
    EXPECT_EQ(pixel(picture, 600, 256), 0xffffffu);
    EXPECT_EQ(pixel(picture, 1023, 1023), 0xffffffu);

    world_->minimapFitsBorders = 1;
    ASSERT_TRUE(view_->createMinimap(path));
    picture = readPng(path);
    for (const auto& [x, y] : {std::pair{0, 0}, {255, 600}, {600, 255}, {1023, 1023}})
        EXPECT_EQ(pixel(picture, x, y), 0xffffffu) << x << " " << y;
    view_->renderLayers[3].removeChild(&paint);
}

TEST_F(MinimapCapture, APathThatCannotBeWrittenFailsWithALogLine) {
    testsupport::writeFile(outDir + "/file", "x");
    getGameLog().flush();
    EXPECT_FALSE(view_->createMinimap(outDir + "/file/map_minimap.png"));
    EXPECT_NE(logText().find("Graphics: could not write the minimap picture"), std::string::npos);
    EXPECT_EQ(testsupport::readFile(outDir + "/file"), "x");
    // Without a world there is nothing to capture.
    currentWorld = nullptr;
    EXPECT_FALSE(view_->createMinimap(outDir + "/none.png"));
    EXPECT_FALSE(std::filesystem::exists(outDir + "/none.png"));
    currentWorld = world_;
}

// The same capture on the GL device: the quad drawn over the map, the bands cleared black
// and the rows read back top first.
TEST(MinimapCaptureOnGl, BandsAndRowsOnTheRealDevice) {
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "needs a display (run under xvfb-run)";
    // The window's options go back however the test ends (later views open at their own
    // size), and so do the globals the capture sets.
    struct KeepOptions : testsupport::KeepWindowOptions {
        ~KeepOptions() {
            theView = nullptr;
            currentWorld = nullptr;
        }
    } keepOptions;
    useScriptedViewForTests(std::nullopt);
    getOptions().windowed = true;
    getOptions().screenWidth = 320;
    getOptions().screenHeight = 200;
    View view;
    ASSERT_TRUE(view.ready);
    theView = &view;
    {
        World world(&view, true);
        currentWorld = &world;
        world.mapSize = 100.0f;
        world.borders[0] = -100.0;
        world.borders[1] = 100.0;
        world.borders[2] = 50.0;
        world.borders[3] = -50.0;
        world.minimapFitsBorders = 0;
        PaintNode paint(view.device, 100.0f, true);
        view.renderLayers[3].addChild(&paint);
        const std::string folder = testsupport::makeTempFolder("tallowfen-minimap-gl-");
        const std::string path = folder + "/map_minimap.png";
        ASSERT_TRUE(view.createMinimap(path));
        const DecodedPicture picture = readPng(path);
        ASSERT_EQ(picture.width, 1024);
        EXPECT_EQ(pixel(picture, 100, 600), 0x000000u);   // left band
        EXPECT_EQ(pixel(picture, 600, 100), 0x000000u);   // top band: the first rows are the north
        EXPECT_EQ(pixel(picture, 600, 900), 0xffffffu);
        EXPECT_EQ(pixel(picture, 1000, 1000), 0xffffffu);
        view.renderLayers[3].removeChild(&paint);
        std::filesystem::remove_all(folder);
        currentWorld = nullptr;
    }
    theView = nullptr;
}

} // namespace
