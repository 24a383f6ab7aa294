// The editor's overlays through a fixed camera (straight down from 60 units over the
// origin): each type's marker, the item pulse, light circles, the multiple selection, the
// selection's circle and handle, the box and the Ctrl grid.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>

#include "EditorFixture.h"
#include "actor/ActorRecords.h"
#include "graphics/KeyCodes.h"
#include "support/PictureFiles.h"
#include "support/TempFolder.h"

namespace editortest {
namespace {

// Puts the camera straight down from 60 units over the origin and drains what setup drew, so each
// test's overlays() call returns only the commands of its own drawOverlays pass.
class EditorOverlays : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        Editor& e = open();
        e.cameraX = e.cameraY = 0.0f;
        e.cameraDistance = 60.0f;
        // The camera fields take effect through updateCamera, and the visible area is refreshed
        // after it, so the on-screen checks below use this camera and not the one open() left.
        e.updateCamera(0.0f);
        view_->updateVisibleArea();
        // Discards the commands gathered while opening, which would otherwise show up in the first
        // overlays() of every test.
        takeOverlays();
    }
    // Draws once and hands back just that draw's commands, so two calls in a row give two
    // independent lists.
    std::vector<GuiDrawCommand> overlays() {
        editor->drawOverlays();
        return takeOverlays();
    }
    // Centre and half size in pixels of a Rect command.
    struct Square {
        float x, y, half;
    };
    // Rect points are fractions of the screen, scaled here to pixels; e.g. corners at x 0.49 and
    // 0.51 on a 1280 wide view give centre 640 and half size 12.8.
    Square squareOf(const GuiDrawCommand& c) const {
        return Square{(c.points[0].x + c.points[1].x) * 0.5f * width(), (c.points[0].y + c.points[1].y) * 0.5f * height(),
                      (c.points[1].x - c.points[0].x) * 0.5f * width()};
    }
};

// Each case stands alone at (3, -2): one elevation line from the actor's pixel down to its floor's
// pixel, then a square of the listed half size and colours unless it is terrain, and a centred
// number only for bots given an auto difficulty.
TEST_F(EditorOverlays, EachTypeHasItsMarker) {
    struct Case {
        const char* name;
        int32_t type;
        void (*setUp)(Actor&);
        bool square;
        float half;
        uint32_t fill, outline;
        const char* number;  // drawn on the marker, or null
    };
    const Case cases[] = {
        {"object", ActorObject, [](Actor&) {}, true, 2.0f, 0xFFFFFF00u, 0xFF000000u, nullptr},
        {"item", ActorItem, [](Actor&) {}, true, 2.0f, 0xFFFF00FFu, 0xFF000000u, nullptr},
        {"terrain", ActorTerrain, [](Actor&) {}, false, 0.0f, 0, 0, nullptr},
        {"bot", ActorBot, [](Actor&) {}, true, 5.0f, 0xFF00FFFFu, 0xFF000000u, nullptr},
        {"bot of auto difficulty 2", ActorBot, [](Actor& a) { a.autoDifficulty = 2; }, true, 5.0f, 0xFF669900u,
         0xFF000000u, "2"},
        {"bot of auto difficulty 6", ActorBot, [](Actor& a) { a.autoDifficulty = 6; }, true, 5.0f, 0xFFFF0000u,
         0xFF000000u, "6"},
        {"dark light", ActorLight,
         [](Actor& a) {
             // The fill is the light's own colour, 20, 30, 40 becoming 0x14, 0x1E, 0x28; this dark
             // one gets a white outline where the bright one below gets black.
             a.lightRed = 20, a.lightGreen = 30, a.lightBlue = 40;
         },
         true, 4.0f, 0xFF141E28u, 0xFFFFFFFFu, nullptr},
        {"bright light", ActorLight,
         [](Actor& a) {
             // 200, 100, 90 appear as 0xC8, 0x64, 0x5A in the expected fill.
             a.lightRed = 200, a.lightGreen = 100, a.lightBlue = 90;
         },
         true, 4.0f, 0xFFC8645Au, 0xFF000000u, nullptr},
    };
    int32_t id = 1;
    for (const Case& c : cases) {
        // A fresh id per case, since the previous case's actor is removed at the end of the loop.
        Actor* actor = put(id++, c.type, 3.0f, -2.0f);
        c.setUp(*actor);
        const std::vector<GuiDrawCommand> commands = overlays();
        float px = 0.0f, py = 0.0f, gx = 0.0f, gy = 0.0f;
        // The line is checked at both ends: its start x against the actor's pixel at its
        // elevation, its end y against the pixel of the floor under it.
        pixelOf({3.0f, -2.0f, actor->getElevation()}, px, py);
        pixelOf({3.0f, -2.0f, world->getFloorHeightAt(3.0f, -2.0f)}, gx, gy);

        const auto lines = ofKind(commands, GuiDrawKind::Line);
        ASSERT_EQ(lines.size(), 1u) << c.name << ": the elevation line";
        EXPECT_EQ(lines[0].color, 0x80FFFFFFu) << c.name;
        EXPECT_FLOAT_EQ(lines[0].points[0].x * width(), px) << c.name;
        EXPECT_FLOAT_EQ(lines[0].points[1].y * height(), gy) << c.name;

        const auto rects = ofKind(commands, GuiDrawKind::Rect);
        ASSERT_EQ(rects.size(), c.square ? 1u : 0u) << c.name;
        if (c.square) {
            const Square s = squareOf(rects[0]);
            EXPECT_NEAR(s.x, px, 1e-3) << c.name;
            EXPECT_NEAR(s.y, py, 1e-3) << c.name;
            EXPECT_NEAR(s.half, c.half, 1e-3) << c.name;
            EXPECT_EQ(rects[0].color, c.fill) << c.name;
            EXPECT_EQ(rects[0].outlineColor, c.outline) << c.name;
        }
        const auto texts = ofKind(commands, GuiDrawKind::Text);
        ASSERT_EQ(texts.size(), c.number ? 1u : 0u) << c.name;
        if (c.number) {
            EXPECT_EQ(texts[0].text, c.number);
            EXPECT_EQ(texts[0].outlineColor, 0xFF000000u) << "black";
            EXPECT_TRUE(texts[0].centerX && texts[0].centerY);
        }
        world->removeActor(actor);  // no longer pickable: the next case is alone
    }
}

// An actor far off the screen and one that is not visible produce no commands at all, not even an
// elevation line; one visible actor at the origin adds exactly one square.
TEST_F(EditorOverlays, OnlyPickableActorsOnTheScreenAreMarked) {
    put(1, ActorObject, 500.0f, 0.0f);                  // far off the screen
    put(2, ActorObject, 0.0f, 0.0f)->visible = 0;       // not pickable
    EXPECT_TRUE(overlays().empty());
    put(3, ActorObject, 0.0f, 0.0f);
    EXPECT_EQ(ofKind(overlays(), GuiDrawKind::Rect).size(), 1u);
}

// Markers are skipped early for actors whose ground point is far off the screen; an actor
// sunk below the ground, or standing in a pit, is seen nearer the centre than its ground
// point and must keep its marker. Each case's ground point lies beyond the right edge.
TEST_F(EditorOverlays, ActorsSeenOnTheScreenBelowOffScreenGroundKeepTheirMarkers) {
    // Pixels per unit at height 0, from the origin's pixel to the pixel of x = 1; e.g. 640 and 660
    // give 20, so (1280 - 640) / 20 = 32 units to the edge and the ground point sits at 33.28, 4%
    // past it.
    float edgeX = 0.0f, unused = 0.0f;
    pixelOf({1.0f, 0.0f, 0.0f}, edgeX, unused);
    float centreX = 0.0f;
    pixelOf({0.0f, 0.0f, 0.0f}, centreX, unused);
    const float unitsToEdge = (width() - centreX) / (edgeX - centreX);  // at height 0
    const float groundX = unitsToEdge * 1.04f;
    struct Case {
        const char* name;
        double altitude;
        float pit;  // floor height around the actor (heights grow downward)
        bool marked;
    };
    const Case cases[] = {
        {"on the ground beyond the edge", 0.0, 0.0f, false},
        {"sunk 20 units below the ground", -20.0, 0.0f, true},
        {"standing in a pit 8 deep", 0.0, 8.0f, true},
    };
    for (const Case& c : cases) {
        Actor* actor = put(1, ActorObject, groundX, 0.0f);
        actor->altitude = c.altitude;
        // The floor under the actor is raised only for the pit case and put back to 0 below,
        // because every case reuses the same spot.
        if (c.pit != 0.0f) world->setFloorHeight(groundX, 0.0f, 3, c.pit);
        float px = 0.0f, py = 0.0f;
        pixelOf({actor->x, actor->y, actor->getElevation()}, px, py);
        // Guards the geometry: if the camera changed so that a case no longer lands where its name
        // says, the test stops here instead of failing on the marker count.
        ASSERT_EQ(px > 0.0f && px < width(), c.marked) << c.name << ": the case puts the actor " << px;
        EXPECT_EQ(ofKind(overlays(), GuiDrawKind::Rect).size(), c.marked ? 1u : 0u) << c.name;
        if (c.pit != 0.0f) world->setFloorHeight(groundX, 0.0f, 3, 0.0f);
        world->removeActor(actor);
    }
}

// Items of the selected item's type pulse in size and blue; free ones keep red in their fill,
// while owned ones and ones a bot holds through an attachment lose it; other types and the holder
// keep their usual markers.
TEST_F(EditorOverlays, ASelectedItemMakesItsTypePulseAndMarksOwnedOrHeldOnesBlue) {
    Actor* chosen = put(1, ActorItem, -4.0f, 0.0f);
    Actor* free = put(2, ActorItem, -2.0f, 0.0f);
    Actor* owned = put(3, ActorItem, 0.0f, 0.0f);
    Actor* held = put(4, ActorItem, 2.0f, 0.0f);
    Actor* other = put(5, ActorItem, 4.0f, 0.0f);
    Actor* holder = put(6, ActorBot, 6.0f, 0.0f);
    for (Actor* item : {chosen, free, owned, held}) item->itemTypeId = 7;
    other->itemTypeId = 8;
    owned->ownerId = 6;
    ActorAttachment attachment;
    attachment.actorId = 4;
    holder->attachments.push_back(attachment);
    // The amount starts out of step with the count on purpose; the last check shows that drawing
    // the overlays sets it to 12.
    free->itemCount = 12;
    free->itemAmount = 1.0;
    editor->holdSelected(chosen);
    editor->pointerFree = false;  // no selection circle in the way
    editor->editorTime = 0.3f;

    // The pulse phase is four times the editor time: 0.3 gives sin(1.2), about 0.932, so blue is
    // (1.932 * 127) truncated to 245 and the half size is about 11.73.
    const float pulse = std::sin(1.2f);
    const uint32_t blue = static_cast<uint32_t>((pulse + 1.0f) * 127.0f);
    const auto rects = ofKind(overlays(), GuiDrawKind::Rect);
    ASSERT_EQ(rects.size(), 6u);  // in table order
    const struct {
        const char* name;
        float half;
        uint32_t fill;
    } expected[] = {
        {"the selected item", 8.0f + 4.0f * pulse, 0xFFFF0000u | blue},
        {"a free item of its type", 8.0f + 4.0f * pulse, 0xFFFF0000u | blue},
        {"an owned one", 8.0f + 4.0f * pulse, 0xFF000000u | blue},
        {"a held one", 8.0f + 4.0f * pulse, 0xFF000000u | blue},
        {"another type", 2.0f, 0xFFFF00FFu},
        {"the holder", 5.0f, 0xFF00FFFFu},
    };
    for (size_t i = 0; i < rects.size(); ++i) {
        EXPECT_NEAR(squareOf(rects[i]).half, expected[i].half, 1e-3) << expected[i].name;
        EXPECT_EQ(rects[i].color, expected[i].fill) << expected[i].name;
    }
    EXPECT_EQ(free->itemAmount, 12.0) << "the count copy follows the count";
}

// Circles appear only once a light is selected; the selected light's is opaque in its colour,
// every other light's is at alpha 0x80.
TEST_F(EditorOverlays, ASelectedLightShowsEveryLightsArea) {
    Actor* chosen = put(1, ActorLight, 0.0f, 0.0f);
    Actor* other = put(2, ActorLight, 5.0f, 5.0f);
    chosen->lightRed = 255, chosen->lightGreen = 0, chosen->lightBlue = 0, chosen->lightArea = 4.0;
    other->lightRed = 0, other->lightGreen = 0, other->lightBlue = 255, other->lightArea = 2.5;
    EXPECT_TRUE(ofKind(overlays(), GuiDrawKind::Circle).empty()) << "no light selected";

    editor->holdSelected(chosen);
    // Keeps the selection circle out, so only the two light circles are counted.
    editor->pointerFree = false;
    const auto circles = ofKind(overlays(), GuiDrawKind::Circle);
    ASSERT_EQ(circles.size(), 2u);
    float cx, cy, ex, ey;
    pixelOf({0.0f, 0.0f, chosen->getElevation()}, cx, cy);
    pixelOf({4.0f, 0.0f, chosen->getElevation()}, ex, ey);
    EXPECT_EQ(circles[0].color, 0xFFFF0000u);
    // The radius is stored as a screen-width fraction in the second point and equals the pixel
    // distance from the light to a point lightArea units east of it: (4, 0) for the first, (7.5,
    // 5) for the second.
    EXPECT_NEAR(circles[0].points[1].x * width(), std::hypot(ex - cx, ey - cy), 1e-3);
    pixelOf({5.0f, 5.0f, other->getElevation()}, cx, cy);
    pixelOf({7.5f, 5.0f, other->getElevation()}, ex, ey);
    EXPECT_EQ(circles[1].color, 0x800000FFu);
    EXPECT_NEAR(circles[1].points[1].x * width(), std::hypot(ex - cx, ey - cy), 1e-3);
}

TEST_F(EditorOverlays, ScriptedActorsCarryTheScriptIcon) {
    testsupport::writeFile(root_ + "/mainmod/graphics/default.png", testsupport::solidPng(4, 4, 255, 255, 255, 255));
    put(1, ActorObject, 1.0f, 1.0f)->mapScripts.push_back(MapScript{});
    put(2, ActorObject, -1.0f, 1.0f);
    put(3, ActorTerrain, 0.0f, -1.0f)->mapScripts.push_back(MapScript{});
    const auto images = ofKind(overlays(), GuiDrawKind::Image);
    ASSERT_EQ(images.size(), 1u) << "the scripted object only; terrain gets nothing but its line";
    // The one image is drawn with the editor's script icon texture.
    EXPECT_EQ(images[0].texture, editor->icons[kIconScript]);
}

// Only ids 1 and 2 are marked, both white with half size 2 whatever their type, and neither gets
// an elevation line.
TEST_F(EditorOverlays, AMultipleSelectionShowsOnlyItsActorsInWhiteAndItsCentreCircle) {
    put(1, ActorBot, -2.0f, 0.0f);
    put(2, ActorLight, 4.0f, 2.0f);
    put(3, ActorObject, 0.0f, 5.0f);
    editor->multiSelection = {1, 2};
    const std::vector<GuiDrawCommand> commands = overlays();
    const auto rects = ofKind(commands, GuiDrawKind::Rect);
    ASSERT_EQ(rects.size(), 2u);
    for (const GuiDrawCommand& r : rects) {
        EXPECT_EQ(r.color, 0xFFFFFFFFu);
        EXPECT_EQ(r.outlineColor, 0xFF000000u);
        EXPECT_NEAR(squareOf(r).half, 2.0f, 1e-3);
    }
    EXPECT_TRUE(ofKind(commands, GuiDrawKind::Line).empty()) << "no elevation lines";
    const auto circles = ofKind(commands, GuiDrawKind::Circle);
    ASSERT_EQ(circles.size(), 1u);
    float cx, cy;
    // The circle's centre is the mean of the members' positions: (-2 + 4) / 2 = 1 and (0 + 2) / 2
    // = 1, at height 0, with a 48 pixel radius.
    pixelOf({1.0f, 1.0f, 0.0f}, cx, cy);
    EXPECT_EQ(circles[0].color, 0xB2FF0000u);
    EXPECT_NEAR(circles[0].points[0].x * width(), cx, 1e-3);
    EXPECT_NEAR(circles[0].points[0].y * height(), cy, 1e-3);
    EXPECT_NEAR(circles[0].points[1].x * width(), 48.0f, 1e-3);

    // Without a free pointer the group circle goes away.
    editor->pointerFree = false;
    EXPECT_TRUE(ofKind(overlays(), GuiDrawKind::Circle).empty());
}

// The handle turns with the actor's angle, 48 pixels from its pixel: up at 0, left at a quarter
// turn, down at a half turn; it is the second Rect, after the marker.
TEST_F(EditorOverlays, TheSelectedActorHasTheMoveCircleAndItsRotationHandle) {
    Actor* rock = put(1, ActorObject, 2.0f, 1.0f);
    editor->holdSelected(rock);
    float px, py;
    pixelOf({2.0f, 1.0f, rock->getElevation()}, px, py);
    const struct {
        float angle;
        float dx, dy;  // where the handle lies from the actor's pixel
    } cases[] = {{0.0f, 0.0f, -48.0f}, {static_cast<float>(M_PI / 2), -48.0f, 0.0f}, {static_cast<float>(M_PI), 0.0f, 48.0f}};
    for (const auto& c : cases) {
        rock->angle = c.angle;
        const std::vector<GuiDrawCommand> commands = overlays();
        const auto circles = ofKind(commands, GuiDrawKind::Circle);
        ASSERT_EQ(circles.size(), 1u);
        EXPECT_EQ(circles[0].color, 0xB2FF0000u);
        EXPECT_NEAR(circles[0].points[1].x * width(), 48.0f, 1e-3);
        const auto rects = ofKind(commands, GuiDrawKind::Rect);
        ASSERT_EQ(rects.size(), 2u) << "marker and handle";
        const GuiDrawCommand& handle = rects[1];
        EXPECT_EQ(handle.color, 0xFF0000FFu);
        EXPECT_EQ(handle.outlineColor, 0u);
        EXPECT_NEAR(squareOf(handle).half, 4.0f, 1e-3);
        EXPECT_NEAR(squareOf(handle).x, px + c.dx, 1e-3) << c.angle;
        EXPECT_NEAR(squareOf(handle).y, py + c.dy, 1e-3) << c.angle;
    }
    editor->pointerFree = false;
    const std::vector<GuiDrawCommand> commands = overlays();
    EXPECT_TRUE(ofKind(commands, GuiDrawKind::Circle).empty());
    EXPECT_EQ(ofKind(commands, GuiDrawKind::Rect).size(), 1u) << "the marker alone";
}

// The box runs from the anchor (100, 50) to the mouse at (40, 200) and comes out with its smaller
// corner first: (40, 50) to (100, 200), unfilled with a white outline.
TEST_F(EditorOverlays, ABoxSelectionDrawsItsRectangle) {
    editor->dragMode = kDragBox;
    editor->dragAnchorX = 100.0f;
    editor->dragAnchorY = 50.0f;
    view_->setMouseForTests(40, 200);
    const auto rects = ofKind(overlays(), GuiDrawKind::Rect);
    ASSERT_EQ(rects.size(), 1u);
    EXPECT_FLOAT_EQ(rects[0].points[0].x, 40.0f / width());
    EXPECT_FLOAT_EQ(rects[0].points[0].y, 50.0f / height());
    EXPECT_FLOAT_EQ(rects[0].points[1].x, 100.0f / width());
    EXPECT_FLOAT_EQ(rects[0].points[1].y, 200.0f / height());
    EXPECT_EQ(rects[0].outlineColor, 0xFFFFFFFFu);
    EXPECT_EQ(rects[0].color, 0u);
}

// The camera sits off whole units, so the screen edges do not fall on grid lines; without Ctrl
// nothing is drawn.
TEST_F(EditorOverlays, TheGridOfWholeUnitsShowsWhileCtrlIsHeld) {
    editor->cameraX = 0.25f;
    editor->cameraY = -0.5f;
    editor->updateCamera(0.0f);
    view_->updateVisibleArea();
    EXPECT_TRUE(overlays().empty());

    holdKey(keys::kControl, true);
    const auto lines = ofKind(overlays(), GuiDrawKind::Line);
    const vmath::Vector3 a = view_->screenToWorld(0.0f, 0.0f, 0.0f);
    const vmath::Vector3 b = view_->screenToWorld(width(), height(), 0.0f);
    // Whole values between the visible corners; e.g. x from -13.6 to 14.1 gives ceil(14.1 - (-13))
    // = 28 columns, and y from 7.5 down to -8.5 gives ceil(7.5 - (-8)) = 16 rows.
    const int columns = static_cast<int>(std::ceil(std::max(a.x, b.x) - std::trunc(std::min(a.x, b.x))));
    const int rows = static_cast<int>(std::ceil(a.y - std::trunc(b.y)));
    ASSERT_EQ(lines.size(), static_cast<size_t>(columns + rows));
    int axes = 0;
    for (const GuiDrawCommand& line : lines) {
        // Grid lines are faint white at alpha 0x40; the two axes are opaque white.
        EXPECT_TRUE(line.color == 0xFFFFFFFFu || line.color == 0x40FFFFFFu);
        if (line.color == 0xFFFFFFFFu) ++axes;
    }
    EXPECT_EQ(axes, 2) << "x = 0 and y = 0";
    // The vertical line x = 0 stands at the origin's pixel.
    float ox, oy;
    pixelOf({0.0f, 0.0f, 0.0f}, ox, oy);
    bool found = false;
    // A vertical line has the same x at both ends; among the white lines that one is x = 0.
    for (const GuiDrawCommand& line : lines)
        if (line.color == 0xFFFFFFFFu && std::fabs(line.points[0].x - line.points[1].x) < 1e-6f)
            found = std::fabs(line.points[0].x * width() - ox) <= 1.0f;
    EXPECT_TRUE(found);
    // Ctrl is let go at the end so the key does not stay held.
    holdKey(keys::kControl, false);
}

} // namespace
} // namespace editortest
