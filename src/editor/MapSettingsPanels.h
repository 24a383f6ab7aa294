#pragma once
// The map settings panel and the soundscapes panel, run while their tool flag is set, with
// the map settings' commands: the world's fog to the view, the map's picture beside the map,
// the listing of every bot's dialogue on the clipboard and the modal music picker. None of
// them takes an undo snapshot. Main thread only.
#include <cstdint>
#include <string>

class World;

// One frame of the soundscapes panel; chosenSoundscape is the editor's state.
void showSoundscapesPanel(int32_t& chosenSoundscape, float top);
// One frame of the map settings panel. mapName is the editor's (below "maps/", with ".map";
// empty for a map without name), for the place of the map's picture.
void showMapSettingsPanel(float top, const std::string& mapName = std::string());

// The current world's fog flag, colour, start and end to the view.
void applyWorldFog();
// Every bot's dialogue lines as text: per bot with lines "Actor <id> <name>", then each
// line that is no reply after a tab, and the lines of its replies after two tabs; LF line
// ends. Empty when no bot has a line.
std::string dialogueListing(const World& world);
// The current world's listing onto the system clipboard; with no listed bot the clipboard
// keeps its text.
void copyAllDialoguesToClipboard();
// Where the picture of the map goes: "maps/<name>_minimap.png" in the active mod, or
// "<documents>/Tallowfen/<name>_minimap.png" where the mod's maps may not be written (the
// main content outside developer mode). False when the name is refused or there is no
// such folder.
bool mapPicturePath(const std::string& mapName, std::string& path);
// Draws the map's picture (1024 x 1024, PNG) to mapPicturePath and tells the map maker
// where it went, or that it could not be saved. True when it was written.
bool renderMapPicture(const std::string& mapName);
// The modal music picker: the name of the last sound definition clicked, empty when none
// was (Esc included). The title is not shown.
std::string pickMusic(const std::string& title);
