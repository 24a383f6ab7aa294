// The floor editor through the editor's frame on a 30 x 30 vertex floor seen from above: its
// buttons and hints, the right click, each tool's brush and speed, the F key, the BMP
// exchange buttons, the water settings, the terrain-actor buttons, the layer-count switch
// and the floor texture picker.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "actor/Actor.h"
#include "content/Terrain.h"
#include "editor/FloorEditorPanel.h"
#include "engine/GameLog.h"
#include "FloorTerrainSets.h"
#include "PanelFixture.h"
#include "support/PictureFiles.h"
#include "terrain/FloorSceneNode.h"

namespace {

using paneltest::PanelFixture;

constexpr int kFloorTestShift = 0x10, kFloorTestF = 0x46, kFloorTestBackspace = 0x08, kFloorTestEnter = 0x0D;

// Each test starts with the floor editor open over a resized, flat floor with two terrain sets in
// place. The helpers turn a vertex's row and column into a world position and then a pixel, and
// drive the left and right buttons one frame at a time.
class FloorEditor : public PanelFixture {
protected:
    // The base fixture must build the world, view and editor first; on a fatal failure there,
    // SetUp returns before reading the floor it would not have.
    void SetUp() override {
        PanelFixture::SetUp();
        if (HasFatalFailure()) return;
        // Two terrain sets the floor's texture entries can point into (kept in place).
        editortest::placeFloorTerrainSets();
        // The floor is the world's own node and is not owned here; the tests change its heights
        // and textures in place.
        floor = world->floor;
        ASSERT_NE(floor, nullptr);
        // With half size 15, at() maps index 0 to (0 - 15) * 1.5 = -22.5 and index 29 to 14 * 1.5
        // = 21, so each axis has 30 vertices.
        floor->resize(15);  // N = 15: vertices -22.5 .. 21 on each axis
        // Every test starts from level ground at 0, so any height other than 0 comes from the tool
        // or the test.
        flat(0.0f);
        editor->floorEditorOpen = true;
        // One frame draws the panel, so its widgets and click regions exist before a test's first
        // click.
        frame();
    }
    void TearDown() override {
        // The base teardown runs first; the terrain sets placed in SetUp are then cleared, so the
        // next test sets them up again.
        PanelFixture::TearDown();
        editortest::clearFloorTerrainSets();
    }

    // The panel is a member of the editor, so tests read and set its tool, brush, textureSet and
    // levelHeight directly.
    FloorEditorPanel& panel() { return editor->floorEditor; }
    void flat(float height) {
        for (int32_t v = 0; v < floor->getVertexCount(); ++v) floor->setVertexHeight(v, height);
    }
    // Vertices are stored row by row: on the 30-vertex grid, (15, 15) is 15 * 30 + 15 = 465.
    int32_t vertex(int32_t r, int32_t c) const { return r * floor->getGridSize() + c; }
    float height(int32_t r, int32_t c) const { return floor->getVertexHeight(vertex(r, c)); }
    void setHeight(int32_t r, int32_t c, float h) { floor->setVertexHeight(vertex(r, c), h); }
    // The world position of a vertex's row or column.
    float at(int32_t index) const { return static_cast<float>(index - floor->getHalfSize()) * 1.5f; }
    // The pixel over a world point on the ground.
    void pixelOf(float x, float y, int& px, int& py) const {
        // The point is projected at height 0 whatever the floor's height there, so pixels aim at
        // the ground plane.
        view->worldToPixel(vmath::Vector3{x, y, 0.0f}, px, py);
    }
    // The pixel at which the vertex tools act on vertex (r, c).
    void pixelOfVertex(int32_t r, int32_t c, int& px, int& py) const { pixelOf(at(r) + 0.1f, at(c) + 0.1f, px, py); }
    // The pixel over the middle of the cell whose lower corner is vertex (r, c).
    void pixelOfCell(int32_t r, int32_t c, int& px, int& py) const { pixelOf(at(r) + 0.75f, at(c) + 0.75f, px, py); }
    // A cell holds an index into the floor's texture list, and the entry's name is the terrain
    // set's name, such as "dunes" or "marsh".
    std::string cellTexture(int32_t r, int32_t c) const {
        return floor->getTextures()[static_cast<size_t>(floor->getCellTexture(r, c))].name;
    }
    // Sets the fields without going through the buttons and draws no frame; tests that check the
    // buttons use clickWidget instead.
    void chooseTool(int32_t tool, int32_t brush) {
        panel().tool = tool;
        panel().brush = brush;
    }
    // The left button held on the vertex for frames of dt, then let go.
    void holdOnVertex(int32_t r, int32_t c, int frames, float dt) {
        // The press is the first frame of dt, so only frames - 1 frames follow. Two frames of 0.25
        // hold the button for half a second.
        int px = 0, py = 0;
        pixelOfVertex(r, c, px, py);
        pressAt(px, py, dt);
        for (int i = 1; i < frames; ++i) frame(dt);
        // The button is let go on the same pixel, so the tool does not act anywhere else.
        releaseAt(px, py);
    }
    void rightClick() {
        // Button 3, at the screen's centre, goes down and comes up in separate frames, so the
        // panel sees one whole click.
        platform::pushMouseButton(3, true, 640, 400);
        frame();
        platform::pushMouseButton(3, false, 640, 400);
        frame();
    }

    // Null until SetUp sets it from the world.
    FloorSceneNode* floor = nullptr;
};

TEST_F(FloorEditor, StartsWithStoneNoToolAndTheSmallBrushLit) {
    // A panel built by default shows the starting state without any frame; the frame drawn in
    // SetUp shows the matching icons.
    const FloorEditorPanel fresh;
    EXPECT_EQ(fresh.textureSet, "stone.jpg");
    EXPECT_EQ(fresh.tool, kFloorToolNone);
    EXPECT_EQ(fresh.brush, kFloorBrushSmall);
    EXPECT_EQ(fresh.levelHeight, kFloorLevelUnsampled);
    EXPECT_TRUE(imageShown("ui/paint_0lit.png"));
    for (const char* plain : {"ui/paint_1.png", "ui/paint_2.png", "ui/paint_3.png", "ui/paint_texture.png",
                              "ui/terrain_raise.png", "ui/terrain_lower.png", "ui/terrain_level.png",
                              "ui/terrain_smooth.png"})
        EXPECT_TRUE(imageShown(plain)) << plain;
    // The right-click hint is drawn only while a tool is chosen, so it is absent here.
    EXPECT_FALSE(frameShows("Right click to deselect tool"));
}

TEST_F(FloorEditor, ToolAndBrushButtonsLightTheirIconAndShowTheirHints) {
    struct Case {
        const char* button;
        int32_t tool, brush;
        const char* lit;
        bool shiftHint;
    };
    // The cases run in order on one panel: the brush buttons come first with no tool, Small Brush
    // last among them, so each tool case starts from the small brush.
    const Case cases[] = {
        {"Medium Brush", kFloorToolNone, kFloorBrushMedium, "ui/paint_1lit.png", false},
        {"Large Brush", kFloorToolNone, kFloorBrushLarge, "ui/paint_2lit.png", false},
        {"Flood Fill", kFloorToolNone, kFloorBrushFill, "ui/paint_3lit.png", false},
        {"Small Brush", kFloorToolNone, kFloorBrushSmall, "ui/paint_0lit.png", false},
        {"Paint Texture", kFloorToolPaint, kFloorBrushSmall, "ui/paint_texture_lit.png", false},
        {"Raise terrain", kFloorToolRaise, kFloorBrushSmall, "ui/terrain_raise_lit.png", true},
        {"Lower terrain", kFloorToolLower, kFloorBrushSmall, "ui/terrain_lower_lit.png", true},
        {"Make height equal", kFloorToolLevel, kFloorBrushSmall, "ui/terrain_level_lit.png", false},
        {"Smooth terrain", kFloorToolSmooth, kFloorBrushSmall, "ui/terrain_smooth_lit.png", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        clickWidget(c.button);
        EXPECT_EQ(panel().tool, c.tool);
        EXPECT_EQ(panel().brush, c.brush);
        // A second frame draws the icons and hints that the click chose.
        frame();
        EXPECT_TRUE(imageShown(c.lit));
        // Every tool shows the right-click hint; only raise, lower and smooth show the Shift hint.
        EXPECT_EQ(frameShows("Right click to deselect tool"), c.tool != kFloorToolNone);
        EXPECT_EQ(frameShows("Shift = slower mode"), c.shiftHint);
    }
}

TEST_F(FloorEditor, ARightClickDropsTheToolAndASecondClosesThePanel) {
    chooseTool(kFloorToolRaise, kFloorBrushSmall);
    // The first right click only drops the chosen tool; the panel stays open.
    rightClick();
    EXPECT_EQ(panel().tool, kFloorToolNone);
    EXPECT_TRUE(editor->floorEditorOpen);
    // With no tool left to drop, the right click closes the panel instead.
    rightClick();
    EXPECT_FALSE(editor->floorEditorOpen);
}

TEST_F(FloorEditor, RaiseAndLowerMoveOneVertexTenUnitsASecondOrOneWithShift) {
    struct Case {
        const char* name;
        int32_t tool;
        bool shift;
        float change;  // of the height value over half a second
    };
    // A raise makes the height value more negative. Held for half a second at 10 units a second,
    // that is -5; with Shift, at 1 unit a second, it is -0.5.
    const Case cases[] = {
        {"raise", kFloorToolRaise, false, -5.0f},
        {"raise with Shift", kFloorToolRaise, true, -0.5f},
        {"lower", kFloorToolLower, false, 5.0f},
        {"lower with Shift", kFloorToolLower, true, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flat(0.0f);
        chooseTool(c.tool, kFloorBrushSmall);
        // Shift is pushed before the press and let go after the release, so it is held on every
        // frame of the hold.
        if (c.shift) platform::pushKeyEvent(kFloorTestShift, true);
        holdOnVertex(15, 15, 2, 0.25f);
        if (c.shift) platform::pushKeyEvent(kFloorTestShift, false);
        // This frame reads the Shift release before the next case starts.
        frame();
        EXPECT_FLOAT_EQ(height(15, 15), c.change);
        // The neighbours stay at 0, so the small brush moves only the one vertex under the cursor.
        EXPECT_EQ(height(15, 16), 0.0f);
        EXPECT_EQ(height(14, 15), 0.0f);
    }
}

TEST_F(FloorEditor, TheToolActsOnlyOffThePanelAndBelowTheToolbar) {
    struct Case {
        const char* name;
        int x, y;  // pixels
        bool acts;
    };
    // The first two pixels lie over the side panel and the top toolbar; the third lies on the map.
    const Case cases[] = {
        {"over the panel", 1250, 300, false},
        {"over the toolbar", 900, 10, false},
        {"on the map", 640, 400, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flat(0.0f);
        // A fill on flat ground reaches vertex (2, 2) far from the press, so a single acting frame
        // shows there as -1.
        chooseTool(kFloorToolRaise, kFloorBrushFill);  // the whole flat floor would rise
        pressAt(c.x, c.y);
        releaseAt(c.x, c.y);
        EXPECT_EQ(height(2, 2), c.acts ? -1.0f : 0.0f);
    }
}

TEST_F(FloorEditor, FloodFillMovesTheWholePlateauOneUnitPerFrameWhateverItsLength) {
    chooseTool(kFloorToolRaise, kFloorBrushFill);
    setHeight(3, 3, 4.0f);  // not part of the plateau
    int px = 0, py = 0;
    pixelOfVertex(15, 15, px, py);
    // The press frame and the 0.0625 s frame each move the plateau by one unit, not by speed times
    // dt, so it reaches -2.
    pressAt(px, py, 0.25f);
    frame(0.0625f);
    releaseAt(px, py);
    EXPECT_EQ(height(15, 15), -2.0f);
    // Vertex (28, 1) is far from the press but on the same plateau, so it moves with it.
    EXPECT_EQ(height(28, 1), -2.0f);
    // Vertex (3, 3) stands at a different height and is left alone by the fill.
    EXPECT_EQ(height(3, 3), 4.0f);

    chooseTool(kFloorToolLower, kFloorBrushFill);
    // One frame of half a second lowers the plateau by just one unit, from -2 to -1.
    holdOnVertex(15, 15, 1, 0.5f);
    EXPECT_EQ(height(28, 1), -1.0f);

    flat(-10.0f);  // the highest ground there is
    chooseTool(kFloorToolRaise, kFloorBrushFill);
    // Two raising frames would reach -12 without the limit; the ground stays at -10.
    holdOnVertex(15, 15, 2, 0.25f);
    EXPECT_EQ(height(15, 15), -10.0f);
}

TEST_F(FloorEditor, MakeHeightEqualKeepsTheHeightOfThePressForTheWholeDrag) {
    chooseTool(kFloorToolLevel, kFloorBrushSmall);
    // A hill of 3 x 3 vertices at -3 and a pit of one vertex at 2.
    for (int32_t r = 9; r <= 11; ++r)
        for (int32_t c = 9; c <= 11; ++c) setHeight(r, c, -3.0f);
    setHeight(20, 20, 2.0f);
    int hx = 0, hy = 0, vx = 0, vy = 0;
    pixelOfVertex(10, 10, hx, hy);
    pixelOfVertex(20, 20, vx, vy);
    // The press samples the hill's height of -3, and every vertex the drag reaches is set to that
    // height.
    pressAt(hx, hy);
    moveTo(vx, vy);
    releaseAt(vx, vy);
    EXPECT_EQ(height(20, 20), -3.0f);
    // The release resets the sampled height to kFloorLevelUnsampled.
    EXPECT_EQ(panel().levelHeight, kFloorLevelUnsampled) << "let go: the next press samples anew";

    setHeight(20, 20, 2.0f);
    setHeight(5, 5, 6.0f);
    int ox = 0, oy = 0;
    pixelOfVertex(24, 24, ox, oy);  // flat ground at 0
    pixelOfVertex(5, 5, vx, vy);
    // This press samples flat ground at 0. Vertex (20, 20) lies on the straight line from (24, 24)
    // to (5, 5) yet keeps its 2, so the tool acts only where the cursor is in a frame.
    pressAt(ox, oy);
    moveTo(vx, vy);
    releaseAt(vx, vy);
    EXPECT_EQ(height(5, 5), 0.0f);
    EXPECT_EQ(height(20, 20), 2.0f);
}

TEST_F(FloorEditor, SmoothActsOnItsSquareOrWithFloodFillOnTheWholeFloor) {
    struct Case {
        const char* name;
        int32_t brush;
        bool farSpikeSmoothed;
    };
    // Each case has one spike under the cursor and one far away at (25, 5); only the fill brush
    // reaches the far one.
    const Case cases[] = {{"small brush", kFloorBrushSmall, false}, {"flood fill", kFloorBrushFill, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flat(0.0f);
        setHeight(15, 15, 4.0f);
        setHeight(25, 5, 4.0f);
        chooseTool(kFloorToolSmooth, c.brush);
        // A single short frame is enough to pull the spike under the cursor below 4.
        holdOnVertex(15, 15, 1, 0.0625f);
        EXPECT_LT(height(15, 15), 4.0f);
        EXPECT_EQ(height(25, 5) < 4.0f, c.farSpikeSmoothed);
    }
}

TEST_F(FloorEditor, TheFKeyFillsTheSetUnderTheCursorWhateverTheToolButNotOverThePanelOrToolbar) {
    struct Case {
        const char* name;
        int x, y;  // pixels; x < 0: over the cell (15, 15)
        bool fills;
    };
    // A negative x means the pixel of cell (15, 15). The map case comes last, so the first two
    // cases still see the starting texture.
    const Case cases[] = {
        {"over the panel", 1200, 200, false},
        {"over the toolbar", 640, 10, false},
        {"over the map", -1, 0, true},
    };
    panel().textureSet = "dunes";
    // With Raise chosen, the last check shows that F paints and the tool does not act.
    chooseTool(kFloorToolRaise, kFloorBrushSmall);
    const std::string before = cellTexture(2, 27);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int px = c.x, py = c.y;
        if (px < 0) pixelOfCell(15, 15, px, py);
        moveTo(px, py);
        platform::pushKeyEvent(kFloorTestF, true);
        platform::pushKeyEvent(kFloorTestF, false);
        frame();
        // Cell (2, 27) is far from the cursor, so only a fill across the whole floor, which shares
        // one texture, changes it.
        EXPECT_EQ(cellTexture(2, 27), c.fills ? "dunes" : before);
        EXPECT_EQ(cellTexture(15, 15), c.fills ? "dunes" : before);
    }
    EXPECT_EQ(height(15, 15), 0.0f) << "the key paints; the tool did not act";
}

TEST_F(FloorEditor, PaintTextureUsesTheBrushSquare) {
    panel().textureSet = "marsh";
    // The medium brush paints the 3 x 3 cells from (14, 14) to (16, 16); cell (17, 15) lies
    // outside that square.
    chooseTool(kFloorToolPaint, kFloorBrushMedium);
    int px = 0, py = 0;
    pixelOfCell(15, 15, px, py);
    pressAt(px, py);
    releaseAt(px, py);
    EXPECT_EQ(cellTexture(14, 14), "marsh");
    EXPECT_EQ(cellTexture(16, 16), "marsh");
    EXPECT_NE(cellTexture(17, 15), "marsh");
}

TEST_F(FloorEditor, TheBmpButtonsMakeTheirFolderAndAnEmptyAnswerDoesNothing) {
    const char* const buttons[] = {"Load heightmap from BMP", "Save heightmap to BMP", "Load texture map from BMP",
                                   "Save texture map to BMP"};
    setHeight(4, 4, 3.0f);
    for (const char* button : buttons) {
        SCOPED_TRACE(button);
        // Esc on the browser's second pass answers an empty name; the button then neither loads
        // nor saves.
        onPass = [&](View&, int pass) {
            if (pass == 2) pressKey(pickertest::kEscapeKey);
            return true;
        };
        clickWidget(button);
        onPass = nullptr;
        // Each load button gives up on the empty answer, so the height set above stays.
        EXPECT_EQ(height(4, 4), 3.0f);
    }
    // Both folders exist even though every browser was left with Esc, and no file was written into
    // them.
    EXPECT_TRUE(std::filesystem::is_directory(root + "/mainmod/heightmaps"));
    EXPECT_TRUE(std::filesystem::is_directory(root + "/mainmod/floortexturemaps"));
    EXPECT_TRUE(std::filesystem::is_empty(root + "/mainmod/heightmaps"));
    EXPECT_TRUE(std::filesystem::is_empty(root + "/mainmod/floortexturemaps"));
}

TEST_F(FloorEditor, AHeightmapSavedThroughTheBrowserLoadsBack) {
    setHeight(4, 4, 3.0f);
    setHeight(20, 7, -6.0f);
    onPass = [&](View&, int pass) {
        if (pass == 2) {
            const View::ClickRegion* save = region("save");
            EXPECT_NE(save, nullptr);
            // A click 100 pixels left of the save button lands in the name box and gives it the
            // focus.
            if (save) clickAt(save->x1 - 100, (save->y1 + save->y2) / 2);
        }
        if (pass == 3) typeText("hills");
        if (pass == 4) click("save");
        return true;
    };
    clickWidget("Save heightmap to BMP");
    onPass = nullptr;
    EXPECT_TRUE(std::filesystem::exists(root + "/mainmod/heightmaps/hills.bmp"));

    flat(0.0f);
    onPass = [&](View&, int pass) {
        if (pass == 2) click("hills");
        if (pass == 3) click("load");
        return true;
    };
    clickWidget("Load heightmap from BMP");
    onPass = nullptr;
    // The picture holds 256 levels over the floor's height range.
    EXPECT_NEAR(height(4, 4), 3.0f, 0.1f);
    EXPECT_NEAR(height(20, 7), -6.0f, 0.1f);
    EXPECT_NEAR(height(10, 10), 0.0f, 0.1f);
}

TEST_F(FloorEditor, ASavedNameThatWouldLeaveTheFolderWritesNothing) {
    // Static, so the handler lambda, which captures nothing, can push into it. It is cleared
    // because a static keeps its contents from earlier runs.
    static std::vector<std::string> shown;
    shown.clear();
    errorhooks::setErrorBoxHandler([](const std::string& message) { shown.push_back(message); });
    onPass = [&](View&, int pass) {
        if (pass == 2) {
            const View::ClickRegion* save = region("save");
            EXPECT_NE(save, nullptr);
            if (save) clickAt(save->x1 - 100, (save->y1 + save->y2) / 2);
        }
        if (pass == 3) typeText("..\\..\\escaped");
        if (pass == 4) click("save");
        // The refused name leaves the browser open; Esc leaves it.
        if (pass == 7) pressKey(pickertest::kEscapeKey);
        return true;
    };
    clickWidget("Save heightmap to BMP");
    onPass = nullptr;
    // The handler is removed before the checks, so later tests do not push into this vector.
    errorhooks::setErrorBoxHandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"Error saving file: the name goes up out of heightmaps/ with \"..\". "
                                              "Type a name inside heightmaps/, as fen or west\\fen."});
    // Neither place that "..\\..\\" could reach from heightmaps/ received a file.
    EXPECT_FALSE(std::filesystem::exists(root + "/mainmod/escaped.bmp"));
    EXPECT_FALSE(std::filesystem::exists(root + "/escaped.bmp"));
    EXPECT_TRUE(std::filesystem::is_empty(root + "/mainmod/heightmaps"));
}

TEST_F(FloorEditor, ASavedNameTooLongForAFileSaysSoAndWritesNothing) {
    static std::vector<std::string> shown;
    shown.clear();
    errorhooks::setErrorBoxHandler([](const std::string& message) { shown.push_back(message); });
    onPass = [&](View&, int pass) {
        if (pass == 2) {
            const View::ClickRegion* save = region("save");
            EXPECT_NE(save, nullptr);
            if (save) clickAt(save->x1 - 100, (save->y1 + save->y2) / 2);
        }
        // Typed as 225 letters, the name becomes 229 bytes with ".bmp", one over the limit of 228
        // given in the message.
        if (pass == 3) typeText(std::string(225, 'h'));
        if (pass == 4) click("save");
        // The refused name leaves the browser open; Esc leaves it.
        if (pass == 7) pressKey(pickertest::kEscapeKey);
        return true;
    };
    clickWidget("Save heightmap to BMP");
    onPass = nullptr;
    errorhooks::setErrorBoxHandler(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>{"Error saving file: the name is too long. A file name can have at most "
                                              "228 bytes with its extension (this one has 229)."});
    EXPECT_TRUE(std::filesystem::is_empty(root + "/mainmod/heightmaps"));
}

TEST_F(FloorEditor, TheWaterTexturePickerLeftWithEscSetsTheDefaultWater) {
    write("mainmod/graphics/terrain/sea.png", testsupport::solidPng(4, 4, 0, 0, 200, 255));
    // The index is rebuilt after writing the picture, so the water picker can list it.
    getModConfig().buildFileIndex();
    struct Case {
        const char* name;
        bool choose;
        const char* water;
    };
    const Case cases[] = {{"a picture chosen", true, "graphics\\terrain\\sea.png"},
                          {"left with Esc", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an older water texture, so both the choice and the default show as
        // a change.
        floor->setWaterTexture("graphics\\terrain\\old.png");
        frame();
        onPass = [&](View&, int pass) {
            if (pass == 2) {
                if (c.choose) click("graphics\\terrain\\sea.png");
                else pressKey(pickertest::kEscapeKey);
            }
            return true;
        };
        // The path is cut with "..." to the button.
        std::string label;
        for (const View::ClickRegion& r : view->lastFrameClickRegions())
            if (r.label.rfind("Set water texture (", 0) == 0) label = r.label;
        EXPECT_EQ(label.substr(label.size() - 3), "...");
        clickWidget(label);
        onPass = nullptr;
        EXPECT_EQ(floor->getWaterTexture(), c.water);
    }
}

TEST_F(FloorEditor, WaterSpeedSlidesFromZeroToFiveAndKeepsATypedValue) {
    floor->setWaterSpeed(1.0f);
    frame();
    // The slider runs from 100 pixels right of the column to 55 pixels before the field's end.
    const int column = 1280 - 245;
    int y = -1;
    for (const guilayout::FrameItem& item : view->lastFrameDrawList())
        if (item.command.kind == GuiDrawKind::Text && item.command.text == "water speed")
            y = static_cast<int>(item.command.points[0].y * pickertest::kScreenH) + 10;
    ASSERT_GE(y, 0);
    // Dragged past either end while held, the slider stops at 5 and 0.
    pressAt(column + 120, y);
    EXPECT_GT(floor->getWaterSpeed(), 1.0f);
    // Dragged far past the slider's end while held, the speed stops at 5; past its start, it stops
    // at 0.
    moveTo(column + 400, y);
    EXPECT_EQ(floor->getWaterSpeed(), 5.0f);
    moveTo(column - 100, y);
    EXPECT_EQ(floor->getWaterSpeed(), 0.0f);
    releaseAt(column - 100, y);

    // The number field: focused, emptied and typed.
    pressAt(column + 205, y);
    releaseAt(column + 205, y);
    // Eight backspaces empty whatever the field holds before the new value is typed.
    for (int i = 0; i < 8; ++i) {
        platform::pushKeyEvent(kFloorTestBackspace, true);
        platform::pushKeyEvent(kFloorTestBackspace, false);
    }
    typeText("7.5");
    frame();
    platform::pushKeyEvent(kFloorTestEnter, true);
    platform::pushKeyEvent(kFloorTestEnter, false);
    frame();
    frame();
    // The typed 7.5 is kept though it lies above the slider's top of 5. Enter and two more frames
    // come before the read.
    EXPECT_EQ(floor->getWaterSpeed(), 7.5f);
}

TEST_F(FloorEditor, TheTerrainButtonsMoveEveryTerrainActorWhileHeld) {
    Actor* terrain = world->createActorInSlot(1, ActorTerrain);
    Actor* object = world->createActorInSlot(2, ActorObject);
    terrain->setAltitude(1.0);
    object->setAltitude(1.0);
    struct Case {
        const char* button;
        double altitude;
    };
    // The cases run in order: the lower case starts from the raised 1.75 and brings the altitude
    // back to 1.0.
    const Case cases[] = {{"Raise all terrain objects", 1.75}, {"Lower all terrain objects", 1.0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        int px = 0, py = 0;
        ASSERT_TRUE(centreOf(c.button, px, py));
        pressAt(px, py, 0.25f);
        frame(0.25f);
        releaseAt(px, py);
        // A frame after the release must change nothing, so the altitude moves only while the
        // button is held.
        frame(0.25f);  // let go: no more
        EXPECT_DOUBLE_EQ(terrain->getAltitude(), c.altitude);
        // Only actors of type ActorTerrain move; the object keeps its altitude.
        EXPECT_EQ(object->getAltitude(), 1.0);
    }
}

TEST_F(FloorEditor, ShowLayerCountSwitchesTheFloorsFlag) {
    EXPECT_FALSE(floor->getShowLayerCount());
    clickWidget("Show layer count");
    EXPECT_TRUE(floor->getShowLayerCount());
    frame();
    // The flag survives the next frame, so the panel's copy and the floor's flag agree.
    EXPECT_TRUE(floor->getShowLayerCount()) << "written back every frame";
    clickWidget("Show layer count");
    EXPECT_FALSE(floor->getShowLayerCount());
}

TEST_F(FloorEditor, TheTexturePickerChoosesASetAndPaintTextureOrChangesNothing) {
    write("mainmod/graphics/terrain/sand.png", testsupport::solidPng(4, 4, 220, 200, 120, 255));
    getModConfig().buildFileIndex();
    struct Case {
        const char* name;
        bool choose;
        const char* set;
        int32_t tool;
    };
    // Esc keeps the set and the Raise tool; choosing a set also switches the tool to Paint.
    const Case cases[] = {{"left with Esc", false, "stone.jpg", kFloorToolRaise},
                          {"dunes chosen", true, "dunes", kFloorToolPaint}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chooseTool(kFloorToolRaise, kFloorBrushSmall);
        std::vector<std::string> tiles;
        onPass = [&](View&, int pass) {
            // The picker's own second frame.
            if (pass == 3) {
                for (const View::ClickRegion& r : view->lastFrameClickRegions()) tiles.push_back(r.label);
                if (c.choose) click("dunes");
                else pressKey(pickertest::kEscapeKey);
            }
            return true;
        };
        clickWidget("Texture to paint");
        onPass = nullptr;
        // The picker lists the two sets placed in SetUp in their order, marsh then dunes.
        EXPECT_EQ(tiles, (std::vector<std::string>{"marsh", "dunes"}));
        EXPECT_EQ(panel().textureSet, c.set);
        EXPECT_EQ(panel().tool, c.tool);
    }
    frame();
    // The picture is the one written at the top of this test; the button shows it once dunes is
    // chosen.
    EXPECT_TRUE(imageShown("graphics/terrain/sand.png")) << "the set's first ground terrain";
}

// The button shows, from the panel's first frame, the set the floor paints for the name: a
// name that names no set paints the floor's default set "default.jpg", and shows it.
TEST_F(FloorEditor, TheTextureToPaintButtonShowsTheSetItPaintsFromTheStart) {
    write("mainmod/graphics/terrain/mud.png", testsupport::solidPng(4, 4, 90, 60, 30, 255));
    write("mainmod/graphics/terrain/sand.png", testsupport::solidPng(4, 4, 220, 200, 120, 255));
    getModConfig().buildFileIndex();
    struct Case {
        const char* name;
        const char* textureSet;
        bool defaultSet;      // a set "default.jpg" (of sand) is defined
        const char* picture;  // on the button, as the panel names it
        int paintedSet;       // the index in terrainSets the floor paints; -1 none
    };
    const Case cases[] = {
        {"a set of that name", "marsh", true, "graphics\\terrain\\mud.png", 0},
        {"no set of that name: the default set", "stone.jpg", true, "graphics\\terrain\\sand.png", 2},
        {"no set at all: the fallback picture", "stone.jpg", false, "graphics/default.png", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resizing to 2 drops the default set appended by an earlier case and keeps the two sets
        // from SetUp.
        terrainSets.resize(2);
        if (c.defaultSet) {
            TerrainSet set;
            set.name = "default.jpg";
            set.ground.push_back(&terrains[1]);
            terrainSets.push_back(set);
        }
        // Closing and reopening with the name already set makes the next frame the panel's first.
        editor->floorEditorOpen = false;
        frame();
        panel().textureSet = c.textureSet;
        editor->floorEditorOpen = true;
        frame();
        ASSERT_NE(region("Texture to paint"), nullptr);
        std::string shownImages;
        for (const std::string& p : view->lastFrameImages()) shownImages += p + " ";
        EXPECT_TRUE(imageShown(c.picture)) << "on the panel's first frame: " << shownImages;
        // Painting takes the same set.
        EXPECT_EQ(floorTerrainSetOf(c.textureSet),
                  c.paintedSet < 0 ? nullptr : &terrainSets[static_cast<size_t>(c.paintedSet)]);
    }
}

TEST_F(FloorEditor, TheTexturePickerScrollsDownByTheWheelButNeverAboveItsFirstRow) {
    std::vector<int> tops;  // the first tile's top pixel in the frames read
    onPass = [&](View&, int pass) {
        // Each pass from 2 on reads the previous frame, so passes 2 to 6 give five readings.
        if (pass >= 2) {
            const View::ClickRegion* tile = region("marsh");
            tops.push_back(tile ? tile->y1 : -1000);
        }
        // Wheel -1 scrolls down a tenth of the 720-pixel screen: 36 - 72 = -36.
        if (pass == 2) platform::pushWheel(-1);
        // Wheel +3 scrolls up three steps, but the first row stops at its top of 36.
        if (pass == 4) platform::pushWheel(3);
        if (pass == 6) pressKey(pickertest::kEscapeKey);
        return true;
    };
    clickWidget("Texture to paint");
    onPass = nullptr;
    // Pass 2 reads pass 1's frame; the wheel of pass 2 shows in pass 3's reading of it.
    ASSERT_EQ(tops.size(), 5u);
    EXPECT_EQ(tops[0], 36);
    EXPECT_EQ(tops[1], -36) << "a tenth of the screen up";
    EXPECT_EQ(tops[3], 36) << "no further than the first row";
}


TEST_F(FloorEditor, ThePanelPassesTheLayoutCheckWithAndWithoutATool) {
    EXPECT_EQ(layoutFaults(), "") << "no tool";
    clickWidget("Smooth terrain");
    frame();
    // The Shift hint proves that the second check runs on a frame with a tool's hints drawn.
    ASSERT_TRUE(frameShows("Shift = slower mode"));
    EXPECT_EQ(layoutFaults(), "") << "with a tool and its hints";
}

} // namespace
