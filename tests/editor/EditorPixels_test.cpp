// An editor frame through the real OpenGL device under the test display: the green clear
// colour and the blue border of a small map reach the screen; a new terrain's outline is a
// thin white line around it, not a band across the view.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "editor/Editor.h"
#include "RealWindowFixture.h"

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

} // namespace
