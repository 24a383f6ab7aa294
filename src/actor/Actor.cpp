/*
 * Creates, sets up and destroys actors, and gives them their kind, names and simple state changes.
 * newActor allocates an actor, points it at the current world, resets every scalar through
 * initDefaults, draws its key and builds a root body part with its scene node; bots also get
 * starting inventory slots and a Brain. deleteActor undoes this in a fixed order: it ends the
 * stun, unhooks the actor from the grid, frees the brain, sounds, joints and parts, then the Box2D
 * body and held textures, and finally the object. liveActorCount is raised by newActor and lowered
 * by deleteActor. Setters that affect other systems mark `changed` or re-file the actor.
 */
#include "actor/Actor.h"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "actor/ProfilerSection.h"
#include "combat/Brain.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "graphics/LoadedTexture.h"
#include "graphics/View.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "singleplayer/SinglePlayer.h"
#include "world/ActorGrid.h"
#include "world/World.h"

int32_t liveActorCount = 0;

void Actor::initDefaults() {
    // Every scalar field takes the value it has after creation; containers stay as they are.
    poseChanged = 1;
    changed = 1;
    removeRequested = 0;
    velocityX = velocityY = 0.0;
    // The clock comes from the world, so `world` must be set before this runs; newActor assigns it
    // first for that reason.
    clock = world ? world->getClock() : 0.0;
    x = y = angle = 0.0f;
    lastUseTime = 0.0;
    positionChanged = 1;
    aimX = aimY = 0.0;
    speedMultiplier = 1.0;
    aiStatusTime = 0.0;
    keepWhileReferenced = 1;
    smoothedAngle = footstepPhase = 0.0;
    invulnerable = 0;
    onMinimap = 0;
    aiAwake = 0;
    savedWithMap = 1;
    attackFlags[0] = attackFlags[1] = 0;
    id = -1;
    storedId = 0;
    itemTypeId = -1;
    itemCount = 0;
    itemAmount = 1.0;
    itemValue = 0.0;
    storedPairFirst = storedPairSecond = 0.0;
    makePropOnHit = 0;
    raceId = 0;
    visible = 1;
    firedProjectile = 0;
    lightRed = lightGreen = lightBlue = 0;
    lightArea = 0.0;
    lightNoShadows = 0;
    side = 0;
    fadeTimeLeft = fadeTarget = 0.0f;
    fadeFactor = 1.0f;
    alpha = 1.0f;
    hidden = 0;
    editorMark = 0;
    lifetime = 0.0f;
    draggable = 1;
    talkDisabled = 0;
    ownerId = -1;
    started = 0;
    speedBoostFactor = speedBoostTime = 0.0f;
    labelOn = 0;
    graphicsEffect = 0;
    sunlightFiltering = 0.35f;
    soundscapeId = 0;
    autoDifficulty = 0;
    soundscapeStrength = 1.0f;
    deflectable = 0;
    displayElevation = groundElevation = 0.0f;
    // A far-off sample position, so the first elevation query cannot match a cached sample.
    elevationSampleX = elevationSampleY = -1000000000.0f;
    standingOnId = -1;
    customTextures = 0;
    fallSpeed = 0.0f;
    handPointX = handPointY = 0.0f;
    altitude = 0.0;
    nodesEnabled = 1;
    playingAnimationCount = 0;
    animationsFlag = 0;
    nodeX = nodeY = nodeZ = nodeAngle = 0.0;
    tallObject = 1;
    pulseFrequency = 1.0f;
    pulseDuration = pulsePhase = 0.0f;
    highlightTime = -1.0f;
    highlightPhase = highlightClock = 0.0;
    highlightActive = 0;
    tintTime = -1.0f;
    tintRed = tintGreen = tintBlue = 0;
    projectileAffectedByGravity = 1;
    faceFlightDirection = 0;
    bullet = 0;
    pendingForceX = pendingForceY = 0.0;
    shapeKind = ShapeNone;
    chainWidth = 1.0f;
    shapeWidth = shapeHeight = 0.0f;
    damping = 1.7f;
    canRotate = 1;
    previousX = previousY = stepMoveX = stepMoveY = previousAngle = 0.0f;
    hasMass = 1;
    density = 1.0f;
    collideObjects = collideBots = collideTerrain = collidePlayer = 1;
    overlayTime = 0.0;
    encounterSpawn = 0;
    floatingTextTime = floatingTextOpacity = 0.0;
    inventoryLastSlot = 1;
    frozenAngleTime = 0.0f;
    frozenAngle = 0.0;
    poseFlag = 1;
    draggingSoundId = collisionSoundId = -1;
    // Each call draws a new value between 10 and 30 seconds, so two resets of the same actor
    // usually differ.
    idleSoundTimer = randomDouble(10.0, 30.0);
    terrainPhysics = 1;
    roof = bridge = subdivision = 0;
    stunTime = 0.0f;
    holderId = -1;
    fixedElevation = 0;
    shakeRadius = shakeStrength = shakeTimeLeft = shakeDuration = 0.0f;
    cameraAreaInner = cameraAreaOuter = cameraAreaAngle = 0.0f;
    bodyExtent = 1.0f;
    minHeight = maxHeight = 0.0f;
    extentFixed = 0;
    movementAxisOn = 0;
    movementAxisAngle = 0.0f;
    bounciness = -1.0;
    projectileRange = 0.0f;
    std::fill(std::begin(variables), std::end(variables), 0.0f);
    speechDuration = speechTimeLeft = 0.0;
}

Actor* newActor(View* view, b2World* physicsWorld, int32_t type, double worldHalfSize) {
    Actor* actor = new Actor();
    // Counted before any setup, matching the single decrement in deleteActor.
    ++liveActorCount;
    actorprofile::Section section(actorprofile::kNewActor);

    // Must come before initDefaults, which reads the clock from this world.
    actor->world = currentWorld;
    actor->initDefaults();
    actor->sceneView = view;
    actor->physicsWorld = physicsWorld;
    actor->id = -1;
    actor->worldHalfSize = worldHalfSize;

    // Any 32-bit value but 2147483647: r mod (2^32 - 1) shifted by 2^31, kept to 32 bits.
    const uint64_t r = nextRandomUInt32();
    // Worked values: r = 0 gives 2147483648, stored as -2147483648; r = 2147483647 gives
    // 4294967295, stored as -1; r = 4294967295 wraps to 0 in the modulo and gives the same key as
    // r = 0.
    actor->key = static_cast<int32_t>(static_cast<uint32_t>((r % 4294967295ULL) + 2147483648ULL));

    actor->itemTypeId = -1;
    actor->inventoryLastSlot = 1;
    actor->type = type;
    actor->visible = actor->nodesEnabled = actor->canRotate = actor->hasMass = 1;
    actor->projectileAffectedByGravity = actor->changed = actor->positionChanged = actor->poseChanged = 1;
    actor->keepWhileReferenced = 1;
    actor->chainWidth = 1.0f;
    actor->body = nullptr;

    BodyPart* root = new BodyPart();
    root->id = -1;
    root->parentId = 0;
    // Without a view the node is built with a null device.
    root->node = new LayeringSceneNode(view ? view->device : nullptr);
    root->effect3d = 2; // Wall
    root->textureOffsetX = root->textureOffsetY = 0.5f;
    root->textureScaleX = root->textureScaleY = 2.5f;
    root->height = 3.0f;
    actor->rootBodyPart = root;
    actor->bodyPartList = {root};

    // Only objects are flat; every other kind keeps tallObject at 1.
    if (type == ActorObject) actor->tallObject = 0;
    if (type == ActorBot) {
        // The bound is inclusive, so with inventoryLastSlot 1 a bot starts with the two slots 0
        // and 1.
        for (int32_t slot = 0; slot <= actor->inventoryLastSlot; ++slot) {
            InventorySlot empty;
            empty.slotIndex = slot;
            actor->inventory.push_back(empty);
        }
        actor->aiBrain = new Brain(actor);
    }
    return actor;
}

void deleteActor(Actor* actor) {
    // A null actor is ignored and does not change liveActorCount.
    if (!actor) return;
    {
        actorprofile::Section section(actorprofile::kDeleteActor);
        // The stun ends first, so that its tint or end script still takes effect.
        if (actor->stunTime > 0.0f) actor->endStun();
        --liveActorCount;
        actor->releaseKeyframeTextures();
        // Leaves the grid before any part is freed, so the grid holds no reference to a
        // half-destroyed actor.
        if (actor->world) actor->world->actorGrid.removeActor(actor);
        delete actor->aiBrain;
        actor->aiBrain = nullptr;
        actor->stopAllLoopSounds();
        for (ActorJoint* joint : actor->joints) delete joint;
        actor->joints.clear();
        BodyPart* root = actor->rootBodyPart;
        // The child parts are removed while the root node still exists; the root node is then
        // detached from its parent before deletion. A root without a node is freed without this
        // step.
        if (root && root->node) {
            actor->removeAllBodyParts();
            root->node->detachFromParent();
            delete root->node;
            root->node = nullptr;
        }
        delete root;
        actor->rootBodyPart = nullptr;
        actor->bodyPartList.clear();
        if (actor->body) {
            // Without a physics world the body is not destroyed, but the pointer is still cleared.
            if (actor->physicsWorld) actor->physicsWorld->DestroyBody(actor->body);
            actor->body = nullptr;
        }
        // Null entries are skipped; each non-null texture is released once per entry.
        for (LoadedTexture* texture : actor->heldTextures)
            if (texture) texture->release();
        actor->heldTextures.clear();
    }
    delete actor;
}

void Actor::setId(int32_t newId) {
    id = newId;
    // The id is also stored as a float in the fixed variable table, where scripts read it.
    variables[VarThis] = static_cast<float>(newId);
}

void Actor::setType(int32_t newType) {
    // Setting the current kind again leaves the grid untouched.
    if (newType == type) return;
    // Removal runs while `type` still holds the old kind; updateActor then files the actor under
    // the new one.
    if (world) world->actorGrid.removeActor(this);
    type = newType;
    if (world) world->actorGrid.updateActor(this);
}

std::string Actor::getTypeName() const {
    switch (type) {
    case ActorObject: return "object";
    case ActorItem: return "item";
    case ActorTerrain: return "terrain";
    case ActorBot: return "bot";
    case ActorLight: return "light";
    default: return "unknown type";
    }
}

std::string Actor::getDisplayName(bool derived) const {
    if (!derived) return name;
    if (type == ActorBot) {
        if (!name.empty()) return name;
        // Only a bot with an empty name falls back to its race; with no race found the result is
        // empty.
        const Race* race = InfoHandler::getRace(raceId, true);
        return race ? race->visibleName : std::string();
    }
    if (type == ActorItem) {
        const ItemType* item = InfoHandler::getItemType(itemTypeId);
        // An unknown item type falls back to the plain name.
        if (!item) return name;
        if (itemCount == 1) return expandTextMacros(item->visibleName, this);
        // For example, a count of 3 yields "3 " followed by the plural name, with macros then
        // expanded; a count of 0 also takes this plural form.
        return expandTextMacros(intToString(itemCount) + " " + item->visibleNamePlural, this);
    }
    return name;
}

void Actor::setName(const std::string& text) {
    name = text;
    changed = 1;
}

float Actor::getAngleDegrees() const {
    // For example, an angle of pi / 2 gives 90.
    return static_cast<float>(angle * 180.0 / getPi());
}

vmath::Matrix4 Actor::getWorldMatrix() {
    return vmath::rotationZ(angle) * vmath::translation(x, y, getElevation());
}

float Actor::distanceSquaredTo(const Actor& other) const {
    const float dx = x - other.x;
    const float dy = y - other.y;
    return dx * dx + dy * dy;
}

void Actor::addRemovedBodyPart(int32_t partId) {
    // Linear search keeps the list free of duplicates.
    if (std::find(removedBodyParts.begin(), removedBodyParts.end(), partId) == removedBodyParts.end())
        removedBodyParts.push_back(partId);
}

void Actor::popLinkedId() {
    if (!linkedIds.empty()) linkedIds.pop_back();
}

void Actor::setHidden(bool flag) {
    const uint8_t value = flag ? 1 : 0;
    // An unchanged value returns before the costly node, transform and physics rebuilds.
    if (value == hidden) return;
    hidden = value;
    rebuildBodyPartNodes();
    updateTransform(true);
    ActorRecreatePhysics(this);
}

void Actor::disableMass() {
    changed = 1;
    hasMass = 0;
}

void Actor::setAltitude(double height) {
    altitude = height;
    positionChanged = 1;
    changed = 1;
    // Clears the cached ground sample, so the next elevation query reads the new altitude.
    resetElevationCache();
}

void Actor::addRayIgnoredActor(const Actor& other) {
    changed = 1;
    // Stores the other actor's id, not a pointer; duplicates are not checked.
    rayIgnoredActors.push_back(other.id);
}

void Actor::setFaceFlightDirection() {
    changed = 1;
    faceFlightDirection = 1;
}

void Actor::setProjectileAffectedByGravity(bool flag) {
    changed = 1;
    projectileAffectedByGravity = flag ? 1 : 0;
}

bool Actor::isAnimationPlaying(int32_t index) const {
    // Negative or too large indexes return false instead of reading outside the list.
    if (index < 0 || index >= static_cast<int32_t>(animations.size())) return false;
    const Animation& animation = animations[static_cast<size_t>(index)];
    // All three must hold: a deleted, stopped or zero-power animation counts as not playing.
    return !animation.deleted && animation.playing && animation.power != 0.0f;
}

void Actor::keepBodyAwake() {
    if (!body) return;
    // This stays off after the call, so the body cannot fall asleep again until sleeping is
    // allowed elsewhere.
    body->SetSleepingAllowed(false);
    // Waking a sleeping body also zeroes its sleep time.
    if (!body->IsAwake()) body->SetAwake(true);
}

LayeringSceneNode* Actor::getRootNode() const {
    // Null when the actor has no root part, as after deleteActor has cleared it.
    return rootBodyPart ? rootBodyPart->node : nullptr;
}
