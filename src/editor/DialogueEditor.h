#pragma once
// The dialogue editor: one bot's dialogue (NPC lines, player replies, their links and
// their condition and event scripts) edited in a modal loop of its own over the whole
// screen, with undo and redo of whole-dialogue snapshots and ".dia" files. One lives in
// each bot panel. Main thread only.
//
// For now a shell with its final calls: run returns at once and changes nothing.
#include "editor/UndoInterface.h"

class Actor;
class Editor;
class View;

class DialogueEditor : public UndoInterface {
public:
    // The modal loop on the bot's dialogue until the editor is closed; the map editor, the
    // world and its physics stand still meanwhile.
    void run(Actor* bot, Editor* editor, View* view);
    // Records the bot's whole dialogue before a change.
    void takeUndoSnapshot(void* object) override;
};
