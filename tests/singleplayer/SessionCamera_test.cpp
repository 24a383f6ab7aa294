// The physics step and the camera: goals, framing, tilt keys and zones, the easing with its
// boost, speed limit and snap, the world's edge, shake, and the eye and target handed to
// the view. Frames are computed by hand from the rules in SessionCamera.cpp.
#include <cmath>

#include "PlayFrameFixture.h"
#include "editor/Editor.h"
#include "engine/StepHook.h"
#include "graphics/View.h"
#include "world/WorldFrame.h"

namespace playframetest {
namespace {

class SessionCamera : public PlayFrameFixture {
protected:
    void SetUp() override {
        PlayFrameFixture::SetUp();
        session().cameraTilt = 0.5f;
        session().cameraTiltCurrent = 0.5;
    }
    void TearDown() override {
        setPhysicsStepHookForTests(nullptr);
        setWorldTickSourceForTests(nullptr);
        PlayFrameFixture::TearDown();
    }
    void hold(int key, bool down) { view_->keys[static_cast<size_t>(key)] = down; }
};

// ---- goals ----

TEST_F(SessionCamera, HeightGoalFromZoomCombatZoomAndOverride) {
    struct Case {
        const char* name;
        double elevation;
        double zoom;
        int32_t combatZoom;
        float override_;
        double expectedHeight; // after one frame of 0.1 s from height 0 (K = 1.5)
        int32_t expectedCombatZoom;
    };
    const Case cases[] = {
        {"plain", 0.0, 0.0, 0, -1.0f, 0.1 * 32.0 * 1.5, 0},
        {"zoomed out", 0.0, 4.0, 0, -1.0f, 0.1 * 36.0 * 1.5, 0},
        {"standing high", -2.0, 0.0, 0, -1.0f, 0.1 * 34.0 * 1.5, 0},
        {"ranged weapon", 0.0, 0.0, -1, -1.0f, 0.1 * 38.4 * 1.5, -1},
        // Melee zoom without an enemy near: this frame still closes in, then it is over.
        {"melee, no enemy", 0.0, 0.0, 2, -1.0f, 0.1 * 28.8 * 1.5, 0},
        {"override", 0.0, 4.0, -1, 10.0f, 0.1 * 10.0 * 1.5, -1},
        {"override too small", 0.0, 0.0, 0, 0.0005f, 0.1 * 32.0 * 1.5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::freshSession();
        session().view = view_;
        makePlayer(0.0f, 0.0f, c.elevation);
        session().cameraTargetElevation = c.elevation;
        session().cameraZoom = c.zoom;
        session().combatZoom = c.combatZoom;
        session().cameraHeightOverride = c.override_;
        session().updateCamera(0.1f, false);
        EXPECT_NEAR(session().cameraHeight, c.expectedHeight, 1e-6);
        EXPECT_EQ(session().combatZoom, c.expectedCombatZoom);
    }
}

TEST_F(SessionCamera, SubjectIsTheCameraActorThenThePlayerThenTheWorldsPoint) {
    makePlayer(5.0f, 6.0f);
    standing(7, ActorObject, -10.0f, 3.0f, -1.0);
    session().cameraActorId = 7;
    session().updateCamera(0.0f, true);
    EXPECT_EQ(session().focusX, -10.0);
    EXPECT_EQ(session().focusY, 3.0);
    EXPECT_EQ(session().cameraTargetElevation, -1.0);
    EXPECT_EQ(session().cameraHeight, 33.0);

    // The camera actor removed: back to the player in the same frame.
    world_->destroyActor(world_->getActor(7));
    session().updateCamera(0.0f, true);
    EXPECT_EQ(session().cameraActorId, 0);
    EXPECT_EQ(session().focusX, 5.0);
    EXPECT_EQ(session().focusY, 6.0);

    // Nobody: onto the world's camera point in one frame, even without snap.
    world_->destroyActor(world_->getActor(kPlayerId));
    world_->cameraStartX = 12.0;
    world_->cameraStartY = -4.0;
    session().updateCamera(0.016f, false);
    EXPECT_EQ(session().focusX, 12.0);
    EXPECT_EQ(session().focusY, -4.0);
    EXPECT_EQ(session().cameraHeight, 32.0);
    EXPECT_EQ(session().cameraTargetElevation, world_->getFloorHeightAt(12.0f, -4.0f));
}

// ---- framing ----

TEST_F(SessionCamera, ConversationAndInventoryFraming) {
    struct Case {
        const char* name;
        bool conversation;
        double playerElevation;
        double zoom;
        double expectedHeight;
        double expectedFocusX;
    };
    const Case cases[] = {
        {"conversation caps at 23", true, 0.0, 0.0, 23.0, 0.0},
        {"conversation on a roof", true, -3.0, 0.0, 26.0, 0.0},
        {"conversation zoomed in below the cap", true, 0.0, -12.0, 20.0, 0.0},
        {"inventory caps at 20, midpoint", false, 0.0, 0.0, 20.0, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::freshSession();
        session().view = view_;
        makePlayer(0.0f, 0.0f, c.playerElevation);
        standing(5, ActorBot, 4.0f, 0.0f, c.playerElevation);
        session().partnerActorId = 5;
        session().inConversation = c.conversation;
        session().cameraZoom = c.zoom;
        session().cameraFollowBoost = 6.0;
        session().updateCamera(0.0f, true);
        EXPECT_EQ(session().cameraHeight, c.expectedHeight);
        EXPECT_EQ(session().focusX, c.expectedFocusX);
        EXPECT_EQ(session().cameraFollowBoost, 1.0); // framing resets the boost
        if (c.conversation) {
            // The partner right of the player at the same height: the picture shifts right
            // and 0.3 up.
            EXPECT_GT(session().cameraOffsetX, 0.0);
            EXPECT_EQ(session().cameraOffsetY, -0.3);
        } else {
            EXPECT_EQ(session().cameraOffsetX, 0.0);
            EXPECT_EQ(session().cameraOffsetY, 0.0);
        }
    }
    // Framing eases the height at speed 5 instead of 1.5.
    testsupport::freshSession();
    session().view = view_;
    makePlayer(0.0f, 0.0f);
    session().partnerActorId = 5;
    session().updateCamera(0.1f, false);
    EXPECT_NEAR(session().cameraHeight, 0.1 * 20.0 * 5.0, 1e-6);
}

// ---- tilt ----

TEST_F(SessionCamera, TiltKeysCrossTheRangeInOneSecondAndSpeedUpTheShownTilt) {
    makePlayer(0.0f, 0.0f);
    session().cameraTilt = 0.2f;
    session().cameraTiltCurrent = 0.2;
    hold('E', true);
    session().updateCamera(0.5f, false);
    EXPECT_NEAR(session().cameraTilt, 0.55f, 1e-6f);
    // 150 times the speed: the shown tilt reaches the chosen one (no overshoot).
    EXPECT_NEAR(session().cameraTiltCurrent, 0.55, 1e-6);
    session().updateCamera(0.5f, false);
    EXPECT_NEAR(session().cameraTilt, 0.9f, 1e-6f);
    session().updateCamera(0.5f, false);
    EXPECT_EQ(session().cameraTilt, 0.9f); // held at the top of the range
    hold('E', false);

    // Without a key the shown tilt follows at its own pace: 0.35 x 0.1 x 10 x 0.05.
    session().cameraTilt = 0.55f;
    session().cameraTiltCurrent = 0.2;
    session().updateCamera(0.1f, false);
    EXPECT_NEAR(session().cameraTiltCurrent, 0.2 + (0.55 - 0.2) * 0.1 * 10.0 * 0.05, 1e-6);

    hold('Q', true);
    session().updateCamera(1.0f, false);
    EXPECT_NEAR(session().cameraTilt, 0.2f, 1e-6f);
}

TEST_F(SessionCamera, TiltZonesBlendAndOnlyTiltUp) {
    struct Case {
        const char* name;
        float zoneX;
        double zoneTilt;
        float chosen;
        double expected;
    };
    const Case cases[] = {
        {"inside the inner radius", 1.0f, 0.3, 0.8f, 0.3},
        {"half way between the radii", 4.0f, 0.4, 0.8f, 0.5 * 0.4 + 0.5 * 0.8},
        {"outside", 7.0f, 0.3, 0.8f, 0.8},
        {"zone tilt below the chosen one is no tilt down", 1.0f, 0.9, 0.5f, 0.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        freshWorld();
        makePlayer(0.0f, 0.0f);
        Actor* zone = standing(3, ActorObject, c.zoneX, 0.0f);
        zone->setCameraAngleArea(2.0f, c.zoneTilt, 6.0);
        session().focusX = session().focusY = 0.0;
        session().cameraTilt = c.chosen;
        session().updateCamera(0.0f, true);
        EXPECT_NEAR(session().cameraTiltCurrent, c.expected, 1e-6);
    }
}

// ---- easing ----

TEST_F(SessionCamera, EasingBoostSpeedLimitNoOvershootAndSnap) {
    struct Case {
        const char* name;
        float playerX;
        double startHeight;
        int32_t unlimited;
        double boost;
        float t;
        double expectedFocusX;
        double expectedHeight;
        double expectedBoost;
    };
    const Case cases[] = {
        // Focus: t x (goal - value) x 10.
        {"eases", 4.0f, 32.0, 1, 1.0, 0.05f, 2.0, 32.0, 1.0},
        {"stops on the goal", 1.0f, 32.0, 1, 1.0, 0.2f, 1.0, 32.0, 1.0},
        // Limited: the step 5 becomes t x R = 0.5.
        {"speed limit", 10.0f, 32.0, 0, 1.0, 0.05f, 0.5, 32.0, 1.0},
        // The height step (2.4) alone exceeds the limit: the focus waits.
        {"speed limit spent on the height", 10.0f, 0.0, 0, 1.0, 0.05f, 0.0, 2.4, 1.0},
        // The boost falls by 5 x t first: 10 - 0.5 = 9.5 multiplies the height step.
        {"boost decays", 0.0f, 0.0, 1, 10.0, 0.01f, 0.0, 0.01 * 32.0 * 9.95 * 1.5, 9.95},
        {"boost never below 1", 0.0f, 0.0, 1, 1.2, 0.1f, 0.0, 0.1 * 32.0 * 1.0 * 1.5, 1.0},
        {"boost overshoot is capped at the goal", 0.0f, 0.0, 1, 10.0, 1.0f, 0.0, 32.0, 5.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::freshSession();
        session().view = view_;
        makePlayer(c.playerX, 0.0f);
        session().cameraTilt = 0.5f;
        session().cameraTiltCurrent = 0.5;
        session().cameraHeight = c.startHeight;
        session().cameraSpeedUnlimited = c.unlimited;
        session().cameraFollowBoost = c.boost;
        session().updateCamera(c.t, false);
        EXPECT_NEAR(session().focusX, c.expectedFocusX, 1e-6);
        EXPECT_NEAR(session().cameraHeight, c.expectedHeight, 1e-6);
        EXPECT_NEAR(session().cameraFollowBoost, c.expectedBoost, 1e-6);
    }
    // Snap puts everything on its goal at once.
    makePlayer(30.0f, -20.0f, -2.0);
    session().cameraSpeedUnlimited = 0;
    session().updateCamera(0.016f, true);
    EXPECT_EQ(session().focusX, 30.0);
    EXPECT_EQ(session().focusY, -20.0);
    EXPECT_EQ(session().cameraHeight, 34.0);
    EXPECT_EQ(session().cameraTargetElevation, -2.0);
}

// ---- the world's edge, shake, eye and target ----

TEST_F(SessionCamera, FocusStaysInsideTheWorld) {
    makePlayer(118.0f, -119.0f);
    session().viewHalfWidth = 30.0;
    session().viewHalfHeight = 20.0;
    session().updateCamera(0.0f, true);
    EXPECT_EQ(session().focusX, 120.0 - 30.0);
    EXPECT_EQ(session().focusY, -120.0 + 20.0);
    // The half extents are measured from the view for the next frame: the ground seen
    // right of the focus is as wide as that left of it.
    EXPECT_GT(session().viewHalfWidth, 1.0);
    EXPECT_GT(session().viewHalfHeight, 1.0);
    const double halfWidth = session().viewHalfWidth;
    session().updateCamera(0.0f, true);
    EXPECT_NEAR(session().focusX, 120.0 - halfWidth, 1e-6);
    EXPECT_LT(session().focusX, 118.0); // the focus stops short of the player
}

TEST_F(SessionCamera, EyeAndTargetWithShakeOnlyInPlainPlay) {
    makePlayer(2.0f, 3.0f, -1.0);
    Actor* quake = standing(9, ActorObject, 2.0f, 3.0f);
    quake->startCameraShake(10.0f, 0.25, 0.0f); // full strength at its own point
    setWorldTickSourceForTests([]() -> uint32_t { return 5000u; });
    world_->setClock(2.0f);
    session().updateCamera(0.0f, true);
    const double d = 33.0 + -1.0; // h + e
    const double sx = std::sin(2.0 * 701.0) * 0.25, sy = std::sin(2.0 * 743.0) * 0.25;
    EXPECT_NEAR(view_->cameraEye.x, 2.0 + sx, 1e-5);
    EXPECT_NEAR(view_->cameraEye.y, 3.0 - std::sin(0.5) * d + sy, 1e-5);
    EXPECT_NEAR(view_->cameraEye.z, -1.0 - std::cos(0.5) * d, 1e-5);
    EXPECT_NEAR(view_->cameraTarget.x, 2.0 + sx, 1e-5);
    EXPECT_NEAR(view_->cameraTarget.y, 3.0 + sy, 1e-5);
    EXPECT_NEAR(view_->cameraTarget.z, -1.0, 1e-6);

    struct Case {
        const char* name;
        void (*set)(SinglePlayer&);
    };
    const Case quiet[] = {
        {"menu", [](SinglePlayer& s) { s.menuOpen = 1; }},
        {"logbook", [](SinglePlayer& s) { s.logbookOpen = 1; }},
        {"inventory", [](SinglePlayer& s) { s.inventoryOpen = 1; }},
        {"conversation", [](SinglePlayer& s) { s.inConversation = 1; }},
        {"document", [](SinglePlayer& s) { s.documentPicture = "letter.png"; }},
        {"dead", [](SinglePlayer& s) { s.playerDead = 1; }},
    };
    for (const Case& c : quiet) {
        SCOPED_TRACE(c.name);
        SinglePlayer& s = session();
        s.menuOpen = s.logbookOpen = s.inventoryOpen = s.inConversation = s.playerDead = 0;
        s.documentPicture.clear();
        c.set(s);
        s.updateCamera(0.0f, true);
        EXPECT_NEAR(view_->cameraTarget.x, 2.0, 1e-6);
        EXPECT_NEAR(view_->cameraTarget.y, 3.0, 1e-6);
    }
}

// ---- the physics step ----

TEST_F(SessionCamera, PhysicsStepsOnlyWhenRunningAndMovesTheCameraOutsideTheEditor) {
    makePlayer(6.0f, 0.0f);
    int steps = 0;
    setPhysicsStepHookForTests([&](float) { ++steps; });

    server_update_physics(&session(), 0.05f, nullptr);
    EXPECT_EQ(steps, 2); // 0.025 + 0.025
    EXPECT_NEAR(session().focusX, 0.05 * 6.0 * 10.0, 1e-6);

    steps = 0;
    world_->setPaused(true);
    server_update_physics(&session(), 0.05f, nullptr);
    EXPECT_EQ(steps, 0);
    world_->setPaused(false);

    // With an editor the world is stepped only while the editor's physics is switched on.
    {
        Editor editor(nullptr, theView, currentWorld);
        server_update_physics(&session(), 0.05f, &editor);
        EXPECT_EQ(steps, 0);
        editor.physicsOn = true;
        server_update_physics(&session(), 0.05f, &editor);
        EXPECT_EQ(steps, 2);
        steps = 0;
    }

    // An editor world gets no camera from the session.
    world_->editorFlag = 1;
    session().focusX = -7.0;
    server_update_physics(&session(), 0.05f, nullptr);
    EXPECT_EQ(session().focusX, -7.0);
}

TEST_F(SessionCamera, EachTickRefreshesTheVisibleArea) {
    makePlayer(40.0f, 10.0f);
    session().updateCamera(0.0f, true); // the camera now looks at the player
    CameraBounds = CameraRect{};
    server_update_physics(&session(), 0.0f, nullptr);
    EXPECT_LT(CameraBounds.minX, 40.0f);
    EXPECT_GT(CameraBounds.maxX, 40.0f);
    EXPECT_LT(CameraBounds.minY, 10.0f);
    EXPECT_GT(CameraBounds.maxY, 10.0f);
}

} // namespace
} // namespace playframetest
