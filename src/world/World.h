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
#include "world/PathFinder.h"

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
    // The footstep sound of the floor texture at a point; empty when none.
    std::string getWalkSound(float x, float y) const;

    // Schedules the actor's removal: lets go of its holder and held actors, sets its
    // pending-removal flag and hides its root node; the actor stays usable for the rest
    // of the frame (the physics tick deletes it).
    void removeActor(Actor* actor);

    // A light for this frame (the world collects them anew every frame).
    struct FrameLight {
        int32_t id = 0;
        bool playerFlag = false;
        uint8_t flag = 0;
        int32_t radius = 0;
        int32_t red = 0, green = 0, blue = 0;
        float x = 0.0f, y = 0.0f, z = 0.0f;
    };
    void addLight(int32_t lightId, bool playerFlag, uint8_t flag, int32_t radius, int32_t red, int32_t green,
                  int32_t blue, float x, float y, float z);
    std::vector<FrameLight> frameLights;

    // A wall segment of the line-of-sight index with the actor it belongs to (-1 none), its
    // unit normal and its kind (0..3). Until the index exists, tests fill this list.
    struct WallSegment {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        float normalX = 0.0f, normalY = 0.0f;
        int32_t ownerId = -1;
        int32_t kind = 0;
    };
    std::vector<WallSegment> wallSegments;

    // ---- bots, items on the ground (actor/ActorTemplates.cpp) ----
    // A new bot of the race at (x, y), built by makeBot, with the race's health. A slot of
    // 0 or more replaces the actor in it (the player is made in slot 0); else a free id.
    Actor* createBot(int32_t slot, int32_t raceId, double x, double y);
    // A new item actor lying at (x, y) with a random facing, set up by setupItemActor.
    Actor* createItemOnGround(int32_t itemTypeId, int32_t count, double amount, double x, double y, double value);
    // Gives an item actor its look from its item type (pictures or object file), glow and
    // particles, and feeds its ground script; an unknown item type removes the item.
    void setupItemActor(Actor* item);
    // Item type ids found missing on items, each reported at most once per world.
    std::vector<int32_t> reportedMissingItemTypes;

    // ---- line of sight, paths and particles ----
    // The segment crosses no wall of the kinds set in the mask (bit k: kind k, 0..3).
    bool isLineFree(float x1, float y1, float x2, float y2, int32_t wallKinds) const;
    PathFinder pathFinder;
    // Starts an effect of the particle type following the actor (for now listed only).
    void addParticleEffect(const std::string& typeName, int32_t followActorId, float value, int32_t index, double x1,
                           double y1, double z1, double x2, double y2, double z2);
    // Ends the actor's effects of that type (any type for an empty name or one that names
    // no particle type).
    void stopParticleEffects(const std::string& typeName, int32_t actorId);
    struct ParticleEffectEntry {
        std::string typeName;
        int32_t actorId = -1;
    };
    std::vector<ParticleEffectEntry> particleEffects;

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
    std::function<std::string(float x, float y)> walkSoundQuery;

private:
    int64_t clockBaseMs_ = 0;
    uint32_t clockReference_ = 0;
};

// The live world; null between worlds.
extern World* currentWorld;

// Destroys any live world, creates a new empty one and publishes it in currentWorld;
// with rebuildPaths the path graph is built at once.
void startWorld(View* view, int flag, bool rebuildPaths);
// Finishes an actor after creation or loading (bots rebuilt from their race, items bound
// to their item type, physics and scene node refreshed). The call is noted for the tests.
void WorldHandleLoadedActor(Actor* actor);

// The actor owning the nearest wall segment (of the kinds whose flag is set) crossed by the
// segment from (fromX, fromY) to (toX, toY), nearest to the start, or null; segments of
// `self` and of the ignored ids are skipped. The hit point and the segment's normal are
// written to the out values when something is hit.
Actor* raycast(float fromX, float fromY, float toX, float toY, const std::vector<int32_t>& ignoredIds,
               const Actor* self, float& hitX, float& hitY, float& normalX, float& normalY, bool kind0, bool kind1,
               bool kind2, bool kind3);

// Reads a map file into the world. The map reader is not here yet: a missing file is
// reported, an existing one loads nothing.
bool loadWorld(World* world, const std::string& path);
