#pragma once
// The title and pause menu's state, made and owned by the session. For now a stand-in:
// it keeps the page number and the save folder text the menu's slot pages will use.
// Main thread only.
#include <cstdint>
#include <string>

class GameMenu {
public:
    int32_t page = 0;       // 0: the title page
    std::string saveFolder; // the user's save folder, as the session's userFolder
};
