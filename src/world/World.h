#pragma once
// The live world. For now an empty world: no actors, no physics, no floor; it keeps its
// clock and its stop request, and the engine's calls into it are noted for its tests.
// Main thread only.
#include <cstdint>
#include <string>

class View;

class World {
public:
    World(View* view, int flag);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Logs "World::stopWorld \n", destroys the live world and clears currentWorld;
    // nothing when there is no world.
    static void stopWorld();
    // Restarts every enabled animation of every actor of the world.
    static void resetAllAnimations(World* world);

    // The world clock in seconds: a base in whole milliseconds plus the tick count since
    // a reference.
    double getClock() const;
    // The clock reads `seconds` from now on.
    void setClock(double seconds);
    // Stops every playing sound and sets the stop request; the engine stops the game at
    // the end of the frame.
    void scheduleStop();
    // Day light, visible actors, floor.
    void animateWorld(float dt);

    View* view = nullptr;
    bool paused = false;
    uint8_t editorFlag = 0;
    bool stopRequest = false;

private:
    int64_t clockBaseMs_ = 0;
    uint32_t clockReference_ = 0;
};

// The live world; null between worlds.
extern World* currentWorld;

// Destroys any live world, creates a new empty one and publishes it in currentWorld;
// with rebuildPaths the path graph is built at once.
void startWorld(View* view, int flag, bool rebuildPaths);
// Reads a map file into the world. The map reader is not here yet: a missing file is
// reported, an existing one loads nothing.
bool loadWorld(World* world, const std::string& path);
