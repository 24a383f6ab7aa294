#pragma once
// The script editor window: one map script edited graphically (name, activation type with
// its timing and repeat fields, conditions, actions and else actions), its element rows,
// the command picker that adds an element and the list of known parameter values. Embedded
// in each script list panel and in the dialogue editor. Main thread only.
//
// For now a shell with its final calls: it opens and closes but draws and changes nothing.
#include <cstdint>
#include <memory>
#include <string>

#include "engine/ByteStream.h"

class Actor;
class Editor;
class ScrollBar;
class UndoInterface;
struct MapScript;

// One script copied by a "copy" button, in the actor record's script encoding
// (SerializeMapScript); shared by every script list and script editor of the run; empty
// until the first copy. Never a file and never the system clipboard.
extern ByteStream scriptClipboard;

class ScriptEditor {
public:
    ScriptEditor();
    ~ScriptEditor();
    ScriptEditor(const ScriptEditor&) = delete;
    ScriptEditor& operator=(const ScriptEditor&) = delete;

    // Opens the window on the script (closing it first when open). undo receives a snapshot
    // of the actor before every change; pickerEditor (may be null) is handed to the pickers.
    // left and top are screen fractions; the window reaches the right and bottom edges.
    void open(Editor* pickerEditor, UndoInterface* undo, float left, float top, MapScript* script, Actor* actor,
              bool conditionsOnly, bool actionsOnly);
    // Closes the window and gives its scroll bar back to the view.
    void close();
    // One frame of the open window: Esc or a right click closes it.
    void frame();
    bool isOpen() const { return open_; }
    MapScript* script() const { return script_; }

private:
    bool open_ = false;
    Editor* pickerEditor_ = nullptr;
    UndoInterface* undo_ = nullptr;
    MapScript* script_ = nullptr;
    Actor* actor_ = nullptr;
    bool conditionsOnly_ = false;
    bool actionsOnly_ = false;
    float left_ = 0.0f, top_ = 0.0f, right_ = 1.0f, bottom_ = 1.0f;
};
