#pragma once
// The one engine object: the launcher, the loading of a mod and the main loop through the
// engine states, one frame per pass, and the operations that start a game, the editor
// or the title screen and stop the current game. Main thread only; the crash callback
// reads `frames` and `totalTime` unlocked.
#include <cstdint>
#include <functional>
#include <string>

class Editor;
class ModScreen;

// Engine states.
enum EngineState : int32_t {
    kEngineTitle = 0,    // the title screen: a session on "menu.map" with the title menu
    kEngineRunning = 1,  // a game or the editor
    kEngineLeaveLoop = 2,
    kEngineModPicked = 3,
    kEngineLoadMod = 4,
};

class GameEngine {
public:
    GameEngine(void* instance, float version);
    ~GameEngine();
    GameEngine(const GameEngine&) = delete;
    GameEngine& operator=(const GameEngine&) = delete;

    int32_t frames = 0;
    bool noUiScreenshotPending = false;
    double totalTime = 0.0;
    int32_t state = 0;
    bool singlePlayerOn = false;
    bool editorOn = false;
    Editor* editor = nullptr;
    std::string lastMapName;
    std::string editorMapName;
    bool resetProfilerRequest = false;
    int32_t physicsFrames = 0;
    int32_t graphicsFrames = 0;
    ModScreen* modScreen = nullptr;
    float version = 0.0f;
    double timeScale = 0.0;
    // A value under study, shown as "VAR1: " in the debug overlay while it is not 0.
    double debugValue = 0.0;

    // The launcher and the main loop; returns when the window is gone or the launcher quits.
    void run();
    // One pass of the main loop; sets `quit` when the loop is to end after it.
    void runMainLoopPass(bool& quit);
    // One frame of the title screen, a game or the editor.
    void frame(float dt);
    // The loading sequence of state 4.
    void loadMod();
    void enterTitleScreen();
    void startEditor(const std::string& mapName);
    void quit();
    void stopGame();

    // frames / totalTime as a whole number; 0 when no time has passed.
    int32_t getAverageFps() const;
    std::string getVersionString() const;

    // Tests read the pass's elapsed time from here instead of the frame timer; an empty
    // function restores the timer.
    static void setFrameDeltaSourceForTests(std::function<double()> source);

    // The start has asked about the crash reports earlier runs left (once an engine).
    bool crashReportsOffered = false;

private:
    bool soundPausedByEngine_ = false;
};

// The engine; set at each entry of GameEngine::run.
extern GameEngine* theEngine;
// The actor whose scripts or step run now, for the crash report; -1 none.
extern int32_t crashReportActorId;
// A save slot the launcher asks to load instead of the title screen; -99 for none.
extern int32_t pendingSaveSlot;
constexpr int32_t kNoPendingSaveSlot = -99;

// Starts a single-player game on a map; the start kind, a, b, x and y go on to
// startSinglePlayerGame unchanged.
void start_single_player_game_(GameEngine* engine, const std::string& mapFileName, bool reload, int32_t startKind,
                               const std::string& editorMapName, int32_t a, int32_t b, double x, double y);

// The engine runs in debug mode (a start-up flag): the script runtime then logs every
// condition and action it runs. Off unless set.
bool isDebugMode();
void setDebugMode(bool on);
