// An editor frame through the real OpenGL device under the test display: the green clear
// colour and the blue border of a small map reach the screen; a new terrain's outline is a
// thin white line around it, not a band across the view; the script window's value boxes
// show their glyphs whole.
#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/MapScriptRecord.h"
#include "editor/Editor.h"
#include "editor/ScriptEditor.h"
#include "engine/ModConfig.h"
#include "graphics/GuiFont.h"
#include "RealWindowFixture.h"
#include "script/ScriptDefinitions.h"

namespace {

class EditorPixels : public editortest::RealWindowFixture {
protected:
    // A square map of the given half size.
    static void mapOfHalfSize(double half) {
        currentWorld->borders[0] = -half;
        currentWorld->borders[1] = half;
        currentWorld->borders[2] = half;
        currentWorld->borders[3] = -half;
    }
};

TEST_F(EditorPixels, ASmallMapShowsTheGreenClearColourAndItsBlueBorder) {
    ASSERT_NO_FATAL_FAILURE(openView());
    View& view = this->view();
    // A map of 10 x 10 units seen from 40 units above its centre.
    mapOfHalfSize(5.0);
    Editor editor(nullptr, theView, currentWorld);
    editor.cameraDistance = 40.0f;
    editor.updateCamera(0.0f);
    EXPECT_FALSE(editor.runFrame(0.016f));

    const Frame f = presented(320, 240);
    const int w = f.width, h = f.height;
    EXPECT_EQ(f.pixel(w / 2, h / 2), 0x008000u) << std::hex << f.pixel(w / 2, h / 2);
    // The left side of the border: a vertical line through the pixel of (-5, 0).
    int bx = 0, by = 0;
    view.worldToPixel({-5.0f, 0.0f, 0.0f}, bx, by);
    bool blue = false;
    for (int x = bx - 2; x <= bx + 2; ++x)
        if (x >= 0 && x < w) blue = blue || f.pixel(x, by) == 0x0000FFu;
    EXPECT_TRUE(blue) << "near " << bx << "," << by;
}

TEST_F(EditorPixels, ANewTerrainsOutlineIsAThinLineAroundItAndLeavesTheRestOfTheViewAlone) {
    // Wide enough that the map shows to the right of the terrain panel.
    ASSERT_NO_FATAL_FAILURE(openView(640, 360));
    View& view = this->view();
    mapOfHalfSize(20.0);
    Editor editor(nullptr, theView, currentWorld);
    editor.cameraDistance = 40.0f;
    editor.updateCamera(0.0f);
    Actor* terrain = editor.createActorAtCentre(ActorTerrain);
    ASSERT_NE(terrain, nullptr);
    ASSERT_EQ(editor.selected(), terrain);
    const float tx = terrain->x, ty = terrain->y, elevation = terrain->getElevation();
    EXPECT_FALSE(editor.runFrame(0.016f));

    const Frame f = presented(640, 360);
    const int w = f.width, h = f.height;
    const auto pixel = [&](int x, int y) { return f.pixel(x, y); };
    // The outline's corners (-1, -1) and (1, 1) on the screen, at the terrain's height.
    int left = 0, top = 0, right = 0, bottom = 0;
    view.worldToPixel({tx - 1.0f, ty - 1.0f, elevation}, left, top);
    view.worldToPixel({tx + 1.0f, ty + 1.0f, elevation}, right, bottom);
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    ASSERT_GT(left, 300) << "the square lies right of the panel";
    ASSERT_LT(right, w - 40);
    ASSERT_GT(top, 40);
    ASSERT_LT(bottom, h - 40);
    const int midX = (left + right) / 2, midY = (top + bottom) / 2;
    // Away from the square, in line with its sides: the view, not the outline.
    struct Probe {
        int x, y;
    };
    for (const Probe p : {Probe{midX, h - 20}, Probe{midX, (top + 40) / 2}, Probe{w - 15, midY},
                          Probe{(right + w) / 2 + 5, midY}}) {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        EXPECT_NE(pixel(p.x, p.y), 0xFFFFFFu) << "the outline reaches across the view";
    }
    // The outline itself is still drawn: white within two pixels of the top side.
    bool white = false;
    for (int y = top - 2; y <= top + 2; ++y) white = white || pixel(midX, y) == 0xFFFFFFu;
    EXPECT_TRUE(white) << "near " << midX << "," << top << ": " << std::hex << pixel(midX, top);
}

// Every row of ink of a value's glyphs shows inside its box in the script window: the
// underscore and the tails of g, j, p, q, y and the comma below the font's line, and the top
// of "(", its tallest glyph. Windows of 1280 pixels across and as many down as the parameter,
// whose rounding makes boxes of different heights.
class ScriptWindowPixels : public editortest::RealWindowFixture, public ::testing::WithParamInterface<int> {};

TEST_P(ScriptWindowPixels, TheValueBoxesShowEveryRowOfTheirGlyphs) {
    const int height = GetParam();
    ASSERT_NO_FATAL_FAILURE(openView(1280, height));
    View& view = this->view();
    ModConfig& config = getModConfig();
    const std::string savedFolder = config.exeFolder;
    config.exeFolder = std::string(TALLOWFEN_SOURCE_DIR) + "/";
    getScriptDefinitions().load();
    config.exeFolder = savedFolder;
    const ScriptDefinition* setVariable = getScriptDefinitions().findActionByName("setVariable");
    ASSERT_NE(setVariable, nullptr);
    ASSERT_EQ(setVariable->parameters.size(), 2u);
    Actor* owner = currentWorld->createActorInSlot(5, ActorObject);
    ASSERT_NE(owner, nullptr);
    owner->mapScripts.emplace_back();
    MapScript& script = owner->mapScripts[0];
    const std::string value = "(gjpqy,_";
    for (int i = 0; i < 6; ++i) {
        ScriptComponent element;
        element.definitionId = setVariable->id;
        element.parameters = {StoredScriptParameter{0, value}, StoredScriptParameter{1, value}};
        script.actions.push_back(element);
    }
    ScriptEditor window;
    window.open(nullptr, nullptr, 0.3f, 0.05f, &script, owner, false, false);
    window.frame(view, currentWorld);
    view.drawSceneFrame(0.016f);
    const Frame f = presented(1280, height);

    // The rows of the line that hold ink of the value's glyphs.
    const GuiFont& font = view.fontForTests(0);  // the script window's font
    std::set<int> inkRows;
    for (char c : value) {
        const GuiGlyph* glyph = font.glyph(static_cast<unsigned char>(c));
        ASSERT_NE(glyph, nullptr);
        for (int y = 0; y < glyph->rows; ++y)
            for (int x = 0; x < glyph->width; ++x)
                if (glyph->coverage[static_cast<size_t>(y * glyph->width + x)] != 0)
                    inkRows.insert(font.ascender - glyph->top + y);
    }
    size_t boxes = 0;
    for (const EditBoxEntry& entry : view.editBoxEntries) {
        const EditBoxState& box = view.editBoxPool[static_cast<size_t>(entry.state)];
        if (box.text != value) continue;
        ++boxes;
        // Inside its border the box is white but for its text.
        size_t shownRows = 0;
        for (int y = box.y1 + 1; y < box.y2; ++y)
            for (int x = box.x1 + 1; x < box.x2; ++x)
                if (f.pixel(x, y) != 0xFFFFFFu) {
                    ++shownRows;
                    break;
                }
        EXPECT_EQ(shownRows, inkRows.size()) << "the box from row " << box.y1 << " to " << box.y2;
    }
    EXPECT_EQ(boxes, 12u);
    window.close();
}

INSTANTIATE_TEST_SUITE_P(WindowHeights, ScriptWindowPixels, ::testing::Values(720, 800));

} // namespace
