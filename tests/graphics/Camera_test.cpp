// The view's camera on a windowless view (1280 x 720, recording device): projection and
// planes, the frustum test, conversions between world and screen, the visible area, the
// mouse point on the floor, floating texts and fog.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "graphics/Camera.h"
#include "graphics/View.h"
#include "graphics/scene/BoundingSphere.h"
#include "platform/RenderDevice.h"
#include "terrain/FloorSceneNode.h"
#include "world/World.h"

namespace {

using platform::RenderState;

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The view takes the scripted display's size unless the options ask for another.
        getOptions().screenWidth = 0;
        getOptions().screenHeight = 0;
        useScriptedViewForTests(ScriptedView{});
        view = std::make_unique<View>();
        ASSERT_TRUE(view->ready);
        theView = view.get();
        view->createSceneLayers();
    }
    void TearDown() override {
        currentWorld = nullptr;
        world.reset();
        theView = nullptr;
        view.reset();
        useScriptedViewForTests(std::nullopt);
        CameraBounds = CameraRect{};
    }

    // A live world, for the editor rules and the floor height.
    World& liveWorld(bool editor) {
        world = std::make_unique<World>(nullptr, editor);
        currentWorld = world.get();
        return *world;
    }
    float nearPlane() const {
        const vmath::Matrix4& p = view->camera->projection;
        return -p.m[3][2] / p.m[2][2];
    }
    float farPlane() const {
        const vmath::Matrix4& p = view->camera->projection;
        return p.m[2][2] * nearPlane() / (p.m[2][2] - 1.0f);
    }
    float deviceFloat(RenderState state) const { return platform::bitsFloat(view->device->getRenderState(state)); }
    static BoundingSphere sphereAt(float x, float y, float z, float radius) {
        BoundingSphere sphere;
        sphere.localCenter[0] = x;
        sphere.localCenter[1] = y;
        sphere.localCenter[2] = z;
        sphere.localRadius = radius;
        return sphere;
    }

    std::unique_ptr<View> view;
    std::unique_ptr<World> world;
};

TEST_F(CameraTest, NearPlaneFollowsTheEyesDistanceAndTheEditorFixesBoth) {
    const struct {
        float distance;
        float nearPlane;
    } cases[] = {{25.0f, 5.0f}, {15.0f, 5.0f}, {12.0f, 3.0f}, {9.0f, 1.0f}, {8.0f, 0.5f}, {2.0f, 0.5f}};
    for (const auto& c : cases) {
        view->setCamera({4.0f, 0.0f, -c.distance}, {4.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        EXPECT_NEAR(nearPlane(), c.nearPlane, 1e-4f) << "distance " << c.distance;
        EXPECT_NEAR(farPlane(), 100.0f, 1e-2f) << "distance " << c.distance;
    }
    liveWorld(true);
    for (const float distance : {25.0f, 12.0f, 2.0f}) {
        view->setCamera({0.0f, 0.0f, -distance}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
        EXPECT_NEAR(nearPlane(), 1.0f, 1e-4f);
        EXPECT_NEAR(farPlane() / 10000.0f, 1.0f, 1e-3f);
    }
}

TEST_F(CameraTest, MatricesFollowTheEyeTheFieldOfViewAndTheOffset) {
    const vmath::Vector3 eye{3.0f, -6.0f, -20.0f}, target{3.0f, 2.0f, 0.0f};
    view->setCamera(eye, target, 0.25f, -0.5f);
    const CameraBlock& c = *view->camera;
    // The inverse view's last row is the eye; the view maps the eye to the origin.
    EXPECT_NEAR(c.inverseView.m[3][0], eye.x, 1e-4f);
    EXPECT_NEAR(c.inverseView.m[3][1], eye.y, 1e-4f);
    EXPECT_NEAR(c.inverseView.m[3][2], eye.z, 1e-4f);
    const vmath::Vector3 atEye = vmath::transformCoord(eye, c.view);
    EXPECT_NEAR(vmath::length(atEye), 0.0f, 1e-4f);
    // The target lies straight ahead (+z in view space).
    const vmath::Vector3 ahead = vmath::transformCoord(target, c.view);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.y, 0.0f, 1e-4f);
    EXPECT_NEAR(ahead.z, vmath::length(target - eye), 1e-4f);
    // Vertical field factor 0.1125 x cot(0.325); the aspect 1280 / 720; the offset moves the
    // centre by (0.25, -0.5) device units.
    const float k = 0.1125f / std::tan(0.325f);
    EXPECT_NEAR(c.projection.m[1][1], 1.0f / k, 1e-4f);
    EXPECT_NEAR(c.projection.m[0][0], 1.0f / (k * 1280.0f / 720.0f), 1e-4f);
    EXPECT_NEAR(c.projection.m[2][0], -0.25f, 1e-5f);
    EXPECT_NEAR(c.projection.m[2][1], 0.5f, 1e-5f);
    EXPECT_EQ(c.projection.m[2][3], 1.0f);
    for (int r = 0; r < 4; ++r)
        for (int col = 0; col < 4; ++col) EXPECT_EQ(c.world.m[r][col], r == col ? 1.0f : 0.0f);
    // Every plane is normalised.
    for (const vmath::Vector4& plane : c.planes)
        EXPECT_NEAR(plane.x * plane.x + plane.y * plane.y + plane.z * plane.z, 1.0f, 1e-5f);
    // The device gets the view at once, the projection with the transforms.
    const vmath::Matrix4 deviceView = view->device->getTransform(platform::TransformKind::View);
    EXPECT_EQ(deviceView.m[3][2], c.view.m[3][2]);
    view->applyCameraTransforms();
    EXPECT_EQ(view->device->getTransform(platform::TransformKind::Projection).m[0][0], c.projection.m[0][0]);
    EXPECT_EQ(&view->getInverseViewMatrix(), &c.inverseView);
    EXPECT_FLOAT_EQ(view->getAspect(), 1280.0f / 720.0f);
}

TEST_F(CameraTest, FrustumTestUsesTheFourSidePlanesOnly) {
    view->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    // Straight down: the ground is seen 25 x k x aspect to each side of the centre.
    const float halfWidth = 25.0f * 0.1125f / std::tan(0.325f) * 1280.0f / 720.0f;
    const struct {
        float x, y, z, radius;
        bool passes;
    } cases[] = {
        {0, 0, 0, 1, true},
        {0, 0, -27, 1.9f, true},  // wholly behind the eye, reaching into the side planes
        {0, 0, 500, 1, true},   // far beyond the far plane
        {halfWidth + 0.5f, 0, 0, 1, true},  // pokes in across the right plane
        {halfWidth + 1.5f, 0, 0, 1, false},
        {-halfWidth - 1.5f, 0, 0, 1, false},
        {0, 40, 0, 1, false},
        {0, -40, 0, 1, false},
    };
    for (const auto& c : cases) {
        BoundingSphere sphere = sphereAt(c.x, c.y, c.z, c.radius);
        EXPECT_EQ(FrustumCullTest(sphere, nullptr, false), c.passes) << c.x << " " << c.y << " " << c.z;
    }

    // With a matrix and the update flag the world sphere is made from the local one: radius
    // times the first row's length, centre transformed.
    BoundingSphere sphere = sphereAt(0, 0, 0, 1);
    const vmath::Matrix4 far = vmath::scaling(2, 2, 2) * vmath::translation(100, 0, 0);
    EXPECT_FALSE(FrustumCullTest(sphere, &far, true));
    EXPECT_FLOAT_EQ(sphere.worldRadius, 2.0f);
    EXPECT_FLOAT_EQ(sphere.worldCenter[0], 100.0f);
    // Without the flag the world sphere stays as it was.
    const vmath::Matrix4 near = vmath::identity();
    EXPECT_FALSE(FrustumCullTest(sphere, &near, false));
    EXPECT_TRUE(FrustumCullTest(sphere, &near, true));
    EXPECT_FLOAT_EQ(sphere.worldCenter[0], 0.0f);

    // Without a view every sphere passes.
    theView = nullptr;
    BoundingSphere outside = sphereAt(500, 0, 0, 1);
    EXPECT_TRUE(FrustumCullTest(outside, nullptr, false));
}

TEST_F(CameraTest, ScreenCentreAndConversions) {
    // A tilted camera: the centre of the screen still lies on the target.
    view->setCamera({3.0f, -6.0f, -20.0f}, {3.0f, 4.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_NEAR(view->getCenterWorldX(), 3.0f, 1e-4f);
    EXPECT_NEAR(view->getCenterWorldY(), 4.0f, 1e-4f);
    EXPECT_NEAR(view->worldToScreen({3.0f, 4.0f, 0.0f}).x, 0.5f, 1e-5f);
    EXPECT_NEAR(view->worldToScreen({3.0f, 4.0f, 0.0f}).y, 0.5f, 1e-5f);
    int px = 0, py = 0;

    // A point under a pixel projects back onto that pixel, on any plane.
    for (const float height : {-3.0f, 0.0f, 2.0f}) {
        const vmath::Vector3 p = view->screenToWorld(100.5f, 600.5f, height);
        EXPECT_NEAR(p.z, height, 1e-4f);
        view->worldToPixel(p, px, py);
        EXPECT_EQ(px, 100);
        EXPECT_EQ(py, 600);
        const ScreenPoint s = view->worldToScreen(p);
        EXPECT_NEAR(s.x, 100.5f / 1280.0f, 1e-4f);
        EXPECT_NEAR(s.y, 600.5f / 720.0f, 1e-4f);
        EXPECT_EQ(view->worldToScreenX(p), s.x);
        EXPECT_EQ(view->worldToScreenY(p), s.y);
    }

    // Straight down: larger world y is higher on the screen; the offset moves the picture.
    view->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_LT(view->worldToScreen({0.0f, 5.0f, 0.0f}).y, 0.5f);
    EXPECT_GT(view->worldToScreen({5.0f, 0.0f, 0.0f}).x, 0.5f);
    view->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.5f, 0.0f);
    // The view reaches farther right: the origin moves a quarter screen to the left.
    EXPECT_NEAR(view->worldToScreen({0.0f, 0.0f, 0.0f}).x, 0.25f, 1e-5f);
    const vmath::Vector3 back = view->screenToWorld(320.0f, 360.0f, 0.0f);
    EXPECT_NEAR(back.x, 0.0f, 1e-4f);
    EXPECT_NEAR(back.y, 0.0f, 1e-4f);
}

// A point far off the screen (a huge bot) gives pixels held at a billion, on its own side,
// never a wrapped conversion; NaN gives the low bound. Pickers subtract such pixels.
TEST_F(CameraTest, PixelsFarOffTheScreenAreHeldAtABillion) {
    view->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    const struct {
        vmath::Vector3 point;
        int x, y;
    } cases[] = {
        {{1e30f, -1e30f, 0.0f}, 1000000000, 1000000000},
        {{-1e30f, 1e30f, 0.0f}, -1000000000, -1000000000},
        {{NAN, NAN, 0.0f}, -1000000000, -1000000000},
    };
    for (const auto& c : cases) {
        int x = 0, y = 0;
        view->worldToPixel(c.point, x, y);
        EXPECT_EQ(x, c.x) << c.point.x;
        EXPECT_EQ(y, c.y) << c.point.y;
    }
}

TEST_F(CameraTest, PointsAboveTheEyeAreCorrectedNotMirrored) {
    view->setCamera({0.0f, 0.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    int ax = 0, ay = 0, bx = 0, by = 0, cx = 0, cy = 0;
    view->worldToPixel({2.0f, 1.0f, -40.0f}, ax, ay);  // above the eye
    view->worldToPixel({2.0f, 1.0f, -24.0f}, bx, by);  // at eye z + 1
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
    EXPECT_GT(ax, 640);  // on the side of the point, never mirrored
    EXPECT_LT(ay, 360);
    view->worldToPixel({2.0f, 1.0f, -25.0f}, ax, ay);  // at the eye's height
    EXPECT_EQ(ax, bx);
    EXPECT_EQ(ay, by);
    const ScreenPoint s = view->worldToScreen({2.0f, 1.0f, -40.0f});
    EXPECT_GT(s.x, 0.5f);
    EXPECT_LT(s.y, 0.5f);
    // projectToPixel takes the point as it is: behind the eye it comes out mirrored.
    view->projectToPixel({2.0f, 1.0f, -40.0f}, cx, cy);
    EXPECT_LT(cx, 640);
    EXPECT_GT(cy, 360);
}

TEST_F(CameraTest, VisibleAreaSpansTheGroundFromBelowToAbove) {
    CameraBounds.nodeType = 6;
    view->setCamera({10.0f, 20.0f, -25.0f}, {10.0f, 20.0f, 0.0f}, 0.0f, 0.0f);
    view->updateVisibleArea();
    // The widest planes: z = 8 lies 33 units from the eye.
    const float k = 0.1125f / std::tan(0.325f);
    const float halfHeight = 33.0f * k, halfWidth = halfHeight * 1280.0f / 720.0f;
    EXPECT_NEAR(CameraBounds.minX, 10.0f - halfWidth, 1e-3f);
    EXPECT_NEAR(CameraBounds.maxX, 10.0f + halfWidth, 1e-3f);
    EXPECT_NEAR(CameraBounds.minY, 20.0f - halfHeight, 1e-3f);
    EXPECT_NEAR(CameraBounds.maxY, 20.0f + halfHeight, 1e-3f);
    EXPECT_EQ(CameraBounds.nodeType, 6);
    // The camera's transforms are on the device.
    EXPECT_EQ(view->device->getTransform(platform::TransformKind::Projection).m[1][1],
              view->camera->projection.m[1][1]);

    // Tilted toward +y: the far (top) edge reaches farther than the near one.
    view->setCamera({0.0f, -15.0f, -20.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    view->updateVisibleArea();
    EXPECT_GT(CameraBounds.maxY, -CameraBounds.minY);
    EXPECT_NEAR(CameraBounds.minX, -CameraBounds.maxX, 1e-3f);
}

TEST_F(CameraTest, MouseWorldPositionLiesOnTheFloorWithoutScenery) {
    World& w = liveWorld(false);
    // The floor lies at -2 from x = 1.5 on and at -1 up to x = 0 (vertices 1.5 apart).
    w.floor->resize(static_cast<int32_t>(w.getMapSize()));
    const int32_t side = w.floor->getGridSize();
    for (int32_t r = 0; r < side; ++r)
        for (int32_t c = 0; c < side; ++c)
            w.floor->setVertexHeight(r * side + c, r > w.floor->getHalfSize() ? -2.0f : -1.0f);
    view->setCamera({0.0f, -10.0f, -25.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    view->setMouseForTests(900, 200);
    const vmath::Vector3 ground = view->screenToWorld(900.0f, 200.0f, 0.0f);
    ASSERT_GT(ground.x, 0.0f);
    const vmath::Vector3 mouse = view->getMouseWorldPosition(0.0f, {});
    const vmath::Vector3 expected = view->screenToWorld(900.0f, 200.0f, -2.0f);
    EXPECT_EQ(mouse.x, expected.x);
    EXPECT_EQ(mouse.y, expected.y);
    EXPECT_EQ(mouse.z, -2.0f);
    EXPECT_EQ(view->mouseWorld.x, mouse.x);
    // The floor is looked up under the ray's point on the asked plane.
    view->setMouseForTests(100, 200);
    EXPECT_EQ(view->getMouseWorldPosition(0.0f, {}).z, -1.0f);
}

TEST_F(CameraTest, FloatingTextsAreClampedAndListedByAnchor) {
    view->setMouseForTests(320, 180);
    view->addFloatingText("hit", {1.0f, 2.0f, -3.0f}, 0xffff9600u, 500.0f, 0.0f, false);
    view->addFloatingText("fall", {1.0f, 2.0f, -3.0f}, 0xff00ff50u, -500.0f, 500.0f, false);
    view->addFloatingText("here", {1.0f, 2.0f, -3.0f}, 0xc8ffffffu, 0.5f, 3.0f, true);
    ASSERT_EQ(view->floatingTexts[0].size(), 2u);
    ASSERT_EQ(view->floatingTexts[1].size(), 1u);
    const FloatingText& hit = view->floatingTexts[0][0];
    EXPECT_EQ(hit.text, "hit");
    EXPECT_FLOAT_EQ(hit.duration, 0.1f);
    EXPECT_EQ(hit.riseSpeed, 100.0f);
    EXPECT_EQ(hit.colour, 0xffff9600u);
    EXPECT_FALSE(hit.started);
    EXPECT_EQ(hit.x, 1.0f);
    EXPECT_EQ(hit.y, 2.0f);
    EXPECT_EQ(hit.z, -3.0f);
    EXPECT_EQ(view->floatingTexts[0][1].riseSpeed, -100.0f);
    EXPECT_EQ(view->floatingTexts[0][1].duration, 100.0f);
    const FloatingText& here = view->floatingTexts[1][0];
    EXPECT_EQ(here.x, 0.25f);  // the mouse as screen fractions
    EXPECT_EQ(here.y, 0.25f);
    EXPECT_EQ(here.z, -3.0f);
    EXPECT_EQ(here.riseSpeed, 0.5f);
    EXPECT_EQ(here.duration, 3.0f);
}

TEST_F(CameraTest, FogIsLinearVertexFogOverTheCameraHeight) {
    view->setFog(true, 0xff203040u, 10.0f, 2.0f);
    EXPECT_EQ(view->device->getRenderState(RenderState::FogEnable), 1u);
    EXPECT_EQ(view->device->getRenderState(RenderState::FogColor), 0xff203040u);
    EXPECT_EQ(view->device->getRenderState(RenderState::FogVertexMode), platform::rs(platform::FogMode::Linear));
    view->setCamera({0.0f, 0.0f, -30.0f}, {0.0f, 0.0f, 0.0f}, 0.0f, 0.0f);
    EXPECT_EQ(deviceFloat(RenderState::FogStart), 20.0f);
    EXPECT_EQ(deviceFloat(RenderState::FogEnd), 28.0f);
    view->suspendFog();
    EXPECT_EQ(view->device->getRenderState(RenderState::FogEnable), 0u);
    view->resumeFog();
    EXPECT_EQ(view->device->getRenderState(RenderState::FogEnable), 1u);
    // Off: suspend and resume leave it off.
    view->setFog(false, 0, 0.0f, 0.0f);
    EXPECT_EQ(view->device->getRenderState(RenderState::FogEnable), 0u);
    view->resumeFog();
    EXPECT_EQ(view->device->getRenderState(RenderState::FogEnable), 0u);
    view->suspendFog();
    EXPECT_EQ(view->device->getRenderState(RenderState::FogEnable), 0u);
}

TEST_F(CameraTest, SceneLayersStartOverTheOriginWithTheViewport) {
    view->setCamera({7.0f, 7.0f, -5.0f}, {7.0f, 7.0f, 0.0f}, 0.3f, 0.0f);
    view->createSceneLayers();
    EXPECT_EQ(view->cameraEye.z, -25.0f);
    EXPECT_EQ(view->screenOffsetX, 0.0f);
    EXPECT_NEAR(view->getCenterWorldX(), 0.0f, 1e-5f);
    EXPECT_EQ(view->viewport.width, 1280u);
    EXPECT_EQ(view->viewport.height, 720u);
}

} // namespace
