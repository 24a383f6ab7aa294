// The group buttons of a multiple selection: "Create Group" with the next free group id,
// "Ungroup", "Edit group", and the hold buttons that raise and lower without undo.
#include <gtest/gtest.h>

#include <vector>

#include "EditorInputFixture.h"
#include "graphics/View.h"
#include "support/LayoutFaults.h"

namespace {

using editortest::EditorInput;

class EditorGroups : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        // The buttons lie in the toolbar row, where the mouse does not act on the world.
        groupButtonsX = kButtonsAt / 1280.0f;
    }
    // A click on the pixel column of the row's buttons, 12 pixels down.
    void clickRow(int pixelsFromButtons) { click(kButtonsAt + 5 + pixelsFromButtons, 12); }

    static constexpr int kButtonsAt = 600;  // pixels
};

TEST_F(EditorGroups, CreateGroupTakesTheNextIdAndUngroupTakesItOffAgain) {
    Actor* a = placed(1, ActorObject, 0.0f, 0.0f);
    Actor* b = placed(2, ActorObject, 1.0f, 0.0f);
    Actor* other = placed(3, ActorObject, 2.0f, 0.0f);
    a->linkedIds = {4};
    other->linkedIds = {12, 2};
    editor->multiSelection = {1, 2};

    // Not one group: "Create Group" (85 pixels wide); the highest id anywhere is 12.
    clickRow(80);
    EXPECT_EQ(a->linkedIds, (std::vector<int32_t>{4, 13}));
    EXPECT_EQ(b->linkedIds, (std::vector<int32_t>{13}));
    EXPECT_EQ(other->linkedIds, (std::vector<int32_t>{12, 2}));
    EXPECT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2}));

    // Now one group: "Edit group" from 85 to 165 pixels opens it.
    EXPECT_EQ(editor->editGroup, -1);
    clickRow(120);
    EXPECT_EQ(editor->editGroup, 13);

    // "Ungroup" (the first 80 pixels) takes the outermost id off and keeps the selection.
    clickRow(40);
    EXPECT_EQ(a->linkedIds, (std::vector<int32_t>{4}));
    EXPECT_TRUE(b->linkedIds.empty());
    EXPECT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2}));
    // The list is no group now: the opened group is closed.
    step();
    EXPECT_EQ(editor->editGroup, -1);

    // Each of the two changes is one undo step.
    tap('Z', true);
    EXPECT_EQ(a->linkedIds, (std::vector<int32_t>{4, 13}));
    EXPECT_EQ(b->linkedIds, (std::vector<int32_t>{13}));
    tap('Z', true);
    EXPECT_EQ(a->linkedIds, (std::vector<int32_t>{4}));
    EXPECT_TRUE(b->linkedIds.empty());
}

// The group buttons' labels stay inside their buttons in the game's font: "Create Group"
// is wider than its 85 pixels there, so its button grows with it (and the hold buttons
// move on with it); "Ungroup" and "Edit group" fit theirs.
TEST_F(EditorGroups, TheGroupButtonsHoldTheirLabels) {
    view_->setRecordingClickRegions(true);
    placed(1, ActorObject, 0.0f, 0.0f);
    placed(2, ActorObject, 1.0f, 0.0f);
    editor->multiSelection = {1, 2};
    step();
    EXPECT_EQ(testsupport::layoutFaults(*view_), "");
    editor->createGroup({1, 2});
    step();
    EXPECT_EQ(testsupport::layoutFaults(*view_), "");
}

TEST_F(EditorGroups, TheFirstGroupIsOne) {
    placed(1, ActorObject, 0.0f, 0.0f);
    placed(2, ActorObject, 1.0f, 0.0f);
    editor->createGroup({1, 2});
    EXPECT_EQ(world_->getActor(1)->linkedIds, (std::vector<int32_t>{1}));
    EXPECT_EQ(world_->getActor(2)->linkedIds, (std::vector<int32_t>{1}));
    EXPECT_EQ(editor->undoRecords.size(), 1u);
}

TEST_F(EditorGroups, HoldButtonsRaiseAndLowerWhileHeldWithoutUndo) {
    Actor* rock = terrainAt(1, 0.0f, 0.0f, 1.0f);
    Actor* crate = placed(2, ActorObject, 3.0f, 0.0f);
    editor->multiSelection = {1, 2};
    const size_t undoBefore = editor->undoRecords.size();
    // After "Create Group" the four buttons start 90 pixels on, 36 pixels apart.
    struct Case {
        const char* what;
        int button;
        double rockChange, crateChange;  // per second held
    };
    const Case cases[] = {
        {"raise terrain", 0, 1.5, 0.0},
        {"lower terrain", 1, -1.5, 0.0},
        {"raise all", 2, 1.5, 1.5},
        {"lower all", 3, -1.5, -1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        rock->setAltitude(2.0);
        crate->setAltitude(2.0);
        const int x = kButtonsAt + 5 + 90 + 36 * c.button + 28;  // in the hover area past the picture
        press(x, 10);
        step(0.5f);
        step(0.25f);
        release(x, 10);
        // The press frame and the two held frames count; the release frame does not.
        const double held = 1.0 / 60.0 + 0.5 + 0.25;
        EXPECT_NEAR(rock->getAltitude(), 2.0 + c.rockChange * held, 1e-6);
        EXPECT_NEAR(crate->getAltitude(), 2.0 + c.crateChange * held, 1e-6);
    }
    EXPECT_EQ(editor->undoRecords.size(), undoBefore);
    EXPECT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2}));
}

}  // namespace
