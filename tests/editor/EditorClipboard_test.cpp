// Ctrl+C and Ctrl+V through the editor's own clipboard, and Delete: where pasted actors land,
// what they keep of their ties, how their references are bound to the copies, and when the
// keys do nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "EditorInputFixture.h"
#include "actor/ActorRecords.h"
#include "engine/ModConfig.h"
#include "script/ScriptDefinitions.h"

namespace {

using editortest::EditorInput;
using editortest::kDeleteKey;

// Runs Ctrl+C, Ctrl+V, Delete and Ctrl+Z through the editor's real key handling, using the
// EditorInput fixture's taps, clicks and drags. SetUp writes a map-script action definition, id 5,
// whose one parameter is an actor selector, points the mod's exe folder at the test root and
// reloads the script definitions, so scripts built by nameInScript hold an actor reference that a
// paste has to rebind. TearDown removes that file and reloads the definitions before restoring the
// exe folder, so later tests get the definitions without action 5. Each test builds its actors
// itself with placed or atPixel and checks ids, selection, positions and undo records after the
// keys.
class EditorClipboard : public EditorInput {
protected:
    void SetUp() override {
        EditorInput::SetUp();
        // One map-script action whose parameter names an actor.
        testsupport::writeFile(root_ + "/data/map_script_actions.dat",
                               "5\nmoveToActor\nMoves the target onto the actor.\nactor\n; ------\n"
                               "0\nactor\n0\nactorSelector\nId of the actor (-1: the player).\nendParameters\n");
        // Keeps the old folder so TearDown can put it back. Until then, load() reads data/ under
        // root_.
        savedExeFolder_ = getModConfig().exeFolder;
        getModConfig().exeFolder = root_ + "/";
        getScriptDefinitions().load();
        // If the written definition failed to load, every reference check below would be
        // meaningless.
        ASSERT_NE(getScriptDefinitions().getAction(5), nullptr);
    }
    void TearDown() override {
        std::filesystem::remove(root_ + "/data/map_script_actions.dat");
        // Reloads while exeFolder still points at root_, now without the file.
        getScriptDefinitions().load();
        getModConfig().exeFolder = savedExeFolder_;
        EditorInput::TearDown();
    }

    // A map script whose one action names the actor of that id.
    static void nameInScript(Actor* actor, int32_t id) {
        MapScript script;
        ScriptComponent action;
        action.definitionId = 5;
        action.parameters = {StoredScriptParameter{0, std::to_string(id)}};
        script.actions.push_back(action);
        actor->mapScripts.push_back(script);
    }
    // Reads the first parameter of the first action of the first script, and throws through at()
    // if nameInScript was not called on this actor.
    static std::string namedInScript(const Actor* actor) { return actor->mapScripts.at(0).actions.at(0).parameters.at(0).text; }

    // Counts only non-null slots, since world_->actors may keep empty entries for freed ids.
    int32_t actorCount() const {
        int32_t n = 0;
        for (const Actor* actor : world_->actors)
            if (actor) ++n;
        return n;
    }
    // Both taps hold Control, so these are the Ctrl+C and Ctrl+V shortcuts.
    void copy() { tap('C', true); }
    void paste() { tap('V', true); }

    std::string savedExeFolder_;
};

TEST_F(EditorClipboard, OnePastedActorLandsAtTheScreenCentreFreedOfItsTies) {
    Actor* holder = placed(1, ActorBot, 5.0f, 5.0f);
    Actor* crate = placed(2, ActorObject, -3.0f, 2.0f);
    Actor* pebble = placed(3, ActorObject, -3.0f, 3.0f);
    Actor* post = placed(4, ActorObject, -6.0f, 2.0f);
    crate->setName("crate");
    // The crate is held by the holder, holds the pebble, has a joint to the post and names itself
    // in a script. A single paste must drop the first three and rebind the last.
    holder->addAttachment(*crate, -8.0, -3.0, 0.0);
    crate->addAttachment(*pebble, 0.0, 1.0, 0.0);
    ActorJoint hinge;
    hinge.kind = JointRevolute;
    hinge.partnerId = 4;
    crate->addJointRecord(hinge);
    nameInScript(crate, 2);
    (void)post;

    editor->selectActor(crate);
    copy();
    EXPECT_TRUE(editor->clipboardFull);
    // Ids 1 through 4 are taken, so the copy gets 5.
    paste();

    // Made in the lowest free id from 1, selected alone, following the mouse.
    Actor* copied = world_->getActor(5);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(isSelected(copied));
    EXPECT_TRUE(editor->multiSelection.empty());
    EXPECT_EQ(copied->name, "crate");
    EXPECT_FLOAT_EQ(copied->x, view_->getCenterWorldX());
    EXPECT_FLOAT_EQ(copied->y, view_->getCenterWorldY());
    EXPECT_TRUE(copied->joints.empty());
    EXPECT_TRUE(copied->attachments.empty());
    EXPECT_EQ(copied->holderId, -1);
    EXPECT_EQ(namedInScript(copied), "5") << "its own reference names the copy";
    // The original keeps all of its ties.
    EXPECT_EQ(crate->holderId, 1);
    ASSERT_EQ(holder->attachments.size(), 1u);
    EXPECT_EQ(holder->attachments[0].actorId, 2);
    EXPECT_EQ(crate->attachments.size(), 1u);
    EXPECT_EQ(crate->joints.size(), 1u);
    EXPECT_EQ(namedInScript(crate), "2");

    // It follows the mouse until the button goes up.
    moveTo(700, 450);
    const vmath::Vector3 under = groundAt(700, 450, copied->getElevation());
    EXPECT_NEAR(copied->x, under.x, 1e-4);
    EXPECT_NEAR(copied->y, under.y, 1e-4);
    // The click drops the copy; later moves must not carry it along.
    click(700, 450);
    moveTo(800, 500);
    EXPECT_NEAR(copied->x, under.x, 1e-4);
    EXPECT_NEAR(copied->y, under.y, 1e-4);

    // One undo step takes the paste back; redo brings it again in its id.
    tap('Z', true);
    EXPECT_EQ(world_->getActor(5), nullptr);
    EXPECT_EQ(editor->selected(), nullptr);
    tap('Y', true);
    ASSERT_NE(world_->getActor(5), nullptr);
    EXPECT_EQ(world_->getActor(5)->name, "crate");
}

TEST_F(EditorClipboard, APastedGroupLandsUnderTheMouseAndNamesItsOwnCopies) {
    Actor* lever = atPixel(1, ActorObject, 500, 400);
    Actor* door = atPixel(2, ActorObject, 600, 400);
    addItemType(5, "Key", "Keys");
    Actor* key = atPixel(3, ActorItem, 600, 450);
    key->itemTypeId = 5;
    nameInScript(lever, 2);
    door->addAttachment(*key, 0.0, -2.0, 0.0);
    key->ownerId = 2;
    const float leverToDoor = door->x - lever->x;

    // The box from 480,380 to 620,470 covers all three pixels where the actors were placed.
    drag(480, 380, 620, 470);
    ASSERT_EQ(editor->multiSelection, (std::vector<int32_t>{1, 2, 3}));
    copy();
    // The mouse is moved before the paste because the group is placed under the pointer, not at
    // the screen centre.
    moveTo(800, 300);
    paste();

    // In list order in the lowest free ids, as the multiple selection.
    ASSERT_EQ(editor->multiSelection, (std::vector<int32_t>{4, 5, 6}));
    EXPECT_EQ(editor->selected(), nullptr);
    Actor* leverCopy = world_->getActor(4);
    Actor* doorCopy = world_->getActor(5);
    Actor* keyCopy = world_->getActor(6);
    ASSERT_TRUE(leverCopy && doorCopy && keyCopy);
    // References inside the group name the copies; the originals keep theirs.
    EXPECT_EQ(namedInScript(leverCopy), "5");
    ASSERT_EQ(doorCopy->attachments.size(), 1u);
    EXPECT_EQ(doorCopy->attachments[0].actorId, 6);
    EXPECT_EQ(keyCopy->ownerId, 5);
    EXPECT_EQ(namedInScript(lever), "2");
    EXPECT_EQ(door->attachments.at(0).actorId, 3);
    EXPECT_EQ(key->ownerId, 2);

    // Centred under the mouse, their places to one another kept; they follow the mouse until
    // the button goes up.
    auto centre = [&] {
        // The centroid of the three copies, at ground height, is what tracks the mouse.
        return vmath::Vector3{(leverCopy->x + doorCopy->x + keyCopy->x) / 3.0f,
                              (leverCopy->y + doorCopy->y + keyCopy->y) / 3.0f, 0.0f};
    };
    vmath::Vector3 under = groundAt(800, 300);
    EXPECT_NEAR(centre().x, under.x, 1e-4);
    EXPECT_NEAR(centre().y, under.y, 1e-4);
    EXPECT_NEAR(doorCopy->x - leverCopy->x, leverToDoor, 1e-4);
    moveTo(900, 350);
    under = groundAt(900, 350);
    EXPECT_NEAR(centre().x, under.x, 1e-4);
    EXPECT_NEAR(centre().y, under.y, 1e-4);
    click(900, 350);
    moveTo(700, 500);
    EXPECT_NEAR(centre().x, under.x, 1e-4);

    // One undo step removes all three.
    tap('Z', true);
    EXPECT_EQ(world_->getActor(4), nullptr);
    EXPECT_EQ(world_->getActor(5), nullptr);
    EXPECT_EQ(world_->getActor(6), nullptr);
    EXPECT_TRUE(editor->multiSelection.empty());
    EXPECT_NE(world_->getActor(3), nullptr);
}

TEST_F(EditorClipboard, TwoPastesGiveTwoCopiesAndTheKeysDoNothingWithoutTheirConditions) {
    Actor* first = placed(1, ActorObject, 1.0f, 1.0f);
    Actor* second = placed(2, ActorObject, 2.0f, 2.0f);
    first->setName("first");
    second->setName("second");

    // Nothing to paste before a copy: the selection stays, nothing is made.
    editor->selectActor(first);
    // A paste with an empty clipboard is a no-op and does not clear the selection.
    paste();
    EXPECT_TRUE(isSelected(first));
    EXPECT_EQ(actorCount(), 2);

    copy();
    // Ctrl+C with nothing selected keeps what the clipboard holds.
    editor->deselectAll();
    copy();
    // Ctrl+C while a text box has the keyboard copies no actors.
    editor->selectActor(second);
    std::string typed;
    // The panel draws a text box each frame while it is set, so the next Ctrl+C goes to the text
    // box and not to the selection.
    panel = [&](Editor& e) {
        e.view->textEdit(typed, nullptr, 0.1f, 0.5f, 0.3f, 0.55f, "", 0xFF000000u, false, true, 0, 40);
    };
    copy();
    panel = nullptr;
    // One frame with no panel lets the text box go inactive before the pastes.
    step();
    ASSERT_FALSE(view_->isTextEditActive());

    // The clipboard still holds first, from the first copy. Each paste takes the next free id, and
    // the later copy ends up selected.
    paste();
    paste();
    ASSERT_EQ(actorCount(), 4);
    ASSERT_NE(world_->getActor(3), nullptr);
    ASSERT_NE(world_->getActor(4), nullptr);
    EXPECT_EQ(world_->getActor(3)->name, "first");
    EXPECT_EQ(world_->getActor(4)->name, "first");
    EXPECT_TRUE(isSelected(world_->getActor(4)));
}

TEST_F(EditorClipboard, DeleteActsOnlyWithBothPerFrameFlagsSet) {
    struct Case {
        const char* what;
        bool pointerFree, releaseAllowed, multiple;
        bool deleted;
    };
    const Case cases[] = {
        {"both set, one actor", true, true, false, true},
        {"both set, a multiple selection", true, true, true, true},
        {"the mouse over a panel", false, true, false, false},
        {"a panel's own sub-selection", true, false, true, false},
        {"neither", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from an empty world, so ids 1 and 2 are reused.
        clearWorld();
        Actor* a = placed(1, ActorObject, 1.0f, 1.0f);
        Actor* b = placed(2, ActorLight, 2.0f, 1.0f);
        a->setName("a");
        if (c.multiple) {
            editor->multiSelection = {1, 2};
        } else {
            editor->selectActor(a);
        }
        const size_t undoBefore = editor->undoRecords.size();
        // The panel sets both flags inside the frame of the Delete press, the way a panel would
        // during its own drawing.
        panel = [&](Editor& e) {
            e.pointerFree = c.pointerFree;
            e.selectionReleaseAllowed = c.releaseAllowed;
        };
        tap(kDeleteKey);
        panel = nullptr;
        EXPECT_EQ(world_->getActor(1) == nullptr, c.deleted);
        // b is only in the multiple selection, so it goes only when a multiple selection is
        // deleted.
        EXPECT_EQ(world_->getActor(2) == nullptr, c.deleted && c.multiple);
        // A deletion adds exactly one undo record, even for two actors, and a refused Delete adds
        // none.
        EXPECT_EQ(editor->undoRecords.size(), undoBefore + (c.deleted ? 1u : 0u));
        if (!c.deleted) continue;
        EXPECT_EQ(editor->selected(), nullptr);
        EXPECT_TRUE(editor->multiSelection.empty());
        // Undo brings them back in their ids.
        tap('Z', true);
        ASSERT_NE(world_->getActor(1), nullptr);
        EXPECT_EQ(world_->getActor(1)->name, "a");
        ASSERT_NE(world_->getActor(2), nullptr);
        EXPECT_EQ(world_->getActor(2)->type, ActorLight);
        (void)b;
    }
}

TEST_F(EditorClipboard, AGroupOfOnePastesAsOneSelectedActorInAGroupOfItsOwn) {
    Actor* crate = placed(1, ActorObject, 1.0f, 1.0f);
    crate->linkedIds = {3};
    editor->selectActor(crate);
    // Selecting one actor here also fills the multiple selection with just its id.
    ASSERT_EQ(editor->multiSelection, (std::vector<int32_t>{1}));
    copy();
    paste();
    Actor* copied = world_->getActor(2);
    ASSERT_NE(copied, nullptr);
    EXPECT_TRUE(isSelected(copied));
    EXPECT_TRUE(editor->multiSelection.empty());
    // The copy's linkedIds becomes {4} while the original keeps {3}, even though id 3 was not
    // among the copied actors.
    EXPECT_EQ(copied->linkedIds, (std::vector<int32_t>{4}));
    EXPECT_EQ(crate->linkedIds, (std::vector<int32_t>{3}));
    // It follows the mouse alone.
    moveTo(700, 450);
    EXPECT_NEAR(copied->x, groundAt(700, 450, copied->getElevation()).x, 1e-4);
    // Only the copy follows the mouse. The original stays at x = 1.
    EXPECT_EQ(crate->x, 1.0f);
}

TEST_F(EditorClipboard, CtrlZWithNothingToUndoEndsTheKeysOfThatFrame) {
    Actor* crate = placed(1, ActorObject, 1.0f, 1.0f);
    editor->selectActor(crate);
    ASSERT_TRUE(editor->undoRecords.empty());
    // Control, Z and Delete go down within one frame. With no undo records, Ctrl+Z ends the
    // frame's key handling, so Delete in that same frame is skipped.
    platform::pushKeyEvent(editortest::kControlKey, true);
    platform::pushKeyEvent('Z', true);
    platform::pushKeyEvent(kDeleteKey, true);
    step();
    EXPECT_NE(world_->getActor(1), nullptr) << "Delete was not looked at";
    platform::pushKeyEvent('Z', false);
    platform::pushKeyEvent(kDeleteKey, false);
    // Control is let go so that the next tap is a plain Delete, which then removes the
    // still-selected crate.
    holdControl(false);
    tap(kDeleteKey);
    EXPECT_EQ(world_->getActor(1), nullptr);
}

}  // namespace
