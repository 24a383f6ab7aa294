#pragma once
// The one live world: the actor table, the actor grid, the Box2D world with its ground and
// floor-edge bodies, the floor, the particle node and reticle, the clock, light, fog, wind
// and sound-scape fields. startWorld builds it (WorldLifecycle.cpp), World::stopWorld takes
// it down in a fixed, logged order. Main thread only.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "graphics/MinimapImage.h"
#include "actor/ActorRecords.h"
#include "actor/WaitingScriptRuns.h"
#include "world/ActorGrid.h"
#include "world/FreeLine.h"
#include "world/ParticleEffect.h"
#include "world/PathFinder.h"

class Actor;
class FloorSceneNode;
class LayeringSceneNode;
class LoadedTexture;
class ParticleSceneNode;
class SpriteSceneNode;
class View;
class b2Body;
class b2ContactListener;
class b2Draw;
class b2World;

class World {
public:
    // The world of a game or, with `editor`, of the editor (Box2D world, floor, layers).
    // `rebuild` asks for the floor's rebuild behaviour without the editor (the title
    // screen); an editor world always has it.
    World(View* view, bool editor, bool rebuild = false);
    ~World();
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    // Logs "World::stopWorld \n", destroys the live world and clears currentWorld;
    // only the log line when there is no world.
    static void stopWorld();
    // Stops every animation of every actor of the world (editor start and map commands).
    static void resetAllAnimations(World* world);
    // Clears the start-scripts-done flag of the world and of every actor.
    void resetStartScripts();

    // The world clock in seconds: (base + elapsed) milliseconds. Base and elapsed are 64
    // bits, the elapsed time the unsigned 32-bit tick difference, so neither a long world
    // time nor a tick wrap breaks it.
    double getClock() const;
    // The clock reads `seconds` (the milliseconds truncated after a single-precision
    // multiplication) from now on; every actor's own clock is set too.
    void setClock(float seconds);
    // The physics tick's clock step: while paused the elapsed time is folded into the base
    // and not counted; otherwise it is the ticks since the reference. With the debug keys
    // on, Shift+'5' runs the clock 20 times faster (keys read from the view).
    void advanceClock();
    void setPaused(bool on) { paused = on; }
    // Stops every playing sound and sets the stop request; the engine stops the game at
    // the end of the frame.
    void scheduleStop();
    // ---- the world frame (WorldFrame.cpp) ----
    // The engine frame's pass: the day light and the ambient light, the path graph's debug
    // drawing, the floor's clock, and the transforms and body-part poses of the actors
    // within the visible rectangle (grid layers 0, 2 and 4; the editor poses at most about
    // 50 times a second).
    void animateWorld(float dt);
    // The physics tick: particle effects; with `stepPhysics` the Box2D step in sub-steps of
    // at most 0.025 s over the owed time (capped at 0.2 s, a remainder of at most 0.002 s
    // carried over) and the forces cleared; Box2D's debug drawing; every actor synced from
    // its body; the deferred deletions; the moved actors filed again; the clock.
    void updatePhysics(float dt, bool stepPhysics);
    // The ambient render state and, with the day cycle on, the sun in hardware light 0.
    void applyAmbientLight();
    // Hours 0..24 from the day fraction; fraction 0 is 08:24.
    float getTimeOfDay() const;
    // The direction of the sun; (1, 0, 0) with the day cycle off.
    float getSunDirectionX() const;
    float getSunDirectionY() const;
    float getSunDirectionZ() const;
    // Deletes any Box2D world and makes a new one with the mod's gravity, the contact
    // listener, no automatic force clearing and the static ground and floor-edge bodies.
    void createPhysicsWorld();
    void setPhysicsDebugDraw(bool on);
    // Enables the hardware lamps 0..enabledLampCount-1 again after a device reset.
    void restoreLights();
    // The floor lights its whole area again (calculateLights), then every actor's root
    // scene node is marked for a lighting update.
    void recalculateLights();
    // Sizes the sound-scape grid for a map of half-width `size`; the sound pairs become -1.
    void resizeSoundscapeGrid(int32_t size);

    // Accessors.
    LoadedTexture* getMinimapTexture() const { return minimapTexture; }
    int32_t getReservedActorId(int32_t key) const;
    void setReservedActorId(int32_t key, int32_t value) { reservedActorIds[key] = value; }
    void setMusic(const std::string& name) { music = name; }
    std::string getMusic() const { return music; }
    double getWindAngle() const { return windAngle; }
    double getWindStrength() const { return windStrength; }
    uint8_t getLightRed() const { return lightR; }
    uint8_t getLightGreen() const { return lightG; }
    uint8_t getLightBlue() const { return lightB; }

    // ---- actor table (ActorTable.cpp) ----
    // Destroys any actor holding the id (without the clean-up of destroyActor), grows the
    // table in steps of 50, constructs the new actor (newActor), gives it the id and makes
    // it the spawned actor. The only caller of newActor. A negative id or one above
    // kMaxActorId is refused: a log line and null.
    Actor* createActorInSlot(int32_t id, int32_t type);
    static constexpr int32_t kMaxActorId = 1000000;
    // A new actor under a free id: with `firstFreeFromOne` the first empty slot from id 1;
    // otherwise a reusable id from the back of freeActorIds (ids beyond the table or
    // occupied are dropped); else the end of the table (1 for an empty table).
    Actor* createActor(int32_t type, bool firstFreeFromOne);
    // Null for a negative id, an id beyond the table or an empty slot.
    Actor* getActor(int32_t id) const;
    // The actor the world created last, or null when it is gone.
    Actor* getSpawnedActor() const;
    void removeActorById(int32_t id);
    // Deletes the actor now: joints of others to it, its particle effects ended, the floor
    // light recalculated for a light actor, its wall segments; its id is reused when
    // Actor::canBeReleased allows.
    void destroyActor(Actor* actor);
    // Deletes every actor at once and empties the table, freeActorIds and the moved list.
    void removeAllActors();
    // Exists, is a bot and has health left.
    bool isBotAlive(int32_t id) const;
    // The actor's id joins the moved list; its grid cells are refreshed in the physics tick.
    void noteActorMoved(Actor* actor);
    // The sun angle in radians (2 pi x day fraction - pi / 2), refreshed with the day light
    // of every frame.
    float getSunAngle() const { return sunAngle; }
    // The world's half width.
    float getMapSize() const { return mapSize; }
    // The height of the floor surface at a point; 0 without a floor.
    float getFloorHeightAt(float x, float y) const;
    // Every finite floor height the map reads lies in [lowest, highest] (0, 0 without a floor).
    void getFloorHeightRange(float& lowest, float& highest) const;
    // The floor's lit colour and light sum at a point, 0..255 per component (both
    // 255, 255, 255 without a floor).
    void getFloorLitColourAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const;
    void getFloorLightSumAt(float x, float y, int32_t& r, int32_t& g, int32_t& b) const;
    // ---- queries (WorldQueries.cpp) ----
    struct FrameLight; // a light of this frame (below)
    // The actors of one grid layer that are not hidden and lie within the radius of the
    // point (squared distance not above radius squared), the excluded actor left out. The
    // centre is first clamped into the map.
    std::vector<Actor*> getActorsInRadius(int32_t layer, float x, float y, float radius, const Actor* exclude) const;
    // The terrain actors (layer 5) filed in the rectangle that are not hidden.
    std::vector<Actor*> getTerrainActorsInRect(float x1, float y1, float x2, float y2) const;
    // Item actors of that item type in the table, hidden ones included (all for a negative id).
    int32_t countItems(int32_t itemTypeId) const;
    // The n-th (from 0, table order) item actor of that type that is not hidden (any type
    // for a negative id); null when there are fewer.
    Actor* findItemOnGround(int32_t itemTypeId, int32_t n) const;
    // Among the actors of the layer in the square (x +- radius, y +- radius) that are
    // neither flagged for removal nor hidden and pass the filter, the nearest within the
    // radius; the first found wins ties.
    using ActorFilter = bool (*)(Actor* actor, void* userData);
    Actor* findNearestActor(int32_t layer, ActorFilter filter, void* userData, double x, double y,
                            double radius) const;
    // The nearest bot within 10 units hostile toward the side (and, for a race without
    // showName, toward the player's side too); null if none.
    Actor* findNearestEnemy(int32_t side, double x, double y) const;
    // One wall of a terrain outline for the segment index.
    struct TerrainSegment {
        float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
        int32_t ownerActor = -1;
        uint8_t floorEdge = 0;
        uint8_t tallWall = 0;
    };
    // For every terrain actor in table order, the segments between consecutive outline
    // vertices in world coordinates (no closing edge from the last to the first).
    std::vector<TerrainSegment> collectTerrainSegments() const;
    // Empties staticLights and fills it with the light of every light actor in table
    // order (hidden ones, which are switched off, only with the flag).
    std::vector<DynamicLight>& collectLights(bool includeDisabled);
    // The frame lights with a positive radius whose square around the light overlaps the
    // rectangle [x, x + w] x [y, y + h]; every one with a positive radius when w <= 0.
    // Valid until the next call or the next frame.
    std::vector<FrameLight*>& getLightsInRect(double x, double y, double w, double h);
    // Names, health bars and speech of the bots, objects and items in the visible
    // rectangle grown by 1 unit (grid layers 2, 0, 4 in that order).
    void drawActorOverlays(float dt);
    // The awake Box2D bodies. When 'B' went down this frame, lists them on stderr.
    int32_t countActiveBodies();
    // ---- picking (WorldPicking.cpp) ----
    // The actor under the mouse: hostile bots (at once when the line to the player is
    // free), other bots, items, objects, followers; the nearest to the mouse in pixels.
    // The object picker may move rayEnd toward rayStart (the caller sees it).
    Actor* pickActorAtCursor(Actor* player, bool pickObjects, bool pickBots, float rayStart[3], float rayEnd[3],
                             double x1, double y1, double x2, double y2);
    // The terrain actor whose surface under the mouse is highest (floor-attached ones
    // skipped when asked); null if none.
    Actor* pickTerrainActor(bool skipFloorAttached);
    // A scenery surface of an object or terrain within the search radius covers the item's
    // point, the item's elevation lying above it by more than 0.01 (the item itself is
    // not looked at).
    bool isItemUnderScenery(Actor& item, float searchRadius) const;
    // The footstep sound of the floor's terrain at a point ("walkdefault" when it has
    // none); empty without a floor.
    std::string getWalkSound(float x, float y) const;
    // True where the floor is not walkable; false without a floor.
    bool isFloorBlockedAt(float x, float y) const;
    // Stores the floor's lighting flag, then lights the whole floor again.
    void setFloorUniformLighting(bool on);
    // The floor's lighting flag or its light preview is set.
    bool isFloorLightPreview() const;
    // The editor's floor brushes and overlay, forwarded to the floor (nothing without one).
    void paintFloorTexture(const std::string& name, float x, float y, int32_t radius, bool fill);
    void raiseFloor(float x, float y, int32_t radius, float amount);
    void setFloorHeight(float x, float y, int32_t radius, float height);
    void fillFloorHeight(float x, float y, float amount);
    void smoothFloor(int32_t radius, float x, float y, float strength);
    void drawFloorLayerCounts(float x, float y, bool heightView, int32_t radius, bool textureView);

    // The actor pass of a frame (WorldFrame.cpp): the frame's lights emptied; every actor
    // present, in id order, gets update, the walking update and the visual update, each in
    // its profiler section, with the id of the actor being updated kept for crash reports
    // (-1 after the pass); then the queued path work, the wind, the fog colour (fog and day
    // cycle on) and the hardware lamps nearest the screen centre.
    void updateActors(float dt);
    // Schedules the actor's removal (null: nothing): lets go of its holder and held
    // actors, drops its mass, sets its pending-removal flag and hides its root node; the
    // actor stays usable for the rest of the frame (the physics tick deletes it).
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
    // The lists collectLights and getLightsInRect answer with.
    std::vector<DynamicLight> staticLights;
    std::vector<FrameLight*> lightsInRect;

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
    // True when the segment crosses no tested wall or object (FreeLine::IsClearLine with
    // the same arguments).
    bool isLineFree(float x1, float y1, float x2, float y2, const Actor* ignore, bool testWalls, bool testObjects,
                    const std::vector<int32_t>* excludedIds, bool sightFilter, bool tallOnly) const;
    // The path graph and its queued requests (PathFinder.h).
    PathFinder pathFinder;

    // ---- particle effects (ParticleEffects.cpp) ----
    // Starts an effect of the named particle type (InfoHandler::getParticleTypeId) that
    // follows the actor, or its body part when `bodyPart` is not negative, in the first free
    // slot (or a new one at the end). `lifetime` 0 runs until stopped or the actor is gone.
    void addParticleEffect(const std::string& typeName, int32_t actorId, float lifetime, int32_t bodyPart,
                           double offsetX, double offsetY, double offsetZ, double velocityX, double velocityY,
                           double velocityZ);
    // Starts an effect in that slot (map and player-file loaders pass the saved slot); an
    // effect already there is freed first. An unknown type logs "Couldn't find particle
    // type <id>" and a slot outside 0..kMaxParticleEffectSlot a line of its own; then
    // nothing is created and the answer is false.
    bool createParticleEffect(int32_t slot, int32_t typeId, int32_t actorId, double lifetime, int32_t bodyPart,
                              double offsetX, double offsetY, double offsetZ, double velocityX, double velocityY,
                              double velocityZ);
    static constexpr int32_t kMaxParticleEffectSlot = 1000000;
    // Ends effects: with a type and an actor given, the actor's effects of that type; with
    // either missing (empty name -> type -1, or a negative id), every effect of the type
    // and every effect of the actor. While paused, ended effects are deleted at once.
    void stopParticleEffects(const std::string& typeName, int32_t actorId);
    // The physics tick's step: the particle node ages its particles, effects lose lifetime,
    // lose their missing actors and emit (rate slowed below 60 frames per second).
    void updateParticleEffects(float dt);
    // Index = slot; null = free slot.
    std::vector<std::unique_ptr<ParticleEffect>> particleEffects;

    // ---- random encounters (Encounters.cpp) ----
    // A bot of a random race of the hard list (when `hard` and that list is not empty) or of
    // the normal list at (x, y), marked as an encounter spawn, on the side "Evildoers" with
    // that side's relations, not yet seen. Nothing when the chosen list is empty.
    void spawnRandomEncounter(bool hard, double x, double y);

    // ---- sound scapes (Soundscapes.cpp) ----
    // The grid cell of a world point; false outside the grid.
    bool getSoundscapeCell(double x, double y, int32_t& cellX, int32_t& cellY) const;
    // Paints the id into the cell of the point; points outside the grid are ignored.
    void setSoundscapeAt(uint8_t id, double x, double y);
    // Editor overlay: the visible cells as rectangles in their sound scape's colour.
    void drawSoundscapeGrid();
    // Mixes the sound scapes around the listener: grid cells within reach and the emitting
    // actors give each sound scape a share; shares above 0.03 play their loops (day and
    // night by the time of day) and random sounds, the others are stopped. Ids 0 and 1
    // never sound.
    void updateSoundscapes(bool mute, double x, double y);
    // The time of day as a fraction 0..1 of the day length (0.25 with the floor's light
    // preview on).
    float getDayFraction() const;

    View* view = nullptr;
    bool paused = false;
    uint8_t editorFlag = 0;           // the world was made for the editor
    // The editor and the title screen: the floor builds its decorations one chunk per
    // frame and keeps them, and its rocks and trees get no bodies or wall segments.
    uint8_t rebuildFlag = 0;
    bool stopRequest = false;         // set by scheduleStop
    uint8_t physicsDebugDraw = 0;
    std::vector<Actor*> actors;       // index = id; null = free slot
    std::vector<int32_t> freeActorIds; // ids to reuse (saved with the map)
    int32_t spawnedActorId = -1;      // the last created actor
    std::unordered_map<int32_t, int32_t> reservedActorIds;
    std::vector<int32_t> uniqueRandomItemTypes;
    float sunAngle = 0.0f;
    float mapSize = 120.0f;           // half-width of the square map
    // Map settings.
    double borders[4] = {0, 0, 0, 0}; // bottom, right, top, left
    double cameraStartX = 0.0, cameraStartY = 0.0;
    uint8_t minimapFitsBorders = 1;
    std::string mapPath, minimapImage, music;
    uint8_t startScriptsDone = 0;
    std::vector<int16_t> normalEncounterRaces, hardEncounterRaces;
    int32_t defaultSoundscape = 0;
    // Light, fog and wind.
    uint8_t dayCycle = 1;
    int32_t fixedLightR = 255, fixedLightG = 255, fixedLightB = 255;
    uint8_t lightR = 255, lightG = 255, lightB = 255;
    int32_t dayLength = 500;
    uint8_t fogOn = 0;
    int32_t fogR = 255, fogG = 255, fogB = 255;
    double fogStartOffset = 10.0, fogEndOffset = 0.0;
    int32_t enabledLampCount = 0;
    // The hardware lamp selection: this frame's candidates (the frame lights, then the
    // light actors), nearest to the screen centre first, and the lamps holding hardware
    // lights with their fade 0..1.
    struct LampCandidate {
        int32_t id = 0;
        float radius = 0.0f;
        float x = 0.0f, y = 0.0f, z = 0.0f;
        int32_t red = 0, green = 0, blue = 0;
        float distanceSquared = 0.0f;
        uint8_t kept = 0;
    };
    struct ActiveLamp {
        int32_t id = 0;
        float fade = 0.0f;
    };
    std::vector<LampCandidate> lampCandidates;
    std::vector<ActiveLamp> activeLamps;
    double windAngle = 0.0, windTargetAngle = 0.0, windStrength = 0.0, windTargetStrength = 0.0, gustTimer = 0.0;
    float physicsAccumulator = 0.0f;
    double editorAnimationTimer = 0.0;
    // Owned members of the scene and of later subsystems.
    FloorSceneNode* floor = nullptr;
    ParticleSceneNode* particleNode = nullptr; // draws every particle of every effect (layer 3)
    SpriteSceneNode* reticle = nullptr;
    LoadedTexture* minimapTexture = nullptr;
    // The explored minimap stored with the map (empty: none).
    MinimapImage minimapPicture;
    FreeLine* freeLine = nullptr;
    b2ContactListener* contactListener = nullptr; // newContactListener()
    std::unique_ptr<b2Draw> debugDraw;             // makeB2Debug(): Box2D's debug drawing
    b2Body* floorEdgeBody = nullptr;
    // Sound scapes: (2S)^2 cells of 6 units, ids per cell; day and night loop per id.
    int32_t soundscapeHalfCells = 0;
    std::vector<uint8_t> soundscapeGrid;
    std::array<std::array<int32_t, 2>, 256> soundscapeSounds{};
    // The clock: milliseconds (64 bits) and the tick count when counting last restarted.
    int64_t clockBaseMs = 0;
    int64_t clockElapsedMs = 0;
    uint32_t clockReference = 0;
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
    // Ids of actors to be filed again in the grid at the next physics step (the moved
    // actors, noteActorMoved).
    std::vector<int32_t> refileQueue;

    // What the actors' own steps keep across the frames of this world.
    WaitingScriptRuns waitingScriptRuns; // the waiting-script runner's serials (Actor::runScripts)
    // Races whose missing walk animation was reported (the race's walk animation is switched
    // off too, but a reload brings the race back with the value from its file).
    std::unordered_set<std::string> reportedWalkAnimationRaces;
    std::unordered_set<std::string> missingFootprintObjects; // footprint objects reported missing
    int32_t holderElevationDepth = 0; // how deep getElevation is in a chain of holders

    // The health-bar pictures: full, poisoned, empty and their small variants.
    LoadedTexture* healthBarFullSmall = nullptr;
    LoadedTexture* healthBarPoisonedSmall = nullptr;
    LoadedTexture* healthBarEmptySmall = nullptr;

private:
    std::array<LoadedTexture*, 6> heldTextures_{}; // references the world gives back
    LoadedTexture* reticleTexture_ = nullptr;
};

// The live world; null between worlds.
extern World* currentWorld;

// Destroys any live world, creates a new empty one and publishes it in currentWorld; an
// editor world gets an empty path graph at once. `rebuild`: see World::World.
void startWorld(View* view, bool editor, bool rebuild = false);
// Finishes an actor after creation or loading (bots rebuilt from their race, items bound
// to their item type, floor-attached terrain applied to the floor; then every actor synced
// from its body and posed). The call is noted for the tests.
void WorldHandleLoadedActor(Actor* actor);
// The physics tick's deletion pass: every actor flagged for removal, in table order, is
// destroyed (World::destroyActor).
void world_release_scheduled_actors();
// The milliseconds tick the world clock reads; tests replace it (null: the platform's).
void setWorldTickSourceForTests(uint32_t (*source)());

// The live world's ray (FreeLine::raycastTerrain): the actor hit first along the segment
// from (fromX, fromY) to (toX, toY), or null. Walls (`testWalls`), bots and objects
// (`testBots`, `testObjects`, passing `ignoredIds` and `self`); `sightFilter` lets floor
// edges, walls that are not tall and objects that are not tall through. The hit point and
// unit normal are written only when something is hit.
Actor* raycast(float fromX, float fromY, float toX, float toY, const std::vector<int32_t>& ignoredIds,
               const Actor* self, float& hitX, float& hitY, float& normalX, float& normalY, bool testWalls,
               bool testBots, bool testObjects, bool sightFilter);
// The same without a hit point: the first hit found, whichever it is.
Actor* raycast(float fromX, float fromY, float toX, float toY, const std::vector<int32_t>& ignoredIds,
               const Actor* self, bool testWalls, bool testBots, bool testObjects, bool sightFilter);

// Replaces the world's content by the map file (any version 1 to 23) and rebuilds what
// derives from it (world/MapFile.cpp). A missing file answers false silently; a damaged or
// newer one is reported, answers false and leaves the world as startWorld made it.
bool loadWorld(World* world, const std::string& path);
