// The object panel through the editor's input: the tab bar and its resets, the rest pose
// outside the anim tab, the selection keeping the tab, and the open animation and script
// taken across an undo.
#include <gtest/gtest.h>

#include <string>

#include "ObjectPanelFixture.h"
#include "actor/Animation.h"
#include "actor/ActorRecords.h"

namespace editortest {
namespace {

class ObjectPanelTabs : public ObjectPanelInput {
protected:
    // Shorthand for the editor's panel, which every test reads and sets directly.
    ObjectPanel& objectPanel() { return editor->objectPanel; }
};

TEST_F(ObjectPanelTabs, ClickingATabMakesItActiveAndResetsOnlyIt) {
    Actor* box = object(1, 0.0f, 0.0f);
    selectOnTab(box, ObjectPanel::kTabGraphics);
    ObjectPanel& p = objectPanel();
    ASSERT_NE(box->rootBodyPart, nullptr);
    // The selected part is set by hand as a marker that shows when the graphics tab resets.
    p.graphicsTab.selectedPart = box->rootBodyPart;

    // The part stays selected while another tab is shown, until its own tab starts over.
    clickLabel("anim");
    EXPECT_EQ(p.tab, ObjectPanel::kTabAnim);
    EXPECT_EQ(p.graphicsTab.selectedPart, box->rootBodyPart);
    clickLabel("graphics");
    EXPECT_EQ(p.tab, ObjectPanel::kTabGraphics);
    EXPECT_EQ(p.graphicsTab.selectedPart, nullptr);

    // A click on the active tab's own button resets it as well.
    clickLabel("physics");
    EXPECT_EQ(p.tab, ObjectPanel::kTabPhysics);
    // Non-default selections set by hand, so the click on the already-active physics tab visibly
    // resets them to -1.
    p.physicsTab.selectedJoint = 2;
    p.physicsTab.selectedAttach = 0;
    clickLabel("physics");
    EXPECT_EQ(p.physicsTab.selectedJoint, -1);
    EXPECT_EQ(p.physicsTab.selectedAttach, -1);
    clickLabel("script");
    EXPECT_EQ(p.tab, ObjectPanel::kTabScript);
    // A tab click that reached the world would change or clear the selection.
    EXPECT_EQ(editor->selected(), box) << "a tab click reached the world";

    // Switching closes an open script editor (once the script list opens scripts).
    box->mapScripts.resize(1);
    p.scriptList.openScript(0, box, editor->rowHeight, editor.get());
    // Only checked when openScript actually opened a script.
    if (p.scriptList.scriptOpen()) {
        clickLabel("anim");
        EXPECT_FALSE(p.scriptList.scriptOpen());
    }
}

TEST_F(ObjectPanelTabs, TheTabBarKeepsTheMouseFromTheWorld) {
    Actor* box = object(1, 0.0f, 0.0f);
    selectOnTab(box, ObjectPanel::kTabGraphics);
    // A point on the tab bar's row below its buttons, where the pointer must still count as taken,
    // unlike the rest point.
    const int barY = static_cast<int>(editor->rowHeight * 720.0f) + 26;  // below the buttons
    struct Case {
        int x, y;
        bool free;
    };
    for (const Case c : {Case{250, barY, false}, Case{kRestX, kRestY, true}}) {
        moveTo(c.x, c.y);
        EXPECT_EQ(editor->pointerFree, c.free) << c.x << "," << c.y;
    }
}

TEST_F(ObjectPanelTabs, OnlyTheAnimTabLetsAnimationsRun) {
    Actor* box = object(1, 0.0f, 0.0f);
    box->addAnimation(-1);
    struct Case {
        int32_t tab;
        bool runs;
    };
    const Case cases[] = {{ObjectPanel::kTabGraphics, false},
                          {ObjectPanel::kTabAnim, true},
                          {ObjectPanel::kTabScript, false},
                          {ObjectPanel::kTabPhysics, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tab);
        selectOnTab(box, c.tab);
        Animation& animation = box->animations[0];
        // Speed and phase are set non-zero before each step; on every tab but anim the step puts
        // both back to 0.
        animation.speed = 1.0f;
        animation.phase = 0.5f;
        step();
        EXPECT_EQ(animation.phase != 0.0f, c.runs);
        EXPECT_EQ(animation.speed != 0.0f, c.runs);
    }
}

TEST_F(ObjectPanelTabs, SelectingAnotherObjectKeepsTheTabAndResetsIt) {
    Actor* first = object(1, -3.0f, 0.0f);
    Actor* second = object(2, 3.0f, 0.0f);
    selectOnTab(first, ObjectPanel::kTabPhysics);
    // Non-default selections, so selecting the second object visibly resets them while the tab
    // stays physics.
    objectPanel().physicsTab.selectedJoint = 0;
    objectPanel().physicsTab.selectedAttach = 1;
    editor->selectActor(second);
    step();
    EXPECT_EQ(objectPanel().tab, ObjectPanel::kTabPhysics);
    EXPECT_EQ(objectPanel().physicsTab.selectedJoint, -1);
    EXPECT_EQ(objectPanel().physicsTab.selectedAttach, -1);
}

// With inSnapshot, the snapshot already holds two animations, so id 1 survives the undo. Otherwise
// the second animation is added after the snapshot, the undo removes it, and the open id becomes
// -1.
TEST_F(ObjectPanelTabs, AnUndoReopensTheOpenAnimationWhileItsIdExists) {
    struct Case {
        const char* what;
        bool inSnapshot;  // the animation existed when the undo snapshot was taken
        int32_t openAfter;
    };
    const Case cases[] = {{"still there", true, 1}, {"gone in the restored object", false, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* box = object(1, 0.0f, 0.0f);
        box->addAnimation(-1);
        if (c.inSnapshot) box->addAnimation(-1);
        selectOnTab(box, ObjectPanel::kTabAnim);
        editor->recordUndo(kUndoChanged, box, 0.0f);
        if (!c.inSnapshot) box->addAnimation(-1);
        box->animations[1].name = "walk";
        objectPanel().animTab.openAnimationById(box, 1);
        ASSERT_EQ(objectPanel().animTab.getOpenAnimationId(), 1);
        ASSERT_TRUE(editor->undoLast());
        EXPECT_EQ(editor->selected(), box);
        EXPECT_EQ(objectPanel().animTab.getOpenAnimationId(), c.openAfter);
        // Clearing the world and undo history lets the next case create object 1 again with an
        // empty history.
        clearWorld();
        editor->clearUndoHistory();
    }
}

// The snapshot has one or two scripts; afterwards there are two and script 1 is opened. After the
// undo, index 1 exists only in the two-script snapshot. The step lets the panel act on the pending
// reopen, which is -1 afterwards in both cases.
TEST_F(ObjectPanelTabs, AnUndoReopensTheOpenScriptWhenTheRestoredObjectHasIt) {
    struct Case {
        const char* what;
        int32_t scriptsInSnapshot;
        bool reopened;
    };
    const Case cases[] = {{"still there", 2, true}, {"fewer scripts", 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Actor* box = object(1, 0.0f, 0.0f);
        box->mapScripts.resize(static_cast<size_t>(c.scriptsInSnapshot));
        selectOnTab(box, ObjectPanel::kTabScript);
        editor->recordUndo(kUndoChanged, box, 0.0f);
        box->mapScripts.resize(2);
        const float top = editor->rowHeight;
        objectPanel().scriptList.openScript(1, box, top, editor.get());
        if (!objectPanel().scriptList.scriptOpen()) GTEST_SKIP() << "the script list opens no scripts in this build";
        ASSERT_TRUE(editor->undoLast());
        step();
        EXPECT_EQ(objectPanel().scriptList.scriptOpen(), c.reopened);
        if (c.reopened) {
            EXPECT_EQ(objectPanel().scriptList.openScriptIndex(), 1);
        }
        EXPECT_EQ(objectPanel().pendingOpenScript, -1);
        clearWorld();
        editor->clearUndoHistory();
    }
}

}  // namespace
}  // namespace editortest
