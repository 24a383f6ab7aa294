// Saved games, until the player file and the save slots exist: nothing is written, a
// load starts the mod's start map.
#include "engine/GameEngine.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/StandInCalls.h"
#include "graphics/View.h"
#include "singleplayer/SinglePlayer.h"

// Records the call with its slot and answers false, so any caller sees the save as not made.
bool SaveGame(SinglePlayer* session, int32_t slot) {
    (void)session;
    noteStandInCall("SaveGame " + std::to_string(slot));
    return false;
}

// Remembers the slot as current, then starts the mod's start map as a new game ("home" when the
// mod names none) and answers true.
bool LoadGame(SinglePlayer* session, int32_t slot) {
    (void)session;
    noteStandInCall("LoadGame " + std::to_string(slot));
    getOptions().currentSaveSlot = slot;
    const std::string map = getModConfig().startMap.empty() ? "home" : getModConfig().startMap;
    start_single_player_game_(theEngine, map + ".map", false, 0, "", 0, 0, 0.0, 0.0);
    return true;
}

// Records the file name and answers true.
bool SavePlayerData(SinglePlayer* session, const std::string& fileName) {
    (void)session;
    noteStandInCall("SavePlayerData " + fileName);
    return true;
}

void LoadPlayerData(SinglePlayer* session, const std::string& fileName) {
    (void)session;
    noteStandInCall("LoadPlayerData " + fileName);
}

// Saving is allowed only with a view whose input is on and no input state remembered from before
// the menu.
bool SinglePlayer::canSave() const {
    return view && view->inputEnabled && !inputDisabledBeforeMenu;
}
