#pragma once
// The bot panel, shown at the left edge below the toolbar while the selected actor is a
// bot: its name, its race ("Change Type"), its dialogue ("Edit Dialogue"), its portrait,
// its auto difficulty, its side with that side's relations, its scripts and inventory
// (the embedded script list) and the count of the world's other bots of its race. Every
// change the panel makes itself is preceded by an undo snapshot of the bot, except the
// portrait; while shown, the bot stands at its race's default health. Immediate-mode: one
// call per editor frame draws it and handles its controls. Main thread only.
#include <cstdint>
#include <string>

#include "editor/DialogueEditor.h"
#include "editor/ScriptListPanel.h"

class Actor;
class Editor;
class World;

// The panel's width in pixels (it keeps its pixel size at every resolution).
constexpr float kBotPanelWidth = 300.0f;
// The auto difficulty values 0..6 and what the panel calls them.
constexpr int32_t kAutoDifficultyCount = 7;
const char* autoDifficultyName(int32_t value);
// The colour square of a value: a ramp from green (0) to nearly red (6), opaque.
uint32_t autoDifficultyColour(int32_t value);

class BotPanel {
public:
    // One frame of the panel for the bot, on the editor's view and world; top is the y of
    // its upper edge.
    void show(Editor& editor, Actor& bot, float top);
    // The editor selected a bot: the script list starts over.
    void resetScriptList();
    // The editor dropped its selection: the script editor closes.
    void closeScriptEditor();
    // Around an undo or redo that replaces the selected bot: the open script is
    // remembered before and opened again after.
    void rememberOpenScript();
    void restoreOpenScript();

    // "Edit Dialogue" runs this editor on the bot.
    DialogueEditor dialogueEditor;
    // The script of the bot the next frame opens in the script editor; -1 none.
    int32_t pendingOpenScript = -1;
    // The open script kept across an undo or redo; -1 none.
    int32_t rememberedOpenScript = -1;
    // The bot's scripts and inventory.
    ScriptListPanel scriptList;
};

// The text under the panel: the number of the world's other bots of the bot's race.
std::string similarBotsText(const World& world, const Actor& bot);
