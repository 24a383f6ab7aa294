#pragma once
// The bot panel, shown while the selected actor is a bot. For now a stand-in with its
// final calls that draws and changes nothing. Main thread only.

class Actor;
class Editor;
class View;
class World;

class BotPanel {
public:
    // One frame of the panel for the bot; top is the y of its upper edge.
    void show(Editor* editor, View* view, Actor* bot, World* world, float top);
    // The editor selected a bot: the script list starts over.
    void resetScriptList();
    // The editor dropped its selection: the script editor closes.
    void closeScriptEditor();
    // Around an undo or redo that replaces the selected bot: the open script is
    // remembered before and opened again after.
    void rememberOpenScript();
    void restoreOpenScript();
};
