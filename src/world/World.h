#pragma once
// The live world. For now a stand-in: it owns the actor table (creating and deleting
// actors), keeps its clock, stop request, sun angle and editor flag and a recording
// ActorGrid; no physics, no floor yet. The engine's calls into it are noted for its
// tests; tests set the floor height and the radius search. Main thread only.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "world/ActorGrid.h"

class Actor;
class LoadedTexture;
class View;
class b2Body;
class b2World;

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

    // Actors. The actor table is indexed by id (null for free ids).
    // Destroys any actor holding the id, grows the table when needed, constructs the new
    // actor (newActor) and gives it the id. The only caller of newActor.
    Actor* createActorInSlot(int32_t id, int32_t type);
    // A new actor under a free id: with `firstFreeFromOne` the first empty slot from id 1;
    // otherwise a reusable id, else a new id at the end of the table.
    Actor* createActor(int32_t type, bool firstFreeFromOne);
    // Null for a negative id, an id beyond the table or an empty slot.
    Actor* getActor(int32_t id) const;
    // The actor the world created last, or null when it is gone.
    Actor* getSpawnedActor() const;
    // The current sun angle in radians.
    float getSunAngle() const { return sunAngle; }
    // The world's half width.
    float getMapSize() const { return mapSize; }
    // The height of the floor surface at a point; 0 without a floor.
    float getFloorHeightAt(float x, float y) const;
    // The visible actors of one grid layer within the radius of the point, the excluded
    // actor left out.
    std::vector<Actor*> getActorsInRadius(float x, float y, float radius, int32_t layer, const Actor* excluded) const;

    View* view = nullptr;
    bool paused = false;
    uint8_t editorFlag = 0;
    bool stopRequest = false;
    std::vector<Actor*> actors;
    std::vector<int32_t> freeIds;   // ids to reuse
    int32_t spawnedActorId = -1;    // the last created actor
    float sunAngle = 0.0f;
    float mapSize = 100.0f;
    // The actors registered as soundscape sources, each id once (addSoundEmitter).
    std::vector<int32_t> soundEmitters;
    void addSoundEmitter(int32_t actorId);
    // The hostile-bot health bar: the full bar, the full bar while poisoned and the empty
    // bar (null until the world's HUD pictures are loaded).
    LoadedTexture* healthBarFull = nullptr;
    LoadedTexture* healthBarPoisoned = nullptr;
    LoadedTexture* healthBarEmpty = nullptr;
    ActorGrid actorGrid;
    // The Box2D world and its static ground body (built with the physics side).
    b2World* physicsWorld = nullptr;
    b2Body* groundBody = nullptr;
    // Ids of actors to be filed again in the grid at the next physics step.
    std::vector<int32_t> refileQueue;
    // Set by tests until the floor and the grid exist.
    std::function<float(float x, float y)> floorHeightQuery;
    std::function<std::vector<Actor*>(float x, float y, float radius, int32_t layer, const Actor* excluded)>
        actorsInRadiusQuery;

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
