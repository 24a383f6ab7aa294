// The terrain panel's tools in the map view, driven by the player's mouse and keys on the
// scripted editor with its fixed camera: moving, snapping, deleting and splitting outline
// points, painting edges, the height tool, and the altitude row.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editor/TerrainEditFixture.h"
#include "editor/TerrainVertexTools.h"

namespace editortest {
namespace {

// Presses, drags and releases on the map view at pixels projected from outline points, then checks
// the selected terrain's local outline, its physics outline, the panel's drag state and the undo
// record count. Expected landings are worked out from the ground points under the press and
// release pixels, so they follow the fixture's own projection. During a drag the outline stays
// unchanged, and every move is read back only after the release. Tests that loop over cases use a
// fresh id each time, and some also clear the world and the undo history between cases.
constexpr int kTerrainShiftKey = 0x10;

class TerrainVertexTools : public TerrainEdit {
protected:
    // The world place of outline point i.
    static vmath::Vector3 worldOf(Actor* actor, size_t i) {
        // at() throws on a bad index; the point is flattened to z = 0 before going through the
        // actor's world matrix.
        const PolygonVertex v = actor->getTerrainVertices().vertices.at(i);
        return vmath::transformCoord(vmath::Vector3{v.x, v.y, 0.0f}, actor->getWorldMatrix());
    }
    // The pixel of a world point on the actor's plane.
    void pixelAt(Actor* actor, float x, float y, int& px, int& py) {
        // Projects at the actor's elevation, the plane its outline lies on.
        view_->worldToPixel(vmath::Vector3{x, y, actor->getElevation()}, px, py);
    }
    // Drags outline point i from its pixel to (toX, toY) and releases it there.
    void dragVertex(Actor* actor, size_t i, int toX, int toY) {
        int px = 0, py = 0;
        vertexPixel(actor, i, px, py);
        press(px, py);
        // A single move between press and release; the result is read only after the release.
        moveTo(toX, toY);
        release(toX, toY);
    }
};

TEST_F(TerrainVertexTools, APointIsGrabbedOnlyWithinTwoHundredSquaredPixelsAndAReleaseInPlaceChangesNothing) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    const Polygon before = terrain->getTerrainVertices();
    int px = 0, py = 0;
    vertexPixel(terrain, 1, px, py);
    struct Case {
        int dx, dy;
        bool grabbed;
    };
    // Squared distances: (10, 9) and (−9, −10) give 181 and grab the point; (10, 10) gives exactly
    // 200 and (−14, 3) gives 205, and neither grabs, so the bound is strictly below 200.
    for (const Case c : {Case{0, 0, true}, Case{10, 9, true}, Case{-9, -10, true}, Case{10, 10, false},
                         Case{-14, 3, false}}) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        const size_t records = editor->undoRecords.size();
        press(px + c.dx, py + c.dy);
        EXPECT_EQ(editor->terrainPanel.dragState, c.grabbed ? kTerrainDragMove : kTerrainDragNone);
        // The editor's toolDragMode matches the panel's drag state while a point is held.
        EXPECT_EQ(editor->toolDragMode, c.grabbed ? kTerrainDragMove : kTerrainDragNone);
        if (c.grabbed) {
            EXPECT_EQ(editor->terrainPanel.selectedVertex, 1);
        }
        release(px + c.dx, py + c.dy);
        EXPECT_EQ(editor->terrainPanel.dragState, kTerrainDragNone);
        EXPECT_EQ(editor->toolDragMode, 0);
        // No case changes the outline, whether the point was grabbed or not.
        expectSameOutline(terrain->getTerrainVertices(), before);
        // A point released where it was is not a change: no undo step either.
        if (c.grabbed) {
            EXPECT_EQ(editor->undoRecords.size(), records);
        }
    }
}

TEST_F(TerrainVertexTools, AMovedPointLandsAtTheReleaseUnderTheMouseAndIsOneUndoStep) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    terrain->setAngleDegrees(30.0f);  // the release is taken into the terrain's turned frame
    select(terrain);
    const Polygon before = terrain->getTerrainVertices();
    const size_t records = editor->undoRecords.size();
    const vmath::Vector3 from = worldOf(terrain, 2);
    const float placedX = terrain->x, placedY = terrain->y;
    int px = 0, py = 0;
    vertexPixel(terrain, 2, px, py);
    // The ground point under the press; the point moves by the mouse's ground displacement from
    // here, not onto the mouse itself.
    const vmath::Vector3 grab = groundUnder(terrain, px, py);
    press(px, py);
    moveTo(px + 37, py - 21);
    // Nothing moves during the drag itself.
    expectSameOutline(terrain->getTerrainVertices(), before);
    release(px + 37, py - 21);
    const vmath::Vector3 drop = groundUnder(terrain, px + 37, py - 21);
    EXPECT_EQ(terrain->x, placedX);  // the point moved, not the terrain
    EXPECT_EQ(terrain->y, placedY);
    const vmath::Vector3 landed = worldOf(terrain, 2);
    // Worked as from + (drop − grab), so a press slightly off the point's pixel keeps that offset.
    EXPECT_NEAR(landed.x, from.x + drop.x - grab.x, 1e-4);
    EXPECT_NEAR(landed.y, from.y + drop.y - grab.y, 1e-4);
    const Polygon after = terrain->getTerrainVertices();
    // Every other entry, the closing repeat 4 included, is unchanged.
    for (size_t i : {0u, 1u, 3u, 4u}) {
        EXPECT_EQ(after.vertices[i].x, before.vertices[i].x);
        EXPECT_EQ(after.vertices[i].y, before.vertices[i].y);
    }
    EXPECT_EQ(after.vertices[2].edgeTexture, before.vertices[2].edgeTexture);
    // The physics outline follows the drawn one.
    expectSameOutline(terrain->getPhysicsOutline(), after);
    expectOneUndoStepBackTo(1, records, before);
}

TEST_F(TerrainVertexTools, MovingTheFirstPointMovesTheLastWithIt) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    const vmath::Vector3 from = worldOf(terrain, 0);
    int px = 0, py = 0;
    vertexPixel(terrain, 0, px, py);
    const vmath::Vector3 grab = groundUnder(terrain, px, py);
    dragVertex(terrain, 0, px - 25, py + 30);
    const vmath::Vector3 drop = groundUnder(terrain, px - 25, py + 30);
    EXPECT_NEAR(worldOf(terrain, 0).x, from.x + drop.x - grab.x, 1e-4);
    EXPECT_NEAR(worldOf(terrain, 0).y, from.y + drop.y - grab.y, 1e-4);
    // Point 0's closing repeat must follow it in both the drawn and the physics outline.
    expectClosed(terrain->getTerrainVertices());
    expectClosed(terrain->getPhysicsOutline());
}

TEST_F(TerrainVertexTools, ALeftDragFromAnEdgeAwayFromItsPointsMovesTheWholeTerrain) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    const Polygon before = terrain->getTerrainVertices();
    const float placedX = terrain->x;
    int px = 0, py = 0;
    // (2, 0.1) from the origin lies on edge 1 (x = 2), two units from either of its corners, and
    // the press grabs no point.
    pixelAt(terrain, terrain->x + 2.0f, terrain->y + 0.1f, px, py);
    press(px, py);
    EXPECT_EQ(editor->terrainPanel.dragState, kTerrainDragNone);
    moveTo(px + 30, py);
    release(px + 30, py);
    // Dragging 30 pixels right moves the whole terrain to a larger x, while its local outline
    // stays as it was.
    EXPECT_GT(terrain->x, placedX);
    expectSameOutline(terrain->getTerrainVertices(), before);
}

TEST_F(TerrainVertexTools, WithControlAPointLandsOnQuarterUnitsOfTheWorld) {
    Actor* terrain = squareAt(1, 903, 397, 2.0f);  // an origin off the quarter grid
    select(terrain);
    int px = 0, py = 0;
    vertexPixel(terrain, 1, px, py);
    press(px, py);
    moveTo(px + 41, py + 17);
    // Control is held only at the release, which is where the snap is taken.
    holdControl(true);
    release(px + 41, py + 17);
    holdControl(false);
    const vmath::Vector3 landed = worldOf(terrain, 1);
    for (float c : {landed.x, landed.y}) {
        SCOPED_TRACE(c);
        // Four times each world coordinate is a whole number, to within 1e-3.
        EXPECT_NEAR(c * 4.0f, std::round(c * 4.0f), 1e-3);
    }
    // The nearest quarter to where the point would have gone unsnapped.
    const vmath::Vector3 drop = groundUnder(terrain, px + 41, py + 17);
    // The nearest quarter is at most 0.125 from the unsnapped place; the extra 0.1 is slack.
    EXPECT_LE(std::fabs(landed.x - drop.x), 0.125f + 0.1f);
    EXPECT_LE(std::fabs(landed.y - drop.y), 0.125f + 0.1f);
}

TEST_F(TerrainVertexTools, WithShiftAPointLandsOnAnotherTerrainsCornerOrEdge) {
    Actor* other = squareAt(2, 1100, 400, 2.0f);
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    // Within 15 pixels of the other terrain's corner 0: exactly on it.
    const vmath::Vector3 corner = worldOf(other, 0);
    int cx = 0, cy = 0;
    pixelAt(terrain, corner.x, corner.y, cx, cy);
    int px = 0, py = 0;
    vertexPixel(terrain, 1, px, py);
    press(px, py);
    // (8, 9) off the corner's pixel is √145 ≈ 12 pixels away, inside the 15.
    moveTo(cx + 8, cy + 9);
    // Shift goes down before the first release and stays down through the second drag.
    platform::pushKeyEvent(kTerrainShiftKey, true);
    release(cx + 8, cy + 9);
    EXPECT_NEAR(worldOf(terrain, 1).x, corner.x, 1e-4);
    EXPECT_NEAR(worldOf(terrain, 1).y, corner.y, 1e-4);
    // Far from its corners but within 0.2 units of its edge 3 (x = -2 in its frame): on it.
    const vmath::Vector3 a = worldOf(other, 3), b = worldOf(other, 4);
    const float edgeX = a.x;
    int ex = 0, ey = 0;
    // 0.1 outside edge 3 and 0.3 above its middle, away from both corners: the point goes onto x =
    // edgeX and keeps the mouse's y.
    pixelAt(terrain, edgeX - 0.1f, (a.y + b.y) * 0.5f + 0.3f, ex, ey);
    vertexPixel(terrain, 2, px, py);
    press(px, py);
    moveTo(ex, ey);
    release(ex, ey);
    platform::pushKeyEvent(kTerrainShiftKey, false);
    step();
    const vmath::Vector3 landed = worldOf(terrain, 2);
    EXPECT_NEAR(landed.x, edgeX, 1e-4);
    // Landing on a vertical edge changes only x, so y is the mouse's ground y.
    EXPECT_NEAR(landed.y, groundUnder(terrain, ex, ey).y, 1e-3);
}

TEST_F(TerrainVertexTools, ReleasingOntoAnotherPointOfTheOutlineChangesNothing) {
    // On the quarter grid, so that Ctrl puts the dropped point exactly onto point 2.
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    // Rounding the origin to quarters puts every corner, ±2 from it, on the quarter grid.
    terrain->setPosition(std::round(terrain->x * 4.0f) / 4.0f, std::round(terrain->y * 4.0f) / 4.0f);
    select(terrain);
    const Polygon before = terrain->getTerrainVertices();
    const size_t records = editor->undoRecords.size();
    int fromX = 0, fromY = 0, toX = 0, toY = 0;
    vertexPixel(terrain, 1, fromX, fromY);
    vertexPixel(terrain, 2, toX, toY);
    press(fromX, fromY);
    moveTo(toX, toY);
    holdControl(true);
    // Ctrl puts point 1 exactly onto point 2; such a release changes nothing, records nothing and
    // ends the drag.
    release(toX, toY);
    holdControl(false);
    expectSameOutline(terrain->getTerrainVertices(), before);
    EXPECT_EQ(editor->undoRecords.size(), records);
    EXPECT_EQ(editor->terrainPanel.dragState, kTerrainDragNone);
}

TEST_F(TerrainVertexTools, TheMiddleButtonDeletesAPointWhileMoreThanFourRemain) {
    // Each corner in turn, on a fresh terrain with that corner's edge marked, to see which image
    // leaves with the deleted point.
    for (size_t corner : {0u, 1u, 2u, 3u}) {
        SCOPED_TRACE(corner);
        const int32_t id = static_cast<int32_t>(corner) + 1;
        Actor* terrain = squareAt(id, 900, 400, 2.0f);
        terrain->setEdgeTexture(static_cast<int32_t>(corner), "graphics\\edges\\marked.png");
        select(terrain);
        const Polygon before = terrain->getTerrainVertices();
        const size_t records = editor->undoRecords.size();
        int px = 0, py = 0;
        vertexPixel(terrain, corner, px, py);
        // Button 2 is the middle button.
        click(px, py, 2);
        const Polygon after = terrain->getTerrainVertices();
        // Five entries (four corners and the closing repeat) become four: three distinct points,
        // closed again.
        ASSERT_EQ(after.vertices.size(), 4u);
        expectClosed(after);
        // The remaining corners in their order, the deleted one gone.
        std::vector<PolygonVertex> kept;
        for (size_t i = 0; i < 4; ++i)
            if (i != corner) kept.push_back(before.vertices[i]);
        // The three entries before the closing repeat are the kept corners in order, each with its
        // own edge image.
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(after.vertices[i].x, kept[i].x);
            EXPECT_EQ(after.vertices[i].y, kept[i].y);
            EXPECT_EQ(after.vertices[i].edgeTexture, kept[i].edgeTexture);
        }
        // Four points (three distinct): the middle button deletes no more.
        const size_t afterDelete = editor->undoRecords.size();
        vertexPixel(terrain, 1, px, py);
        click(px, py, 2);
        expectSameOutline(terrain->getTerrainVertices(), after);
        EXPECT_EQ(editor->undoRecords.size(), afterDelete);
        expectOneUndoStepBackTo(id, records, before);
        // Each case starts again with an empty world and no undo steps.
        clearWorld();
        editor->clearUndoHistory();
    }
}

TEST_F(TerrainVertexTools, TheMiddleButtonSplitsAnEdgeAtTheFootAndTheNewPointKeepsTheEdgeImage) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    terrain->setEdgeTexture(1, "graphics\\edges\\rope.png");  // the edge from (2, -2) to (2, 2)
    select(terrain);
    const Polygon before = terrain->getTerrainVertices();
    const size_t records = editor->undoRecords.size();
    int px = 0, py = 0;
    // A point 0.1 outside edge 1 at local y 0.7; its foot on the edge is (2, y), where y comes
    // from the mouse's ground point.
    pixelAt(terrain, terrain->x + 2.1f, terrain->y + 0.7f, px, py);
    const vmath::Vector3 mouse = groundUnder(terrain, px, py);
    click(px, py, 2);
    const Polygon after = terrain->getTerrainVertices();
    ASSERT_EQ(after.vertices.size(), 6u);
    // The new point goes in at index 2, between edge 1's ends, and both halves keep rope.png on
    // points 1 and 2.
    const PolygonVertex& added = after.vertices[2];
    EXPECT_NEAR(added.x, 2.0f, 1e-5);
    EXPECT_NEAR(added.y, mouse.y - terrain->y, 1e-4);
    // A new point starts at height 0.
    EXPECT_EQ(added.z, 0.0f);
    EXPECT_EQ(added.edgeTexture, "graphics\\edges\\rope.png");
    EXPECT_EQ(after.vertices[1].edgeTexture, "graphics\\edges\\rope.png");
    // The old point 2 moves up to index 3.
    EXPECT_EQ(after.vertices[3].x, before.vertices[2].x);
    EXPECT_EQ(after.vertices[3].y, before.vertices[2].y);
    expectClosed(after);
    expectOneUndoStepBackTo(1, records, before);
}

TEST_F(TerrainVertexTools, EdgePaintingIsOneUndoStepForEachEdgeItChanges) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    const Polygon before = terrain->getTerrainVertices();
    editor->terrainPanel.toolMode = kTerrainToolEdgePaint;
    editor->terrainPanel.edgePaintTexture = "graphics\\edges\\moss.png";
    const size_t records = editor->undoRecords.size();
    // Sweep across the middles of edges 0, 1 and 2 with the button held.
    const float middles[3][2] = {{0.0f, -2.0f}, {2.0f, 0.0f}, {0.0f, 2.0f}};
    for (int i = 0; i < 3; ++i) {
        int px = 0, py = 0;
        pixelAt(terrain, terrain->x + middles[i][0], terrain->y + middles[i][1], px, py);
        if (i == 0) press(px, py);
        else moveTo(px, py);
    }
    int px = 0, py = 0;
    pixelAt(terrain, terrain->x, terrain->y + 2.0f, px, py);
    // The release falls on edge 2's middle again, an edge already painted, so it adds no step.
    release(px, py);
    const Polygon after = terrain->getTerrainVertices();
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(after.vertices[i].edgeTexture, "graphics\\edges\\moss.png") << i;
    EXPECT_EQ(after.vertices[3].edgeTexture, before.vertices[3].edgeTexture);
    EXPECT_EQ(terrain->getPhysicsOutline().vertices[1].edgeTexture, "graphics\\edges\\moss.png");
    // Three edges changed, three undo records.
    EXPECT_EQ(editor->undoRecords.size(), records + 3);
    // Painting an edge that has the image already records nothing.
    pixelAt(terrain, terrain->x, terrain->y - 2.0f, px, py);
    click(px, py);
    EXPECT_EQ(editor->undoRecords.size(), records + 3);
    // The three steps back give the outline as it was.
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(editor->undoLast());
    // The actor is looked up again by id after the undos.
    expectSameOutline(world_->getActor(1)->getTerrainVertices(), before);
}

TEST_F(TerrainVertexTools, TheHeightToolChangesAPointsHeightByThePixelsDraggedAtTheRelease) {
    struct Case {
        size_t point;
        int pixelsDown;
        float change;
    };
    int32_t id = 0;
    // The change is 0.03 per pixel dragged down: −10 gives −0.3, 10 gives 0.3 and −20 gives −0.6,
    // and the 3-pixel sideways move adds nothing.
    for (const Case c : {Case{2, -10, -0.3f}, Case{2, 10, 0.3f}, Case{0, -20, -0.6f}}) {
        SCOPED_TRACE(testing::Message() << c.point << " " << c.pixelsDown);
        Actor* terrain = squareAt(++id, 900, 400, 2.0f);
        select(terrain);
        editor->terrainPanel.toolMode = kTerrainToolHeight;
        const Polygon before = terrain->getTerrainVertices();
        const size_t records = editor->undoRecords.size();
        int px = 0, py = 0;
        vertexPixel(terrain, c.point, px, py, true);
        press(px, py);
        EXPECT_EQ(editor->terrainPanel.dragState, kTerrainDragHeight);
        moveTo(px + 3, py + c.pixelsDown);
        // The height changes only at the release.
        expectSameOutline(terrain->getTerrainVertices(), before);
        release(px + 3, py + c.pixelsDown);
        const Polygon after = terrain->getTerrainVertices();
        EXPECT_NEAR(after.vertices[c.point].z, c.change, 1e-6);
        // For point 0 the closing repeat takes the same height; for point 2 both stay 0.
        EXPECT_EQ(after.vertices.back().z, after.vertices.front().z);
        for (size_t i = 0; i + 1 < after.vertices.size(); ++i)
            if (i != c.point) {
                EXPECT_EQ(after.vertices[i].z, 0.0f) << i;
            }
        expectOneUndoStepBackTo(id, records, before);
        clearWorld();
        editor->clearUndoHistory();
    }
}

TEST_F(TerrainVertexTools, AltitudeButtonsStepByATenthAndTheFieldKeepsValuesOutsideItsRange) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    const size_t records = editor->undoRecords.size();
    // Each button click steps the altitude by 0.1 and records one step: up, up, down ends at 0.1
    // with three records.
    clickButton("up");
    clickButton("up");
    EXPECT_DOUBLE_EQ(terrain->getAltitude(), 0.2);
    clickButton("down");
    EXPECT_DOUBLE_EQ(terrain->getAltitude(), 0.1);
    EXPECT_EQ(editor->undoRecords.size(), records + 3);
    for (const auto& [typed, value] : {std::pair{"100", 100.0}, std::pair{"-20.5", -20.5}}) {
        SCOPED_TRACE(typed);
        // Five seconds pass on the held clock before each typed value, so each one is its own undo
        // step.
        platform::holdTickCountForTests(platform::tickCount() + 5000);
        typeIntoField("Altitude:", 10 + 280, typed, 1);
        EXPECT_DOUBLE_EQ(terrain->getAltitude(), value);
    }
    // One undo takes back only the −20.5 edit and leaves the typed 100.
    ASSERT_TRUE(editor->undoLast());
    EXPECT_DOUBLE_EQ(world_->getActor(1)->getAltitude(), 100.0);
}

}  // namespace
}  // namespace editortest
