// The editor's camera (zoom, panning, tilt, the end of drags), the toolbar's area, and the
// fading of roofs over the screen's centre.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>

#include "EditorFixture.h"
#include "actor/BodyPart.h"

namespace editortest {
namespace {

// Each test opens an editor through the fixture's open(), sets camera fields or fakes input on
// view_, then calls updateCamera, updateRoofFading or isPointerOverToolbar directly and reads the
// results back from the editor and the view. Cases share one editor, so nextInputFrame is called
// between them to put each case's wheel turn, press or release in an input frame of its own.
// updateCamera(0.0f) is used where the eye and target only need placing, with no time passing,
// before a screen-to-world or roof check reads them.
class EditorCamera : public EditorFixture {};

TEST_F(EditorCamera, EachWheelUnitChangesTheDistanceByATenthWithinItsRange) {
    struct Case {
        float distance, wheel, expected;
        bool input;
    };
    // The wheel scales the distance linearly, not once per unit, then clamps it to 5..6000: 45
    // with +1 gives 45·0.9 = 40.5, 10 with +3 gives 10·0.7 = 7, 5.2 with +1 gives 4.68 and is
    // raised to 5, 5900 with -2 gives 7080 and is cut to 6000, and 5 with +10 reaches 0 and is
    // raised to 5. With input disabled, the distance does not change.
    const Case cases[] = {
        {45.0f, 1.0f, 40.5f, true},     {45.0f, -1.0f, 49.5f, true}, {10.0f, 3.0f, 7.0f, true},
        {5.2f, 1.0f, 5.0f, true},       {5900.0f, -2.0f, 6000.0f, true}, {5.0f, 10.0f, 5.0f, true},
        {45.0f, 1.0f, 45.0f, false},
    };
    Editor& e = open();
    for (const Case& c : cases) {
        e.cameraDistance = c.distance;
        view_->setInputEnabled(c.input);
        view_->wheel = c.wheel;
        e.updateCamera(kFrame);
        EXPECT_FLOAT_EQ(e.cameraDistance, c.expected) << c.distance << " " << c.wheel;
        nextInputFrame();
    }
}

TEST_F(EditorCamera, PageUpAndPageDownTiltWithinTheirRangeAndPlaceTheEye) {
    Editor& e = open();
    e.cameraX = 4.0f;
    e.cameraY = -3.0f;
    holdKey(0x22, true);  // Page Down
    // Holding Page Down for a quarter second raises the tilt by exactly 0.25, one radian per
    // second held.
    e.updateCamera(0.25f);
    EXPECT_EQ(e.cameraTilt, 0.25f);
    // Two hundred frames are more than enough to reach the cap, so the tilt must stop at
    // kMaxCameraTilt and not pass it.
    for (int i = 0; i < 200; ++i) e.updateCamera(kFrame);
    EXPECT_EQ(e.cameraTilt, Editor::kMaxCameraTilt);
    EXPECT_FLOAT_EQ(view_->cameraEye.x, 4.0f);
    // The eye stays the camera distance (45, as open() leaves it) from the target along the tilt:
    // at tilt t it moves sin(t)·45 toward negative y and sits at z = -cos(t)·45, on the negative-z
    // side of the ground.
    EXPECT_FLOAT_EQ(view_->cameraEye.y, -3.0f - std::sin(Editor::kMaxCameraTilt) * 45.0f);
    EXPECT_FLOAT_EQ(view_->cameraEye.z, -std::cos(Editor::kMaxCameraTilt) * 45.0f);
    EXPECT_FLOAT_EQ(view_->cameraTarget.x, 4.0f);
    EXPECT_FLOAT_EQ(view_->cameraTarget.y, -3.0f);
    EXPECT_EQ(view_->cameraTarget.z, 0.0f);
    holdKey(0x22, false);
    holdKey(0x21, true);  // Page Up
    for (int i = 0; i < 200; ++i) e.updateCamera(kFrame);
    // Page Up brings the tilt back down to zero and no lower, which puts the eye straight above
    // the target.
    EXPECT_EQ(e.cameraTilt, 0.0f);
    EXPECT_FLOAT_EQ(view_->cameraEye.y, -3.0f) << "straight down";
    holdKey(0x21, false);
}

TEST_F(EditorCamera, PanningKeepsTheGrabbedGroundPointUnderTheMouse) {
    Editor& e = open();
    e.cameraTilt = 0.4f;
    // Places the tilted camera first, so grabbed is the ground point (z = 0) under pixel 600,300
    // as the pan begins.
    e.updateCamera(0.0f);
    view_->setMouseForTests(600, 300);
    const vmath::Vector3 grabbed = view_->screenToWorld(600.0f, 300.0f, 0.0f);
    pressRight();
    // A right press with nothing selected starts a pan.
    e.updateCamera(kFrame);
    ASSERT_EQ(e.dragMode, kDragPan);
    nextInputFrame();
    // The moves include a one-pixel step from 420 to 421, so even small motions must keep the
    // grabbed point within 1e-3.
    for (auto [x, y] : {std::pair{700, 380}, {420, 200}, {421, 200}}) {
        view_->setMouseForTests(x, y);
        e.updateCamera(kFrame);
        const vmath::Vector3 under = view_->screenToWorld(static_cast<float>(x), static_cast<float>(y), 0.0f);
        EXPECT_NEAR(under.x, grabbed.x, 1e-3) << x;
        EXPECT_NEAR(under.y, grabbed.y, 1e-3) << x;
        nextInputFrame();
    }
    releaseRight();
    e.updateCamera(kFrame);
    EXPECT_EQ(e.dragMode, kDragNone);
}

TEST_F(EditorCamera, ARightOrMiddleReleaseEndsAnyDrag) {
    Editor& e = open();
    // Every drag mode is ended by a right release and by a middle release alike.
    for (int32_t mode : {kDragMove, kDragRotate, kDragPan, kDragBox}) {
        for (bool middle : {false, true}) {
            e.dragMode = mode;
            if (middle) releaseMiddle();
            else releaseRight();
            e.updateCamera(kFrame);
            EXPECT_EQ(e.dragMode, kDragNone) << mode << (middle ? " middle" : " right");
            nextInputFrame();
        }
    }
    e.dragMode = kDragBox;  // a left release is the mouse handler's
    view_->leftReleased = true;
    e.updateCamera(kFrame);
    EXPECT_EQ(e.dragMode, kDragBox);
}

TEST_F(EditorCamera, ARightPressPansOnlyWithNothingSelectedAndTheMiddleAlways) {
    struct Case {
        const char* name;
        bool single, multiple, middle;
        bool pans;
    };
    const Case cases[] = {
        {"right, nothing selected", false, false, false, true},
        {"right, one actor selected", true, false, false, false},
        {"right, a multiple selection", false, true, false, false},
        {"middle, one actor selected", true, false, true, true},
    };
    Editor& e = open();
    Actor* rock = put(1, ActorObject, 0.0f, 0.0f);
    for (const Case& c : cases) {
        // Each case resets the drag and both selections, so its result depends only on its own
        // flags.
        e.dragMode = kDragNone;
        e.holdSelected(c.single ? rock : nullptr);
        e.multiSelection.clear();
        if (c.multiple) e.multiSelection = {1};
        view_->setMouseForTests(321, 123);
        if (c.middle) pressMiddle();
        else pressRight();
        e.updateCamera(kFrame);
        EXPECT_EQ(e.dragMode, c.pans ? kDragPan : kDragNone) << c.name;
        // A pan anchors at the pixel where the press happened.
        if (c.pans) {
            EXPECT_EQ(e.dragAnchorX, 321.0f) << c.name;
            EXPECT_EQ(e.dragAnchorY, 123.0f) << c.name;
        }
        nextInputFrame();
        // Two input frames with both buttons up come between cases, so no case starts with a
        // button still held.
        view_->rightDown = view_->middleDown = false;
        nextInputFrame();
    }
}

TEST_F(EditorCamera, ThePointerIsOverTheToolbarRowOrTheLowerRightCorner) {
    Editor& e = open();
    const int w = view_->width(), h = view_->height();
    // The toolbar row takes y 0 through 25 (27 is outside). The corner is a 31-pixel square: x and
    // y must both be at least w-31 and h-31, so w-32 or h-32 falls outside it.
    const struct {
        int x, y;
        bool over;
    } cases[] = {
        {100, 0, true},  {100, 25, true},     {100, 27, false},       {w - 1, h - 1, true},
        {w - 32, h - 1, false}, {w - 31, h - 31, true}, {w - 31, h - 32, false}, {w / 2, h / 2, false},
    };
    for (const auto& c : cases) {
        view_->setMouseForTests(c.x, c.y);
        EXPECT_EQ(e.isPointerOverToolbar(), c.over) << c.x << "," << c.y;
    }
}


TEST_F(EditorCamera, RoofsOverTheCentreFadeOutWithinAQuarterSecondWhileTheEyeIsInTheirBand) {
    Editor& e = open();
    Actor* over = roofAt(*world, 1, 0.0f, 0.0f);
    Actor* aside = roofAt(*world, 2, 40.0f, 0.0f);
    // Being of terrain type gives the wall no roof, so updateRoofFading must leave its fade factor
    // alone.
    Actor* wall = put(3, ActorTerrain, 0.0f, 0.0f);  // no roof: never fades
    e.cameraX = e.cameraY = 0.0f;

    // Far above the roof: nothing hides.
    e.cameraDistance = 200.0f;
    // A distance of 200 keeps the eye out of the roofs' band.
    e.updateCamera(0.0f);
    e.updateRoofFading(kFrame);
    EXPECT_FALSE(e.roofsHidden);
    EXPECT_EQ(over->fadeFactor, 1.0f);

    // Close: every roof fades out, done after 0.25 seconds.
    e.cameraDistance = 10.0f;
    e.updateCamera(0.0f);
    // Fifteen frames leave the fade above zero, and the sixteenth makes 16·kFrame, the quarter
    // second, and ends it.
    for (int i = 0; i < 15; ++i) {
        e.updateRoofFading(kFrame);
        EXPECT_TRUE(e.roofsHidden);
        EXPECT_GT(over->fadeFactor, 0.0f) << "still fading after " << i + 1 << " frames";
    }
    e.updateRoofFading(kFrame);  // the 16th frame: 0.25 s
    EXPECT_EQ(over->fadeFactor, 0.0f);
    EXPECT_EQ(aside->fadeFactor, 0.0f) << "every roof fades, not only the one in view";
    EXPECT_EQ(wall->fadeFactor, 1.0f);

    // The centre leaves the roof: they come back.
    e.cameraX = 20.0f;
    e.updateCamera(0.0f);
    // Sixteen frames with the centre 20 units off the roof are enough to bring the fade back to 1.
    for (int i = 0; i < 16; ++i) e.updateRoofFading(kFrame);
    EXPECT_FALSE(e.roofsHidden);
    EXPECT_EQ(over->fadeFactor, 1.0f);
}

} // namespace
} // namespace editortest
