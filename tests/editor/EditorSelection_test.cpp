// Picking in the map editor with the mouse: a click's radius and its fall-backs, boxes that
// grow to whole groups, group clicks and "Edit group", and the right click that drops the
// selection.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorInputFixture.h"

namespace {

using editortest::EditorInput;
using editortest::kRestX;
using editortest::kRestY;

class EditorSelection : public EditorInput {};

// What a click at the rest pixel picks among actors placed at pixel offsets from it.
TEST_F(EditorSelection, AClickPicksByPixelDistanceThenTerrainThenTheNearest) {
    struct Placed {
        int32_t type;
        int dx, dy;
        bool pickable = true;
    };
    enum Expect { Nothing = -2, TheTerrain = -1 };
    struct Case {
        const char* what;
        std::vector<Placed> actors;  // ids 1, 2, ... in this order
        bool terrainUnderMouse;
        bool roofTerrain;
        bool roofsHidden;
        int expected;  // index into actors, or Expect
    };
    const Case cases[] = {
        {"within the radius (24, 24: 1152 squared pixels) before the terrain", {{ActorObject, 24, 24}}, true, false,
         false, 0},
        {"just outside it (24, 25) the terrain under the mouse wins", {{ActorObject, 24, 25}}, true, false, false,
         TheTerrain},
        {"no terrain: the nearest however far", {{ActorObject, 300, -200}}, false, false, false, 0},
        {"1000 pixels away in y is still searched", {{ActorBot, 0, 1000}}, false, false, false, 0},
        {"beyond 1000 pixels in x nothing is found", {{ActorObject, 1001, 0}}, false, false, false, Nothing},
        {"a tie goes to the first in the table", {{ActorItem, 10, 0}, {ActorLight, -10, 0}}, false, false, false, 0},
        {"the nearest of several", {{ActorObject, 20, 0}, {ActorLight, 5, 5}, {ActorBot, -7, 7}}, true, false, false,
         1},
        {"terrain is no click candidate", {{ActorTerrain, 3, 3}}, false, false, false, Nothing},
        {"an actor without the pickable flag is passed over", {{ActorObject, 2, 2, false}, {ActorItem, 20, 0}}, true,
         false, false, 1},
        {"a roof under the mouse is picked while roofs show", {{ActorObject, 300, 0}}, true, true, false, TheTerrain},
        {"a hidden roof is skipped for the nearest", {{ActorObject, 300, 0}}, true, true, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        clearWorld();
        std::vector<Actor*> actors;
        int32_t id = 1;
        for (const Placed& p : c.actors) {
            actors.push_back(atPixel(id++, p.type, kRestX + p.dx, kRestY + p.dy));
            actors.back()->visible = p.pickable ? 1 : 0;
        }
        Actor* terrain = nullptr;
        if (c.terrainUnderMouse) {
            // Its centre off the mouse's pixel, its surface under it.
            const vmath::Vector3 under = groundAt(kRestX, kRestY);
            terrain = terrainAt(50, under.x + 0.5f, under.y + 0.5f, 1.0f);
            terrain->roof = c.roofTerrain ? 1 : 0;
        }
        editor->roofsHidden = c.roofsHidden;
        click(kRestX, kRestY);
        Actor* expected = c.expected == TheTerrain ? terrain : c.expected == Nothing ? nullptr : actors[c.expected];
        EXPECT_EQ(editor->selected(), expected);
        EXPECT_TRUE(editor->multiSelection.empty());
        if (expected) {
            EXPECT_EQ(editor->idText, std::to_string(expected->id));
        }
    }
}

TEST_F(EditorSelection, ABoxGrowsToWholeGroupsAndOneActorBecomesTheSelection) {
    // In a row on screen: two of group 7 (one of them also in inner group 3), one alone, one
    // of group 9 far off, a roof terrain in the row.
    Actor* a = atPixel(1, ActorObject, 300, 400);
    a->linkedIds = {7};
    Actor* b = atPixel(2, ActorBot, 900, 600);
    b->linkedIds = {3, 7};
    Actor* alone = atPixel(3, ActorItem, 400, 400);
    Actor* far = atPixel(4, ActorObject, 1000, 200);
    far->linkedIds = {9};
    Actor* roof = atPixel(5, ActorTerrain, 500, 400);
    roof->roof = 1;
    (void)b, (void)far, (void)alone;

    struct Case {
        const char* what;
        int x1, y1, x2, y2;
        bool roofsHidden;
        std::vector<int32_t> multi;  // sorted
        int32_t single;              // -1 none
    };
    const Case cases[] = {
        {"one member brings its whole outermost group", 290, 390, 310, 410, false, {1, 2}, -1},
        {"drawn from the lower right corner as well", 310, 410, 290, 390, false, {1, 2}, -1},
        {"a box around one ungrouped actor selects it alone", 395, 395, 405, 405, false, {}, 3},
        {"the borders count", 400, 400, 450, 450, false, {}, 3},
        {"a group and a single actor", 290, 390, 410, 410, false, {1, 2, 3}, -1},
        {"roofs count while they show", 390, 390, 510, 410, false, {3, 5}, -1},
        {"hidden roofs do not", 390, 390, 510, 410, true, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        editor->deselectAll();
        editor->roofsHidden = c.roofsHidden;
        drag(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(sortedSelection(), c.multi);
        EXPECT_EQ(editor->selected(), c.single < 0 ? nullptr : world_->getActor(c.single));
        EXPECT_EQ(editor->dragMode, kDragNone);
    }
}

TEST_F(EditorSelection, GroupClicksAndEditGroup) {
    Actor* a = atPixel(1, ActorObject, 500, 400);
    Actor* b = atPixel(2, ActorObject, 700, 400);
    Actor* loner = atPixel(3, ActorObject, 900, 400);
    a->linkedIds = {5};
    b->linkedIds = {2, 5};
    // Clicks land a few pixels beside the actors, as a player's do.
    auto clickNear = [&](const Actor* actor) {
        int px = 0, py = 0;
        pixelOf(actor, px, py);
        click(px + 3, py - 2);
    };
    auto rightClick = [&] { click(kRestX, 700, 3); };

    // A click on a member selects its outermost group, in table order, without a single actor.
    clickNear(a);
    EXPECT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(editor->selected(), nullptr);
    EXPECT_EQ(editor->idText, "1");

    // "Edit group" opens it: the same click now selects the member alone, and again after
    // the selection was dropped.
    editor->editGroup = 5;
    editor->deselectAll();
    clickNear(a);
    EXPECT_TRUE(isSelected(a));
    EXPECT_TRUE(editor->multiSelection.empty());
    EXPECT_EQ(editor->editGroup, 5);
    rightClick();
    EXPECT_EQ(editor->selected(), nullptr);
    EXPECT_EQ(editor->editGroup, 5) << "dropping the selection keeps the opened group";
    clickNear(b);
    EXPECT_TRUE(isSelected(b));

    // A click on an actor without a group ends the group editing.
    rightClick();
    clickNear(loner);
    EXPECT_TRUE(isSelected(loner));
    EXPECT_EQ(editor->editGroup, -1);
    rightClick();
    clickNear(b);
    EXPECT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2}));
    EXPECT_EQ(editor->idText, "2");
}

TEST_F(EditorSelection, ARightClickDropsTheSelectionOnlyWhenReleaseIsAllowed) {
    Actor* crate = atPixel(1, ActorObject, 500, 400);
    click(500, 400);
    ASSERT_TRUE(isSelected(crate));
    // A panel holding a sub-selection of its own keeps the editor's.
    panel = [](Editor& e) { e.selectionReleaseAllowed = false; };
    click(900, 600, 3);
    EXPECT_TRUE(isSelected(crate));
    panel = nullptr;
    click(900, 600, 3);
    EXPECT_EQ(editor->selected(), nullptr);
    EXPECT_EQ(editor->idText, "");

    // A vertex tool's drag is ended by the right click instead.
    click(500, 400);
    ASSERT_TRUE(isSelected(crate));
    editor->toolDragMode = 3;
    click(900, 600, 3);
    EXPECT_EQ(editor->toolDragMode, 0);
    EXPECT_TRUE(isSelected(crate));
}

TEST_F(EditorSelection, SelectingClearsTheToolFlagsAndDroppingEndsDrags) {
    Actor* crate = atPixel(1, ActorObject, 500, 400);
    editor->floorEditorOpen = true;
    editor->selectActor(crate);
    EXPECT_FALSE(editor->floorEditorOpen);
    EXPECT_TRUE(isSelected(crate));
    editor->dragMode = kDragMove;
    editor->toolDragMode = 4;
    editor->deselectAll();
    EXPECT_EQ(editor->dragMode, kDragNone);
    EXPECT_EQ(editor->toolDragMode, 0);
    EXPECT_EQ(editor->selected(), nullptr);
    // No effect for null.
    editor->selectActor(crate);
    editor->selectActor(nullptr);
    EXPECT_TRUE(isSelected(crate));
}

TEST_F(EditorSelection, TheMouseLeavesTheWorldAloneWhileAToolPanelIsOpen) {
    Actor* crate = atPixel(1, ActorObject, 500, 400);
    editor->mapSettingsOpen = true;
    click(500, 400);
    EXPECT_EQ(editor->selected(), nullptr);
    editor->mapSettingsOpen = false;
    click(500, 400);
    EXPECT_TRUE(isSelected(crate));
}

// Through the editor's whole frame (the handlers, then the camera): a right press drops a
// selection and does not pan; with nothing selected it pans.
TEST_F(EditorSelection, ARightPressWithASelectionDropsItInsteadOfPanning) {
    Actor* crate = atPixel(1, ActorObject, 500, 400);
    auto frame = [&] {
        ASSERT_TRUE(view_->pumpMessages());
        editor->runFrame(1.0f / 64.0f);
        view_->endInputFrame();
    };
    editor->selectActor(crate);
    const float cameraX = editor->cameraX, cameraY = editor->cameraY;
    platform::pushMouseButton(3, true, 700, 500);
    frame();
    EXPECT_EQ(editor->selected(), nullptr);
    EXPECT_NE(editor->dragMode, kDragPan);
    platform::pushMouseMove(800, 560);
    frame();
    EXPECT_EQ(editor->cameraX, cameraX);
    EXPECT_EQ(editor->cameraY, cameraY);
    platform::pushMouseButton(3, false, 800, 560);
    frame();

    platform::pushMouseButton(3, true, 800, 560);
    frame();
    EXPECT_EQ(editor->dragMode, kDragPan);
    platform::pushMouseMove(700, 500);
    frame();
    EXPECT_NE(editor->cameraX, cameraX);
    platform::pushMouseButton(3, false, 700, 500);
    frame();
    EXPECT_EQ(editor->dragMode, kDragNone);
}

}  // namespace
