// Undo and redo in the map editor: the one shared snapshot interval, the cap of the undo
// list, changed, created and deleted records both ways, the selection kept through an undo,
// and a changed record one of whose actors is gone.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EditorInputFixture.h"
#include "platform/Clock.h"

namespace {

using editortest::EditorInput;
using editortest::kDeleteKey;

class EditorUndo : public EditorInput {
protected:
    void undo() { tap('Z', true); }
    void redo() { tap('Y', true); }
};

TEST_F(EditorUndo, SnapshotsThatAskForAnIntervalShareOneForTheWholeEditor) {
    Actor* slider = placed(1, ActorObject, 0.0f, 0.0f);
    Actor* other = placed(2, ActorObject, 1.0f, 0.0f);
    const uint32_t t = 5000000;

    // Dragging a slider for three seconds makes one snapshot a second.
    for (uint32_t ms = 0; ms <= 3000; ms += 100) {
        platform::holdTickCountForTests(t - 10000 + ms);
        editor->recordUndo(kUndoChanged, slider, 1.0f);
    }
    EXPECT_EQ(editor->undoRecords.size(), 4u);
    editor->clearUndoHistory();

    struct Snapshot {
        const char* what;
        uint32_t tick;
        Actor* actor;
        float minSeconds;
        bool recorded;
    };
    const Snapshot snapshots[] = {
        {"the first of a drag", t, slider, 1.0f, true},
        {"the same drag 0.9 s later", t + 900, slider, 1.0f, false},
        {"another actor within the second", t + 950, other, 1.0f, false},
        {"a drag's next second", t + 1000, slider, 1.0f, true},
        {"a plain change at once after it", t + 1010, other, 0.0f, true},
        {"which restarts the interval", t + 1900, slider, 1.0f, false},
        {"a second after the plain change", t + 2010, slider, 1.0f, true},
        // The difference is read as signed 32 bits: a clock 2^31 ms ahead reads as behind.
        {"2^31 ms later the interval reads as not passed", t + 2010 + 0x80000000u, slider, 1.0f, false},
        {"while a plain change is still recorded", t + 2010 + 0x80000000u, other, 0.0f, true},
    };
    size_t expected = 0;
    for (const Snapshot& s : snapshots) {
        SCOPED_TRACE(s.what);
        platform::holdTickCountForTests(s.tick);
        editor->recordUndo(kUndoChanged, s.actor, s.minSeconds);
        if (s.recorded) ++expected;
        ASSERT_EQ(editor->undoRecords.size(), expected);
        if (s.recorded) {
            EXPECT_EQ(editor->undoRecords.back()->ids, (std::vector<int32_t>{s.actor->id}));
            EXPECT_EQ(editor->lastUndoTime, s.tick);
        }
    }
    editor->recordUndo(kUndoChanged, nullptr, 0.0f);
    EXPECT_EQ(editor->undoRecords.size(), expected) << "a null actor records nothing";
    // A panel's snapshot through the undo interface asks for no interval.
    UndoInterface& undo = *editor;
    undo.takeUndoSnapshot(other);
    ASSERT_EQ(editor->undoRecords.size(), expected + 1);
    EXPECT_EQ(editor->undoRecords.back()->kind, kUndoChanged);
    EXPECT_EQ(editor->undoRecords.back()->ids, (std::vector<int32_t>{2}));
}

TEST_F(EditorUndo, TheListKeeps201StepsAndANewChangeEndsRedo) {
    Actor* crate = placed(1, ActorObject, 0.0f, 0.0f);
    editor->selectActor(crate);
    // Change i moves it from i / 4 to (i + 1) / 4 (exact in floats, inside the map).
    for (int i = 0; i < 250; ++i) {
        editor->recordUndo(kUndoChanged, crate, 0.0f);
        crate->setPosition(static_cast<float>(i + 1) / 4.0f, 0.0f);
    }
    EXPECT_EQ(editor->undoRecords.size(), 201u);
    for (int i = 0; i < 201; ++i) undo();
    EXPECT_EQ(crate->x, 49.0f / 4.0f) << "back to the oldest kept snapshot";
    EXPECT_TRUE(editor->undoRecords.empty());
    EXPECT_EQ(editor->redoRecords.size(), 201u);
    undo();
    EXPECT_EQ(crate->x, 49.0f / 4.0f) << "nothing is left to undo";
    for (int i = 0; i < 201; ++i) redo();
    EXPECT_EQ(crate->x, 250.0f / 4.0f);
    EXPECT_EQ(editor->undoRecords.size(), 201u);

    undo();
    undo();
    EXPECT_EQ(crate->x, 248.0f / 4.0f);
    ASSERT_EQ(editor->redoRecords.size(), 2u);
    editor->recordUndo(kUndoChanged, crate, 0.0f);
    EXPECT_TRUE(editor->redoRecords.empty()) << "a new change ends the redo history";
    redo();
    EXPECT_EQ(crate->x, 248.0f / 4.0f);
}

TEST_F(EditorUndo, AGroupMoveADeleteAndAPasteAreEachOneStepBothWays) {
    Actor* a = atPixel(1, ActorObject, 500, 400);
    Actor* b = atPixel(2, ActorBot, 560, 420);
    a->setName("a");
    b->setName("b");
    const float ax = a->x, ay = a->y, bx = b->x, by = b->y;
    drag(480, 380, 580, 440);
    ASSERT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2}));

    // Changed: a move of the two.
    drag(530, 410, 630, 470);
    const float movedAx = a->x, movedBx = b->x;
    ASSERT_NE(movedAx, ax);
    undo();
    EXPECT_EQ(a->x, ax);
    EXPECT_EQ(a->y, ay);
    EXPECT_EQ(b->x, bx);
    EXPECT_EQ(b->y, by);
    redo();
    EXPECT_EQ(a->x, movedAx);
    EXPECT_EQ(b->x, movedBx);

    // Deleted: both go in one step and come back in their ids.
    editor->multiSelection = {1, 2};
    tap(kDeleteKey);
    ASSERT_EQ(world_->getActor(1), nullptr);
    ASSERT_EQ(world_->getActor(2), nullptr);
    undo();
    ASSERT_NE(world_->getActor(1), nullptr);
    ASSERT_NE(world_->getActor(2), nullptr);
    EXPECT_EQ(world_->getActor(1)->name, "a");
    EXPECT_EQ(world_->getActor(2)->name, "b");
    EXPECT_EQ(world_->getActor(2)->type, ActorBot);
    EXPECT_EQ(world_->getActor(1)->x, movedAx);
    redo();
    EXPECT_EQ(world_->getActor(1), nullptr);
    EXPECT_EQ(world_->getActor(2), nullptr);
    undo();
    ASSERT_NE(world_->getActor(1), nullptr);

    // Created: a paste of the two goes in one step and comes back in the same ids.
    editor->deselectAll();
    editor->multiSelection = {1, 2};
    tap('C', true);
    tap('V', true);
    ASSERT_EQ(editor->multiSelection, (std::vector<int32_t>{3, 4}));
    click(700, 500);  // let go of the pasted pair
    undo();
    EXPECT_EQ(world_->getActor(3), nullptr);
    EXPECT_EQ(world_->getActor(4), nullptr);
    redo();
    ASSERT_NE(world_->getActor(3), nullptr);
    ASSERT_NE(world_->getActor(4), nullptr);
    EXPECT_EQ(world_->getActor(3)->name, "a");
    EXPECT_EQ(world_->getActor(4)->name, "b");
}

TEST_F(EditorUndo, TheSelectedActorStaysSelectedThroughAnUndo) {
    Actor* crate = atPixel(1, ActorObject, 640, 400);
    crate->setName("crate");
    editor->selectActor(crate);
    const float x0 = crate->x;
    drag(645, 400, 745, 450);
    ASSERT_NE(crate->x, x0);
    undo();
    EXPECT_EQ(crate->x, x0);
    EXPECT_TRUE(isSelected(crate));
    EXPECT_TRUE(editor->multiSelection.empty());
    EXPECT_EQ(editor->idText, "1");
    redo();
    EXPECT_NE(crate->x, x0);
    EXPECT_TRUE(isSelected(crate));
}

// A changed record of three actors whose middle actor has gone since: the first and the
// last are restored from their own records.
TEST_F(EditorUndo, AChangedRecordWhoseMiddleActorIsGoneRestoresTheOtherTwo) {
    Actor* first = placed(1, ActorObject, -4.0f, 1.0f);
    Actor* middle = placed(2, ActorBot, 0.0f, 2.0f);
    Actor* last = placed(3, ActorLight, 4.0f, 3.0f);
    first->setName("first");
    middle->setName("middle");
    last->setName("last");
    last->lightRed = 200;
    editor->pushUndoRecord(kUndoChanged, true, {1, 2, 3});
    first->setPosition(-14.0f, 1.0f);
    last->setPosition(14.0f, 3.0f);
    last->setName("renamed");
    world_->removeActor(middle);
    world_release_scheduled_actors();
    ASSERT_EQ(world_->getActor(2), nullptr);

    undo();
    ASSERT_EQ(world_->getActor(1), first);
    ASSERT_EQ(world_->getActor(3), last);
    EXPECT_EQ(first->x, -4.0f);
    EXPECT_EQ(first->name, "first");
    EXPECT_EQ(last->type, ActorLight);
    EXPECT_EQ(last->name, "last");
    EXPECT_EQ(last->x, 4.0f);
    EXPECT_EQ(last->y, 3.0f);
    EXPECT_EQ(last->lightRed, 200);
    EXPECT_EQ(world_->getActor(2), nullptr) << "the gone actor stays gone";
}

// A multiple selection can keep the id of an actor that went behind the editor's back; a
// move of the selection then lists that id without a record of it. Undo and redo give each
// remaining actor its own record, wherever the stale id stands in the list.
TEST_F(EditorUndo, AStaleIdInAStepShiftsNoRecordOfTheActorsAfterIt) {
    for (int32_t gone : {1, 2, 3}) {
        SCOPED_TRACE("gone: actor " + std::to_string(gone));
        clearWorld();
        editor->clearUndoHistory();
        Actor* actors[] = {atPixel(1, ActorObject, 500, 400), atPixel(2, ActorBot, 560, 420),
                           atPixel(3, ActorLight, 620, 440)};
        const char* names[] = {"a", "b", "c"};
        for (int i = 0; i < 3; ++i) actors[i]->setName(names[i]);
        drag(480, 380, 640, 460);
        ASSERT_EQ(sortedSelection(), (std::vector<int32_t>{1, 2, 3}));

        world_->removeActor(actors[gone - 1]);
        world_release_scheduled_actors();
        std::vector<Actor*> left;
        for (int32_t id : {1, 2, 3})
            if (id != gone) left.push_back(world_->getActor(id));
        const float x0 = left[0]->x, y0 = left[0]->y, x1 = left[1]->x, y1 = left[1]->y;
        int px = 0, py = 0;
        pixelOfGround((x0 + x1) / 2.0f, (y0 + y1) / 2.0f, px, py);
        drag(px, py, px + 60, py + 30);
        const float movedX0 = left[0]->x, movedX1 = left[1]->x;
        ASSERT_NE(movedX0, x0);
        ASSERT_NE(movedX1, x1);

        undo();
        ASSERT_EQ(world_->getActor(left[0]->id), left[0]);
        ASSERT_EQ(world_->getActor(left[1]->id), left[1]);
        EXPECT_EQ(left[0]->x, x0);
        EXPECT_EQ(left[0]->y, y0);
        EXPECT_EQ(left[1]->x, x1);
        EXPECT_EQ(left[1]->y, y1);
        EXPECT_EQ(left[0]->name, names[left[0]->id - 1]);
        EXPECT_EQ(left[1]->name, names[left[1]->id - 1]);
        EXPECT_EQ(world_->getActor(gone), nullptr) << "the gone actor stays gone";

        redo();
        EXPECT_EQ(left[0]->x, movedX0);
        EXPECT_EQ(left[1]->x, movedX1);
        EXPECT_EQ(left[0]->name, names[left[0]->id - 1]);
        EXPECT_EQ(left[1]->name, names[left[1]->id - 1]);
        EXPECT_EQ(world_->getActor(gone), nullptr);
    }
}

TEST_F(EditorUndo, UndoOfADeletedLightShowsItsLightAtOnce) {
    Actor* lamp = placed(1, ActorLight, 0.0f, 0.0f);
    lamp->lightArea = 12.0;
    lamp->lightRed = 200;
    Actor* crate = placed(2, ActorObject, 3.0f, 0.0f);
    editor->selectActor(lamp);
    tap(kDeleteKey);
    ASSERT_EQ(world_->getActor(1), nullptr);

    // Ctrl+Z alone, no other frame: the world's lights are worked out again, so everything
    // standing in the light takes it up at its next drawing.
    crate->getRootNode()->lightingDirty = false;
    platform::pushKeyEvent(editortest::kControlKey, true);
    platform::pushKeyEvent('Z', true);
    platform::pushKeyEvent('Z', false);
    ASSERT_TRUE(view_->pumpMessages());
    editor->handleKeys();
    ASSERT_NE(world_->getActor(1), nullptr);
    EXPECT_EQ(world_->getActor(1)->type, ActorLight);
    EXPECT_EQ(world_->getActor(1)->lightRed, 200);
    EXPECT_TRUE(crate->getRootNode()->lightingDirty);
    view_->endInputFrame();
    holdControl(false);
}

}  // namespace
