#pragma once
// The dialogue editor: one bot's dialogue (NPC lines, player replies, their links and
// their condition and event scripts) edited in a modal loop of its own over the whole
// screen, with undo and redo of whole-dialogue snapshots and ".dia" files. One lives in
// each bot panel. Main thread only.
//
// DialogueEditor.cpp: the loop, the frame, undo and redo, the keys and the file buttons.
// DialogueTree.cpp: the dialogue page (legend, overview of the NPC lines, the tree of the
// current line and every edit made on them).
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editor/ScriptEditor.h"
#include "editor/UndoInterface.h"
#include "engine/ByteStream.h"

class Actor;
class Editor;
class EditorModalLoop;
class View;
class World;
struct DialogueNode;

// The scripts copied from replies (conditions) and from NPC lines (events): at most one
// script each, in the map-script encoding (SerializeMapScript). Memory only, shared by
// every dialogue editor of the run; never a file and never the system clipboard.
extern ByteStream dialogueConditionClipboard;
extern ByteStream dialogueEventClipboard;

// The ".dia" file: a 32-bit little-endian byte count, then that many bytes of the dialogue
// stream (SerializeDialogue).
std::vector<uint8_t> dialogueFileBytes(const Actor& bot);
// The dialogue of a file's bytes into the bot. False, with the bot as it was, for bytes
// shorter than the count field or than the count (checked before anything is read), or
// whose dialogue stream is damaged. Bytes after the counted ones are not looked at.
bool readDialogueFileBytes(const std::vector<uint8_t>& bytes, Actor& bot);

class DialogueEditor : public UndoInterface {
public:
    DialogueEditor();
    ~DialogueEditor() override;
    DialogueEditor(const DialogueEditor&) = delete;
    DialogueEditor& operator=(const DialogueEditor&) = delete;

    // The modal loop on the view over the bot's dialogue until the editor is closed; the map
    // editor, the world and its physics stand still meanwhile. A bot without dialogue gets
    // the line "Hello!" (in double quotes). The bot is only held while the loop runs; the
    // embedded script editor looks it up by id in `world`, the world the bot lives in.
    void run(Actor* bot, Editor* editor, View* view, World* world);
    // Records the bot's whole dialogue before a change (the script editor's calls).
    void takeUndoSnapshot(void* object) override;

    bool isOpen() const { return isOpen_; }
    // Frees both stacks and ends the loop.
    void close();
    // One pass of the loop: keys, the page (or the embedded script editor), the frame shown.
    void frame();
    // A snapshot of the dialogue onto the undo stack; with clearRedo the redo stack is
    // emptied first (every edit does this).
    void recordSnapshot(bool clearRedo);
    void undo();
    void redo();

    // The file buttons' work on a path (the buttons make it from the browser's answer).
    // A load refuses a file that is missing, shorter than its byte count or whose dialogue
    // is damaged: the log gets "Dialogue loader: Could not load file <path>" and nothing
    // changes. A loaded dialogue empties the undo stack (the redo stack stays). A save
    // writes through the safe write; a failure reports "Error saving file: <path>" and
    // keeps the old file.
    bool loadFromFile(const std::string& path);
    bool saveToFile(const std::string& path);

    // One node of the tree at (x, y), and below depth 2 what hangs under it; y moves below
    // what was drawn (DialogueTree.cpp).
    void drawNodeTree(int32_t nodeId, int32_t parentId, float x, float& y, int depth);

    size_t undoCount() const { return undoStack_.size(); }
    size_t redoCount() const { return redoStack_.size(); }
    ScriptEditor& embeddedScriptEditor() { return scriptEditor_; }

    // The page's state (ids of dialogue nodes, -1 for none).
    int32_t focusedNode = -1;    // the node whose text box had the keyboard focus last frame
    int32_t linkingReply = -1;   // the reply being linked to an NPC line ("Link to")
    int32_t linkingRepliesOf = -1;  // the NPC line whose replies are being linked ("Link replies")
    int32_t currentLine = -1;    // the NPC line shown in the tree
    int32_t copiedLine = -1;     // the NPC line copied with Ctrl+C
    int32_t draggedLine = -1;    // position in the node list of the line dragged in the overview
    float dragOffsetX = 0.0f, dragOffsetY = 0.0f;
    int32_t draggedReply = -1;   // the reply being reordered by its "drag" handle

private:
    // The dialogue page (DialogueTree.cpp), drawn while the script editor is closed.
    void drawPage();
    void pasteCopiedLine();
    void drawLegend();
    void chooseCurrentLine();
    void drawOverview();
    // The overview's steps for one NPC line: the links its replies make, the line as a link
    // target while linking, else its start box, its button and its drag.
    void drawOverviewLinks(const DialogueNode& line);
    void drawOverviewLinkTarget(size_t index);
    void drawOverviewLine(size_t index, float mouseX, float mouseY);
    // The tree's steps: a reply's controls (false when it was removed) and its reordering
    // drag, where a reply leads, an NPC line's controls (false when it was removed), and
    // the line's replies with its linked replies or "EXIT".
    bool drawReplyControls(int32_t nodeId, int32_t parentId, bool linking, float& rx, float y);
    void dragReplyOver(int32_t nodeId, int32_t parentId, float rx, float y);
    void drawReplyTarget(int32_t nodeId, float rx, float y, int depth, uint32_t colour);
    bool drawLineControls(int32_t nodeId, float& rx, float y);
    void drawLineReplies(int32_t nodeId, float x, float& y, int depth, uint32_t colour);
    void drawFileButtons();
    void loadButton();
    void saveButton();
    // The bot's dialogue replaced by a snapshot; false (nothing changed) when it is damaged.
    bool restore(ByteStream& snapshot);
    std::unique_ptr<ByteStream> snapshotOfDialogue() const;
    // A new script of the editor's kind ("Condition" or "Event") appended to the node.
    void addScript(int32_t nodeId, const char* name, bool stagger);
    // The clipboard's script appended to the node with new ids.
    void pasteScript(int32_t nodeId, ByteStream& clipboard);
    // The node's text box and its script rows (steps of the tree after the buttons row).
    void drawNodeText(int32_t nodeId, float x, float& y, uint32_t colour);
    void drawNodeScripts(int32_t nodeId, float x, float rx, float& y);
    void removeNode(int32_t nodeId);
    DialogueNode* node(int32_t id);

    bool isOpen_ = false;
    Editor* editor_ = nullptr;
    View* view_ = nullptr;
    World* world_ = nullptr;
    Actor* bot_ = nullptr;
    ScriptEditor scriptEditor_;
    std::vector<std::unique_ptr<ByteStream>> undoStack_;  // oldest first
    std::vector<std::unique_ptr<ByteStream>> redoStack_;  // oldest first
    std::unique_ptr<EditorModalLoop> loop_;
    float dragPressX_ = 0.0f, dragPressY_ = 0.0f;  // the mouse where the overview drag began
    int32_t focusSeen_ = -1;        // the focused box found while this frame's tree is drawn
    bool nodeRemoved_ = false;      // a node went this frame: the tree ends its drawing
};
