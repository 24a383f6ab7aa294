#include "editor/DialogueEditor.h"

void DialogueEditor::run(Actor* bot, Editor* editor, View* view) { (void)bot, (void)editor, (void)view; }

void DialogueEditor::takeUndoSnapshot(void* object) { (void)object; }
