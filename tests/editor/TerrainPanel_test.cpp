// The terrain panel driven by the player's mouse and keys on the scripted editor: the undo
// intervals of its rows, the height buttons, flips, style copy and paste, Make Circle,
// Recenter, Match with physics, vertex fine tuning and the tool choice.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>

#include "support/LayoutFaults.h"
#include "editor/TerrainEditFixture.h"
#include "engine/Options.h"
#include "RealWindowFixture.h"
#include "world/World.h"

namespace editortest {
namespace {

// Drives the terrain panel through the TerrainEdit fixture's simulated presses, drags, clicks and
// typed fields, then checks the selected terrain's outline, its body part fields and the editor's
// undo record count. Most tests read undoRecords.size() before an action and compare it
// afterwards, so each action's number of snapshots is pinned down. Where the result depends on how
// edits fall in time, the tick count is held with holdTickCountForTests. A derived fixture adds a
// second panel state that is bound to an object's polygon body part and redrawn each frame. A
// separate fixture renders a selected square through a real window and reads back the pixels of
// its outline and handles.
constexpr float kTerrainTestPi = 3.14159265358979f;

class TerrainPanel : public TerrainEdit {
protected:
    // Holds the left button on the panel's button for that many frames, then lets go.
    void holdButton(const std::string& label, int frames) {
        int px = 0, py = 0;
        ASSERT_TRUE(regionCentre(label, px, py)) << label;
        press(px, py);
        // The press counts as the first frame, so frames − 1 steps follow before the release;
        // holdButton("lower", 4) holds for four frames in all.
        for (int i = 1; i < frames; ++i) step();
        release(px, py);
    }
    static float signedArea(const Polygon& outline) {
        float twice = 0.0f;
        // Shoelace sum over consecutive pairs; because the outline repeats its first point at the
        // end, the closing pair is already included. For the flip test's shape this gives 8.5, an
        // area of +4.25.
        for (size_t i = 0; i + 1 < outline.vertices.size(); ++i) {
            const PolygonVertex& a = outline.vertices[i];
            const PolygonVertex& b = outline.vertices[i + 1];
            twice += a.x * b.y - b.x * a.y;
        }
        return twice * 0.5f;
    }
    static vmath::Vector3 worldOf(Actor* actor, const PolygonVertex& v) {
        // Flattens the local point to z = 0 and takes it through the actor's world matrix, so
        // places can be compared after the outline's origin moves.
        return vmath::transformCoord(vmath::Vector3{v.x, v.y, 0.0f}, actor->getWorldMatrix());
    }

    // An object with a box body and a polygon body part of its own outline, edited by a
    // second panel state in body-part mode (as the object editor's graphics tab runs it).
    BodyPart* polygonPartOn(int32_t id, int points) {
        Actor* object = placed(id, ActorObject, 0.0f, 0.0f);
        BodyPartRecord record;
        record.id = 0;
        record.texturePath = "graphics/terrain/default.png";
        BodyPart* part = actor_add_body_part(object, record);
        part->ownOutline = 1;
        // Points on the unit circle at whole-radian angles 0, 1, 2, …, so they are unevenly spaced
        // and the outline is not closed.
        for (int i = 0; i < points; ++i)
            part->outline.addVertex(std::cos(static_cast<float>(i)), std::sin(static_cast<float>(i)), 0.0f);
        // Nonzero position, turn and offset, so Match with physics can show that it resets them.
        part->x = 0.5f;
        part->angleZ = 30.0f;
        part->offsetX = 0.25f;
        part->height = 1.0f;
        // Kept in fixture fields so that the panel lambda reads them at each frame instead of
        // capturing locals.
        partOwner = object;
        editedPart = part;
        // The fixture's panel callback now shows partPanel for this part; its top is passed as
        // kTerrainPanelTopPixels divided by the window height.
        panel = [this](Editor& e) {
            showTerrainPanel(&e, partPanel, partOwner, editedPart, 0.0f, kTerrainPanelTopPixels / height(),
                             frameSeconds, false);
        };
        // One frame lays out the panel, so the caller can find its rows and buttons.
        step();
        return part;
    }

    // A panel state of its own, separate from editor->terrainPanel and used only by the body-part
    // callback.
    TerrainPanelState partPanel;
    Actor* partOwner = nullptr;
    BodyPart* editedPart = nullptr;
};

TEST_F(TerrainPanel, DraggedAnglesAndTextureValuesRecordOneSnapshotASecondAndAlphaOneForEveryChangedFrame) {
    struct Case {
        const char* label;
        int sliderX;            // a pixel on the row's slider
        int expectedSnapshots;  // over 12 frames of a quarter second, each moving the value
    };
    int32_t id = 0;
    // Frames sit at 0, 250, …, 2750 ms and move the value each time, so rows recording once a
    // second snapshot at 0, 1000 and 2000 ms (three), while Alpha records on all 12 changed
    // frames.
    for (const Case c : {Case{"Angle X:", 90, 3}, Case{"Angle Y:", 90, 3}, Case{"Texture scale X:", 140, 3},
                         Case{"Texture offset Y:", 140, 3}, Case{"Alpha:", 70, 12}}) {
        SCOPED_TRACE(c.label);
        Actor* terrain = squareAt(++id, 900, 400, 2.0f);
        select(terrain);
        // A pixel eight below the label's top lies on the row; labelTop gives -1 for an absent
        // label, which the assert catches.
        const int y = labelTop(c.label) + 8;
        ASSERT_GT(y, 8);
        // The held clock starts ten seconds past the current tick and advances exactly 250 ms per
        // frame, so the count depends only on these frame times.
        const uint32_t start = platform::tickCount() + 10000;
        const size_t records = editor->undoRecords.size();
        for (int k = 0; k < 12; ++k) {
            platform::holdTickCountForTests(start + 250u * static_cast<uint32_t>(k));
            // The first frame presses on the slider, and each later one drags 8 pixels further
            // right.
            if (k == 0) press(c.sliderX, y);
            else moveTo(c.sliderX + 8 * k, y);
        }
        // Released at the last dragged position (8 × 11 = 88 pixels right), so the release moves
        // the value no further.
        release(c.sliderX + 88, y);
        EXPECT_EQ(editor->undoRecords.size(), records + static_cast<size_t>(c.expectedSnapshots));
    }
}

TEST_F(TerrainPanel, LowerAndHigherChangeTheHeightByOnePointSixASecondWhileHeld) {
    struct Case {
        const char* button;
        float change;
    };
    int32_t id = 0;
    // Four frames of 1/64 s at 1.6 a second give 1.6 × 4 / 64 = 0.1.
    for (const Case c : {Case{"lower", -0.1f}, Case{"higher", 0.1f}}) {
        SCOPED_TRACE(c.button);
        Actor* terrain = squareAt(++id, 900, 400, 2.0f);
        select(terrain);
        // A terrain's height has no lower bound: "lower" takes it below zero.
        terrain->getRootBodyPart()->height = 0.05f;
        ASSERT_FALSE(terrain->getRootBodyPart()->children.empty());
        // The root's first child must change along with it, so it gets the same starting height.
        terrain->getRootBodyPart()->children.front()->height = 0.05f;
        const size_t records = editor->undoRecords.size();
        holdButton(c.button, 4);  // four frames of 1/64 s
        EXPECT_NEAR(terrain->getRootBodyPart()->height, 0.05f + c.change, 1e-5);
        EXPECT_NEAR(terrain->getRootBodyPart()->children.front()->height, 0.05f + c.change, 1e-5);
        // The whole hold, across all its frames, is one undo record.
        EXPECT_EQ(editor->undoRecords.size(), records + 1);
    }
}

TEST_F(TerrainPanel, InBodyPartModeTheHeightStaysWithinATenthAndTwentyAndTheTerrainRowsAreAbsent) {
    BodyPart* part = polygonPartOn(5, 5);
    // Body-part mode hides the terrain-only rows and buttons.
    for (const char* absent : {"Altitude:", "Alpha:", "Angle Z:", "Render Order Bias", "Z Bias"})
        EXPECT_EQ(labelTop(absent), -1) << absent;
    int px = 0, py = 0;
    for (const char* absent : {"Recenter", "Tall Object", "Physics", "Roof", "up"})
        EXPECT_FALSE(regionCentre(absent, px, py)) << absent;
    part->height = 0.15f;
    holdButton("lower", 4);
    // 0.15 − 0.1 would be 0.05, below the floor, so the height stops at exactly 0.1.
    EXPECT_EQ(part->height, 0.1f);
    part->height = 19.95f;
    holdButton("higher", 4);
    // 19.95 + 0.1 = 20.05 is clamped to exactly 20.
    EXPECT_EQ(part->height, 20.0f);
}

TEST_F(TerrainPanel, FlipsMirrorTheOutlineAndKeepEveryEdgeImageWithItsEdge) {
    // An irregular quadrilateral closed by repeating (0, 0); its signed area is +4.25.
    const std::pair<float, float> points[] = {{0.0f, 0.0f}, {3.0f, 0.0f}, {3.0f, 1.0f}, {0.5f, 2.0f}, {0.0f, 0.0f}};
    int32_t id = 0;
    for (const char* axis : {"X", "Y"}) {
        SCOPED_TRACE(axis);
        Actor* terrain = terrainAt(++id, 900, 400, {std::begin(points), std::end(points)});
        // Edges 0 to 3 get distinct images, so each edge's image can be traced through the flip.
        for (int i = 0; i < 4; ++i) terrain->setEdgeTexture(i, "graphics\\edges\\e" + std::to_string(i) + ".png");
        select(terrain);
        // Each edge's image by its two ends, mirrored as the flip mirrors them.
        const bool flipX = std::string(axis) == "X";
        // Keyed by the edge's two mirrored ends in min/max order, so a lookup matches whichever
        // way the flipped outline runs along the edge.
        std::map<std::pair<std::pair<float, float>, std::pair<float, float>>, std::string> imageOfEdge;
        const Polygon before = terrain->getTerrainVertices();
        for (size_t i = 0; i + 1 < before.vertices.size(); ++i) {
            auto mirrored = [&](const PolygonVertex& v) {
                return flipX ? std::pair{-v.x, v.y} : std::pair{v.x, -v.y};
            };
            auto a = mirrored(before.vertices[i]), b = mirrored(before.vertices[i + 1]);
            // Edge i runs from point i to point i + 1, and its image is stored on point i.
            imageOfEdge[{std::min(a, b), std::max(a, b)}] = before.vertices[i].edgeTexture;
        }
        const size_t records = editor->undoRecords.size();
        clickButton(axis);
        const Polygon after = terrain->getTerrainVertices();
        ASSERT_EQ(after.vertices.size(), before.vertices.size());
        expectClosed(after);
        // The winding stays (a mirror alone would turn it).
        EXPECT_EQ(signedArea(after) > 0.0f, signedArea(before) > 0.0f);
        // Sign and size must both hold: a plain mirror would give −4.25, so the flip must also
        // reverse the point order.
        EXPECT_NEAR(signedArea(after), signedArea(before), 1e-5);
        for (size_t i = 0; i + 1 < after.vertices.size(); ++i) {
            const std::pair a{after.vertices[i].x, after.vertices[i].y};
            const std::pair b{after.vertices[i + 1].x, after.vertices[i + 1].y};
            const auto found = imageOfEdge.find({std::min(a, b), std::max(a, b)});
            ASSERT_NE(found, imageOfEdge.end()) << i;
            // After the order is reversed, each edge's image must move to the other end's point to
            // stay with its edge.
            EXPECT_EQ(after.vertices[i].edgeTexture, found->second) << i;
        }
        expectOneUndoStepBackTo(id, records, before);
    }
}

TEST_F(TerrainPanel, CopyStyleTakesTextureScalesAndTheFirstEdgeImageAndPasteGivesThemToEveryEdge) {
    // A style without any edge image copies none: "Paste style" stays hidden.
    Actor* plain = squareAt(1, 900, 300, 1.0f, "");
    select(plain);
    clickButton("Copy style");
    // A further frame redraws the panel after the copy, so a Paste button would show if anything
    // had been copied.
    step();
    int px = 0, py = 0;
    EXPECT_FALSE(regionCentre("Paste style", px, py));
    EXPECT_TRUE(editor->terrainPanel.copiedEdgeTexture.empty());

    Actor* source = squareAt(2, 900, 500, 1.0f, "");
    // Edge 2's vine image is the one expected on every pasted edge, even though edge 3 carries a
    // different one.
    source->setEdgeTexture(2, "graphics\\edges\\vine.png");
    source->setEdgeTexture(3, "graphics\\edges\\later.png");
    source->getRootBodyPart()->texturePath = "graphics\\terrain\\rock.png";
    source->getRootBodyPart()->textureScaleX = 2.0f;
    source->getRootBodyPart()->textureScaleY = 3.0f;
    select(source);
    const size_t records = editor->undoRecords.size();
    clickButton("Copy style");
    EXPECT_EQ(editor->undoRecords.size(), records);  // copying changes nothing

    Actor* target = squareAt(3, 1000, 400, 1.5f, "");
    // The target has its own image on edge 1 and a texture offset, to show that paste overwrites
    // the first and keeps the second.
    target->setEdgeTexture(1, "graphics\\edges\\old.png");
    target->getRootBodyPart()->textureOffsetX = 0.5f;
    select(target);
    const Polygon before = target->getTerrainVertices();
    const size_t beforePaste = editor->undoRecords.size();
    clickButton("Paste style");
    // Both the drawn and the physics outline must carry the pasted image on every point, so edge
    // 1's old image is replaced.
    for (const Polygon& outline : {target->getTerrainVertices(), target->getPhysicsOutline()})
        for (const PolygonVertex& v : outline.vertices) EXPECT_EQ(v.edgeTexture, "graphics\\edges\\vine.png");
    const BodyPart* root = target->getRootBodyPart();
    EXPECT_EQ(root->texturePath, "graphics\\terrain\\rock.png");
    EXPECT_EQ(root->textureScaleX, 2.0f);
    EXPECT_EQ(root->textureScaleY, 3.0f);
    EXPECT_EQ(root->textureOffsetX, 0.5f);  // offsets are not part of a style
    // The terrain graphics' texture name must follow the root part's new path.
    EXPECT_EQ(getTerrainTextureName(target), "graphics\\terrain\\rock.png");
    expectOneUndoStepBackTo(3, beforePaste, before);
}

TEST_F(TerrainPanel, MakeCircleSpacesThePointsEvenlyAtTheirMeanDistance) {
    Actor* terrain =
        terrainAt(1, 900, 400, {{0.0f, 0.0f}, {2.0f, 0.0f}, {2.0f, 2.0f}, {0.0f, 2.0f}, {0.0f, 0.0f}});
    terrain->setEdgeTexture(1, "graphics\\edges\\kept.png");
    select(terrain);
    Polygon withHeight = terrain->getTerrainVertices();
    // Point 2 gets height −0.5, so the test can see that Make Circle keeps each point's z.
    withHeight.vertices[2].z = -0.5f;
    terrain->setOutline(withHeight);
    const Polygon before = terrain->getTerrainVertices();
    const size_t records = editor->undoRecords.size();
    clickButton("Make Circle");
    const Polygon after = terrain->getTerrainVertices();
    ASSERT_EQ(after.vertices.size(), 5u);
    // Mean distance from the origin over all five entries, the closing repeat of (0, 0) included:
    // (0 + 2 + 2√2 + 2 + 0) / 5 ≈ 1.366.
    const float r = (2.0f + 2.0f + 2.0f * std::sqrt(2.0f)) / 5.0f;
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        // Point i lands at angle i × 90° from +x, so point 0 goes to (r, 0) and point 1 to (0, r).
        EXPECT_NEAR(after.vertices[i].x, r * std::cos(static_cast<float>(i) * kTerrainTestPi / 2.0f), 1e-5);
        EXPECT_NEAR(after.vertices[i].y, r * std::sin(static_cast<float>(i) * kTerrainTestPi / 2.0f), 1e-5);
        EXPECT_EQ(after.vertices[i].z, before.vertices[i].z);
        // Heights and edge images stay with their point index.
        EXPECT_EQ(after.vertices[i].edgeTexture, before.vertices[i].edgeTexture);
    }
    expectClosed(after);
    expectOneUndoStepBackTo(1, records, before);
}

TEST_F(TerrainPanel, RecenterMovesTheOriginToTheMeanOfThePointsAndKeepsEveryPointInPlace) {
    Actor* terrain =
        terrainAt(1, 900, 400, {{1.0f, 1.0f}, {4.0f, 1.0f}, {4.0f, 3.0f}, {1.0f, 5.0f}, {1.0f, 1.0f}});
    // With the terrain turned, keeping every world place means the origin shift has to be rotated
    // into the terrain's frame.
    terrain->setAngleDegrees(30.0f);
    select(terrain);
    std::vector<vmath::Vector3> placesBefore;
    const Polygon before = terrain->getTerrainVertices();
    for (const PolygonVertex& v : before.vertices) placesBefore.push_back(worldOf(terrain, v));
    clickButton("Recenter");
    const Polygon after = terrain->getTerrainVertices();
    ASSERT_EQ(after.vertices.size(), placesBefore.size());
    float sumX = 0.0f, sumY = 0.0f;
    for (size_t i = 0; i < after.vertices.size(); ++i) {
        SCOPED_TRACE(i);
        const vmath::Vector3 place = worldOf(terrain, after.vertices[i]);
        EXPECT_NEAR(place.x, placesBefore[i].x, 1e-4);
        EXPECT_NEAR(place.y, placesBefore[i].y, 1e-4);
        // The closing repeat is left out; the four distinct points' mean, (2.5, 2.5) before the
        // click, must become (0, 0).
        if (i + 1 < after.vertices.size()) {
            sumX += after.vertices[i].x;
            sumY += after.vertices[i].y;
        }
    }
    EXPECT_NEAR(sumX, 0.0f, 1e-5);
    EXPECT_NEAR(sumY, 0.0f, 1e-5);
    expectClosed(after);
}

TEST_F(TerrainPanel, MatchWithPhysicsShapesThePartLikeTheBody) {
    struct Case {
        bool box;
        int points;
        size_t expectedPoints;
    };
    int32_t id = 10;
    // A box gives five points whatever the part had (three or eight); a circle keeps the part's
    // own count, seven here.
    for (const Case c : {Case{true, 3, 5}, Case{true, 8, 5}, Case{false, 7, 7}}) {
        SCOPED_TRACE(testing::Message() << c.box << " " << c.points);
        BodyPart* part = polygonPartOn(++id, c.points);
        if (c.box) partOwner->makeRectangleShape(1.5f, 0.5f);
        else partOwner->makeCircleShape(2.0f, 2.0f);
        // One frame, so that the panel sees the new shape before the button is clicked.
        step();
        clickButton("Match with physics");
        const Polygon& outline = part->outline;
        ASSERT_EQ(outline.vertices.size(), c.expectedPoints);
        if (c.box) {
            // The corners run counterclockwise from (1.5, −0.5) and close by repeating it; they
            // are compared exactly.
            const float corners[5][2] = {{1.5f, -0.5f}, {1.5f, 0.5f}, {-1.5f, 0.5f}, {-1.5f, -0.5f}, {1.5f, -0.5f}};
            for (size_t i = 0; i < 5; ++i) {
                EXPECT_EQ(outline.vertices[i].x, corners[i][0]) << i;
                EXPECT_EQ(outline.vertices[i].y, corners[i][1]) << i;
            }
        } else {
            for (size_t i = 0; i < outline.vertices.size(); ++i)
                EXPECT_NEAR(std::hypot(outline.vertices[i].x, outline.vertices[i].y), 2.0f, 1e-5) << i;
            expectClosed(outline);
        }
        // The position, turn and offset that polygonPartOn set to 0.5, 30 and 0.25 are all
        // cleared.
        EXPECT_EQ(part->x, 0.0f);
        EXPECT_EQ(part->angleZ, 0.0f);
        EXPECT_EQ(part->offsetX, 0.0f);
    }
    // Offered only for a box or a circle.
    polygonPartOn(++id, 5);
    int px = 0, py = 0;
    EXPECT_FALSE(regionCentre("Match with physics", px, py));
}

TEST_F(TerrainPanel, FineTuningIsRefusedWithinAThousandthOfAPointAndKeepsTheOutlineClosed) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    editor->terrainPanel.selectedVertex = 1;  // (2, -2); point 0 is (-2, -2)
    step();
    const Polygon before = terrain->getTerrainVertices();
    const size_t records = editor->undoRecords.size();
    const int fieldRight = 250;
    // −1.9995 would put point 1 at (−1.9995, −2), only 0.0005 from point 0, so the edit is refused
    // and neither the outline nor the undo count changes.
    typeIntoField("x:", fieldRight, "-1.9995");
    expectSameOutline(terrain->getTerrainVertices(), before);
    EXPECT_EQ(editor->undoRecords.size(), records);
    // 1.25 lies clear of every point, so it is taken as one undo record.
    typeIntoField("x:", fieldRight, "1.25");
    EXPECT_EQ(terrain->getTerrainVertices().vertices[1].x, 1.25f);
    EXPECT_EQ(editor->undoRecords.size(), records + 1);
    // The first point's y and height move the last one with it.
    editor->terrainPanel.selectedVertex = 0;
    // The held clock moves five seconds on before each edit, so each typed field falls in a later
    // undo interval.
    platform::holdTickCountForTests(platform::tickCount() + 5000);
    step();
    typeIntoField("y:", fieldRight, "-3.5");
    platform::holdTickCountForTests(platform::tickCount() + 5000);
    typeIntoField("z:", fieldRight, "-0.75");
    const Polygon after = terrain->getTerrainVertices();
    EXPECT_EQ(after.vertices[0].y, -3.5f);
    EXPECT_EQ(after.vertices[0].z, -0.75f);
    // The closing repeat of point 0 takes the same y and height, which keeps the outline closed.
    EXPECT_EQ(after.vertices.back().y, -3.5f);
    EXPECT_EQ(after.vertices.back().z, -0.75f);
    expectClosed(after);
}

TEST_F(TerrainPanel, TheHeightIconChoosesTheHeightToolAndARightPressReturnsToTheVertexTool) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    select(terrain);
    clickButton("Vertex height tool");
    EXPECT_EQ(editor->terrainPanel.toolMode, kTerrainToolHeight);
    // Button 3 is the right press; it leaves the height tool for the vertex tool.
    click(900, 600, 3);
    EXPECT_EQ(editor->terrainPanel.toolMode, kTerrainToolVertex);
    EXPECT_TRUE(isSelected(terrain));  // the right press does not drop the selection
    // Selecting a terrain returns to the vertex tool; the chosen point stays.
    editor->terrainPanel.toolMode = kTerrainToolEdgePaint;
    editor->terrainPanel.selectedVertex = 2;
    // Selecting the already selected terrain again resets the tool but keeps selectedVertex.
    select(terrain);
    EXPECT_EQ(editor->terrainPanel.toolMode, kTerrainToolVertex);
    EXPECT_EQ(editor->terrainPanel.selectedVertex, 2);
}

// With the game's own font the longer labels ran under the fields that followed them.
TEST_F(TerrainPanel, ThePanelPassesTheLayoutCheck) {
    Actor* terrain = squareAt(1, 900, 400, 2.0f);
    terrain->roof = 1;  // shows the sunlight row too
    select(terrain);
    // The check runs only once the panel's rows are on screen, so an undrawn panel cannot pass it.
    ASSERT_GE(labelTop("Angle X:"), 0);
    EXPECT_EQ(testsupport::layoutFaults(*view_), "");
}

}  // namespace
}  // namespace editortest

namespace {

// Through the real OpenGL device under the test display: a selected square terrain shows
// its white outline and its handles (white on black) at the projected corners, right of
// the panel's column.
class TerrainPanelPixels : public editortest::RealWindowFixture {};

TEST_F(TerrainPanelPixels, ASelectedSquaresOutlineAndHandlesReachTheScreen) {
    ASSERT_NO_FATAL_FAILURE(openView(640, 480));
    View& view = this->view();
    Editor editor(nullptr, theView, currentWorld);
    editor.cameraDistance = 40.0f;
    // The new camera distance takes effect through updateCamera, and the screenToWorld calls below
    // use that camera.
    editor.updateCamera(0.0f);
    // A square of 100 pixels' half size centred on pixel (480, 240).
    const vmath::Vector3 centre = view.screenToWorld(480.0f, 240.0f, 0.0f);
    const vmath::Vector3 side = view.screenToWorld(580.0f, 240.0f, 0.0f);
    // One half side in world units is the x distance covered by 100 pixels at the square's centre.
    const float half = side.x - centre.x;
    Actor* terrain = currentWorld->createActor(ActorTerrain, true);
    ASSERT_NE(terrain, nullptr);
    Polygon outline;
    for (const auto& [x, y] :
         {std::pair{-half, -half}, {half, -half}, {half, half}, {-half, half}, {-half, -half}})
        outline.addVertex(x, y, 0.0f);
    // The outline becomes the terrain's chain body, and the graphics are rebuilt from it before
    // the frame is drawn.
    terrain->makeChainShape(outline, terrain->chainWidth);
    terrain->setBodyPartTexture("default.png", -1);
    terrain->rebuildTerrainGraphics();
    // The local corners are at ±half, so putting the origin at the centre places them 100 pixels
    // around pixel (480, 240).
    terrain->x = centre.x;
    terrain->y = centre.y;
    editor.selectActor(terrain);
    view.mouseX = 620;  // away from the square and the panel
    view.mouseY = 460;
    EXPECT_FALSE(editor.runFrame(0.016f));

    // The presented frame, read back at 640 × 480.
    const Frame f = presented(640, 480);
    const int w = f.width, h = f.height;
    const auto pixel = [&](int x, int y) { return f.pixel(x, y); };
    const Polygon placed = terrain->getTerrainVertices();
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        int px = 0, py = 0;
        // Each corner's pixel is the terrain's position plus the local corner, at the terrain's
        // elevation; the terrain is not turned.
        view.worldToPixel(vmath::Vector3{terrain->x + placed.vertices[i].x, terrain->y + placed.vertices[i].y,
                                         terrain->getElevation()},
                          px, py);
        // The left half is the panel's column, so corners must lie right of x = 320 and four
        // pixels clear of the edges, leaving room for the probes.
        ASSERT_GT(px, 320);
        ASSERT_LT(px, w - 4);
        ASSERT_GT(py, 4);
        ASSERT_LT(py, h - 4);
        EXPECT_EQ(pixel(px, py), 0xFFFFFFu) << std::hex << pixel(px, py);
        // The black square around the white one.
        bool black = false;
        // Samples the border of the 5 × 5 square around the corner, two pixels out on each side.
        for (int d = -2; d <= 2; ++d)
            for (const auto& [x, y] :
                 {std::pair{px - 2, py + d}, {px + 2, py + d}, {px + d, py - 2}, {px + d, py + 2}})
                black = black || pixel(x, y) == 0u;
        EXPECT_TRUE(black);
        // The outline: white halfway to the next corner.
        int qx = 0, qy = 0;
        // i + 1 reaches 4, the closing repeat of point 0, so the fourth edge is checked too.
        view.worldToPixel(vmath::Vector3{terrain->x + placed.vertices[i + 1].x,
                                         terrain->y + placed.vertices[i + 1].y, terrain->getElevation()},
                          qx, qy);
        bool white = false;
        const int mx = (px + qx) / 2, my = (py + qy) / 2;
        // Probes three pixels across the edge: vertically for a horizontal edge (equal py) and
        // horizontally for a vertical one, so a line one pixel off the midpoint still counts.
        for (int d = -1; d <= 1; ++d)
            white = white || pixel(mx + (px == qx ? d : 0), my + (py == qy ? d : 0)) == 0xFFFFFFu;
        EXPECT_TRUE(white) << mx << "," << my << ": " << std::hex << pixel(mx, my);
    }
}


}  // namespace
