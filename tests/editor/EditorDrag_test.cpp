// Moving and rotating the selection with the mouse: the 48-pixel circle between moving and
// rotating, Ctrl's grid and angle steps for one actor and for a group, a terrain's vertex on
// the grid, joints' target angles and held actors.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "EditorInputFixture.h"
#include "actor/ActorRecords.h"

namespace {

using editortest::EditorInput;

constexpr double kDragPi = 3.14159265358979323846;

class EditorDrag : public EditorInput {
protected:
    // The pixel of a ground point.
    std::pair<int, int> pixelAt(float x, float y) {
        int px = 0, py = 0;
        pixelOfGround(x, y, px, py);
        return {px, py};
    }
    // A drag of the selection from the press pixel to the end pixel, Ctrl held through it when asked.
    void dragWith(bool ctrl, int fromX, int fromY, int toX, int toY) {
        if (ctrl) holdControl(true);
        drag(fromX, fromY, toX, toY);
        if (ctrl) holdControl(false);
    }
    static bool onGrid(float value) { return std::fmod(static_cast<double>(value), 0.5) == 0.0; }
};

TEST_F(EditorDrag, APressInsideTheCircleMovesAndOutsideItRotates) {
    Actor* crate = atPixel(1, ActorObject, 640, 400);
    const float x0 = crate->x, y0 = crate->y;
    struct Case {
        const char* what;
        int pressDx, pressDy, endDx, endDy;
        bool rotates;
        float degrees;  // when it rotates
    };
    const Case cases[] = {
        {"30 pixels off: moves", 30, 0, 130, 60, false, 0.0f},
        {"exactly 48 pixels off: still moves", 48, 0, 148, -70, false, 0.0f},
        {"49 pixels off: rotates, right to below is three quarters", 49, 0, 0, 49, true, 270.0f},
        {"from above to the left is a quarter", 0, -60, -60, 0, true, 90.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        crate->setPosition(x0, y0);
        crate->setAngle(0.0f);
        editor->selectActor(crate);
        // The ground points at the actor's height under the press and the end.
        const float z = crate->getElevation();
        const vmath::Vector3 grabbed = groundAt(640 + c.pressDx, 400 + c.pressDy, z);
        const vmath::Vector3 dropped = groundAt(640 + c.endDx, 400 + c.endDy, z);
        dragWith(false, 640 + c.pressDx, 400 + c.pressDy, 640 + c.endDx, 400 + c.endDy);
        EXPECT_EQ(editor->dragMode, kDragNone);
        ASSERT_TRUE(isSelected(crate));
        if (c.rotates) {
            EXPECT_FLOAT_EQ(crate->x, x0);
            EXPECT_FLOAT_EQ(crate->y, y0);
            EXPECT_NEAR(crate->getAngleDegrees(), c.degrees, 1e-3);
        } else {
            // The offset between the actor and the grabbed ground point is kept.
            EXPECT_NEAR(crate->x, x0 + (dropped.x - grabbed.x), 1e-4);
            EXPECT_NEAR(crate->y, y0 + (dropped.y - grabbed.y), 1e-4);
            EXPECT_EQ(crate->angle, 0.0f);
        }
    }
}

TEST_F(EditorDrag, CtrlMovesOneActorOnTheGridAndTurnsItInWholeStepsOfItsAngle) {
    Actor* crate = placed(1, ActorObject, 0.1f, 0.1f);
    editor->selectActor(crate);
    int px = 0, py = 0;
    pixelOf(crate, px, py);
    // Grabbed at its own pixel and dropped about (3.1, -1.1) further.
    const vmath::Vector3 grabbed = groundAt(px, py);
    const auto [ex, ey] = pixelAt(grabbed.x + 3.1f, grabbed.y - 1.1f);
    dragWith(true, px, py, ex, ey);
    EXPECT_EQ(crate->x, 3.0f);
    EXPECT_EQ(crate->y, -1.0f);
    crate->setPosition(0.1f, 0.1f);
    dragWith(false, px, py, ex, ey);
    EXPECT_NEAR(crate->x, 3.2f, 0.1f);
    EXPECT_NEAR(crate->y, -1.0f, 0.1f);
    EXPECT_FALSE(onGrid(crate->x) && onGrid(crate->y));

    // Rotating: pressed 100 pixels to the right (the mouse angle 90), dragged around.
    struct Turn {
        const char* what;
        float startDegrees;
        double mouseDegrees;  // where the drag ends, in the handler's mouse angle
        bool ctrl;
        float expected;
        double tolerance;
    };
    const Turn turns[] = {
        {"40 degrees from 10 is 50", 10.0f, 130.0, false, 50.0f, 1.0},
        {"with Ctrl 50 falls to the step of 45, not 10 plus steps", 10.0f, 130.0, true, 45.0f, 1e-4},
        {"with Ctrl -30 goes towards zero, to -22.5", 0.0f, 60.0, true, -22.5f, 1e-4},
        {"with Ctrl 95 is 90", 0.0f, 185.0, true, 90.0f, 1e-4},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.what);
        crate->setAngleDegrees(t.startDegrees);
        pixelOf(crate, px, py);
        // The handler's mouse angle a = atan2(P.x - mouse x, P.y - mouse y) + 180 degrees.
        const double inner = (t.mouseDegrees - 180.0) * kDragPi / 180.0;
        const int endX = px - static_cast<int>(std::lround(100.0 * std::sin(inner)));
        const int endY = py - static_cast<int>(std::lround(100.0 * std::cos(inner)));
        dragWith(t.ctrl, px + 100, py, endX, endY);
        EXPECT_NEAR(crate->getAngleDegrees(), t.expected, t.tolerance);
    }
}

TEST_F(EditorDrag, AGroupMovesByGridStepsAndTurnsAboutItsCentreInStepsOfAnEighthPi) {
    Actor* left = placed(1, ActorObject, -2.0f, 0.0f);
    Actor* right = placed(2, ActorBot, 2.0f, 0.0f);
    left->linkedIds = {4};
    right->linkedIds = {4};
    editor->selectActor(left);
    ASSERT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2}));
    auto place = [&] {
        left->setPosition(-2.0f, 0.0f);
        right->setPosition(2.0f, 0.0f);
        left->setAngle(0.0f);
        right->setAngle(0.0f);
    };

    // Moving: pressed near the centre's pixel, dragged about (3.1, -1.1) with Ctrl.
    const auto [cx, cy] = pixelAt(0.0f, 0.0f);
    const vmath::Vector3 grabbed = groundAt(cx + 5, cy + 5);
    const auto [mx, my] = pixelAt(grabbed.x + 3.1f, grabbed.y - 1.1f);
    dragWith(true, cx + 5, cy + 5, mx, my);
    EXPECT_EQ(left->x, 1.0f);
    EXPECT_EQ(left->y, -1.0f);
    EXPECT_EQ(right->x, 5.0f);
    EXPECT_EQ(right->y, -1.0f);
    EXPECT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2})) << "the group stays selected";

    // Turning: pressed at (-10, 0), far outside the centre's circle, where the mouse's angle
    // around the centre is 0; dragged round to the end angle (the mouse at minus the
    // direction of that angle).
    struct Turn {
        const char* what;
        double endAngle;  // of the mouse around the centre, radians
        bool ctrl;
        double turn;      // of the group
        double tolerance;
    };
    const Turn turns[] = {
        {"a quarter clockwise", -kDragPi / 2, false, -kDragPi / 2, 0.01},
        {"with Ctrl -0.5 is one step of -pi/8", -0.5, true, -0.39269909262657166, 1e-5},
        {"with Ctrl 0.3 is no step: nothing turns", 0.3, true, 0.0, 0.0},
        {"with Ctrl 1.7 is four steps", 1.7, true, 4 * 0.39269909262657166, 1e-5},
    };
    for (const Turn& t : turns) {
        SCOPED_TRACE(t.what);
        place();
        const auto [sx, sy] = pixelAt(-10.0f, 0.0f);
        const auto [ex, ey] = pixelAt(static_cast<float>(-10.0 * std::cos(t.endAngle)),
                                      static_cast<float>(-10.0 * std::sin(t.endAngle)));
        dragWith(t.ctrl, sx, sy, ex, ey);
        EXPECT_NEAR(left->x, -2.0 * std::cos(t.turn), t.tolerance + 1e-5);
        EXPECT_NEAR(left->y, -2.0 * std::sin(t.turn), t.tolerance + 1e-5);
        EXPECT_NEAR(right->x, 2.0 * std::cos(t.turn), t.tolerance + 1e-5);
        EXPECT_NEAR(right->y, 2.0 * std::sin(t.turn), t.tolerance + 1e-5);
        EXPECT_NEAR(left->angle, t.turn, t.tolerance + 1e-6);
        EXPECT_NEAR(right->angle, t.turn, t.tolerance + 1e-6);
    }
}

TEST_F(EditorDrag, JointTargetsTurnOppositeForOneActorAndForAGroup) {
    Actor* arm = placed(1, ActorObject, -2.0f, 0.0f);
    Actor* post = placed(2, ActorObject, 2.0f, 0.0f);
    ActorJoint hinge;
    hinge.kind = JointRevolute;
    hinge.partnerId = 2;
    hinge.springAngle = 0.25f;
    arm->addJointRecord(hinge);
    ASSERT_EQ(arm->joints.size(), 1u);

    // One actor turned by a quarter (Ctrl: 95 degrees is 90): its target turns back by it.
    editor->selectActor(arm);
    int px = 0, py = 0;
    pixelOf(arm, px, py);
    const double inner = (185.0 - 180.0) * kDragPi / 180.0;
    dragWith(true, px + 100, py, px - static_cast<int>(std::lround(100.0 * std::sin(inner))),
             py - static_cast<int>(std::lround(100.0 * std::cos(inner))));
    ASSERT_NEAR(arm->getAngleDegrees(), 90.0, 1e-4);
    ASSERT_EQ(arm->joints.size(), 1u);
    EXPECT_NEAR(arm->joints[0]->springAngle, 0.25 - 90 * 0.017453292, 1e-5);

    // The two as a group turned by a quarter the other way round (Ctrl: four steps of pi/8):
    // the target turns with the group.
    editor->deselectAll();
    arm->setAngle(0.0f);
    arm->joints[0]->springAngle = 0.25f;
    arm->linkedIds = {1};
    post->linkedIds = {1};
    editor->selectActor(arm);
    ASSERT_EQ(editor->multiSelection.size(), 2u);
    int sx = 0, sy = 0, ex = 0, ey = 0;
    pixelOfGround(-10.0f, 0.0f, sx, sy);
    pixelOfGround(static_cast<float>(-10.0 * std::cos(1.7)), static_cast<float>(-10.0 * std::sin(1.7)), ex, ey);
    dragWith(true, sx, sy, ex, ey);
    ASSERT_NEAR(arm->angle, kDragPi / 2, 1e-5);
    ASSERT_EQ(arm->joints.size(), 1u);
    EXPECT_NEAR(arm->joints[0]->springAngle, 0.25 + kDragPi / 2, 1e-5);
}

TEST_F(EditorDrag, AHeldActorIsAttachedAgainWhereItNowStands) {
    Actor* holder = placed(1, ActorBot, 5.0f, 5.0f);
    Actor* lamp = placed(2, ActorObject, 0.0f, 0.0f);
    holder->addAttachment(*lamp, -5.0, -5.0, 0.0);
    ASSERT_EQ(lamp->holderId, 1);

    // Turned alone by a quarter: the holder's entry takes the new turn.
    editor->selectActor(lamp);
    int px = 0, py = 0;
    pixelOf(lamp, px, py);
    const double inner = (185.0 - 180.0) * kDragPi / 180.0;
    dragWith(true, px + 100, py, px - static_cast<int>(std::lround(100.0 * std::sin(inner))),
             py - static_cast<int>(std::lround(100.0 * std::cos(inner))));
    EXPECT_EQ(lamp->holderId, 1);
    ASSERT_EQ(holder->attachments.size(), 1u);
    EXPECT_NEAR(holder->attachments[0].angleOffset, kDragPi / 2, 1e-5);

    // Moved alone: the entry takes the new offset.
    pixelOf(lamp, px, py);
    const vmath::Vector3 grabbed = groundAt(px, py);
    int ex = 0, ey = 0;
    pixelOfGround(grabbed.x + 3.1f, grabbed.y - 1.1f, ex, ey);
    dragWith(true, px, py, ex, ey);
    ASSERT_EQ(holder->attachments.size(), 1u);
    EXPECT_FLOAT_EQ(holder->attachments[0].offsetX, -2.0f);
    EXPECT_FLOAT_EQ(holder->attachments[0].offsetY, -6.0f);
}

TEST_F(EditorDrag, CtrlPutsTheTerrainVertexNearestTheMouseOnTheGrid) {
    struct Case {
        const char* what;
        float degrees;
        bool ctrl;
    };
    const Case cases[] = {
        {"square to the world", 0.0f, true},
        {"turned by 30 degrees", 30.0f, true},
        {"without Ctrl it follows the mouse freely", 0.0f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearWorld();
        Actor* rock = terrainAt(1, 0.3f, 0.2f, 1.25f);
        rock->setAngleDegrees(c.degrees);
        editor->selectActor(rock);
        ASSERT_TRUE(isSelected(rock));
        int px = 0, py = 0;
        pixelOf(rock, px, py);
        // Pressed towards the upper right corner, inside the circle; dragged about (3.1, 1.7).
        const int pressX = px + 20, pressY = py - 20;
        const vmath::Vector3 grabbed = groundAt(pressX, pressY, rock->getElevation());
        int ex = 0, ey = 0;
        pixelOfGround(grabbed.x + 3.1f, grabbed.y + 1.7f, ex, ey);
        dragWith(c.ctrl, pressX, pressY, ex, ey);

        // The outline vertex nearest to the mouse where the drag ended.
        const vmath::Matrix4 m = rock->getWorldMatrix();
        double best = std::numeric_limits<double>::max();
        vmath::Vector3 nearest{};
        for (const PolygonVertex& v : rock->getTerrainVertices().vertices) {
            const vmath::Vector3 w = vmath::transformCoord(vmath::Vector3{v.x, v.y, 0.0f}, m);
            int vx = 0, vy = 0;
            view_->worldToPixel(w, vx, vy);
            const double d = std::hypot(vx - ex, vy - ey);
            if (d < best) {
                best = d;
                nearest = w;
            }
        }
        if (!c.ctrl) {
            EXPECT_NEAR(rock->x, 3.4f, 0.1f);
            EXPECT_NEAR(rock->y, 1.9f, 0.1f);
        } else if (c.degrees == 0.0f) {
            EXPECT_TRUE(onGrid(nearest.x)) << nearest.x;
            EXPECT_TRUE(onGrid(nearest.y)) << nearest.y;
        } else {
            EXPECT_NEAR(nearest.x, std::round(nearest.x * 2.0) / 2.0, 1e-4);
            EXPECT_NEAR(nearest.y, std::round(nearest.y * 2.0) / 2.0, 1e-4);
        }
    }
}

}  // namespace
