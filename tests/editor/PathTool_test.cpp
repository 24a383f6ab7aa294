// The path-node tool through the editor's frame, the camera looking straight down on the
// origin: the help box, the yellow squares and red links of the visible nodes, the preview of
// a new node's links, and clicks that remove a node or add one. Also one frame through the
// real device under the test display.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "editor/Editor.h"
#include "editor/PathTool.h"
#include "engine/Options.h"
#include "graphics/View.h"
#include "PanelFixture.h"
#include "singleplayer/SinglePlayer.h"
#include "RealWindowFixture.h"
#include "world/PathFinder.h"
#include "world/World.h"

namespace {

using paneltest::PanelFixture;

constexpr uint32_t kNodeYellow = 0xFFFFFF00u;
constexpr uint32_t kLinkRed = 0x80FF0000u;

class PathToolTest : public PanelFixture {
protected:
    void SetUp() override {
        PanelFixture::SetUp();
        if (HasFatalFailure()) return;
        savedBounds = CameraBounds;
        world->mapSize = 30.0f;
        paths().newPaths({}, 0);
        ASSERT_GT(paths().capacity, 0);
        // What the camera sees of the ground, as its frame would set it.
        const vmath::Vector3 a = view->screenToWorld(0.0f, 0.0f, 0.0f);
        const vmath::Vector3 b = view->screenToWorld(float(view->width()), float(view->height()), 0.0f);
        CameraBounds.minX = std::min(a.x, b.x);
        CameraBounds.maxX = std::max(a.x, b.x);
        CameraBounds.minY = std::min(a.y, b.y);
        CameraBounds.maxY = std::max(a.y, b.y);
        editor->pathToolOpen = true;
    }
    void TearDown() override {
        CameraBounds = savedBounds;
        PanelFixture::TearDown();
    }

    PathFinder& paths() { return world->pathFinder; }
    // A permanent node at (x, y); its slot.
    int32_t node(float x, float y) {
        const int32_t before = paths().used;
        paths().addNode(x, y);
        for (int32_t slot = 0; slot < paths().used; ++slot) {
            const PathNode& n = paths().nodes[size_t(slot)];
            if (!n.isFree() && n.x == x && n.y == y) return slot;
        }
        ADD_FAILURE() << "no node at " << x << "," << y << " (slots before: " << before << ")";
        return -1;
    }
    bool live(int32_t slot) { return !paths().nodes[size_t(slot)].isFree(); }
    int32_t liveCount() {
        int32_t n = 0;
        for (int32_t slot = 0; slot < paths().used; ++slot) n += live(slot) ? 1 : 0;
        return n;
    }
    void pixelOf(float x, float y, int& px, int& py) const {
        view->worldToPixel(vmath::Vector3{x, y, 0.0f}, px, py);
    }
    void click(int px, int py) {
        pressAt(px, py);
        releaseAt(px, py);
    }
    ScreenPoint screenOf(float x, float y) const { return view->worldToScreen(vmath::Vector3{x, y, 0.0f}); }

    // The yellow squares of the last frame, by their centres.
    std::vector<ScreenPoint> squares() const {
        std::vector<ScreenPoint> out;
        for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
            if (c.color == kNodeYellow)
                out.push_back({(c.points[0].x + c.points[1].x) / 2, (c.points[0].y + c.points[1].y) / 2});
        return out;
    }
    // The red links of the last frame drawn from a to b.
    int linksDrawn(ScreenPoint a, ScreenPoint b) const {
        const auto near = [](GuiPoint p, ScreenPoint q) {
            return std::fabs(p.x - q.x) < 1e-4f && std::fabs(p.y - q.y) < 1e-4f;
        };
        int n = 0;
        for (const GuiDrawCommand& c : drawn(GuiDrawKind::Line)) {
            if (c.color != kLinkRed || !near(c.points[0], a) || !near(c.points[1], b)) continue;
            // A line's width is a fraction of the screen: a link is a thin line, never a band
            // (a width of 1 covered the whole view in red on a map with many nodes).
            EXPECT_LE(c.alpha * static_cast<float>(view->width()), 2.0f) << "a link drawn as a band";
            ++n;
        }
        return n;
    }
    int redLines() const {
        int n = 0;
        for (const GuiDrawCommand& c : drawn(GuiDrawKind::Line)) n += c.color == kLinkRed ? 1 : 0;
        return n;
    }

    CameraRect savedBounds;
};

TEST_F(PathToolTest, ShowsItsHelpAndEachVisibleNodeWithItsLinksFromBothEnds) {
    node(-4.0f, 0.0f);
    node(4.0f, 0.0f);
    moveTo(640, 120);
    ASSERT_GE(paths().nodes[0].linkCount, 1);

    bool help = false;
    for (const GuiDrawCommand& c : drawn(GuiDrawKind::Rect))
        if (c.color == 0xFF808080u && c.outlineColor == 0 && c.points[1].x == 1.0f &&
            std::fabs(c.points[0].x - (1.0f - 150.0f / 1280.0f)) < 1e-5f)
            help = true;
    EXPECT_TRUE(help);
    EXPECT_TRUE(frameShows("AI Pathfinding tool.\nClick ground to add node. Click node to remove it."));

    const ScreenPoint a = screenOf(-4.0f, 0.0f), b = screenOf(4.0f, 0.0f);
    ASSERT_EQ(squares().size(), 2u);
    EXPECT_NEAR(squares()[0].x, a.x, 1e-5f);
    EXPECT_NEAR(squares()[1].x, b.x, 1e-5f);
    EXPECT_EQ(linksDrawn(a, b), 1);
    EXPECT_EQ(linksDrawn(b, a), 1);
    // Besides the preview's lines to the mouse point, nothing else.
    const vmath::Vector3 m = view->screenToWorld(640.0f, 120.0f, 0.0f);
    const ScreenPoint at = screenOf(m.x, m.y);
    EXPECT_EQ(redLines() - linksDrawn(a, at) - linksDrawn(b, at), 2);
}

TEST_F(PathToolTest, TheHelpBoxPassesTheLayoutCheck) {
    node(0.0f, 0.0f);
    frame();
    EXPECT_EQ(layoutFaults(), "");
}

TEST_F(PathToolTest, TheMouseNearNodesPreviewsTheLinksOfANewNodeThereAndLeavesNoTrace) {
    const int32_t a = node(-3.0f, 0.0f);
    const int32_t b = node(3.0f, 0.0f);
    const uint16_t linksBefore = paths().nodes[size_t(a)].linkCount;
    int px = 0, py = 0;
    pixelOf(0.0f, 5.0f, px, py);
    moveTo(px, py);

    const vmath::Vector3 m = view->screenToWorld(float(px), float(py), 0.0f);
    const ScreenPoint at = screenOf(m.x, m.y);
    EXPECT_EQ(linksDrawn(screenOf(-3.0f, 0.0f), at), 1);
    EXPECT_EQ(linksDrawn(screenOf(3.0f, 0.0f), at), 1);
    // The preview is gone after the frame: no temporary slot held, no link left behind.
    for (const PathNode& t : paths().temporaryNodes) EXPECT_TRUE(t.isFree());
    EXPECT_EQ(paths().nodes[size_t(a)].linkCount, linksBefore);
    EXPECT_EQ(paths().nodes[size_t(b)].linkCount, linksBefore);
    EXPECT_EQ(liveCount(), 2);
}

TEST_F(PathToolTest, WithEveryTemporarySlotTakenTheFrameRunsWithoutAPreview) {
    node(-3.0f, 0.0f);
    node(3.0f, 0.0f);
    std::vector<PathNode*> held;
    while (PathNode* t = paths().insertTemporaryNode(20.0f, 20.0f)) held.push_back(t);
    ASSERT_EQ(held.size(), size_t(PathFinder::kTemporarySlots));
    int px = 0, py = 0;
    pixelOf(0.0f, 5.0f, px, py);
    moveTo(px, py);
    EXPECT_EQ(redLines(), 2);  // the two nodes' own link only
    EXPECT_EQ(squares().size(), 2u);
    for (PathNode* t : held) EXPECT_FALSE(t->isFree());
    for (PathNode* t : held) paths().removeTemporaryNode(t);
}

TEST_F(PathToolTest, AClickOnANodeRemovesItAndAddsNothingThere) {
    const int32_t a = node(-3.0f, 0.0f);
    const int32_t b = node(3.0f, 0.0f);
    int px = 0, py = 0;
    pixelOf(-3.0f, 0.0f, px, py);
    pressAt(px, py);
    EXPECT_FALSE(live(a));
    EXPECT_TRUE(live(b));
    EXPECT_EQ(liveCount(), 1);
    EXPECT_EQ(paths().nodes[size_t(b)].linkCount, 0);
    // The removed node's links are still drawn in the frame of its removal.
    EXPECT_EQ(linksDrawn(screenOf(-3.0f, 0.0f), screenOf(3.0f, 0.0f)), 1);
    releaseAt(px, py);
    EXPECT_EQ(squares().size(), 1u);
    EXPECT_EQ(liveCount(), 1);
}

TEST_F(PathToolTest, OnOverlappingNodesOnlyTheLowestSlotGoes) {
    const int32_t a = node(0.0f, 0.0f);
    const int32_t b = node(0.05f, 0.0f);
    int px = 0, py = 0;
    pixelOf(0.0f, 0.0f, px, py);
    click(px, py);
    EXPECT_FALSE(live(a));
    EXPECT_TRUE(live(b));
    EXPECT_EQ(liveCount(), 1);
}

TEST_F(PathToolTest, AClickOnTheGroundAddsANodeThereAndReusesAFreedSlot) {
    const int32_t a = node(-3.0f, 0.0f);
    node(3.0f, 0.0f);
    int px = 0, py = 0;
    pixelOf(-3.0f, 0.0f, px, py);
    // Just outside the node's 7-pixel square: a new node, the old one stays.
    click(px + 8, py);
    EXPECT_TRUE(live(a));
    EXPECT_EQ(liveCount(), 3);
    const int32_t used = paths().used;
    const vmath::Vector3 m = view->screenToWorld(float(px + 8), float(py), 0.0f);
    EXPECT_EQ(paths().nodes[size_t(used - 1)].x, m.x);
    EXPECT_EQ(paths().nodes[size_t(used - 1)].y, m.y);

    // Removed, then a node elsewhere: it takes the freed slot, the slots in use stay.
    click(px, py);
    ASSERT_FALSE(live(a));
    int qx = 0, qy = 0;
    pixelOf(0.0f, 8.0f, qx, qy);
    click(qx, qy);
    EXPECT_TRUE(live(a));
    EXPECT_EQ(paths().used, used);
    EXPECT_NEAR(paths().nodes[size_t(a)].y, 8.0f, 0.2f);
}

// The toolbar lies over the ground's top edge: a press there is the toolbar's (its "Path
// Tool" button closing the tool), so it neither adds a node under the toolbar nor takes
// away one lying there (which would also swallow the button's press).
TEST_F(PathToolTest, APressOnTheToolbarRowNeitherAddsNorRemovesANode) {
    world->mapSize = 100.0f;
    paths().newPaths({}, 0);
    const int toolbarY = static_cast<int>(editor->rowHeight * static_cast<float>(view->height())) / 2;
    const vmath::Vector3 under = view->screenToWorld(620.0f, static_cast<float>(toolbarY), 0.0f);
    const int32_t kept = node(under.x, under.y);
    click(580, toolbarY);
    EXPECT_EQ(paths().used, 1);
    click(620, toolbarY);
    EXPECT_TRUE(live(kept));
    EXPECT_EQ(liveCount(), 1);
}

TEST_F(PathToolTest, AClickOutsideTheMapAddsNothing) {
    world->mapSize = 5.0f;
    paths().newPaths({}, 0);
    int px = 0, py = 0;
    pixelOf(8.0f, 0.0f, px, py);
    click(px, py);
    EXPECT_EQ(paths().used, 0);
    EXPECT_EQ(liveCount(), 0);
}

TEST_F(PathToolTest, ANodeOutOfViewIsNeitherDrawnNorRemovedButALinkToItIs) {
    const int32_t inside = node(0.0f, 0.0f);
    const int32_t outside = node(6.0f, 0.0f);
    CameraBounds.maxX = 3.0f;  // (6, 0) is still on the screen, but out of the visible rectangle
    int px = 0, py = 0;
    pixelOf(6.0f, 0.0f, px, py);
    click(px, py);
    EXPECT_TRUE(live(inside));
    EXPECT_TRUE(live(outside));
    EXPECT_EQ(liveCount(), 3);  // the click was on the ground: a node added there
    moveTo(640, 120);
    const ScreenPoint a = screenOf(0.0f, 0.0f), b = screenOf(6.0f, 0.0f);
    EXPECT_EQ(linksDrawn(a, b), 1);
    EXPECT_EQ(linksDrawn(b, a), 0);
    for (const ScreenPoint& s : squares()) EXPECT_LT(s.x, screenOf(3.0f, 0.0f).x);
}

// Under the test display: the node's yellow square reaches the screen at its pixel.
class PathToolPixels : public editortest::RealWindowFixture {};

TEST_F(PathToolPixels, ANodeShowsItsYellowSquareAtItsProjectedPixel) {
    ASSERT_NO_FATAL_FAILURE(openView());
    View& view = this->view();
    currentWorld->mapSize = 20.0f;
    currentWorld->pathFinder.newPaths({}, 0);
    currentWorld->pathFinder.addNode(3.0f, -2.0f);
    {
        Editor editor(nullptr, theView, currentWorld);
        editor.cameraDistance = 40.0f;
        editor.updateCamera(0.0f);
        editor.pathToolOpen = true;
        // The tool shows the nodes inside the visible rectangle a drawn frame published;
        // the first frame publishes it for this camera, the second shows the node.
        EXPECT_FALSE(editor.runFrame(0.016f));
        EXPECT_FALSE(editor.runFrame(0.016f));

        const Frame f = presented(320, 240);
        const int w = f.width, h = f.height;
        int nx = 0, ny = 0;
        view.worldToPixel({3.0f, -2.0f, 0.0f}, nx, ny);
        ASSERT_TRUE(nx > 6 && nx < w - 6 && ny > 6 && ny < h - 6) << nx << "," << ny;
        const auto pixel = [&](int x, int y) { return f.pixel(x, y); };
        EXPECT_EQ(pixel(nx, ny), 0xFFFF00u) << std::hex << pixel(nx, ny);
        EXPECT_EQ(pixel(nx + 3, ny - 3), 0xFFFF00u) << std::hex << pixel(nx + 3, ny - 3);
        // Beyond the square the ground's green shows again.
        EXPECT_NE(pixel(nx + 12, ny), 0xFFFF00u);
    }
}

} // namespace
