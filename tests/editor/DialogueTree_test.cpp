// The dialogue page through the dialogue editor's loop: adding replies and scripts, pastes
// with new ids, the two link modes, removing, reordering replies, the starting line, the
// quote check, copying a line by keys, where new lines are placed and the text's undo.
#include <gtest/gtest.h>

#include <cmath>

#include "DialogueEditorFixture.h"
#include "actor/MapScriptRecord.h"
#include "engine/RandomGenerator.h"

namespace {

using dialoguetest::DialogueEditorFixture;
using dialoguetest::dialogueNode;

// The tooltip text doubles as the label by which the start-line boxes are found among the click
// regions. regions(kStartTooltip) counts them and clickNth picks one by index, so this string must
// match the drawn tooltip exactly.
constexpr const char* kStartTooltip = "Set as starting line of dialogue. (float click)";

// Each test fills bot().dialogue before runEditor, which hands the lambda a pass number. Checks
// and the next input are chosen by that number, so a later pass sees what an earlier pass's click
// did.
class DialogueTree : public DialogueEditorFixture {
protected:
    // Both clipboards are emptied before each test, so a copy left by an earlier test cannot make
    // a "Paste" button appear. seedRandom(5) fixes the generator, so anything the editor draws
    // from it repeats from run to run.
    void SetUp() override {
        DialogueEditorFixture::SetUp();
        dialogueConditionClipboard.reset();
        dialogueEventClipboard.reset();
        seedRandom(5);
    }
    // TearDown undoes SetUp in reverse order, clearing the clipboards and releasing the seed
    // before the base fixture tears down, so neither carries into the next test.
    void TearDown() override {
        dialogueConditionClipboard.reset();
        dialogueEventClipboard.reset();
        unseedRandomForTests();
        DialogueEditorFixture::TearDown();
    }

    // A click on the widget labelled `label` on the tree row of the node whose id button is
    // `rowId` (the same top edge, right of the id button): the press in this pass, the
    // release in the next; false (and a failure) when missing.
    bool clickOnRow(const std::string& label, int32_t rowId) const {
        // A widget belongs to the row when its top edge equals the id button's top edge and it
        // starts at or right of the id button's right edge. The first such region is clicked.
        // Example: with an id button from x 400 to 420 at y 100, a "-" at x 430, y 100 matches,
        // while one at y 116 on the next row does not.
        const View::ClickRegion* row = treeId(rowId);
        EXPECT_NE(row, nullptr) << "no tree row of node " << rowId;
        // EXPECT_NE has already recorded the failure; this return keeps the loop below from
        // reading through a null row.
        if (!row) return false;
        for (const View::ClickRegion& r : regions(label)) {
            if (r.y1 == row->y1 && r.x1 >= row->x2) {
                // The click goes to the region's centre, with integer division rounding down.
                clickAt((r.x1 + r.x2) / 2, (r.y1 + r.y2) / 2);
                return true;
            }
        }
        // ADD_FAILURE is non-fatal, so the calling pass keeps running and can use the false result
        // to skip.
        ADD_FAILURE() << "no \"" << label << "\" on the row of node " << rowId;
        return false;
    }
    // The id button of a node in the tree (right of x 0.3); null when not shown.
    const View::ClickRegion* treeId(int32_t id) const {
        // Id buttons carry the bare number as their label. The x test skips same-labelled widgets
        // left of 30% of the screen width, and the minus one absorbs the truncating cast. Example:
        // with a width of 1000 the limit is 300 - 1 = 299.
        for (const View::ClickRegion& r : view->lastFrameClickRegions())
            if (r.label == std::to_string(id) && r.x1 >= static_cast<int>(0.3f * pickertest::kScreenW) - 1) return &r;
        return nullptr;
    }
    // The fill of the button whose label is drawn as this text in the last frame; 0 none.
    uint32_t fillBehind(const std::string& label) const {
        // The draw list is walked in order, remembering the colour of the last Rect. The first
        // Text equal to the label returns that colour, taken as its button's fill. A text with no
        // rect drawn before it and a text that is not drawn both give 0.
        uint32_t fill = 0;
        for (const guilayout::FrameItem& item : view->lastFrameDrawList()) {
            if (item.command.kind == GuiDrawKind::Rect) fill = item.command.color;
            if (item.command.kind == GuiDrawKind::Text && item.command.text == label) return fill;
        }
        return 0;
    }
    // The colour of a drawn text (an edit box's text included); 0 when not drawn.
    uint32_t textColour(const std::string& text) const {
        // This returns the outlineColor of the first Text command with exactly this text, so when
        // two widgets show the same words, the one drawn first decides.
        for (const guilayout::FrameItem& item : view->lastFrameDrawList())
            if (item.command.kind == GuiDrawKind::Text && item.command.text == text) return item.command.outlineColor;
        return 0;
    }
    // Each test passes its final pass number, and the call comes after that pass's checks, so the
    // last checks still run before Escape is pushed.
    void escapeAt(int pass, int last) const {
        if (pass == last) pressKey(pickertest::kEscapeKey);
    }
};

TEST_F(DialogueTree, RepliesScriptsAndRemovalEditTheLineAndItsReplies) {
    // The tree starts from a single line with id 0, so the first reply added gets id 1, the id
    // every later step refers to.
    bot().dialogue = {dialogueNode(0, false, "line")};
    runEditor([&](int pass) {
        // Each click acts with its release, in the pass after its press; the pass after that
        // sees what it did.
        if (pass == 2) clickOnRow("+Reply", 0);
        if (pass == 4) {
            // An ASSERT inside the lambda only returns from this pass's call, so later passes
            // still run after a failure here.
            ASSERT_EQ(bot().dialogue.size(), 2u);
            EXPECT_EQ(nodeOf(0)->replyIds, std::vector<int32_t>{1});
            EXPECT_EQ(nodeOf(1)->firstFlag, 1);
            EXPECT_EQ(nodeOf(1)->text, "");
            clickOnRow("+Event", 0);
        }
        if (pass == 6) {
            ASSERT_EQ(nodeOf(0)->scripts.size(), 1u);
            const MapScript& event = nodeOf(0)->scripts[0];
            EXPECT_EQ(event.name, "Event");
            EXPECT_EQ(event.activationType, 3);
            EXPECT_EQ(event.staggerStart, 1);
            EXPECT_EQ(event.timer, 0.0);
            EXPECT_EQ(event.runLimit, 0);
            clickOnRow("+Cond", 1);
        }
        if (pass == 8) {
            ASSERT_EQ(nodeOf(1)->scripts.size(), 1u);
            EXPECT_EQ(nodeOf(1)->scripts[0].name, "Condition");
            // The condition expects the same activationType 3 as the event checked in pass 6, so
            // the two buttons differ here only in the script's name.
            EXPECT_EQ(nodeOf(1)->scripts[0].activationType, 3);
            // The three undo steps are one each for the reply, the event and the condition.
            EXPECT_EQ(editor.undoCount(), 3u);
            // The reply's "-" removes the reply and its id from the line.
            clickOnRow("-", 1);
        }
        if (pass == 10) {
            EXPECT_EQ(nodeOf(1), nullptr);
            EXPECT_TRUE(nodeOf(0)->replyIds.empty());
            // A fresh reply is added so that the line's removal in pass 12 has a reply to take
            // with it.
            clickOnRow("+Reply", 0);
        }
        if (pass == 12) {
            ASSERT_EQ(bot().dialogue.size(), 2u);
            // The line's "-" takes its replies with it; the tree is empty for that frame.
            clickOnRow("-", 0);
        }
        if (pass == 14) {
            EXPECT_TRUE(bot().dialogue.empty());
            // -1 is the editor's value for no current line once the only line is gone.
            EXPECT_EQ(editor.currentLine, -1);
        }
        escapeAt(pass, 14);
    });
    // This check runs after runEditor has returned, so the removals outlast the editor's loop.
    EXPECT_TRUE(bot().dialogue.empty());
}

TEST_F(DialogueTree, RemovingTheCurrentLineMakesTheStartingLineCurrentAgain) {
    bot().dialogue = {dialogueNode(0, false, "start"), dialogueNode(1, false, "other")};
    bot().dialogue[0].editorFlag = 1;
    runEditor([&](int pass) {
        if (pass == 2) {
            EXPECT_EQ(editor.currentLine, 0);
            click("1 other");
        }
        if (pass == 4) {
            EXPECT_EQ(editor.currentLine, 1);
            clickOnRow("-", 1);
        }
        if (pass == 6) {
            EXPECT_EQ(editor.currentLine, -1);
        }
        if (pass == 7) {
            EXPECT_EQ(editor.currentLine, 0);
        }
        escapeAt(pass, 7);
    });
}

TEST_F(DialogueTree, PastedScriptsGetNewIds) {
    bot().dialogue = {dialogueNode(0, false, "line", {1}), dialogueNode(1, true, "reply")};
    MapScript condition;
    // The condition's own id 11 and singleIds 21, 22 and 23 are distinct known values, so the
    // pasted copy can be shown to differ in each place.
    condition.id = 11;
    condition.name = "Has key";
    condition.conditionGroups.resize(1);
    condition.conditionGroups[0].components.resize(2);
    condition.conditionGroups[0].components[0].singleId = 21;
    condition.conditionGroups[0].components[1].singleId = 22;
    condition.actions.resize(1);
    condition.actions[0].singleId = 23;
    nodeOf(1)->scripts = {condition, condition};  // two: listed below the text box
    // The second copy is renamed, so the name "Has key" on the pasted script shows it came from
    // the first script.
    nodeOf(1)->scripts[1].name = "Other";
    MapScript event;
    event.id = 31;
    event.name = "Open gate";
    nodeOf(0)->scripts = {event};
    runEditor([&](int pass) {
        if (pass == 2) {
            // The clipboards were emptied in SetUp, so neither paste button exists before a copy.
            EXPECT_EQ(region("Paste Condition"), nullptr);
            EXPECT_EQ(region("Paste Event"), nullptr);
            clickNth("copy", 1);  // the reply's first script (the line's one is drawn first)
        }
        // The copy acts with the release (pass 3); a paste button shows from the frame after it.
        if (pass == 5) clickOnRow("Paste Condition", 1);
        if (pass == 7) {
            ASSERT_EQ(nodeOf(1)->scripts.size(), 3u);
            // A paste appends, so the copy lands at index 2 after the two scripts already on the
            // reply.
            const MapScript& pasted = nodeOf(1)->scripts[2];
            EXPECT_EQ(pasted.name, "Has key");
            EXPECT_NE(pasted.id, 11);
            ASSERT_EQ(pasted.conditionGroups.size(), 1u);
            EXPECT_NE(pasted.conditionGroups[0].components[0].singleId, 21);
            EXPECT_NE(pasted.conditionGroups[0].components[1].singleId, 22);
            // Besides differing from 21, the new component id must not be negative.
            EXPECT_GE(pasted.conditionGroups[0].components[0].singleId, 0);
            EXPECT_NE(pasted.actions[0].singleId, 23);
            // The clipboard can be pasted again: its read position went back to 0.
            EXPECT_EQ(dialogueConditionClipboard.readPosition(), 0);
            // Only a condition has been copied so far, so the event clipboard still holds no
            // bytes.
            EXPECT_EQ(dialogueEventClipboard.bytesUsed(), 0);
            clickNth("copy", 0);  // the line's event
        }
        // The event copy is pressed in pass 7 and released in pass 8, so its paste follows at pass
        // 10, with the same gap as the condition's copy at 2 and paste at 5.
        if (pass == 10) clickOnRow("Paste Event", 0);
        if (pass == 12) {
            ASSERT_EQ(nodeOf(0)->scripts.size(), 2u);
            EXPECT_EQ(nodeOf(0)->scripts[1].name, "Open gate");
            EXPECT_NE(nodeOf(0)->scripts[1].id, 31);
            // Pasting onto the line leaves the reply's three scripts as they were.
            EXPECT_EQ(nodeOf(1)->scripts.size(), 3u);
        }
        escapeAt(pass, 12);
    });
}

TEST_F(DialogueTree, LinkToMakesTheReplyLeadToTheClickedLineAndCancelEndsIt) {
    bot().dialogue = {dialogueNode(0, false, "start", {1}), dialogueNode(1, true, "reply", {2}),
                    dialogueNode(2, false, "two"), dialogueNode(3, false, "three")};
    runEditor([&](int pass) {
        if (pass == 2) {
            // The reply shows the id of the line it leads to 30 pixels after its buttons.
            EXPECT_NE(treeId(2), nullptr);
            clickOnRow("Link to", 1);
        }
        if (pass == 5) {
            // While a link is being chosen, candidate lines get this fill, editing buttons such as
            // +Reply and the start boxes are hidden, and Cancel is shown.
            EXPECT_EQ(fillBehind("3 three"), 0xFFB4B4FFu);
            EXPECT_EQ(region("+Reply"), nullptr);
            EXPECT_EQ(region(kStartTooltip), nullptr);
            EXPECT_NE(region("Cancel"), nullptr);
            EXPECT_EQ(editor.undoCount(), 0u);  // starting a link records nothing
            click("3 three");
        }
        if (pass == 7) {
            EXPECT_EQ(nodeOf(1)->replyIds, std::vector<int32_t>{3});
            // A completed link ends the mode (-1) and counts as a single undo step.
            EXPECT_EQ(editor.linkingReply, -1);
            EXPECT_EQ(editor.undoCount(), 1u);
            EXPECT_NE(treeId(3), nullptr);
            // The tree now lists 3 under the reply and no longer lists 2.
            EXPECT_EQ(treeId(2), nullptr);
            clickOnRow("Link to", 1);
        }
        // The second "Link to" is pressed at 7 and released at 8, so Cancel can be clicked from
        // pass 10.
        if (pass == 10) click("Cancel");
        if (pass == 12) {
            EXPECT_EQ(editor.linkingReply, -1);
            // Cancel ends the mode and keeps the earlier link to 3.
            EXPECT_EQ(nodeOf(1)->replyIds, std::vector<int32_t>{3});
        }
        if (pass == 13) {
            EXPECT_NE(region("+Reply"), nullptr);
            clickOnRow("Unlink", 1);
        }
        if (pass == 15) {
            EXPECT_TRUE(nodeOf(1)->replyIds.empty());
            // A reply with no target is shown as EXIT.
            EXPECT_TRUE(frameShows("EXIT"));
        }
        escapeAt(pass, 15);
    });
}

TEST_F(DialogueTree, LinkRepliesOffersAnotherLinesRepliesUntilUnlinked) {
    bot().dialogue = {dialogueNode(0, false, "start"), dialogueNode(1, false, "other")};
    runEditor([&](int pass) {
        if (pass == 2) clickOnRow("Link replies", 0);
        if (pass == 4) {
            // linkingRepliesOf holds the line whose "Link replies" was clicked until a target line
            // is chosen.
            EXPECT_EQ(editor.linkingRepliesOf, 0);
            click("1 other");
        }
        if (pass == 6) {
            // The chosen line's id is stored in lastNumber, and -1 there means no linked replies,
            // as pass 8 checks.
            EXPECT_EQ(nodeOf(0)->lastNumber, 1);
            EXPECT_EQ(editor.linkingRepliesOf, -1);
            EXPECT_TRUE(frameShows("Links replies from 1"));
            EXPECT_EQ(fillBehind("Unlink replies"), 0xFFFFB4B4u);
            clickOnRow("Unlink replies", 0);
        }
        if (pass == 8) {
            EXPECT_EQ(nodeOf(0)->lastNumber, -1);
            EXPECT_EQ(editor.undoCount(), 3u);
        }
        if (pass == 9) {
            // The "Link replies" button is back one pass after the unlink was seen.
            EXPECT_NE(region("Link replies"), nullptr);
        }
        escapeAt(pass, 9);
    });
}

TEST_F(DialogueTree, DraggingAReplyOverAnotherMovesItToThatPlace) {
    bot().dialogue = {dialogueNode(0, false, "start", {1, 2, 3}), dialogueNode(1, true, "a"), dialogueNode(2, true, "b"),
                    dialogueNode(3, true, "c")};
    runEditor([&](int pass) {
        if (pass == 2) {
            const View::ClickRegion* row = treeId(1);
            ASSERT_NE(row, nullptr);
            // region returns the first "drag" handle, which is reply 1's, since its row is drawn
            // first; pass 3 confirms draggedReply is 1.
            const View::ClickRegion* drag = region("drag");
            ASSERT_NE(drag, nullptr);
            // A raw move and press are used instead of a click, so the button stays held across
            // the following passes.
            platform::pushMouseMove((drag->x1 + drag->x2) / 2, (drag->y1 + drag->y2) / 2);
            platform::pushMouseButton(1, true, (drag->x1 + drag->x2) / 2, (drag->y1 + drag->y2) / 2);
        }
        if (pass == 3) {
            EXPECT_EQ(editor.draggedReply, 1);
            // Over the third reply's row.
            const View::ClickRegion* third = treeId(3);
            ASSERT_NE(third, nullptr);
            // Moving 40 pixels right of the third reply's id button, at mid-height, puts the
            // pointer over that row without pressing anything there.
            platform::pushMouseMove(third->x2 + 40, (third->y1 + third->y2) / 2);
        }
        if (pass == 4) {
            // The order changes while the button is still held: reply 1 moves to reply 3's place,
            // giving {2, 3, 1}.
            EXPECT_EQ(nodeOf(0)->replyIds, (std::vector<int32_t>{2, 3, 1}));
            EXPECT_EQ(region("+Cond"), nullptr);  // no editing while reordering
            const View::ClickRegion* third = treeId(3);
            ASSERT_NE(third, nullptr);
            // The release at the same point ends the drag with no further move.
            platform::pushMouseButton(1, false, third->x2 + 40, (third->y1 + third->y2) / 2);
        }
        if (pass == 5) {
            EXPECT_EQ(editor.draggedReply, -1);
            EXPECT_EQ(nodeOf(0)->replyIds, (std::vector<int32_t>{2, 3, 1}));
            // The whole reorder is one undo step, although it was applied before the release.
            EXPECT_EQ(editor.undoCount(), 1u);
        }
        escapeAt(pass, 5);
    });
}

TEST_F(DialogueTree, OnlyADoubleClickSetsTheStartingLine) {
    bot().dialogue = {dialogueNode(0, false, "start"), dialogueNode(1, false, "other"), dialogueNode(2, false, "more")};
    bot().dialogue[0].editorFlag = 1;
    runEditor([&](int pass) {
        if (pass == 2) {
            EXPECT_NE(region("*"), nullptr);
            EXPECT_EQ(regions(kStartTooltip).size(), 2u);
            clickNth(kStartTooltip, 0);  // line 1's box
        }
        if (pass == 4) {
            EXPECT_EQ(nodeOf(1)->editorFlag, 0) << "a single click";
            EXPECT_EQ(nodeOf(0)->editorFlag, 1);
            // The second click on the held clock, well within the double click's time.
            clickNth(kStartTooltip, 0);
        }
        if (pass == 6) {
            EXPECT_EQ(nodeOf(0)->editorFlag, 0);
            EXPECT_EQ(nodeOf(1)->editorFlag, 1);
            EXPECT_EQ(nodeOf(2)->editorFlag, 0);
            EXPECT_EQ(editor.currentLine, 0) << "the double click only sets the starting line";
        }
        escapeAt(pass, 6);
    });
}

TEST_F(DialogueTree, AnOddNumberOfDoubleQuotesShowsRed) {
    struct Case {
        const char* text;
        bool withScript;
        uint32_t buttonFill;
    };
    // A text counts as odd when it has an odd number of double quotes. Example: "a" "b has three,
    // so its case expects the red fill, while "Hi" with two does not.
    const Case cases[] = {
        {"\"Hi", false, 0xFFFF0000u},
        {"\"Hi\"", false, 0xFFB4B4B4u},
        {"\"a\" \"b", true, 0xFFFF0000u},
        {"plain", true, 0xFFB4FFB4u},
    };
    for (const Case& c : cases) {
        // passes goes back to 0 for each case, so pass 2 and escapeAt(pass, 2) fire again in every
        // run.
        passes = 0;
        bot().dialogue = {dialogueNode(0, false, c.text)};
        // With one script on the line, plain text expects a different fill than a line without
        // one. An odd quote count expects the same fill whether or not there is a script.
        if (c.withScript) bot().dialogue[0].scripts.resize(1);
        const bool red = c.buttonFill == 0xFFFF0000u;
        runEditor([&](int pass) {
            if (pass == 2) {
                // A line's button is labelled with its id, a space and its text, hence the "0 "
                // prefix.
                EXPECT_EQ(fillBehind(std::string("0 ") + c.text), c.buttonFill) << c.text;
                EXPECT_EQ(textColour(c.text), red ? 0xFFFF0000u : 0xFFC80000u) << c.text;
            }
            escapeAt(pass, 2);
        });
    }
}

TEST_F(DialogueTree, EachTextChangeIsOneUndoStepAndTheSecondQuoteClearsTheRed) {
    bot().dialogue = {dialogueNode(0, false, "\"Hi")};
    runEditor([&](int pass) {
        releaseControl();
        if (pass == 2) {
            // The text box lies below the line's buttons row.
            const View::ClickRegion* row = treeId(0);
            ASSERT_NE(row, nullptr);
            // The point 200 pixels right of the id button's left edge and 8 below its bottom falls
            // in the line's text box.
            clickAt(row->x1 + 200, row->y2 + 8);
        }
        // The quote is typed the pass after the press and is added at the end, giving "Hi" with
        // both quotes.
        if (pass == 3) typeText("\"");
        if (pass == 4) {
            // The box took the focus in the frame of the press.
            EXPECT_EQ(editor.focusedNode, 0);
            // Enter (0x0D) commits the box, and pass 5 sees the new text as one undo step.
            pressKey(0x0D);
        }
        if (pass == 5) {
            EXPECT_EQ(nodeOf(0)->text, "\"Hi\"");
            EXPECT_EQ(editor.undoCount(), 1u);
        }
        if (pass == 6) {
            EXPECT_EQ(textColour("\"Hi\""), 0xFFC80000u);
            EXPECT_EQ(fillBehind("0 \"Hi\""), 0xFFB4B4B4u);
            // Ctrl+Z takes back the whole edit, restoring the single quote and leaving one redo.
            pressWithControl('Z');
        }
        if (pass == 7) {
            EXPECT_EQ(nodeOf(0)->text, "\"Hi");
            EXPECT_EQ(editor.redoCount(), 1u);
        }
        escapeAt(pass, 7);
    });
}

TEST_F(DialogueTree, CtrlCAndCtrlVCopyALineWithCopiesOfItsReplies) {
    bot().dialogue = {dialogueNode(0, false, "line", {1, 2}), dialogueNode(1, true, "yes", {0}),
                    dialogueNode(2, true, "no"), dialogueNode(3, false, "elsewhere")};
    bot().dialogue[0].editorValueA = 0.2;
    bot().dialogue[0].editorValueB = 0.4;
    bot().dialogue[0].scripts.resize(1);
    bot().dialogue[0].scripts[0].name = "Event";
    runEditor([&](int pass) {
        releaseControl();
        if (pass == 2) pressWithControl('C');
        if (pass == 3) {
            EXPECT_EQ(editor.copiedLine, 0);
            pressWithControl('V');
        }
        if (pass == 4) {
            ASSERT_EQ(bot().dialogue.size(), 7u);
            const DialogueNode& copy = bot().dialogue[6];
            EXPECT_EQ(copy.id, 6);
            EXPECT_EQ(copy.replyIds, (std::vector<int32_t>{4, 5}));
            EXPECT_EQ(copy.text, "line");
            EXPECT_EQ(copy.editorValueA, 0.2);
            EXPECT_EQ(copy.editorValueB, 0.4);
            ASSERT_EQ(copy.scripts.size(), 1u);
            EXPECT_EQ(nodeOf(4)->text, "yes");
            // The copied reply keeps its own target 0 instead of pointing at the new copy.
            EXPECT_EQ(nodeOf(4)->replyIds, std::vector<int32_t>{0});
            EXPECT_EQ(nodeOf(5)->text, "no");
            EXPECT_EQ(nodeOf(0)->replyIds, (std::vector<int32_t>{1, 2}));
            // The pasted line becomes the current one.
            EXPECT_EQ(editor.currentLine, 6);
            // A text box with the focus keeps the keys from the dialogue.
            const View::ClickRegion* row = treeId(6);
            ASSERT_NE(row, nullptr);
            // This click presses in pass 4 and releases in pass 5, so the focus is checked in pass
            // 6.
            clickAt(row->x1 + 200, row->y2 + 8);
        }
        if (pass == 6) {
            EXPECT_EQ(editor.focusedNode, 6);
            pressWithControl('V');
        }
        if (pass == 7) {
            // With a box focused, Ctrl+V added no node: the count stays at 7.
            EXPECT_EQ(bot().dialogue.size(), 7u);
        }
        escapeAt(pass, 7);
    });
}

TEST_F(DialogueTree, NewLinesStackAtTheLeftBelowTheLinesBeforeThem) {
    bot().dialogue = {dialogueNode(0, false, "placed")};
    bot().dialogue[0].editorValueA = 0.2;
    bot().dialogue[0].editorValueB = 0.4;
    // row is 16 pixels as a fraction of the screen height, the unit editorValueB uses. Example:
    // with a height of 800, row is 0.02, so the two new lines sit at 0.42 and 0.44.
    const double row = 16.0 / pickertest::kScreenH;
    runEditor([&](int pass) {
        if (pass == 2 || pass == 4) click("Add NPC reply");
        if (pass == 6) {
            ASSERT_EQ(bot().dialogue.size(), 3u);
            // Each new line gets x 0.03 and sits one row below the line before it.
            EXPECT_EQ(bot().dialogue[1].editorValueA, 0.03);
            EXPECT_NEAR(bot().dialogue[1].editorValueB, 0.4 + row, 1e-6);
            EXPECT_EQ(bot().dialogue[2].editorValueA, 0.03);
            EXPECT_NEAR(bot().dialogue[2].editorValueB, 0.4 + 2 * row, 1e-6);
        }
        escapeAt(pass, 6);
    });
    // A first line never placed starts at 95 pixels.
    bot().dialogue = {dialogueNode(0, false, "first")};
    passes = 0;
    runEditor([&](int pass) { escapeAt(pass, 2); });
    EXPECT_EQ(bot().dialogue[0].editorValueA, 0.03);
    EXPECT_NEAR(bot().dialogue[0].editorValueB, 95.0 / pickertest::kScreenH, 1e-6);
}

TEST_F(DialogueTree, DraggingALineMovesItAndAPlainClickLeavesItInPlace) {
    bot().dialogue = {dialogueNode(0, false, "start"), dialogueNode(1, false, "other")};
    bot().dialogue[1].editorValueA = 0.1;
    bot().dialogue[1].editorValueB = 0.5;
    runEditor([&](int pass) {
        if (pass == 2) click("1 other");
        if (pass == 4) {
            EXPECT_EQ(editor.currentLine, 1);
            EXPECT_EQ(bot().dialogue[1].editorValueA, 0.1);
            EXPECT_EQ(bot().dialogue[1].editorValueB, 0.5);
            const View::ClickRegion* r = region("1 other");
            ASSERT_NE(r, nullptr);
            platform::pushMouseMove(r->x1 + 10, r->y1 + 5);
            platform::pushMouseButton(1, true, r->x1 + 10, r->y1 + 5);
        }
        if (pass == 5) {
            EXPECT_EQ(editor.draggedLine, 1);
            const View::ClickRegion* r = region("1 other");
            ASSERT_NE(r, nullptr);
            // A move of 128 and 72 pixels is expected to add 0.1 to each coordinate, so the line
            // follows the pointer in screen fractions.
            platform::pushMouseMove(r->x1 + 10 + 128, r->y1 + 5 + 72);
        }
        if (pass == 6) {
            const View::ClickRegion* r = region("1 other");
            ASSERT_NE(r, nullptr);
            // The release is pushed back at the press point, yet the expected position keeps the
            // move, so the move made in pass 5 is what places the line.
            platform::pushMouseButton(1, false, r->x1 + 10, r->y1 + 5);
        }
        if (pass == 7) {
            EXPECT_EQ(editor.draggedLine, -1);
            EXPECT_NEAR(bot().dialogue[1].editorValueA, 0.2, 1e-3);
            EXPECT_NEAR(bot().dialogue[1].editorValueB, 0.6, 1e-3);
        }
        escapeAt(pass, 7);
    });
}


// With the game's own font the legend's "Player name" ran into "#player", and a line's script
// buttons were lower than a line of text.
TEST_F(DialogueTree, ThePagePassesTheLayoutCheck) {
    struct Case {
        const char* name;
        size_t scripts;
    };
    // Each case is copied from the list, and SCOPED_TRACE tags any failure with the case's name.
    for (const Case c : {Case{"one script on the buttons row", 1}, Case{"two scripts below the text", 2}}) {
        SCOPED_TRACE(c.name);
        passes = 0;
        bot().dialogue = {dialogueNode(0, false, "Well met.", {1}), dialogueNode(1, true, "Farewell.")};
        bot().dialogue[0].scripts.resize(c.scripts);
        bot().dialogue[1].scripts.resize(c.scripts);
        for (MapScript& script : bot().dialogue[0].scripts) script.name = "event";
        for (MapScript& script : bot().dialogue[1].scripts) script.name = "condition";
        // faults starts as non-empty, so if pass 2 never ran, the check below fails instead of
        // passing on an empty string.
        std::string faults = "not checked";
        runEditor([&](int pass) {
            // layoutFaults reads the last frame; an empty result means the page passed the check.
            if (pass == 2) faults = layoutFaults();
            escapeAt(pass, 2);
        });
        EXPECT_EQ(faults, "");
    }
}

} // namespace
