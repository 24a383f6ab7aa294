// The dialogue editor's page: the keyword legend, the overview of the NPC lines that the
// map maker arranges by dragging, and the tree of the current line with its replies, the
// lines they lead to and every edit made on them. Each edit records a whole-dialogue
// snapshot first (DialogueEditor::recordSnapshot). Nodes are looked up by id after every
// change: adding or removing a node moves the others in the bot's list.
#include <algorithm>
#include <cstdint>
#include <string>

#include "actor/Actor.h"
#include "actor/MapScriptRecord.h"
#include "editor/DialogueEditor.h"
#include "editor/EditorPalette.h"
#include "engine/RandomGenerator.h"
#include "graphics/View.h"
#include "script/ScriptActivationType.h"

namespace {

constexpr int kTreeKeyC = 'C', kTreeKeyV = 'V';
constexpr int kTreeFont = 0;
constexpr int kTreeTextLimit = 9998;  // what the dialogue stream keeps of a node's text
constexpr uint32_t kTreeLineColour = 0xFFC80000u;
constexpr uint32_t kTreeReplyColour = 0xFF0000C8u;
constexpr uint32_t kTreeOddQuotes = editorpalette::kRed;
constexpr uint32_t kTreeEventFill = editorpalette::kPaleGreen;
constexpr uint32_t kTreeConditionFill = 0xFFFFB4B4u;
constexpr uint32_t kTreeLinkTarget = 0xFFB4B4FFu;
constexpr uint32_t kTreeLinkedReplies = 0xFFC8C800u;
// Row heights in pixels; each use divides them by the screen height, so the rows keep their pixel
// size at any resolution.
constexpr float kTreeRowPixels = 19.0f;
constexpr float kTreeOverviewRowPixels = 16.0f;
constexpr float kTreeScriptRowPixels = 18.0f;

// Text with an odd count of double quotes is drawn in kTreeOddQuotes: "\"Hello!" has one quote and
// is marked, "\"Hello!\"" has two and is not.
bool treeOddQuotes(const std::string& text) { return std::count(text.begin(), text.end(), '"') % 2 != 0; }

// Node 3 with the text "Hi" is labelled "3 Hi".
std::string treeLabel(const DialogueNode& node) { return std::to_string(node.id) + " " + node.text; }

int32_t treeRandomScriptId() {
    return static_cast<int32_t>(randomInt(static_cast<uint32_t>(INT32_MIN), static_cast<uint32_t>(INT32_MAX)));
}

// A label cut with "..." to the button it sits in (a small inset on the left).
std::string treeFitted(View& v, const std::string& label, float width) {
    return v.fitText(label, kTreeFont, width - 0.006f);
}

// Element ids fall between 0 and INT32_MAX.
int32_t treeRandomElementId() { return static_cast<int32_t>(randomInt(0u, static_cast<uint32_t>(INT32_MAX))); }

float overviewScreenH(const View& v) { return static_cast<float>(std::max(1, v.height())); }

// Where an NPC line's button sits in the overview (screen fractions) and its cut label.
struct OverviewBox {
    // A line's overview place is kept in editorValueA and editorValueB as screen fractions; y2 is
    // one 16-pixel row lower, and the label is fitted to 0.09, the width of the button from x +
    // 0.01 to x + 0.1.
    OverviewBox(View& v, const DialogueNode& line)
        : lineId(line.id), x(static_cast<float>(line.editorValueA)), y(static_cast<float>(line.editorValueB)),
          y2(static_cast<float>(line.editorValueB + kTreeOverviewRowPixels / overviewScreenH(v))),
          label(treeFitted(v, treeLabel(line), 0.09f)) {}
    int32_t lineId;
    float x;
    float y;
    float y2;
    std::string label;
};

// A button of the tree's control row at rx, which moves past it.
bool treeButton(View& v, float& rx, float y, float h, float width, const std::string& label, uint32_t fill,
                const std::string& tooltip, bool onRelease) {
    const bool clicked = v.textButton(rx, y, rx + width, y + h, label, kTreeFont, onRelease, fill, true, false,
                                      editorpalette::kBlack, tooltip, editorpalette::kBlack);
    // rx moves past the button, so the next button of the row starts where this one ends.
    rx += width;
    return clicked;
}

} // namespace

// A negative id, -1 included, gives null without asking the bot.
DialogueNode* DialogueEditor::node(int32_t id) { return bot_ && id >= 0 ? bot_->getDialogueNode(id) : nullptr; }

void DialogueEditor::drawPage() {
    View& v = *view_;
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    // The paste runs first, so a pasted line is already the current one when the tree is drawn.
    pasteCopiedLine();
    drawLegend();
    if (v.textButton(30.0f / W, 70.0f / H, 200.0f / W, 95.0f / H, "Add NPC reply", kTreeFont, true,
                     editorpalette::kButtonFill, true, false, editorpalette::kBlack, std::string(),
                     editorpalette::kBlack)) {
        recordSnapshot(true);
        bot_->addDialogueNode(DialogueNode{});
    }
    chooseCurrentLine();
    drawOverview();
    // A current line that an undo or a removal took away is dropped here, and chooseCurrentLine
    // picks another next frame.
    if (currentLine != -1 && !node(currentLine)) currentLine = -1;
    // focusSeen_ collects this frame's focused text box while the tree is drawn and becomes
    // focusedNode below, so next frame Ctrl+C and Ctrl+V leave the page alone while a text box is
    // being typed in.
    focusSeen_ = -1;
    if (currentLine != -1) {
        // Only the id is copied: the line is duplicated at paste time with whatever it holds then,
        // and a line removed in between pastes nothing.
        if (focusedNode == -1 && v.isControlDown() && v.isKeyPressed(kTreeKeyC)) copiedLine = currentLine;
        // A removal partway through the tree stops the rest of this frame's drawing, since the
        // nodes drawn after it may have moved.
        nodeRemoved_ = false;
        float y = 23.0f / H;
        // The tree starts 23 pixels from the top at x 0.3.
        drawNodeTree(currentLine, -1, 0.3f, y, 0);
    }
    focusedNode = focusSeen_;
}

void DialogueEditor::pasteCopiedLine() {
    View& v = *view_;
    if (focusedNode != -1 || !v.isControlDown() || !v.isKeyPressed(kTreeKeyV)) return;
    const DialogueNode* copied = node(copiedLine);
    if (!copied) return;
    recordSnapshot(true);
    DialogueNode line = *copied;  // a copy: adding nodes moves the list
    std::vector<int32_t> newReplies;
    // Each reply is duplicated as a new node that keeps its own targets, so the copies lead to the
    // same lines; a reply that no longer exists is dropped, so with replies 4 and 7 and node 7
    // gone, the new line gets one new reply.
    for (int32_t replyId : line.replyIds) {
        const DialogueNode* reply = node(replyId);
        if (!reply) continue;
        DialogueNode replyCopy = *reply;
        newReplies.push_back(bot_->addDialogueNode(std::move(replyCopy)));
    }
    line.replyIds = std::move(newReplies);
    // The copy keeps the original's overview place, so its button lies over the original's until
    // dragged; it becomes the current line.
    currentLine = bot_->addDialogueNode(std::move(line));
}

void DialogueEditor::drawLegend() {
    View& v = *view_;
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    const auto text = [&](float x, float y, const char* what) {
        v.drawText(x / W, y / H, what, kTreeFont, false, false, editorpalette::kBlack, 0);
    };
    text(10.0f, 10.0f, "keywords:");
    // The keywords at x 90, or past the longer name where the font needs it.
    const float keywordX = std::max(90.0f, 18.0f + v.getTextWidth("Player name", kTreeFont) * W);
    text(10.0f, 25.0f, "Player name");
    text(keywordX, 25.0f, "#player");
    text(keywordX, 40.0f, "#playerFirstLetter");
    text(10.0f, 55.0f, "Npc name");
    text(keywordX, 55.0f, "#npc");
}

void DialogueEditor::chooseCurrentLine() {
    // An existing choice is kept; otherwise the last line flagged as the starting line wins, then
    // the first node without firstFlag. A dialogue of replies only leaves it -1, and no tree is
    // drawn.
    if (currentLine != -1) return;
    for (const DialogueNode& n : bot_->dialogue)
        if (n.editorFlag) currentLine = n.id;
    if (currentLine != -1) return;
    for (const DialogueNode& n : bot_->dialogue) {
        if (!n.firstFlag) {
            currentLine = n.id;
            return;
        }
    }
}

void DialogueEditor::drawOverview() {
    View& v = *view_;
    const float H = static_cast<float>(std::max(1, v.height()));
    const double rowH = kTreeOverviewRowPixels / H;
    const float mouseX = v.getMouseX(), mouseY = v.getMouseY();  // screen fractions
    // Unplaced lines stack from 95 pixels down, the bottom edge of "Add NPC reply".
    double runningY = 95.0 / H;
    // draggedLine is a position in the list, so a list shortened by an undo can leave it past the
    // end; the drag is dropped then.
    if (draggedLine >= static_cast<int32_t>(bot_->dialogue.size())) draggedLine = -1;
    for (size_t i = 0; i < bot_->dialogue.size(); ++i) {
        // Replies have no place in the overview; only NPC lines are shown.
        if (bot_->dialogue[i].firstFlag) continue;
        // An unplaced line stacks at x 0.03 below the ones before it.
        DialogueNode& line = bot_->dialogue[i];
        if (line.editorValueA == 0.0 && line.editorValueB == 0.0) {
            line.editorValueA = 0.03;
            line.editorValueB = runningY;
        }
        drawOverviewLinks(bot_->dialogue[i]);
        // While "Link to" or "Link replies" waits for its target, each line is a target button in
        // place of its start box, button and drag.
        if (linkingReply != -1 || linkingRepliesOf != -1) drawOverviewLinkTarget(i);
        else drawOverviewLine(i, mouseX, mouseY);
        // The line is read again by index because drawOverviewLine can move it.
        const double placedY = bot_->dialogue[i].editorValueB;
        // runningY goes below any line at or under it: with a screen height of 800, rowH is 0.02,
        // so a line placed at 0.3 moves runningY to 0.32 for the next unplaced line, while one
        // placed at 0.05 leaves it.
        if (placedY >= runningY) runningY = placedY + rowH;
    }
}

void DialogueEditor::drawOverviewLinks(const DialogueNode& line) {
    View& v = *view_;
    // Each link runs from 0.05 right and 0.01 below one line's place to the same point of a
    // target, going through the line's replies to the lines those lead to.
    const float x = static_cast<float>(line.editorValueA), y = static_cast<float>(line.editorValueB);
    // Links to the lines the replies lead to; the white half points at the target.
    for (int32_t replyId : line.replyIds) {
        const DialogueNode* reply = node(replyId);
        if (!reply) continue;
        for (int32_t targetId : reply->replyIds) {
            const DialogueNode* target = node(targetId);
            if (!target) continue;
            const float ax = x + 0.05f, ay = y + 0.01f;
            const float bx = static_cast<float>(target->editorValueA) + 0.05f;
            const float by = static_cast<float>(target->editorValueB) + 0.01f;
            v.drawLine(ax, ay, bx, by, kTreeLineColour, 0.001f);
            v.drawLine((ax + bx) / 2, (ay + by) / 2, bx, by, editorpalette::kWhite, 0.003f);
        }
    }
}

void DialogueEditor::drawOverviewLinkTarget(size_t index) {
    View& v = *view_;
    const OverviewBox box(v, bot_->dialogue[index]);
    const int32_t lineId = box.lineId;
    // A click links whichever is waiting, after one snapshot; the clicked line may be the linking
    // line itself.
    if (!v.textButton(box.x + 0.01f, box.y, box.x + 0.1f, box.y2, box.label, kTreeFont, true, kTreeLinkTarget, false,
                      false, editorpalette::kBlack, std::string(), editorpalette::kBlack))
        return;
    recordSnapshot(true);
    if (linkingRepliesOf != -1) {
        // "Link replies" stores the target's id in the linking line's lastNumber.
        if (DialogueNode* linking = node(linkingRepliesOf)) linking->lastNumber = lineId;
        linkingRepliesOf = -1;
    }
    if (linkingReply != -1) {
        // "Link to" makes the clicked line the reply's only target, replacing any before.
        if (DialogueNode* reply = node(linkingReply)) reply->replyIds.assign(1, lineId);
        linkingReply = -1;
    }
}

void DialogueEditor::drawOverviewLine(size_t index, float mouseX, float mouseY) {
    View& v = *view_;
    const DialogueNode& line = bot_->dialogue[index];
    const OverviewBox box(v, line);
    const int32_t lineId = box.lineId;
    const float x = box.x, y = box.y, y2 = box.y2;
    const std::string& label = box.label;
    // The start box is hidden while a line is dragged.
    if (draggedLine == -1) {
        // The starting line shows "*"; any other line shows an empty box that makes it the
        // starting line.
        if (line.editorFlag) {
            v.textButton(x, y, x + 0.01f, y2, "*", kTreeFont, true, editorpalette::kButtonFill, true, false,
                         editorpalette::kBlack, std::string(), editorpalette::kBlack);
        } else if (v.textButton(x, y, x + 0.01f, y2, std::string(), kTreeFont, true, editorpalette::kButtonFill, true,
                                true, editorpalette::kBlack, "Set as starting line of dialogue. (float click)",
                                editorpalette::kBlack)) {
            recordSnapshot(true);
            // Every flag is cleared before this one is set, so a click leaves one starting line.
            for (DialogueNode& n : bot_->dialogue) n.editorFlag = 0;
            bot_->dialogue[index].editorFlag = 1;
        }
    }
    const DialogueNode& shown = bot_->dialogue[index];
    // The fill marks odd quotes first, then a line with scripts, else it is the plain button fill.
    const uint32_t fill = treeOddQuotes(shown.text) ? kTreeOddQuotes
                          : shown.scripts.empty()   ? editorpalette::kButtonFill
                                                    : kTreeEventFill;
    if (v.textButton(x + 0.01f, y, x + 0.1f, y2, label, kTreeFont, true, fill, false, false, editorpalette::kBlack,
                     std::string(), editorpalette::kBlack))
        currentLine = lineId;
    // A press on the label starts a drag; the snapshot taken at the press makes the whole move one
    // undo step, and a plain click records one too.
    if (draggedLine == -1 && v.wasMousePressed() && v.isMouseOver(x + 0.01f, y, x + 0.1f, y2)) {
        recordSnapshot(true);
        draggedLine = static_cast<int32_t>(index);
        // The offsets keep the grab point under the mouse: a box at x 0.2 pressed at 0.25 has
        // offset 0.05, so with the mouse at 0.4 the box moves to 0.35.
        dragOffsetX = mouseX - x;
        dragOffsetY = mouseY - y;
        dragPressX_ = mouseX;
        dragPressY_ = mouseY;
    }
    if (draggedLine != static_cast<int32_t>(index)) return;
    // The line follows the mouse once it moved from where the drag began, so a plain click
    // leaves the line exactly where it was.
    if (mouseX != dragPressX_ || mouseY != dragPressY_) {
        DialogueNode& dragged = bot_->dialogue[index];
        dragged.editorValueA = mouseX - dragOffsetX;
        dragged.editorValueB = mouseY - dragOffsetY;
    }
    // The drag ends on a release or once the button is no longer down.
    if (v.wasMouseReleased() || !v.isMouseDown()) draggedLine = -1;
}

void DialogueEditor::drawNodeTree(int32_t nodeId, int32_t parentId, float x, float& y, int depth) {
    View& v = *view_;
    const float h = kTreeRowPixels / overviewScreenH(v);
    const DialogueNode* n = node(nodeId);
    // Once a node was removed this frame, nothing more of the tree is drawn.
    if (!n || nodeRemoved_) return;
    const bool isReply = n->firstFlag != 0;
    const uint32_t colour = isReply ? kTreeReplyColour : kTreeLineColour;

    // Clicking an NPC line's id makes it the current line; a reply's id does nothing.
    if (v.textButton(x, y, x + 0.02f, y + h, std::to_string(nodeId), kTreeFont, true, editorpalette::kButtonFill, true,
                     false, editorpalette::kBlack, std::string(), editorpalette::kBlack) &&
        !isReply)
        currentLine = nodeId;
    // Depth 0 is the current line, 1 its replies and 2 the lines those lead to, which show only
    // their id button.
    if (depth >= 2) return;
    float rx = x + 0.02f;
    // While linking, an NPC line shows no controls; what a reply's row shows is decided in
    // drawReplyControls.
    const bool linking = linkingReply != -1 || linkingRepliesOf != -1;
    if (isReply) {
        if (!drawReplyControls(nodeId, parentId, linking, rx, y)) return;
        if (draggedReply == -1) drawReplyTarget(nodeId, rx, y, depth, colour);
    } else if (!linking) {
        if (!drawLineControls(nodeId, rx, y)) return;
    }
    // A control may have removed this node or another, so the node is looked up again.
    if (nodeRemoved_ || !node(nodeId)) return;

    // The text box takes the row below the id and controls, and the scripts follow it.
    y += h;
    drawNodeText(nodeId, x, y, colour);
    y += h;
    drawNodeScripts(nodeId, x, rx, y);
    // A reply ends with its scripts: where it leads was drawn on its id row.
    if (nodeRemoved_ || isReply) return;
    drawLineReplies(nodeId, x, y, depth, colour);
}

bool DialogueEditor::drawReplyControls(int32_t nodeId, int32_t parentId, bool linking, float& rx, float y) {
    View& v = *view_;
    const float h = kTreeRowPixels / overviewScreenH(v);
    const auto button = [&](float width, const std::string& label, const std::string& tooltip, bool onRelease) {
        return treeButton(v, rx, y, h, width, label, editorpalette::kButtonFill, tooltip, onRelease);
    };
    // While a reply is dragged, every reply row becomes a drop strip in place of its buttons.
    if (draggedReply != -1) {
        dragReplyOver(nodeId, parentId, rx, y);
    } else if (linkingReply == nodeId) {
        // Only the reply waiting for its target shows "Cancel"; while linking, the other replies
        // show no buttons.
        if (button(0.05f, "Cancel", std::string(), true)) linkingReply = -1;
    } else if (!linking) {
        // "drag" acts on the press, and its snapshot makes the whole reordering one undo step.
        if (button(0.025f, "drag", "Order replies by dragging this.", false)) {
            recordSnapshot(true);
            draggedReply = nodeId;
        }
        if (button(0.05f, "+Cond", std::string(), true)) addScript(nodeId, "Condition", false);
        if (dialogueConditionClipboard.bytesUsed() > 0 && button(0.1f, "Paste Condition", std::string(), true))
            pasteScript(nodeId, dialogueConditionClipboard);
        if (button(0.015f, "-", std::string(), true)) {
            // Clearing the mouse keeps the click from reaching whatever moves under it; false
            // tells drawNodeTree to stop.
            v.clearMouseButtons();
            removeNode(nodeId);
            return false;
        }
        // No snapshot yet: it is taken when the target line is clicked.
        if (button(0.05f, "Link to", std::string(), true)) linkingReply = nodeId;
        // "Unlink" shows only for a reply that leads somewhere; once cleared, the reply leads to
        // "EXIT".
        if (!node(nodeId)->replyIds.empty() && button(0.05f, "Unlink", std::string(), true)) {
            recordSnapshot(true);
            node(nodeId)->replyIds.clear();
        }
    }
    return true;
}

void DialogueEditor::dragReplyOver(int32_t nodeId, int32_t parentId, float rx, float y) {
    View& v = *view_;
    const float h = kTreeRowPixels / overviewScreenH(v);
    v.drawRect(rx, y, rx + 0.225f, y + h, 0, kTreeLinkTarget);
    // Hovering another reply of the same line moves the dragged one to its place: with replies [4,
    // 7, 9], dragging 4 over 9 gives [7, 9, 4], and dragging 9 over 4 gives [9, 4, 7].
    if (draggedReply != nodeId && v.isMouseOver(rx, y, rx + 0.225f, y + h)) {
        if (DialogueNode* parent = node(parentId)) {
            std::vector<int32_t>& replies = parent->replyIds;
            const auto from = std::find(replies.begin(), replies.end(), draggedReply);
            const auto to = std::find(replies.begin(), replies.end(), nodeId);
            // A dragged reply that left this line's list (an undo meanwhile) stays put.
            if (from != replies.end() && to != replies.end()) {
                const size_t target = static_cast<size_t>(to - replies.begin());
                replies.erase(from);
                replies.insert(replies.begin() + static_cast<std::ptrdiff_t>(target), draggedReply);
            }
        }
    }
    if (v.wasMouseReleased() || !v.isMouseDown()) {
        // The release that ends the reordering is not also a click on the controls that
        // come back under the mouse.
        draggedReply = -1;
        v.clearMouseButtons();
    }
}

void DialogueEditor::drawReplyTarget(int32_t nodeId, float rx, float y, int depth, uint32_t colour) {
    View& v = *view_;
    const float W = static_cast<float>(std::max(1, v.width()));
    const float h = kTreeRowPixels / overviewScreenH(v);
    // Where the reply leads: the line's id 30 pixels to the right, or "EXIT".
    const std::vector<int32_t> targets = node(nodeId)->replyIds;
    const float midY = y + h / 2, end = rx + 30.0f / W;
    v.drawLine(rx, midY, end, midY, colour, 0.001f);
    if (targets.empty()) {
        // The connector keeps the node's colour; the text is black, readable on the grey page.
        v.drawText(end, y, "EXIT", kTreeFont, false, false, editorpalette::kBlack, 0);
        return;
    }
    for (int32_t target : targets) {
        float targetY = y;
        // Each target starts on the reply's own row and targetY is discarded, so the reply's row
        // does not grow with its targets.
        drawNodeTree(target, nodeId, end, targetY, depth + 1);
    }
}

bool DialogueEditor::drawLineControls(int32_t nodeId, float& rx, float y) {
    View& v = *view_;
    const float h = kTreeRowPixels / overviewScreenH(v);
    const auto button = [&](float width, const std::string& label, uint32_t fill) {
        return treeButton(v, rx, y, h, width, label, fill, std::string(), true);
    };
    if (button(0.05f, "+Reply", editorpalette::kButtonFill)) {
        recordSnapshot(true);
        DialogueNode reply;
        // firstFlag marks the node as a reply.
        reply.firstFlag = 1;
        const int32_t replyId = bot_->addDialogueNode(std::move(reply));
        // The line is looked up after the add, which moves the list.
        node(nodeId)->replyIds.push_back(replyId);
        focusedNode = -1;
    }
    if (button(0.05f, "+Event", editorpalette::kButtonFill)) addScript(nodeId, "Event", true);
    if (dialogueEventClipboard.bytesUsed() > 0 && button(0.1f, "Paste Event", editorpalette::kButtonFill))
        pasteScript(nodeId, dialogueEventClipboard);
    // lastNumber -1 means no line's replies are linked; "Link replies" then waits for a line
    // clicked in the overview, with a snapshot now and another at the click.
    if (node(nodeId)->lastNumber == -1) {
        if (button(v.getTextWidth("Link replies", kTreeFont) + 0.01f, "Link replies", editorpalette::kButtonFill)) {
            v.clearMouseButtons();
            recordSnapshot(true);
            linkingRepliesOf = nodeId;
        }
    } else if (button(v.getTextWidth("Unlink replies", kTreeFont) + 0.01f, "Unlink replies", kTreeConditionFill)) {
        v.clearMouseButtons();
        recordSnapshot(true);
        node(nodeId)->lastNumber = -1;
    }
    if (button(0.015f, "-", editorpalette::kButtonFill)) {
        v.clearMouseButtons();
        removeNode(nodeId);
        return false;
    }
    return true;
}

void DialogueEditor::drawLineReplies(int32_t nodeId, float x, float& y, int depth, uint32_t colour) {
    View& v = *view_;
    const float h = kTreeRowPixels / overviewScreenH(v);
    // The line's replies, then the line whose replies it offers too, or "EXIT".
    const float trunkX = x + 0.01f, trunkTop = y;
    // A copy, for the same reason as in drawReplyTarget; each reply gets a trunk from the top down
    // to its row's middle and a branch to x + 0.05, and drawNodeTree moves y below it.
    const std::vector<int32_t> replies = node(nodeId)->replyIds;
    for (int32_t replyId : replies) {
        const float rowMid = y + h / 2;
        v.drawLine(trunkX, trunkTop, trunkX, rowMid, colour, 0.001f);
        v.drawLine(trunkX, rowMid, x + 0.05f, rowMid, colour, 0.001f);
        drawNodeTree(replyId, nodeId, x + 0.05f, y, depth + 1);
        if (nodeRemoved_) return;
    }
    const DialogueNode* line = node(nodeId);
    if (!line) return;
    const float rowMid = y + h / 2;
    // The end row is the linked line's number, or "EXIT" for a line with neither replies nor a
    // link; a line with replies and no link gets no end row.
    if (line->lastNumber != -1) {
        v.drawLine(trunkX, trunkTop, trunkX, rowMid, kTreeLinkedReplies, 0.001f);
        v.drawLine(trunkX, rowMid, x + 0.05f, rowMid, kTreeLinkedReplies, 0.001f);
        v.drawText(x + 0.05f, y, "Links replies from " + std::to_string(line->lastNumber), kTreeFont, false, false,
                   editorpalette::kBlack, 0);
        y += h;
    } else if (line->replyIds.empty()) {
        v.drawLine(trunkX, trunkTop, trunkX, rowMid, colour, 0.001f);
        v.drawLine(trunkX, rowMid, x + 0.05f, rowMid, colour, 0.001f);
        v.drawText(x + 0.05f, y, "EXIT", kTreeFont, false, false, editorpalette::kBlack, 0);
        y += h;
    }
}

void DialogueEditor::drawNodeText(int32_t nodeId, float x, float& y, uint32_t colour) {
    View& v = *view_;
    const float H = static_cast<float>(std::max(1, v.height()));
    const float h = kTreeRowPixels / H;
    const std::string shown = node(nodeId)->text;
    std::string edited = shown;
    bool focus = false;
    // The box is 0.6 wide and keeps at most kTreeTextLimit characters; it turns kTreeOddQuotes
    // while the quotes are unbalanced.
    if (v.textEdit(edited, &focus, x, y, x + 0.6f, y + h, shown, treeOddQuotes(shown) ? kTreeOddQuotes : colour, false,
                   false, kTreeFont, kTreeTextLimit)) {
        // The snapshot holds the text before the change: each change is one undo step.
        recordSnapshot(true);
        node(nodeId)->text = edited;
    }
    // The focus is only collected here; drawPage hands it to focusedNode after the whole tree.
    if (focus) focusSeen_ = nodeId;
}

void DialogueEditor::drawNodeScripts(int32_t nodeId, float x, float rx, float& y) {
    View& v = *view_;
    const float W = static_cast<float>(std::max(1, v.width())), H = static_cast<float>(std::max(1, v.height()));
    // Script rows 18 pixels high: 14 were lower than a line of the game's font.
    const float h = kTreeRowPixels / H, rowH = kTreeScriptRowPixels / H;
    const DialogueNode* n = node(nodeId);
    const bool isReply = n->firstFlag != 0;
    const size_t count = n->scripts.size();
    // One script sits on the buttons row; more are listed below the text box.
    float sx = x + 50.0f / W, sy = y;
    if (count == 1) {
        // With one script, y has passed both the id row and the text row, so y - 2h puts it back
        // on the id row, 70 pixels right of the last control.
        sx = rx + 70.0f / W;
        sy = y - 2 * h;
    }
    for (size_t i = 0; i < count; ++i, sy += rowH) {
        const std::string name = node(nodeId)->scripts[i].name;
        if (v.textButton(sx, sy, sx + 0.1f, sy + rowH, treeFitted(v, name, 0.1f), kTreeFont, true,
                         isReply ? kTreeConditionFill : kTreeEventFill, false, false, editorpalette::kBlack,
                         std::string(), editorpalette::kBlack)) {
            // The snapshot comes before the script editor opens on a pointer into this node's
            // scripts.
            recordSnapshot(true);
            scriptEditor_.open(editor_, this, 0.0f, 0.0f, &node(nodeId)->scripts[i], bot_, isReply, !isReply);
        }
        if (v.textButton(sx + 0.1f, sy, sx + 0.13f, sy + rowH, "copy", kTreeFont, true, editorpalette::kButtonFill,
                         true, false, editorpalette::kBlack, std::string(), editorpalette::kBlack)) {
            // A reply's script goes to the condition clipboard, a line's to the event clipboard;
            // the reset leaves each holding one script.
            ByteStream& clipboard = isReply ? dialogueConditionClipboard : dialogueEventClipboard;
            clipboard.reset();
            SerializeMapScript(clipboard, node(nodeId)->scripts[i], bot_->id);
        }
        if (v.textButton(sx + 0.13f, sy, sx + 0.145f, sy + rowH, "-", kTreeFont, true, editorpalette::kButtonFill, true,
                         false, editorpalette::kBlack, std::string(), editorpalette::kBlack)) {
            v.clearMouseButtons();
            recordSnapshot(true);
            std::vector<MapScript>& scripts = node(nodeId)->scripts;
            scripts.erase(scripts.begin() + static_cast<std::ptrdiff_t>(i));
            // The erase shifts the later scripts, so the loop stops and they are drawn next frame.
            break;
        }
    }
    // A single script took no room of its own; otherwise y moves past every row, so three scripts
    // at a screen height of 900 take 0.06, and a gap of 0.15 row follows.
    if (count != 1) y += static_cast<float>(count) * rowH;
    y += 0.15f * h;
}

void DialogueEditor::addScript(int32_t nodeId, const char* name, bool stagger) {
    recordSnapshot(true);
    MapScript script;
    script.id = treeRandomScriptId();
    script.name = name;
    script.activationType = kActivationNever;
    // Events, added from NPC lines, get staggerStart 1; conditions get 0.
    script.staggerStart = stagger ? 1 : 0;
    node(nodeId)->scripts.push_back(std::move(script));
    focusedNode = -1;
}

void DialogueEditor::pasteScript(int32_t nodeId, ByteStream& clipboard) {
    // The read position is reset before and after, so the same clipboard can be pasted again; a
    // damaged clipboard changes nothing and records no snapshot.
    clipboard.resetReadPosition();
    MapScript script;
    const bool read = unserializeMapScript(clipboard, script);
    clipboard.resetReadPosition();
    if (!read) return;
    recordSnapshot(true);
    // The script and each of its conditions and actions get new ids, so two pastes of one copy do
    // not share ids.
    script.id = treeRandomScriptId();
    for (ScriptConditionGroup& group : script.conditionGroups)
        for (ScriptComponent& condition : group.components) condition.singleId = treeRandomElementId();
    for (ScriptComponent& action : script.actions) action.singleId = treeRandomElementId();
    node(nodeId)->scripts.push_back(std::move(script));
    focusedNode = -1;
}

void DialogueEditor::removeNode(int32_t nodeId) {
    recordSnapshot(true);
    // A removed current line is dropped so chooseCurrentLine picks another; nodeRemoved_ ends this
    // frame's tree drawing.
    if (currentLine == nodeId) currentLine = -1;
    bot_->removeDialogueNode(nodeId);
    focusedNode = -1;
    nodeRemoved_ = true;
}
