#pragma once
// The title and pause menu: one page machine that draws and runs the menu for one frame
// (renderGameMenu), over the live title world or over a paused game. Its whole state is
// the GameMenu record, made, reset at every game start and deleted by the session; the
// pages keep nothing anywhere else. Main thread only.
//
// Files: GameMenu.cpp (the frame, the title, pause and new-game pages, the way back to the
// title), SaveSlotPages.cpp (the save and load pages and the slot captions), OptionPages.cpp
// (options, key bindings, the difficulty chooser and the attribute rows).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class LoadedTexture;
class ScrollBar;

// The pages (other values draw only the frame's common part).
enum GameMenuPage : int32_t {
    TitleMain = 0,
    NewGameName = 1,
    NewGameAttributes = 2,
    NewGameDifficulty = 3,
    NewGameLoading = 4,
    NewGameStart = 5,
    PauseMain = 6,
    SaveSlots = 7,
    LoadSlots = 8,
    LoadLoading = 9,
    LoadStart = 10,
    SaveShowSaving = 11,
    SaveRun = 12,
    SaveDone = 13,
    OptionsPage = 14,
    EditorRefused = 15,
    KeyBindingsPage = 20,
};

// Eight numbered slots, then the quick save, the area-entry save and the timed save.
inline constexpr int32_t kSlotCaptionCount = 11;
// A slot's caption when it holds no readable save.
inline constexpr const char* kUnusedSlotCaption = "Unused";

class GameMenu {
public:
    GameMenu();
    ~GameMenu();
    GameMenu(const GameMenu&) = delete;
    GameMenu& operator=(const GameMenu&) = delete;

    // Every game start: the logo picture is let go (the next title frame takes the logo of
    // the mod that is active now) and the save base folder set (the session's userFolder).
    void reset(const std::string& saveBaseFolderText);

    // ---- the slot pages (SaveSlotPages.cpp) ----
    // Reads all eleven captions from the slots' "player.dat" (damaged files read "Unused"),
    // and the whole saves lying beside each missing slot (slotSavesBeside).
    void refreshSaveSlotCaptions();

    // ---- the option pages (OptionPages.cpp) ----
    // The four difficulties as buttons at (x, y); a click sets `difficulty`. In column form
    // the buttons stand one under the other and y moves down past them.
    void drawDifficultyChooser(bool rowForm, float x, float& y);
    // One attribute row of the new-game page (0 strength, 1 dexterity, 2 agility,
    // 3 constitution, 4 intelligence).
    void drawAttributeRow(int32_t index, const std::string& label, const std::string& description, float x, float y);
    // One key-binding row: `binding` is the Options field it edits; y moves down one row.
    void drawKeyBindingRow(int32_t& binding, float& y, const std::string& label, const std::string& tooltip);
    // Removes the option page's scroll bars from the view and deletes them.
    void releaseOptionSliders();

    // ---- fields, in order ----
    int32_t page = TitleMain;
    LoadedTexture* modLogo = nullptr;    // "gui/logo.png" of the active mod; null until drawn
    LoadedTexture* makerLogo = nullptr;  // "ui/quillwork3.png"; null until drawn
    // The option page's bars (owned; registered with the view while the page is open).
    ScrollBar* soundVolumeBar = nullptr;
    ScrollBar* musicVolumeBar = nullptr;
    ScrollBar* textSizeBar = nullptr;
    ScrollBar* readingSpeedBar = nullptr;
    std::string capturingBinding;        // the label of the binding waiting for a key; empty none
    double clock = 0.0;                  // sum of the frame times; 0 when a key capture starts
    std::string nameInput;               // the name box's text
    std::string playerName;              // the new character's accepted name
    std::array<int32_t, 5> attributes{{1, 1, 1, 1, 1}};
    int32_t pointsLeft = 0;
    std::array<std::string, kSlotCaptionCount> slotCaptions;
    // Beside each unused slot, the whole saved games the recovery left under working names
    // (it cannot tell which is the newest), by folder name; read with the captions.
    std::array<std::vector<std::string>, kSlotCaptionCount> slotSavesBeside;
    // 0..7 a numbered slot, -1 "autosave/", -2 "quicksave/", -3 "timedsave/".
    int32_t chosenSlot = 0;
    // The user's game folder (documents + "/Tallowfen/", else "save/"), as the session's.
    std::string saveBaseFolder;
    bool inGame = false;                 // the pause menu of a running game
    int32_t difficulty = 0;              // -1 easy, 0 normal, 1 hard, 2 impossible
    double veilOpacity = 0.0;            // 0..160

    // ---- the title, pause and new-game pages (GameMenu.cpp) ----
    // The text the name box was opened with or last committed: the view knows a box by the
    // text its caller shows, so the box keeps its caret and focus while the name is typed.
    std::string nameBoxText;
    // The view is about to go: the option bars leave it and both logos are let go (their
    // records die with the view; the menu lives on with the session).
    void releaseViewResources();
};

// Draws and runs the menu for one frame (the session calls it while its menu is open).
void renderGameMenu(GameMenu* menu, float frameSeconds);

// Ends the running game and shows the title screen again: page 0, not in game. Called by
// "Quit Game" and by the session's return-to-title request.
void returnToTitleScreen(GameMenu* menu);

// The page functions renderGameMenu dispatches to, one per file's owner; each draws and
// runs its page for one frame.
void renderSaveSlotPage(GameMenu& menu);   // pages 7, 11, 12, 13
void renderLoadSlotPage(GameMenu& menu);   // pages 8, 9, 10
void renderAttributesPage(GameMenu& menu); // page 2
void renderOptionsPage(GameMenu& menu);    // page 14
void renderKeyBindingsPage(GameMenu& menu); // page 20

// The options page's scroll-bar callbacks (OptionPages.cpp): each takes the bar's new
// position and writes the option at once; the text size rebuilds the view's fonts only
// when the scale really changed.
void onTextSizeChanged(int position);
void onReadingSpeedChanged(int position);
void onSoundVolumeChanged(int position);
void onMusicVolumeChanged(int position);
