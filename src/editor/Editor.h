#pragma once
// The built-in editor. For now a stand-in: it keeps its engine and map name, draws an
// empty frame and logs its shut-down. Main thread only.
#include <string>

class GameEngine;

class Editor {
public:
    explicit Editor(GameEngine* engine);
    // Logs "Shut down editor. " and "Editor closed. ".
    ~Editor();
    Editor(const Editor&) = delete;
    Editor& operator=(const Editor&) = delete;

    // One editor frame: update, clear, world render, overlays, GUI, present.
    void runFrame(float dt);
    // Puts the camera at the world's start position stored in the map.
    void resetCamera();

    GameEngine* engine = nullptr;
    std::string mapName;
};
