#pragma once
// The title and pause menu's state, made and owned by the session. For now a stand-in:
// it keeps the page number, the save folder text the menu's slot pages will use and the
// mod's logo picture, and renderGameMenu draws nothing. Main thread only.
#include <cstdint>
#include <string>

class LoadedTexture;

class GameMenu {
public:
    // Every game start: the logo picture is let go (the next title frame takes the logo of
    // the mod that is active now), the title page shown and the save folder text set.
    void reset(const std::string& userFolderText);

    int32_t page = 0;       // 0: the title page
    std::string saveFolder; // the user's save folder, as the session's userFolder
    LoadedTexture* modLogo = nullptr; // "gui/logo.png" of the active mod; null until drawn
};

// Draws and runs the menu for one frame (the session calls it with its menu while the menu
// is open). Stand-in: draws nothing; the call is noted with the page (-1 without a menu).
void renderGameMenu(GameMenu* menu, float frameSeconds);
