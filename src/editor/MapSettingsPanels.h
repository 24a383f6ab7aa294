#pragma once
// The map settings panel and the soundscapes panel, run while their tool flag is set, with
// the map settings' commands: the world's fog to the view, the map's picture beside the map,
// the listing of every bot's dialogue on the clipboard and the modal music picker. None of
// them takes an undo snapshot. Main thread only.
#include <cstdint>
#include <string>

class Editor;
class View;
class World;

// One frame of the soundscapes panel on the editor's world and view; the soundscape chosen
// to paint is the editor's soundscapeChoice.
void showSoundscapesPanel(Editor& editor, float top);
// One frame of the map settings panel on the editor's world and view. The editor's mapName
// (below "maps/", with ".map"; empty for a map without name) places the map's picture.
void showMapSettingsPanel(Editor& editor, float top);

// The world's fog flag, colour, start and end to its view.
void applyWorldFog(World& world);
// Every bot's dialogue lines as text: per bot with lines "Actor <id> <name>", then each
// line that is no reply after a tab, and the lines of its replies after two tabs; LF line
// ends. Empty when no bot has a line.
std::string dialogueListing(const World& world);
// The world's listing onto the system clipboard; with no listed bot the clipboard keeps its
// text.
void copyAllDialoguesToClipboard(const World& world);
// Where the picture of the map goes: "maps/<name>_minimap.png" in the active mod, or
// "<documents>/Tallowfen/<name>_minimap.png" where the mod's maps may not be written (the
// main content outside developer mode). False when the name is refused or there is no
// such folder.
bool mapPicturePath(const std::string& mapName, std::string& path);
// Draws the view's map picture (1024 x 1024, PNG) to mapPicturePath and tells the map maker
// where it went, or that it could not be saved. True when it was written.
bool renderMapPicture(View& view, const std::string& mapName);
// The modal music picker on the view: the name of the last sound definition clicked, empty
// when none was (Esc included). The title is not shown.
std::string pickMusic(View& view, const std::string& title);
