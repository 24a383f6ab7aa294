#pragma once
// The one entity class of the game: objects, items, terrain, bots and lights. A plain
// class with public fields; the kind decides which fields matter. Only the World creates
// (newActor, through World::createActorInSlot) and deletes (deleteActor) actors; every
// other holder keeps actor ids, never pointers across frames. Main thread only.
//
// The operations are spread over files by concern: Actor.cpp (creation, deletion, kind,
// names, simple accessors), ActorVariables.cpp, BodyPart.cpp (tree and textures),
// Animation.cpp (playing, posing, fades, keyframes); the physics body, the elevation
// and the scene nodes have files of their own.
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "actor/ActorRecords.h"
#include "actor/Animation.h"
#include "actor/BodyPart.h"
#include "engine/Polygon.h"
#include "platform/VectorMath.h"
#include "world/ActorGrid.h"

class b2Body;
class b2World;
struct b2Filter;
class Brain;
class LayeringSceneNode;
class LoadedTexture;
class View;
class World;

enum ActorType : int32_t {
    ActorObject = 0,
    ActorItem = 1,
    ActorTerrain = 2,
    ActorBot = 3,
    ActorLight = 4,
};

enum PhysicsShapeKind : int32_t {
    ShapeRectangle = 0,
    ShapeCircle = 1,
    ShapeChain = 2,
    ShapeRayPhysics = 3,
    ShapeNone = 4,
};

constexpr int32_t kFixedVariableCount = 58;
constexpr int32_t kMaxPlayingAnimations = 20;

// Fixed variable ids that code addresses by number.
enum ActorVariableId : int32_t {
    VarHealth = 1,
    VarFood = 2,
    VarConstitution = 3,
    VarArmor = 4,
    VarBlock = 5,
    VarDexterity = 7,
    VarStrength = 8,
    VarIntelligence = 9,
    VarExperienceLevel = 10,
    VarAgility = 11,
    VarExperiencePoints = 12,
    VarShooterId = 13,
    VarMaxHealthOverride = 18,
    VarMoney = 26,
    VarMana = 31,
    VarDeflectProjectiles = 36,
    VarBlockedAttackCount = 40,
    VarBlockedAttackTime = 41,
    VarThis = 47,
    VarSunAngle = 50,
    VarGroundFriction = 51,
};

class Actor {
public:
    Actor() = default;
    Actor(const Actor&) = delete;
    Actor& operator=(const Actor&) = delete;

    // ---- fields, in declaration order ----
    std::vector<ActorLoopSound> loopSounds;
    uint8_t poseChanged = 1;
    World* world = nullptr;
    uint8_t changed = 1;
    // The actor grid's nodes that hold the actor (kept by ActorGrid).
    std::vector<GridCellRef> gridCells;
    View* sceneView = nullptr;
    uint8_t removeRequested = 0;
    double velocityX = 0.0;
    double velocityY = 0.0;
    double clock = 0.0;
    float x = 0.0f;
    float y = 0.0f;
    float angle = 0.0f;
    double lastUseTime = 0.0;
    uint8_t positionChanged = 1;
    double aimX = 0.0;
    double aimY = 0.0;
    double speedMultiplier = 1.0;
    std::string aiStatusText;
    double aiStatusTime = 0.0;
    uint8_t keepWhileReferenced = 1;
    double smoothedAngle = 0.0;
    double footstepPhase = 0.0;
    std::vector<BodyPart*> bodyPartList;
    uint8_t invulnerable = 0;
    std::string portrait;
    uint8_t onMinimap = 0;
    Brain* aiBrain = nullptr;
    uint8_t aiAwake = 0; // the seen flag: the bot has been inside the visible area
    // Written with the map (a follower of the player is not: it leaves with the player).
    uint8_t savedWithMap = 1;
    // The two attack flags; the brain clears them every frame.
    uint8_t attackFlags[2] = {};
    int32_t id = -1;
    // Numbers every actor the run creates, never repeated: a holder of an id that the world
    // may hand out again compares it to know the slot still holds the actor it made.
    uint64_t creationSerial = 0;
    int32_t storedId = 0;
    int32_t type = ActorObject;
    int32_t itemTypeId = -1;
    int32_t itemCount = 0;
    double itemAmount = 1.0;
    double itemValue = 0.0;
    std::string name;
    std::string objectFile;
    double storedPairFirst = 0.0;
    double storedPairSecond = 0.0;
    uint8_t makePropOnHit = 0;
    int32_t raceId = 0;
    uint8_t visible = 1;
    uint8_t firedProjectile = 0;
    int32_t lightRed = 0;
    int32_t lightGreen = 0;
    int32_t lightBlue = 0;
    double lightArea = 0.0;
    uint8_t lightNoShadows = 0;
    uint8_t side = 0;
    std::vector<double> sideRelations;
    float fadeTimeLeft = 0.0f;
    float fadeTarget = 0.0f;
    float fadeFactor = 1.0f;
    float alpha = 1.0f;
    std::vector<int32_t> linkedIds;
    uint8_t hidden = 0;
    uint8_t editorMark = 0;
    float lifetime = 0.0f;
    uint8_t draggable = 1;
    std::vector<ActorSkill> skills;
    std::vector<PoisonEntry> poisonEntries;
    std::unordered_map<int32_t, int32_t> selectedAmmo;
    std::unordered_map<int32_t, int32_t> previousAmmo;
    uint8_t talkDisabled = 0;
    int32_t ownerId = -1;
    uint8_t started = 0;
    float speedBoostFactor = 0.0f;
    float speedBoostTime = 0.0f;
    uint8_t labelOn = 0;
    std::string labelText;
    uint8_t graphicsEffect = 0;
    std::string relationGroup;
    float sunlightFiltering = 0.35f;
    uint8_t soundscapeId = 0;
    int8_t autoDifficulty = 0;
    std::string footStepImageLeft;
    std::string footStepImageRight;
    float soundscapeStrength = 1.0f;
    uint8_t deflectable = 0;
    float displayElevation = 0.0f;
    float groundElevation = 0.0f;
    float elevationSampleX = -1000000000.0f;
    float elevationSampleY = -1000000000.0f;
    int32_t standingOnId = -1;
    std::vector<int32_t> harmlessActors;
    uint8_t customTextures = 0;
    float fallSpeed = 0.0f;
    float handPointX = 0.0f;
    float handPointY = 0.0f;
    double altitude = 0.0;
    uint8_t nodesEnabled = 1;
    BodyPart* rootBodyPart = nullptr;
    std::vector<Animation> animations;
    // Slot indexes of the animations collected by the last animateBodyParts (indexes, not
    // pointers: the list may grow between two frames).
    int32_t playingAnimations[kMaxPlayingAnimations] = {};
    int32_t playingAnimationCount = 0;
    std::vector<AnimationPush> animationPushes;
    uint8_t animationsFlag = 0;
    double nodeX = 0.0;
    double nodeY = 0.0;
    double nodeZ = 0.0;
    double nodeAngle = 0.0;
    uint8_t tallObject = 1;
    float pulseFrequency = 1.0f;
    float pulseDuration = 0.0f;
    float pulsePhase = 0.0f;
    float highlightTime = -1.0f;
    double highlightPhase = 0.0;
    double highlightClock = 0.0;
    uint8_t highlightActive = 0;
    std::vector<DynamicLight> attachedLights;
    float tintTime = -1.0f;
    int32_t tintRed = 0;
    int32_t tintGreen = 0;
    int32_t tintBlue = 0;
    std::vector<int32_t> removedBodyParts;
    uint8_t projectileAffectedByGravity = 1;
    uint8_t faceFlightDirection = 0;
    std::vector<int32_t> rayIgnoredActors;
    double worldHalfSize = 0.0;
    uint8_t bullet = 0;
    b2World* physicsWorld = nullptr;
    b2Body* body = nullptr;
    Polygon physicsOutline;
    Polygon graphicsOutline;
    double pendingForceX = 0.0;
    double pendingForceY = 0.0;
    int32_t shapeKind = ShapeNone;
    float chainWidth = 1.0f;
    float shapeWidth = 0.0f;
    float shapeHeight = 0.0f;
    float damping = 1.7f;
    uint8_t canRotate = 1;
    float previousX = 0.0f;
    float previousY = 0.0f;
    float stepMoveX = 0.0f;
    float stepMoveY = 0.0f;
    float previousAngle = 0.0f;
    uint8_t hasMass = 1;
    std::vector<QueuedImpulse> queuedImpulses;
    std::vector<TimedForce> timedForces;
    std::vector<ActorJoint*> joints;
    float density = 1.0f;
    uint8_t collideObjects = 1;
    uint8_t collideBots = 1;
    uint8_t collideTerrain = 1;
    uint8_t collidePlayer = 1;
    double overlayTime = 0.0;
    std::vector<std::pair<std::string, std::string>> textureReplacements;
    uint8_t encounterSpawn = 0;
    std::string floatingText;
    double floatingTextTime = 0.0;
    double floatingTextOpacity = 0.0;
    int32_t inventoryLastSlot = 1;
    float frozenAngleTime = 0.0f;
    double frozenAngle = 0.0;
    uint8_t poseFlag = 1;
    int32_t draggingSoundId = -1;
    int32_t collisionSoundId = -1;
    double idleSoundTimer = 0.0;
    uint8_t terrainPhysics = 1;
    uint8_t roof = 0;
    uint8_t bridge = 0;
    uint8_t subdivision = 0;
    float stunTime = 0.0f;
    int32_t holderId = -1;
    uint8_t fixedElevation = 0;
    TouchingSet touching;
    std::string hitScript;
    float shakeRadius = 0.0f;
    float shakeStrength = 0.0f;
    float shakeTimeLeft = 0.0f;
    float shakeDuration = 0.0f;
    float cameraAreaInner = 0.0f;
    float cameraAreaOuter = 0.0f;
    float cameraAreaAngle = 0.0f;
    float bodyExtent = 1.0f;
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    uint8_t extentFixed = 0;
    uint8_t movementAxisOn = 0;
    float movementAxisAngle = 0.0f;
    int32_t key = 0;
    double bounciness = -1.0;
    std::vector<ConversationLogEntry> conversationLog;
    float projectileRange = 0.0f;
    float variables[kFixedVariableCount] = {};
    std::unordered_map<int32_t, float> variableMap;
    std::vector<InventorySlot> inventory;
    std::vector<DialogueNode> dialogue;
    std::vector<MapScript> mapScripts;
    std::vector<WaitingScript> waitingScripts;
    std::vector<SpeechLine> speechLines;
    double speechDuration = 0.0;
    double speechTimeLeft = 0.0;
    std::vector<std::string> tags;
    std::vector<int32_t> executedSingleActions;
    std::vector<LoadedTexture*> heldTextures;
    std::vector<ActorAttachment> attachments;

    // ---- creation, identity and kind (Actor.cpp) ----
    // Gives every scalar field its value after creation (world clock, idle sound timer).
    void initDefaults();
    int32_t getId() const { return id; }
    // Also sets variable 47 ("this").
    void setId(int32_t newId);
    // Re-files the actor in the world's grid when the kind changes.
    void setType(int32_t newType);
    std::string getTypeName() const;
    // With derived names bots without a name show their race's visible name and items
    // their item type's name (with the count when it is not 1).
    std::string getDisplayName(bool derived) const;
    void setName(const std::string& text);
    int32_t getRaceId() const { return raceId; }
    void setRaceId(int32_t value) { raceId = value; }

    float getX() const { return x; }
    float getY() const { return y; }
    double getAngle() const { return angle; }
    float getAngleDegrees() const;
    // Turn about the vertical axis by `angle`, translation (x, y, getElevation()).
    vmath::Matrix4 getWorldMatrix();
    float distanceSquaredTo(const Actor& other) const;

    std::vector<DynamicLight> getLights() const { return attachedLights; }
    void setLights(const std::vector<DynamicLight>& lights) { attachedLights = lights; }
    std::vector<std::pair<std::string, std::string>> getTextureReplacements() const { return textureReplacements; }
    void clearTextureReplacements() { textureReplacements.clear(); }
    std::vector<int32_t> getExecutedSingleActions() const { return executedSingleActions; }
    void setExecutedSingleActions(const std::vector<int32_t>& ids) { executedSingleActions = ids; }
    std::vector<int32_t> getRemovedBodyParts() const { return removedBodyParts; }
    void addRemovedBodyPart(int32_t partId);
    void setConversationLog(const std::vector<ConversationLogEntry>& log) { conversationLog = log; }
    Polygon getPhysicsOutline() const { return physicsOutline; }
    Polygon getTerrainVertices() const { return graphicsOutline; }
    std::string getPortrait() const { return portrait; }
    void setPortrait(const std::string& path) { portrait = path; }
    void popLinkedId();
    void clearSpeechLines() {
        speechLines.clear();
        speechTimeLeft = 0.0;
    }
    int32_t getSpeechLineCount() const { return static_cast<int32_t>(speechLines.size()); }
    std::vector<PoisonEntry> getPoisonEntries() const { return poisonEntries; }

    void markForRemoval() { removeRequested = 1; }
    void setLifetime(float seconds) { lifetime = seconds; }
    // On a change: nodes rebuilt, transform applied, physics body rebuilt (none while hidden).
    void setHidden(bool flag);
    void disableMass();
    void clearEditorMarkFlag() { editorMark = 0; }
    void setSpeedMultiplier(double factor) { speedMultiplier = factor; }
    void setAltitude(double height);
    void addRayIgnoredActor(const Actor& other);
    void setFaceFlightDirection();
    void setProjectileAffectedByGravity(bool flag);
    void setMakePropOnHit() { makePropOnHit = 1; }
    // 0 none, 1 the view's grayscale shader, 2 its gold shader.
    void setGraphicsEffect(uint8_t effect) { graphicsEffect = effect; }
    void setHitScript(const std::string& text) { hitScript = text; }
    const std::string& getHitScript() const { return hitScript; }
    bool isStunned() const { return stunTime > 0.0f; }
    bool isAnimationPlaying(int32_t index) const;
    void keepBodyAwake();

    Brain* getBrain() const { return aiBrain; }
    double getClock() const { return clock; }
    b2Body* getBody() const { return body; }
    BodyPart* getRootBodyPart() const { return rootBodyPart; }
    LayeringSceneNode* getRootNode() const;
    double getAltitude() const { return altitude; }
    bool isRoof() const { return roof != 0; }
    bool isBridge() const { return bridge != 0; }
    bool hasSubdivision() const { return subdivision != 0; }
    int32_t getLightRed() const { return lightRed; }
    int32_t getLightGreen() const { return lightGreen; }
    int32_t getLightBlue() const { return lightBlue; }
    double getLightArea() const { return lightArea; }
    bool getLightNoShadows() const { return lightNoShadows != 0; }
    uint8_t getSide() const { return side; }
    std::string getRelationGroup() const { return relationGroup; }
    double getNodeX() const { return nodeX; }
    double getNodeY() const { return nodeY; }
    bool isHidden() const { return hidden != 0; }
    bool isDeflectable() const { return deflectable != 0; }
    void setDeflectable(bool flag) { deflectable = flag ? 1 : 0; }
    float getMinHeight() const { return minHeight; }
    float getMaxHeight() const { return maxHeight; }
    float getChainWidth() const { return chainWidth; }
    bool getHasMass() const { return hasMass != 0; }
    bool isProjectileAffectedByGravity() const { return projectileAffectedByGravity != 0; }
    std::vector<MapScript>& getMapScripts() { return mapScripts; }
    std::vector<ActorJoint*>& getJoints() { return joints; }
    // The negation of keepWhileReferenced.
    bool isReleasableWhileReferenced() const { return keepWhileReferenced == 0; }

    // ---- variables (ActorVariables.cpp) ----
    double getVariable(int32_t variableId) const;
    void setVariable(int32_t variableId, double value);
    bool hasVariable(int32_t variableId) const;
    std::unordered_map<int32_t, float> getAllVariables();
    void setAllVariables(const std::unordered_map<int32_t, float>& values);
    void eraseFoodFromVariableMap() { variableMap.erase(VarFood); }
    double resolveScriptValue(int32_t targetId, const std::string& text, int32_t callerId) const;

    // ---- body-part tree and textures (BodyPart.cpp); a null part means the root ----
    BodyPart* findBodyPart(int32_t partId, BodyPart* part = nullptr) const;
    int32_t getFreeBodyPartId(BodyPart* part = nullptr) const;
    std::vector<BodyPart*> collectBodyParts(BodyPart* part = nullptr) const;
    BodyPart* findNearestBodyPart(float px, float py, BodyPart* part = nullptr) const;
    int32_t findBodyPartByTextureName(const std::string& fileName) const;
    int32_t getBodyPartParentId(int32_t partId) const;
    int32_t getBodyPartExtraValue(int32_t partId) const;
    bool usesTexture(const std::string& text) const;
    float getBodyPartScale(int32_t partId) const;
    void setTwoSidedAll(bool on);
    void removeBodyPart(int32_t partId);
    void removeAllBodyParts();
    // Appends an instance to the part: moved by (x, y) and turned by a random angle in
    // [-pi, pi) plus `degrees`.
    void addBodyPartInstance(BodyPart* part, float instanceX, float instanceY, float degrees);
    vmath::Matrix4 getBodyPartMatrix(int32_t partId) const;
    float getBodyPartX(int32_t partId) const;
    float getBodyPartY(int32_t partId) const;
    float getBodyPartZ(int32_t partId) const;
    float getBodyPartRotation(int32_t partId) const;
    void setBodyPartTexture(const std::string& path, int32_t partId);
    void setEdgeTexture(int32_t vertexIndex, const std::string& path);
    void setTerrain3dEffect(uint8_t effect);
    void rebuildTerrainGraphics();
    void markTerrainStyle();
    // Texture replacements, then the wielded items' "from:to" pairs (unless skipped).
    std::string resolveTexturePath(const std::string& path, bool skipReplacements) const;
    // A copy of the outline whose edge textures are resolved to full content paths.
    Polygon resolveOutlineTextures(const Polygon& outline) const;
    void reloadBodyPartTextures();

    // ---- animations (Animation.cpp) ----
    int32_t addAnimation(int32_t index);
    int32_t countAnimations() const;
    bool animationExists(int32_t index) const;
    int32_t getAnimationLength(int32_t index) const;
    float getAnimationPhase(int32_t index) const;
    void playAnimation(int32_t index, float speed, float phase, bool loop, bool rewind, bool hold, int32_t stopIndex,
                       bool resume);
    void setAnimationPhase(int32_t index, float phase);
    void setAnimationPower(int32_t index);
    void advanceAnimationOverTime(int32_t index, double duration, double rate);
    void resetAnimations();
    void advanceAnimations(double dt);
    void animateBodyParts(bool force);
    bool poseBodyPart(BodyPart* part, bool force, BodyPart* parent, float scale);
    void updateBodyPartTransform(BodyPart* part);
    void releaseKeyframeTextures();
    float measureBodyExtent(BodyPart* part, float elevation);
    void fadeTo(float duration, float target);
    void setAlpha(float value);

    // ---- physics body (ActorPhysics.cpp; joints in ActorJoint.cpp) ----
    // Shapes; each sets `changed`. Box and circle sizes are raised to at least 0.045; a
    // chain outline needs 4 vertices (the last repeats the first), else nothing else changes.
    void makeRectangleShape(float halfWidth, float halfHeight);
    void makeCircleShape(float radius, float size2);
    void makeChainShape(const Polygon& outline, float width);
    void setOutline(const Polygon& outline);
    // A value of 0 or less keeps the current one; re-makes a box or circle only.
    void setShapeSize(float width, float height);
    void disablePhysics();
    void switchToRayPhysics();
    // Destroys the body when no Box2D joint is attached to it.
    void releaseBodyIfUnjointed();
    // 0 for terrain, without mass and for shape kind 4, else `density`.
    float getEffectiveDensity() const;
    // Category and mask from the kind, id, collide flags and bridge; the group is kept.
    void computeCollisionFilter(b2Filter& filter) const;
    void updateCollisionFilters();
    // Joint records: addJoint takes the record, addJointRecord copies it. Neither builds
    // the Box2D joint; the next rebuild (or actorUpdateJoint) does.
    void addJoint(ActorJoint* record);
    void addJointRecord(const ActorJoint& record);
    void removeJoint(int32_t index);
    void removeJointsExcept(int32_t keepId);
    void rotateJointAngles(float turn);
    // Placement and motion.
    void setPosition(float newX, float newY);
    void setPositionClamped(float newX, float newY, bool setPrevious);
    void reattachToHolder();
    void setAngle(float radians);
    void setAngleDegrees(float degrees);
    void stopRotation();
    void setVelocity(double vx, double vy);
    double getVelocityX() const;
    double getVelocityY() const;
    void addForce(double fx, double fy);
    void addTimedForce(float fx, float fy, float seconds, bool fade);
    void applyImpulse(double ix, double iy, double px, double py);
    void putBodyToSleep();
    void wakeBody();
    void setBullet(bool on);
    void setFixedRotation(bool fixed);
    void setMovementAxis(bool on, float axisAngle);
    // After every physics step: position and angle from an active body, step movement.
    void syncFromBody();

    // ---- elevation and contacts (ActorElevation.cpp) ----
    float getElevation();
    void resetElevationCache();
    void setGroundElevation(float value);
    void setTouching(int32_t otherId, bool isTouching);
    void playCollisionSound(float speed);

    // ---- scene placement, culling and body-part nodes (ActorSceneNodes.cpp) ----
    void updateTransform(bool force);
    void updateViewCulling();
    void addToRenderLayer();
    void rebuildBodyPartNodes();
    void createBodyPartNode(LayeringSceneNode*& nodeSlot, LayeringSceneNode*& shadowSlot, BodyPart* part);
    float getBodyPartZOffset(const BodyPart* part) const;

    // ---- inventory (Inventory.cpp; ActorGiveItem is a free function) ----
    // Slots 0..150 are the bag (the player's pages p = 0..2 are p x 50 + 1 .. p x 50 + 50),
    // 151..200 the player's quick slots, 201 and above slots appended for other actors.
    // Slot arguments are pointers into `inventory`; operations that run scripts look the
    // slot up again by index afterwards, since a script may grow the list.
    // The inventory window's drag and drop (quick-slot links follow their stacks).
    void moveInventoryItem(int32_t from, int32_t to);
    void stackIntoInventoryPage(int32_t page, int32_t slot);
    int32_t getInventorySize() const { return static_cast<int32_t>(inventory.size()); }
    // The slot holding items at the index (a quick slot gives its linked slot); null when
    // none. A link that gives none is reset.
    InventorySlot* getInventorySlot(int32_t index);
    // From the last slot down, with carry-over; an emptied wielded stack passes the flag
    // on to another stack of its type or is unwielded.
    void removeItemsOfType(int32_t itemTypeId, int32_t count, double amount);
    // count 0: all; amount exactly -1: as much amount as items.
    void removeItemsFromSlot(InventorySlot* slot, int32_t count, double amount);
    void replaceSlotItemType(InventorySlot* slot, int32_t newItemTypeId);
    // Drops every droppable stack (no-drop and editor-only ones stay); true when anything
    // was dropped.
    bool dropAllItems(bool showNames);
    // x and y both kDropSpotSearch: a reachable spot near the actor is sought. A negative
    // count or amount drops all. The id of the (first) new item actor, -1.
    int32_t dropItemFromSlot(int32_t slotIndex, int32_t count, double dropX, double dropY, double amount);
    bool hasAnyItem() const;
    int32_t countItems(int32_t itemTypeId) const;
    bool hasItemOfType(int32_t itemTypeId) const;
    int32_t findItemSlot(int32_t itemTypeId) const;
    // Uses the item through ScriptItemsActivateItem; nothing for an empty slot.
    void activateItemInSlot(int32_t slotIndex, bool noSound, bool showMessages);
    void activateItemOfType(int32_t itemTypeId);
    // The id of the first body part after the root whose part number (slotNumber) is
    // `slot`; -1 when none.
    int32_t findBodyPartIdBySlot(int32_t slot) const;
    // A weapon not yet in the map is entered with 0.
    int32_t getSelectedAmmoIndex(int32_t weaponItemTypeId);
    std::unordered_map<int32_t, int32_t> getSelectedAmmoMap() const { return selectedAmmo; }
    void setSelectedAmmoMap(const std::unordered_map<int32_t, int32_t>& choices) { selectedAmmo = choices; }

    // ---- weapons and wielding (Weapons.cpp) ----
    // Signed radians between the turned-to angle and the direction of the aim point (may
    // wind smoothedAngle back by a full turn).
    double getAimAngleError();
    bool hasAmmoFor(int32_t weaponItemTypeId) const;
    bool meetsItemCondition(int32_t itemTypeId) const;
    // Bots only: the last wielded weapon slot; with wieldOneIfNone, wieldWeapon("") then.
    InventorySlot* getWieldedWeapon(bool wieldOneIfNone);
    // Bots only: "" for any weapon kind; the slot wielded, or null.
    InventorySlot* wieldWeapon(const std::string& kind);
    void wieldItem(InventorySlot* slot, bool withVisuals, bool showMessages);
    void unwieldItem(InventorySlot* slot, bool withVisuals);
    // The wield pictures in place: (item type id, body-part id), in the order they were
    // added. Runtime only; emptied when a record replaces the body.
    std::vector<std::pair<int32_t, int32_t>> wieldPictureParts;

    // ---- map scripts (ActorMapScripts.cpp) ----
    // Other actors are passed for the call only; queued actions keep the caller's id.
    // Draws one StartRandom script by weight and runs it (the actor as other actor).
    void runRandomStartScript();
    // The actor's start scripts, once per actor (`started`).
    void runStartScripts();
    // Advances the Timed scripts by the seconds and executes the waiting scripts: all of
    // them for an index of -1, else only the one at that index.
    void runScripts(float seconds, int32_t onlyWaitingIndex);
    // Queues the actions (held) or the else actions as a waiting script aimed at this
    // actor; with runNow its leading actions without a wait run before the call returns.
    void queueMapScriptActions(const MapScript& script, Actor* other, bool runNow, bool held);
    // One activation of the script at the index; true when it has just been used up.
    bool runMapScript(int32_t index, Actor* other);
    // Runs the Use and UseAsUI scripts with the user as the caller.
    void activateUseScripts(Actor* user);
    bool hasUseScript() const;
    bool hasUseAsUIScript() const;
    // Appends a new empty Use script for the script editor; its index.
    int32_t addMapScript();

    // ---- tags ----
    bool hasTag(const std::string& tag) const; // exact comparison
    // Appended unless present.
    void addTag(const std::string& tag);
    // The first equal tag goes.
    void removeTag(const std::string& tag);

    // ---- health, mana and the overlay (ActorHealth.cpp) ----
    // Variable 18 when above 0; else 0 without a race; else the race's defaultHealth x
    // (constitution x the mod's constitution multiplier + 1).
    double getMaxHealth() const;
    // 0 without a race; else the race's defaultMana + variable maxmana (33).
    double getMaxMana() const;
    // The height texts float at: the elevation plus the talk offset.
    float getTalkZ();
    // The height of the centre above the elevation, for sight tests.
    float getCenterHeight() const;
    // Label, floating text, speech bubble (which paces the speech lines) and, for bots,
    // name and health; nothing for a hidden actor.
    void drawOverlay(float frameSeconds);
    void toggleLabel() { labelOn = labelOn ? 0 : 1; }
    // Shows the label with the text macros expanded.
    void setLabelText(const std::string& text);
    void clearLabelText();
    // The opacity (0..1) is taken only when the time is longer than the time left.
    void showFloatingText(const std::string& text, float seconds, double opacity);

    // ---- skills (ActorSkills.cpp; GiveSkill is a free function) ----
    // learned cleared; the actor's stacks of the skill's items emptied.
    void forgetSkill(const std::string& name);
    void replaceSkill(const std::string& oldName, const std::string& newName);
    // Evaluates the skill's conditions; the new `unavailable` (false for an unknown skill).
    bool checkSkillConditions(ActorSkill& skill);
    // Uses the skill on the target; true when it ran. itemTypeId: the item the skill was
    // used through, or null when used directly.
    bool activateSkill(const std::string& name, Actor* target, const int32_t* itemTypeId);
    // Appends fresh slots until the index exists.
    void ensureInventorySize(int32_t index);

    // ---- sounds at the actor (ActorSounds.cpp) ----
    // 0 for an empty name; else the positional sound's id, -1 when it did not start.
    int32_t playSound(const std::string& name);
    void stopSound(const std::string& name);
    // A loop of that name still playing keeps playing and its id is returned.
    int32_t startLoopSound(const std::string& name);
    void stopLoopSound(const std::string& name);

    // ---- lights and texture replacements (ActorLights.cpp) ----
    void addAttachedLight(int32_t red, int32_t green, int32_t blue, uint8_t shadowFlag, int32_t bodyPartId,
                          double offsetX, double offsetY, double heightOffset, double radius);
    // The first light of those colours and shadow flag whose radius is within 0.01.
    void removeAttachedLight(int32_t red, int32_t green, int32_t blue, uint8_t shadowFlag, double radius);
    void clearAttachedLights() { attachedLights.clear(); }
    // The light of a light actor.
    DynamicLight getDynamicLight();
    // True when the list changed (the body-part textures must then be reloaded).
    bool setTextureReplacement(const std::string& from, const std::string& to);

    // ---- held actors (ActorHeld.cpp) ----
    // Places the held actors in the holder's frame; drops entries of vanished actors.
    void updateAttachments();

    // ---- dialogue, speech and attitudes (ActorDialogue.cpp) ----
    // Appends a copy with the id one above the highest (0 for none); that id.
    int32_t addDialogueNode(DialogueNode node);
    DialogueNode* getDialogueNode(int32_t nodeId);
    // Removes the node with its reply tree (unless its first flag is set) and every
    // reference to it.
    void removeDialogueNode(int32_t nodeId);
    // Queues a line (one "/" variant, a backslash and "n" as a line break, macros
    // expanded); a non-empty duplicate of a queued line is dropped.
    void say(SpeechLine line);
    bool isSpeaking() const;
    void removeFlaggedSpeechLines();
    double getRelationToSide(uint8_t sideNumber) const;
    void setRelationToSide(uint8_t sideNumber, bool propagate, double value);
    void setRelationGroup(const std::string& groupName) { relationGroup = groupName; }

    // ---- status effects, camera sources, physical settings (ActorStatus.cpp) ----
    void stun(float seconds);
    float getStunTime() const { return stunTime; }
    void setStunTime(float seconds, bool startEffect);
    void startStunEffect();
    void addPoison(float seconds, int32_t sourceId, double damagePerSecond);
    bool isPoisoned() const { return !poisonEntries.empty(); }
    void clearPoison() { poisonEntries.clear(); }
    void addHarmlessActor(int32_t actorId);
    bool isHarmlessActor(int32_t actorId) const;
    void removeHarmlessActor(int32_t actorId);
    bool isInvulnerable() const;
    int32_t getBlockedAttackCount() const;
    void setBlockedAttackCount(int32_t count);
    double getBlockedAttackTime() const;
    void setBlockedAttackTime(float seconds);
    void startCameraShake(float radius, double strength, float seconds);
    double getCameraShakeAt(double px, double py) const;
    void setCameraAngleArea(float inner, double areaAngle, double outer);
    uint8_t getSoundscape() const { return soundscapeId; }
    // A soundscape other than 0 registers the actor with the world as its source.
    void setSoundscape(uint8_t soundscape, float strength);
    void setPulse(float seconds, double frequency);
    // 0 the left image, 1 the right one; other values change nothing.
    void setFootStepImage(uint8_t which, const std::string& path);
    double getBounciness() const;
    void setBounciness(double value);
    void setDamping(float value);
    // The friction of the body's fixtures as they are now; not kept: a rebuilt body's
    // fixtures take the game's one friction again. A value that is not finite or below 0
    // changes nothing.
    void setFriction(float value);
    void setDensity(float value);
    double getMass() const;
    bool isTouching(uint32_t actorId) const;
    bool containsPoint(double px, double py) const;
    void freezeAngle();
    void setSelectedAmmo(int32_t weaponTypeId, int32_t index);
    bool followsPlayer() const;
    // Whether the world may hand the id to a new actor.
    bool canBeReleased() const;

    // ---- operations of other actor parts that creation and deletion use ----
    void endStun();
    void stopAllLoopSounds();
    void setColorTint(int32_t red, int32_t green, int32_t blue, float seconds);
    void detachFromHolder();
    void attachToHolder(int32_t newHolderId);
    void addAttachment(Actor& held, double offsetX, double offsetY, double angleOffset);
    void removeAttachment(Actor& held);

    // ---- per-frame update (ActorUpdate.cpp) ----
    // Timers, stun, brain, poison, skills, own scripts, forces on the body and ray physics.
    // A hidden actor is left as it is, its clock included.
    void update(float dt, double worldClock);
    // Bots: walk animation, footsteps and footprints, turning and hand pointing.
    void animateWalking(float dt);
    // Elevation easing, then the visual steps of the kind while the root node is in the scene.
    void updateVisuals(float dt);
    void updateDraggingSound(float dt);
    void updateRandomSound(float dt);
    void updateHighlight(float dt);
    void updateTint(float dt);
    void updateAttachedLights(float dt);
    void updateAlphaFade(float dt);
    // Puts the footprint object "objects/<name>.ob2" (else "objects/<name>") at the body
    // part with that part number, facing as the bot does.
    void placeFootprint(const std::string& footprintName, int32_t partNumber);
    void setAimX(double value) { aimX = value; }
    void setAimY(double value) { aimY = value; }
    // Shown over the bot for one second.
    void setAiStatusText(const std::string& text);
    // The timed speed factor and its seconds left.
    void setTimedValue(float factor, float seconds);
    // 0: no limit.
    void setProjectileRange(float distance) { projectileRange = distance; }
    // The root node hangs in the scene (the actor is in view).
    bool isInScene() const;

    // ---- ray physics (RayPhysics.cpp) ----
    // One straight step of a body-less actor by its stored velocity, tested against the
    // world's wall segments: knock-back, deflection or hit, facing, leaving the map.
    void server_update_rayPhysics(float dt);
};

// Teaches the skill (relearning keeps the cooldown); the player also gets the skill's item
// in a free quick slot. An unknown name is a developer-only error.
void GiveSkill(Actor* actor, const std::string& name, bool fromRace);
// Health as a fraction of the maximum health; 0 without a maximum.
double ActorGetHealthPercent(Actor* actor);
// Food heals a party member (the session's party needs) whose race eats and whose health
// fraction is below this share, while it has food, is not poisoned and is out of combat.
constexpr double kFoodHealingLimit = 0.99;
// Whether the actor's health comes back with the food it has now: its race (with
// substitution) eats and heals on food (foodConsumeSpeed and foodHealthRegenerateSpeed above
// 0), it has food, is not poisoned, is below kFoodHealingLimit and is not in a fight (its
// brain's isInCombat). The HUD's "(regenerating)" follows it: it holds exactly where the
// party's needs raise the health (they use the food of every race that eats, healing or not).
bool ActorHealsOnFood(Actor* actor);

// Constructs an actor of the kind for the current world. Only World::createActorInSlot
// calls it; the world then gives it its id with setId.
Actor* newActor(View* view, b2World* physicsWorld, int32_t type, double worldHalfSize);
// Destroys an actor in order (stun ended, brain, sounds, joints, parts, body, textures).
void deleteActor(Actor* actor);
// Existing actors (changed only by newActor and deleteActor).
extern int32_t liveActorCount;

// The id of a variable name: the name table (lower case), else the name's hash, cached.
int32_t getVariableIdentifier(const std::string& name);

// Adds a part made from the record under its parent; null (and nothing added) when the
// parent id names no part.
BodyPart* actor_add_body_part(Actor* actor, const BodyPartRecord& record);
// The texture of a path for the actor's parts (resolved, with the kind's fallback); the
// reference is held by the actor until it is deleted. Null for an empty path or when
// nothing could be loaded.
LoadedTexture* get_texture(Actor* actor, const std::string& path);
// (Re)builds the scene nodes of the part and its subtree.
void actor_update_body_part(Actor* actor, BodyPart* part);
// (Re)builds the physics body, its fixture and joints.
void ActorRecreatePhysics(Actor* actor);
// True when (x, y) lies outside the camera's visible world rectangle (CameraBounds)
// widened by `margin` on every side.
bool isOutsideVisibleArea(float x, float y, int32_t margin);
