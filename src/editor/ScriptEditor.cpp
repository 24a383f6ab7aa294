#include "editor/ScriptEditor.h"

ByteStream scriptClipboard;

ScriptEditor::ScriptEditor() = default;

ScriptEditor::~ScriptEditor() {
    if (open_)
        close();
}

void ScriptEditor::open(Editor* pickerEditor, UndoInterface* undo, float left, float top, MapScript* script,
                        Actor* actor, bool conditionsOnly, bool actionsOnly) {
    if (open_)
        close();
    pickerEditor_ = pickerEditor;
    undo_ = undo;
    left_ = left;
    top_ = top;
    right_ = 1.0f;
    bottom_ = 1.0f;
    script_ = script;
    actor_ = actor;
    conditionsOnly_ = conditionsOnly;
    actionsOnly_ = actionsOnly;
    open_ = true;
}

void ScriptEditor::close() {
    open_ = false;
    script_ = nullptr;
}

void ScriptEditor::frame() {}
