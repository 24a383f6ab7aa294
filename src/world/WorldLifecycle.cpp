// The world's construction and destruction in their fixed orders, startWorld and
// World::stopWorld, the physics world, the clock and the small accessors.
#include <box2d/box2d.h>

#include <cmath>

#include "actor/Actor.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/StepHook.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/ParticleSceneNode.h"
#include "graphics/scene/SpriteSceneNode.h"
#include "platform/Clock.h"
#include "platform/RenderDevice.h"
#include "singleplayer/SinglePlayer.h"
#include "sound/SoundEngine.h"
#include "terrain/FloorSceneNode.h"
#include "world/B2Debug.h"
#include "world/ContactListener.h"
#include "world/World.h"

World* currentWorld = nullptr;

namespace {

constexpr int kKeyShift = 0x10;

uint32_t (*tickSource)() = nullptr;

uint32_t now() {
    return tickSource ? tickSource() : platform::tickCount();
}

// The segment index's grid is fixed for half-widths below 392.
constexpr double kDefaultWorldSize = 120.0;
constexpr double kLargestWorldSize = 392.0;

float checkedWorldSize(double size) {
    if (std::isfinite(size) && size > 0.0 && size < kLargestWorldSize) return static_cast<float>(size);
    getGameLog()
        .writeText("World: Warning: worldSize ")
        .writeDouble(size)
        .writeText(" is outside (0, 392); using 120.\n");
    return static_cast<float>(kDefaultWorldSize);
}

LoadedTexture* lookUp(View* view, const std::string& path) {
    return view ? view->lookForTexture(path, false, "graphics/default.png") : nullptr;
}

} // namespace

void setWorldTickSourceForTests(uint32_t (*source)()) {
    tickSource = source;
}

World::World(View* v, bool editorWorld, bool rebuildWorld) : pathFinder(this, v) {
    // Defaults; the map size from the mod settings.
    mapSize = checkedWorldSize(getModConfig().worldSize);
    borders[0] = -mapSize;
    borders[1] = mapSize;
    borders[2] = mapSize;
    borders[3] = -mapSize;
    // Members of the later subsystems; the Box2D world is made further down.
    freeLine = new FreeLine();
    contactListener = newContactListener();
    debugDraw = makeB2Debug();
    // The view, the editor and rebuild flags, the clock and the day's length.
    view = v;
    editorFlag = editorWorld ? 1 : 0;
    rebuildFlag = editorWorld || rebuildWorld ? 1 : 0;
    physicsDebugDraw = 0;
    setClock(0.0f);
    dayLength = getModConfig().dayLength;
    // The view's five layers exist with the view; the scene's camera starts over the
    // origin. The floor goes under layer 0 and again into layer 2's list.
    if (view) view->createSceneLayers();
    floor = new FloorSceneNode(this, view ? view->device : nullptr);
    if (view) {
        view->renderLayers[0].addChild(floor);
        view->renderLayers[2].appendChildReference(floor);
    }
    // The reticle, placed by the session and drawn by the view.
    reticle = new SpriteSceneNode(view ? view->device : nullptr, false, this, false, false);
    reticleTexture_ = lookUp(view, "gui/attack_reticle.png");
    reticle->setTexture(reticleTexture_);
    reticle->setDepthWrite(false);
    reticle->setOpacity(1.0f);
    reticle->setFixedLight(true, 1.0f, 1.0f, 1.0f);
    // The particle node under layer 3.
    particleNode = new ParticleSceneNode(view ? view->device : nullptr);
    if (view) view->renderLayers[3].addChild(particleNode);
    // The actor grid (in the editor the floor too) as large as the map.
    const int32_t size = static_cast<int32_t>(mapSize);
    actorGrid.resize(size);
    if (editorFlag) floor->resize(size);
    // The health bars' pictures, held while the world lives.
    static const char* const kHealthBars[6] = {"gui/healthfull.png",       "gui/healthpoisoned.png",
                                               "gui/healthempty.png",      "gui/healthfull_small.png",
                                               "gui/healthpoisoned_small.png", "gui/healthempty_small.png"};
    for (size_t i = 0; i < heldTextures_.size(); ++i) heldTextures_[i] = lookUp(view, kHealthBars[i]);
    healthBarFull = heldTextures_[0];
    healthBarPoisoned = heldTextures_[1];
    healthBarEmpty = heldTextures_[2];
    healthBarFullSmall = heldTextures_[3];
    healthBarPoisonedSmall = heldTextures_[4];
    healthBarEmptySmall = heldTextures_[5];
    // The Box2D world and the soundscape grid.
    createPhysicsWorld();
    resizeSoundscapeGrid(size);
    // No hardware lamp is on.
    enabledLampCount = 0;
    if (view && view->device)
        for (int i = 0; i < view->maxActiveLights; ++i) view->device->lightEnable(i, false);
}

World::~World() {
    GameLog& log = getGameLog();
    log.writeText("Close world. \n");
    getSoundEngine().stopAll();
    if (view) {
        view->renderLayers[2].removeAllChildren();
        view->renderLayers[0].removeAllChildren();
    }
    for (const auto& pair : soundscapeSounds)
        for (int32_t soundId : pair)
            if (soundId >= 0) getSoundEngine().stopSound(soundId, false);
    delete reticle;
    reticle = nullptr;
    if (reticleTexture_) reticleTexture_->release();
    reticleTexture_ = nullptr;
    log.writeText("Delete floor.\n");
    delete floor;
    floor = nullptr;
    log.writeText("Delete particle system.\n");
    delete particleNode;
    particleNode = nullptr;
    log.writeText("Delete minimap.\n");
    if (minimapTexture) minimapTexture->release();
    minimapTexture = nullptr;
    log.writeText("Delete soundscapes.\n");
    soundscapeGrid.clear();
    soundscapeGrid.shrink_to_fit();
    log.writeText("Delete pathfinder.\n");
    pathFinder.clear(); // no queued request is left for a brain destroyed below
    log.writeText("Delete freeline.\n");
    delete freeLine;
    freeLine = nullptr;
    log.writeText("Delete actors.\n");
    removeAllActors();
    log.writeText("Delete particles. \n");
    particleEffects.clear();
    log.writeText("Delete physics.\n");
    delete physicsWorld; // the ground bodies and anything left go with it
    physicsWorld = nullptr;
    groundBody = nullptr;
    floorEdgeBody = nullptr;
    delete contactListener;
    contactListener = nullptr;
    log.writeText("Delete graphics.\n");
    if (view)
        for (RenderLayer& layer : view->renderLayers) layer.removeAllChildren();
    if (currentWorld == this) currentWorld = nullptr;
    log.writeText("World closed.\n");
    for (LoadedTexture* texture : heldTextures_)
        if (texture) texture->release();
}

void World::createPhysicsWorld() {
    if (floor) floor->releaseAllDecorations(); // their bodies live in the old physics world
    delete physicsWorld;
    const ModConfig& config = getModConfig();
    physicsWorld = new b2World(
        b2Vec2(static_cast<float>(config.defaultGravityX), static_cast<float>(config.defaultGravityY)));
    physicsWorld->SetContactListener(contactListener);
    physicsWorld->SetAutoClearForces(false); // the physics tick clears them
    b2BodyDef definition; // static at the origin, awake, active, gravity scale 1
    definition.type = b2_staticBody;
    definition.position.Set(0.0f, 0.0f);
    definition.angle = 0.0f;
    definition.allowSleep = true;
    definition.awake = true;
    definition.fixedRotation = false;
    definition.bullet = false;
    definition.enabled = true;
    definition.gravityScale = 1.0f;
    groundBody = physicsWorld->CreateBody(&definition);
    floorEdgeBody = physicsWorld->CreateBody(&definition);
    if (physicsDebugDraw) physicsWorld->SetDebugDraw(debugDraw.get());
}

void World::setPhysicsDebugDraw(bool on) {
    physicsDebugDraw = on ? 1 : 0;
    if (physicsWorld) physicsWorld->SetDebugDraw(on ? debugDraw.get() : nullptr);
}

void World::restoreLights() {
    if (!view || !view->device) return;
    for (int32_t i = 0; i < enabledLampCount; ++i) view->device->lightEnable(i, true);
}

void World::resizeSoundscapeGrid(int32_t size) {
    soundscapeHalfCells = size / 6 + 5;
    const size_t side = static_cast<size_t>(2 * soundscapeHalfCells);
    soundscapeGrid.assign(side * side, 0);
    for (auto& pair : soundscapeSounds) pair = {-1, -1};
}

int32_t World::getReservedActorId(int32_t key) const {
    const auto it = reservedActorIds.find(key);
    return it == reservedActorIds.end() ? -1 : it->second;
}

double World::getClock() const {
    return static_cast<double>(clockBaseMs + clockElapsedMs) * 0.001;
}

void World::setClock(float seconds) {
    const float milliseconds = seconds * 1000.0f; // single precision, as the clock always had
    // A clock that is not a number or lies beyond the 64-bit range (a damaged map) starts at 0.
    clockBaseMs = std::fabs(milliseconds) < 9.0e18f
                      ? static_cast<int64_t>(std::trunc(static_cast<double>(milliseconds)))
                      : 0;
    clockElapsedMs = 0;
    clockReference = now();
    for (Actor* actor : actors)
        if (actor) actor->clock = seconds;
    reportStep("World::setClock");
}

void World::advanceClock() {
    SinglePlayer& session = getSinglePlayer();
    const bool debugKeys = session.areDebugKeysEnabled() && view;
    const bool shift = debugKeys && view->isKeyDown(kKeyShift);
    if (shift && view->isKeyPressed('5')) setClock(static_cast<float>(getClock()));
    if (paused) {
        clockBaseMs += clockElapsedMs;
        clockElapsedMs = 0;
        clockReference = now();
    } else {
        clockElapsedMs = static_cast<int64_t>(platform::ticksBetween(clockReference, now()));
    }
    if (shift && view->isKeyDown('5')) clockElapsedMs *= 20;
    if (shift && view->isKeyReleased('5')) {
        clockElapsedMs *= 20;
        setClock(static_cast<float>(getClock()));
    }
}

void World::scheduleStop() {
    getSoundEngine().releaseAll();
    stopRequest = true;
}

void World::stopWorld() {
    getGameLog().writeText("World::stopWorld \n");
    if (!currentWorld) return;
    reportStep("World::stopWorld");
    World* world = currentWorld;
    delete world; // clears currentWorld
    currentWorld = nullptr;
}

void startWorld(View* view, bool editor, bool rebuild) {
    World::stopWorld();
    World* world = new World(view, editor, rebuild);
    currentWorld = world;
    if (editor) world->pathFinder.newPaths({}, 0);
    reportStep(editor ? "startWorld rebuildPaths" : "startWorld");
}
