// The catalogue's actions 128-191: joints between actors, physics settings, moving and
// turning actors, the session's travel, minimap and camera fields, feeding, removing and
// retyping named scripts, texts run on the actors around, item hand-overs, health and
// variables, persistent mod variables and the play-time report.
//
// Every handler keeps the one order: guards, then every parameter through the cursor, then
// clamps, then the effect. Effects that can run scripts (health loss, item use, texts run
// on other actors) come last, and loops that may run scripts look actors and slots up again
// by id or index at each step. Ids 131, 153 and 175 have no handler here (the action
// runner handles them itself).
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorMapScripts.h"
#include "actor/ActorRecord.h"
#include "actor/Inventory.h"
#include "combat/ActorReduceHealth.h"
#include "combat/Brain.h"
#include "combat/ScriptItems.h"
#include "content/ItemType.h"
#include "content/Quest.h"
#include "content/Side.h"
#include "content/Skill.h"
#include "engine/ByteStream.h"
#include "engine/GameLog.h"
#include "engine/ModConfig.h"
#include "engine/Options.h"
#include "engine/RandomGenerator.h"
#include "engine/TextHelpers.h"
#include "frontend/FeedbackForm.h"
#include "graphics/View.h"
#include "gui/FerrowsGUI.h"
#include "script/ScriptActivationType.h"
#include "script/ScriptCatalogue.h"
#include "script/ScriptCatalogueReads.h"
#include "script/ScriptDispatch.h"
#include "script/ScriptParameterCursor.h"
#include "script/ScriptRuntime.h"
#include "singleplayer/SinglePlayer.h"
#include "world/ActorGrid.h"
#include "world/World.h"

namespace actions128to191 {
namespace {

using namespace scriptcatalog;

// Upper bound of the random directions drawn by actions 138 and 151, so a draw covers one whole
// turn in radians.
constexpr double kFullTurnDouble = 6.2831854820251465; // 2 pi in single precision, widened
// The bisection of action 138 ends once its step falls below this.
constexpr double kSmallestStep = 0.03;
// Rounds of action 138's search: far past the doubles' precision of the step.
constexpr int kMaxMoveRounds = 80;
// Action 151 gives up after this many random points.
constexpr int32_t kPlacementTries = 1000;
// Action 167 draws this many times before it takes the first id.
constexpr int32_t kPlaceDraws = 20;
// Actors placed on another one stand this far beside it (two bodies never share a point).
constexpr float kBeside = 0.0001f;

// A number that is not finite becomes 0 before it reaches the physics or the session.
float finiteFloat(double value) {
    // Narrowing comes first so that a double beyond float range, such as 1e39, becomes infinity
    // here and then 0, rather than reaching the physics as infinity.
    const float narrowed = static_cast<float>(value);
    return std::isfinite(narrowed) ? narrowed : 0.0f;
}


// The skill actor: the target when it is a bot, else the player.
Actor* skillActor(const ScriptCall& call) { return isBot(call.target) ? &call.target : call.player; }

// `Actor::updateTransform` forced, and for the player the camera and movement at once.
void settleMove(Actor& actor) {
    // Forcing the update applies the new position at once instead of at the next tick; the player
    // alone also gets its movement and camera refreshed, which other actors do not need.
    actor.updateTransform(true);
    if (isPlayerActorId(actor.id)) getSinglePlayer().updatePlayerMovement(0.0f, true);
}

// ---- joints ----

// The two records of a joint: the higher-id actor holds the one with the flag clear (its
// Box2D joint is built from it), the lower-id actor the one with the flag set.
void addJointPair(Actor& a, Actor& b, ActorJoint record) {
    // Example: actors 7 and 3 give actor 7 a record with partner 3 and the flag clear, and actor 3
    // a record with partner 7 and the flag set. The two records differ only in these two fields.
    Actor& higher = a.id > b.id ? a : b;
    Actor& lower = a.id > b.id ? b : a;
    record.partnerId = static_cast<uint16_t>(lower.id);
    record.builtByPartner = 0;
    higher.addJointRecord(record);
    record.partnerId = static_cast<uint16_t>(higher.id);
    record.builtByPartner = 1;
    lower.addJointRecord(record);
}

// The other actor of a joint action: the caller for an id below 0, else the world's actor.
Actor* jointPartner(const ScriptCall& call, int32_t actorId) {
    // -1 and other negative ids mean the caller, which may be null; callers test the result before
    // use.
    return actorId < 0 ? call.caller : call.world.getActor(actorId);
}

// Null slots are skipped. Since addJointPair writes a record on both actors, looking on either one
// finds an existing link.
bool hasRecord(const Actor& holder, int32_t kind, int32_t partnerId) {
    for (const ActorJoint* record : holder.joints)
        if (record && record->kind == kind && static_cast<int32_t>(record->partnerId) == partnerId) return true;
    return false;
}

// Needs a caller. Length is clamped to 0..100 and frequency to -1000..1000 before they are stored,
// and a partner that is missing, bodiless or the target itself ends the action.
void distanceJoint(const ScriptCall& call) {
    if (!call.caller) return;
    double length = readNumber(call);
    double frequency = readNumber(call);
    Actor& target = call.target;
    if (!target.body) return;
    Actor* other = jointPartner(call, readInt(call));
    if (!other || !other->body || other == &target) return;
    length = clampNumber(length, 0.0, 100.0);
    frequency = clampNumber(frequency, -1000.0, 1000.0);
    Actor& higher = target.id > other->id ? target : *other;
    Actor& lower = target.id > other->id ? *other : target;
    // Initialize is given each actor's own position as its anchor, so the local anchors land on
    // the bodies' centres. The stored length is the script's, not the one Initialize measures.
    b2DistanceJointDef def;
    def.Initialize(higher.body, lower.body, b2Vec2(higher.x, higher.y), b2Vec2(lower.x, lower.y));
    ActorJoint record;
    record.kind = JointDistance;
    record.anchorAX = def.localAnchorA.x;
    record.anchorAY = def.localAnchorA.y;
    record.anchorBX = def.localAnchorB.x;
    record.anchorBY = def.localAnchorB.y;
    record.lengthOrAngle = finiteFloat(length);
    record.frequency = finiteFloat(frequency);
    // The id is kept because rebuilding the target's physics may change the world. The partner is
    // then looked up again rather than reused through the pointer.
    const int32_t otherId = other->id;
    addJointPair(target, *other, record);
    ActorRecreatePhysics(&target);
    if (Actor* again = call.world.getActor(otherId)) ActorRecreatePhysics(again);
}

void noCollisionLink(const ScriptCall& call) {
    Actor* other = getScriptActor(readInt(call));
    Actor& target = call.target;
    // A second link between the same pair is refused, so repeated calls add no duplicate records.
    if (!other || other == &target || hasRecord(target, JointNoCollision, other->id)) return;
    ActorJoint record;
    record.kind = JointNoCollision;
    addJointPair(target, *other, record);
    // Only the higher-id actor builds the Box2D joint from its record, so only its physics needs
    // rebuilding.
    ActorRecreatePhysics(target.id > other->id ? &target : other);
}

// Rotate joints (action 161) and welds (action 180): anchor by mode, Box2D's set-up with
// the higher-id body first; any other mode leaves anchors and angle at 0.
void angleJoint(const ScriptCall& call, int32_t kind, double offset, int32_t actorId, int32_t mode) {
    // Mode 0 anchors at the midpoint of the two actors, 1 at the target, and 2 at the partner. For
    // example, a target at (0,0) and a partner at (4,2) give mode 0 the anchor (2,1).
    Actor& target = call.target;
    Actor* other = jointPartner(call, actorId);
    if (!target.body || !other || !other->body || other == &target) return;
    Actor& higher = target.id > other->id ? target : *other;
    Actor& lower = target.id > other->id ? *other : target;
    ActorJoint record;
    record.kind = kind;
    if (mode >= 0 && mode <= 2) {
        b2Vec2 anchor(0.5f * (target.x + other->x), 0.5f * (target.y + other->y));
        if (mode == 1) anchor = b2Vec2(target.x, target.y);
        if (mode == 2) anchor = b2Vec2(other->x, other->y);
        b2Vec2 localA, localB;
        float angle = 0.0f;
        // Both joint types are filled with the higher-id body as A, matching the record that
        // addJointPair leaves on the higher-id actor.
        if (kind == JointWeld) {
            b2WeldJointDef def;
            def.Initialize(higher.body, lower.body, anchor);
            localA = def.localAnchorA;
            localB = def.localAnchorB;
            angle = def.referenceAngle;
        } else {
            b2RevoluteJointDef def;
            def.Initialize(higher.body, lower.body, anchor);
            localA = def.localAnchorA;
            localB = def.localAnchorB;
            angle = def.referenceAngle;
        }
        record.anchorAX = localA.x;
        record.anchorAY = localA.y;
        record.anchorBX = localB.x;
        record.anchorBY = localB.y;
        record.lengthOrAngle = angle;
    }
    // The offset is added on top of Box2D's reference angle. For a mode outside 0..2 the stored
    // angle is the offset alone.
    record.lengthOrAngle = finiteFloat(record.lengthOrAngle + offset);
    const int32_t otherId = other->id;
    addJointPair(target, *other, record);
    ActorRecreatePhysics(&target);
    if (Actor* again = call.world.getActor(otherId)) ActorRecreatePhysics(again);
}

void rotateJoint(const ScriptCall& call) {
    if (!call.caller) return;
    // Degrees are read and turned into radians. An offset that is not finite becomes 0 below, so
    // the joint still forms.
    const double offset = readNumber(call) * kDegreesToRadians;
    const int32_t actorId = readInt(call);
    const int32_t mode = readInt(call);
    angleJoint(call, JointRevolute, std::isfinite(offset) ? offset : 0.0, actorId, mode);
}

void weld(const ScriptCall& call) {
    if (!call.caller || !call.target.body) return;
    // A weld always anchors at the midpoint (mode 0) and adds no angle.
    angleJoint(call, JointWeld, 0.0, readInt(call), 0);
}

// Removes every weld touching the target: first its own records, then every other actor's record
// whose partner is the target.
void removeWelds(const ScriptCall& call) {
    Actor& target = call.target;
    // Walks backwards so that removing index i leaves the indices still to visit unchanged.
    for (int32_t i = static_cast<int32_t>(target.joints.size()) - 1; i >= 0; --i)
        if (target.joints[static_cast<size_t>(i)]->kind == JointWeld) target.removeJoint(i);
    for (Actor* other : call.world.actors) {
        if (!other || other == &target) continue;
        for (int32_t i = static_cast<int32_t>(other->joints.size()) - 1; i >= 0; --i) {
            const ActorJoint* record = other->joints[static_cast<size_t>(i)];
            if (record->kind == JointWeld && static_cast<int32_t>(record->partnerId) == target.id)
                other->removeJoint(i);
        }
    }
}

// ---- physics settings ----

void setInvulnerable(const ScriptCall& call) {
    // Only bots can be made invulnerable; other targets ignore the action, and their flag is left
    // unread.
    if (!isBot(call.target)) return;
    call.target.invulnerable = readFlag(call) ? 1 : 0;
}

void disablePhysics(const ScriptCall& call) { call.target.disablePhysics(); }

void setDampingAction(const ScriptCall& call) {
    const double damping = readNumber(call);
    if (!std::isfinite(damping)) return; // never handed to the physics engine
    call.target.setDamping(static_cast<float>(damping));
}

void mayRotate(const ScriptCall& call) {
    const bool rotate = readFlag(call);
    // The script's flag says whether turning is allowed, so fixed rotation is its opposite. The
    // rebuild applies it to the body.
    call.target.setFixedRotation(!rotate);
    ActorRecreatePhysics(&call.target);
}

void movementAxis(const ScriptCall& call) {
    const bool on = readFlag(call);
    const double angle = readNumber(call) * kDegreesToRadians;
    // A non-finite angle reaches the axis as 0.
    call.target.setMovementAxis(on, finiteFloat(angle));
    ActorRecreatePhysics(&call.target);
}

void physicsShape(const ScriptCall& call) {
    // All seven parameters are read before any is used, keeping the cursor in step whatever the
    // values. Shape 0 builds a circle, 1 a rectangle, and any other value keeps the current shape.
    const int32_t shape = readInt(call);
    const double sizeA = readNumber(call);
    const double sizeB = readNumber(call);
    const bool draggable = readFlag(call);
    const double density = readNumber(call);
    const double damping = readNumber(call);
    const double friction = readNumber(call);
    Actor& target = call.target;
    target.draggable = draggable ? 1 : 0;
    // Damping and density that are not finite are skipped and leave the old values. Both sizes
    // must be finite for the shape to change.
    if (std::isfinite(damping)) target.setDamping(static_cast<float>(damping));
    target.setFriction(static_cast<float>(friction)); // the rebuild below gives the fixtures the game's friction again
    if (std::isfinite(density)) target.setDensity(static_cast<float>(density));
    if (std::isfinite(sizeA) && std::isfinite(sizeB)) {
        if (shape == 0) target.makeCircleShape(static_cast<float>(sizeA), static_cast<float>(sizeB));
        else if (shape == 1) target.makeRectangleShape(static_cast<float>(sizeA), static_cast<float>(sizeB));
    }
    ActorRecreatePhysics(&target);
}

// ---- moves ----

void moveAlong(const ScriptCall& call) {
    const double distance = readNumber(call);
    const double angle = readNumber(call) * kDegreesToRadians;
    const bool ignoreWalls = readFlag(call);
    const int32_t mode = readInt(call);
    Actor& target = call.target;
    // Mode 0 turns the angle relative to the target's facing, mode 1 replaces it with a random
    // direction, and any other mode takes the angle as absolute.
    double direction = angle;
    if (mode == 0) direction = target.getAngle() + angle;
    else if (mode == 1) direction = randomDouble(0.0, kFullTurnDouble);
    const double offsetX = std::cos(direction) * distance;
    const double offsetY = std::sin(direction) * distance;
    if (!std::isfinite(offsetX) || !std::isfinite(offsetY)) return;
    const double startX = target.x;
    const double startY = target.y;
    double endX = startX + offsetX;
    double endY = startY + offsetY;
    const auto isFree = [&](double x, double y) {
        return call.world.isLineFree(static_cast<float>(startX), static_cast<float>(startY), static_cast<float>(x),
                                     static_cast<float>(y), &target, true, true, nullptr, false, false);
    };
    // Example with a wall at 60% of the way: 0.5 is free, so 0.75 is tried and is blocked. Then
    // 0.625 is blocked, 0.5625 is free (step 0.03125, still at least 0.03), and 0.59375 is free.
    // The step 0.015625 is now below 0.03, so the target ends at 0.59375 of the offset.
    if (!ignoreWalls && !isFree(endX, endY)) {
        // Halving search for a free point short of the wall: a blocked line steps back, a
        // free one forward, and the search ends at a free point once the step is small.
        // Past that, a blocked line goes on stepping back toward the last free point, which
        // the halved steps reach within the doubles' precision. Without any free point (the
        // target stands on a wall line) the rounds run out and the target stays.
        double fraction = 0.5;
        double step = 0.25;
        bool found = false;
        // A free point always replaces the kept end point. A blocked point never does, so the
        // result is the last free fraction tested.
        for (int round = 0; round < kMaxMoveRounds; ++round) {
            const double x = startX + fraction * offsetX;
            const double y = startY + fraction * offsetY;
            if (isFree(x, y)) {
                found = true;
                endX = x;
                endY = y;
                if (step < kSmallestStep) break;
                fraction += step;
            } else {
                fraction -= step;
            }
            step *= 0.5;
        }
        if (!found) return;
    }
    target.setPosition(static_cast<float>(endX), static_cast<float>(endY));
    // The body is woken so that the physics takes up the new place instead of leaving a sleeping
    // body where it was.
    target.wakeBody();
    settleMove(target);
}

void moveBy(const ScriptCall& call) {
    const double dx = readNumber(call);
    const double dy = readNumber(call);
    Actor& target = call.target;
    const double x = target.x + dx;
    const double y = target.y + dy;
    // The sums are tested after narrowing to float, the precision the position is kept in, so a
    // value that overflows only as a float is refused too.
    if (!std::isfinite(static_cast<float>(x)) || !std::isfinite(static_cast<float>(y))) return;
    target.setPosition(static_cast<float>(x), static_cast<float>(y));
    target.wakeBody();
    settleMove(target);
}

void placeAroundActor(const ScriptCall& call) {
    Actor* around = getScriptActor(readInt(call));
    // Both distances are clamped to 0..10000. A candidate point is accepted only if the path
    // finder can reach it from the centre actor; after 1000 refused points the target stays where
    // it was.
    const double minimum = clampNumber(readNumber(call), 0.0, 10000.0);
    const double maximum = clampNumber(readNumber(call), 0.0, 10000.0);
    if (!around || !std::isfinite(minimum) || !std::isfinite(maximum)) return;
    const float fromX = around->x;
    const float fromY = around->y;
    for (int32_t i = 0; i < kPlacementTries; ++i) {
        const double angle = randomDouble(0.0, kFullTurnDouble);
        const double distance = randomDouble(minimum, maximum);
        // The point lies at the drawn distance and angle from the centre actor's position, which
        // was captured once before the loop.
        const float x = static_cast<float>(fromX + std::cos(angle) * distance);
        const float y = static_cast<float>(fromY + std::sin(angle) * distance);
        if (!call.world.pathFinder.isReachable(fromX, fromY, x, y)) continue;
        call.target.setPosition(x, y);
        settleMove(call.target);
        return;
    }
}

void faceAngle(const ScriptCall& call) {
    const double angle = readNumber(call) * kDegreesToRadians;
    if (!std::isfinite(angle)) return;
    // The angle is stored negated, so the script's degrees run the opposite way to the body's
    // angle. turnBy below adds its amount without negating it.
    call.target.setAngle(static_cast<float>(-angle));
    call.target.updateTransform(true);
}

void turnBy(const ScriptCall& call) {
    const double angle = readNumber(call) * kDegreesToRadians;
    const double facing = call.target.getAngle() + angle;
    // As in moveBy, the sum is checked at float precision before it is stored.
    if (!std::isfinite(static_cast<float>(facing))) return;
    call.target.setAngle(static_cast<float>(facing));
    call.target.updateTransform(true);
}

void playerToActor(const ScriptCall& call) {
    Actor* actor = getScriptActor(readInt(call));
    Actor* player = call.player;
    if (!player || !actor) return;
    // Followers are gathered after the player has its new position and before the transform and
    // movement are refreshed.
    player->setPosition(actor->x, actor->y);
    getSinglePlayer().gatherFollowers();
    player->updateTransform(true);
    getSinglePlayer().updatePlayerMovement(0.0f, true);
}

void onePlaceOfEight(const ScriptCall& call) {
    int32_t ids[8];
    // All eight ids are read first so that the cursor passes every parameter. Draws that hit -1
    // are skipped.
    for (int32_t& id : ids) id = readInt(call);
    // If all 20 draws land on -1, the first id is used whatever its value. randomInt(...) % 8
    // keeps the index within 0..7.
    int32_t taken = ids[0];
    for (int32_t i = 0; i < kPlaceDraws; ++i) {
        const int32_t drawn = ids[randomInt(0, 8) % 8];
        if (drawn != -1) {
            taken = drawn;
            break;
        }
    }
    Actor* actor = getScriptActor(taken);
    if (!actor) return;
    // The small x offset keeps the two bodies from sharing a point.
    call.target.setPosition(actor->x + kBeside, actor->y);
    settleMove(call.target);
}

void actorOntoTarget(const ScriptCall& call) {
    Actor* actor = getScriptActor(readInt(call));
    if (!actor) return;
    actor->setPosition(call.target.x + kBeside, call.target.y);
    settleMove(*actor);
}

// ---- the session ----

void travelAllowed(const ScriptCall& call) { getSinglePlayer().travelAllowed = readFlag(call) ? 1 : 0; }
void minimapEnabled(const ScriptCall& call) { getSinglePlayer().minimapVisible = readFlag(call) ? 1 : 0; }
void revealWhileWalking(const ScriptCall& call) { getSinglePlayer().minimapRevealOn = readFlag(call) ? 1 : 0; }
void returnToTitle(const ScriptCall&) { getSinglePlayer().returnToTitle = 1; }
// The camera follows the target's id, not a pointer to it.
void cameraActor(const ScriptCall& call) { getSinglePlayer().cameraActorId = call.target.id; }

void cameraRate(const ScriptCall& call) {
    const double rate = readNumber(call);
    const int32_t mode = readInt(call);
    // The rate is stored without a finiteness test or clamp, and the mode is stored exactly as
    // read.
    getSinglePlayer().cameraSpeed = static_cast<float>(rate);
    getSinglePlayer().cameraSpeedUnlimited = mode;
}

void cameraHeight(const ScriptCall& call) { getSinglePlayer().cameraHeightOverride = static_cast<float>(readNumber(call)); }

void revealMinimap(const ScriptCall& call) {
    const double radius = readNumber(call);
    // Positions become minimap fractions: x / (2 * map size) + 0.5. For a map size of 500 and x =
    // 250 this gives 0.75. A map size that is zero, negative or not a number stops the action.
    const double halfSpan = 2.0 * call.world.getMapSize();
    FerrowsGUI* gui = getSinglePlayer().gui;
    if (!gui || !(halfSpan > 0.0)) return;
    gui->revealMinimap(static_cast<float>(call.target.x / halfSpan + 0.5),
                       static_cast<float>(call.target.y / halfSpan + 0.5), static_cast<float>(radius));
}

void timeScale(const ScriptCall& call) {
    const double scale = readNumber(call);
    const double seconds = readNumber(call);
    const bool endEarly = readFlag(call);
    const std::string text = readText(call);
    // All four parameters go to the session unchecked; startTimeScale decides how they are used.
    getSinglePlayer().startTimeScale(scale, static_cast<float>(seconds), endEarly, text);
}

void itemTutorial(const ScriptCall& call) {
    const std::string name = readText(call);
    // An empty name clears the tutorial (-1). An unknown name is reported and leaves the current
    // tutorial as it is.
    if (name.empty()) {
        getSinglePlayer().tutorialItemType = -1;
        return;
    }
    const int32_t itemTypeId = InfoHandler::getItemTypeIdByName(name);
    if (itemTypeId < 0) {
        reportError("showItemTutorial: unknown item type: " + name, false);
        return;
    }
    getSinglePlayer().tutorialItemType = itemTypeId;
}

void cameraShake(const ScriptCall& call) {
    // Radius is clamped to 0..10000 and duration to 0..100000 seconds; strength is passed on
    // unclamped.
    const double radius = clampNumber(readNumber(call), 0.0, 10000.0);
    const double strength = readNumber(call);
    const double seconds = clampNumber(readNumber(call), 0.0, 100000.0);
    call.target.startCameraShake(static_cast<float>(radius), strength, static_cast<float>(seconds));
}

void cameraAngleArea(const ScriptCall& call) {
    // The angle is clamped to 0..30 degrees and the inner radius to 0..10000. The outer radius is
    // capped at 10000 and never ends below the inner one: inner 50 with outer 20 gives outer 50.
    const double angle = clampNumber(readNumber(call), 0.0, 30.0);
    const double inner = clampNumber(readNumber(call), 0.0, 10000.0);
    double outer = readNumber(call);
    if (outer > 10000.0) outer = 10000.0;
    if (!(outer >= inner)) outer = inner; // also for a number that is not one
    call.target.setCameraAngleArea(static_cast<float>(inner), angle * kDegreesToRadians, outer);
}

void setMusic(const ScriptCall& call) {
    const std::string name = readText(call);
    // Music goes to the current world, which may differ from the call's world, and nothing happens
    // without one.
    if (World* world = currentWorld) world->setMusic(name);
}

void playerSwitch(const ScriptCall& call) {
    // Only an actor with a brain can become the player.
    if (!call.target.getBrain()) return;
    getSinglePlayer().setPlayer(&call.target);
}

// ---- mod variables ----

enum class ModChange { Set, Add, Multiply };

// Variables are kept per active mod id. Set stores the number, Add and Multiply combine it with
// the stored value: a stored 3 multiplied by 2 becomes 6.
void changeModVariable(const ScriptCall& call, ModChange how) {
    const std::string name = readText(call);
    const double number = readNumber(call);
    Options& options = getOptions();
    const int32_t modId = getModConfig().activeMod.id;
    double value = number;
    if (how == ModChange::Add) value = options.getModVariable(modId, name) + number;
    else if (how == ModChange::Multiply) value = options.getModVariable(modId, name) * number;
    options.setModVariable(modId, name, value);
}

// ---- scripts ----

// An activation type by name; "Never" only for the exact name, any other name that gives
// "Never" is a misspelt one and reported with `entry`.
bool activationTypeOrReport(const std::string& name, const char* entry, int32_t& type) {
    type = getScriptActivationType(name);
    if (type == kActivationNever && name != "Never") {
        reportError(std::string(entry) + ": script activation type not found: " + name, false);
        return false;
    }
    return true;
}

void feedNamedScript(const ScriptCall& call) {
    const std::string name = readText(call);
    const std::string typeName = readText(call);
    const int32_t runs = readInt(call);
    double minimum = readNumber(call);
    double maximum = readNumber(call);
    // The negated tests also catch numbers that are not numbers. For example, minimum 0 and
    // maximum 0.05 become 0.1 and 0.1.
    if (!(minimum >= 0.1)) minimum = 0.1;
    if (!(maximum >= minimum)) maximum = minimum;
    int32_t type = 0;
    // A misspelt type is reported and nothing is fed. The other parameters have already been read,
    // so the cursor stays in step.
    if (!activationTypeOrReport(typeName, "feedScript", type)) return;
    feedScript(call.target, name, type, runs, static_cast<float>(minimum), static_cast<float>(maximum));
}

void removeScriptsByName(const ScriptCall& call) {
    const std::string name = readText(call);
    std::vector<MapScript>& scripts = call.target.mapScripts;
    // Only exact name matches are removed, all of them, and the remaining scripts keep their
    // order.
    scripts.erase(std::remove_if(scripts.begin(), scripts.end(),
                                 [&](const MapScript& script) { return script.name == name; }),
                  scripts.end());
}

void retypeScripts(const ScriptCall& call) {
    const std::string prefix = readText(call);
    const std::string typeName = readText(call);
    int32_t type = 0;
    if (!activationTypeOrReport(typeName, "changeScriptActivationType", type)) return;
    // Every script whose name starts with the prefix takes the new type; the rest keep theirs.
    for (MapScript& script : call.target.mapScripts)
        if (startsWith(script.name, prefix)) script.activationType = type;
}

void runTextAround(const ScriptCall& call) {
    const double radius = clampNumber(readNumber(call), 0.0, 10000.0);
    const std::string text = readText(call);
    const bool bots = readFlag(call);
    const bool objects = readFlag(call);
    const bool items = readFlag(call);
    World& world = call.world;
    Actor& target = call.target;
    // Collected by id first: a text may move or remove any of them.
    std::vector<int32_t> ids;
    const auto collect = [&](int32_t layer) {
        for (Actor* actor : world.getActorsInRadius(layer, target.x, target.y, static_cast<float>(radius), &target))
            if (actor) ids.push_back(actor->id);
    };
    // Each flag adds one grid layer, bots first, then objects, then items, and the texts run in
    // that order.
    if (bots) collect(ActorGrid::kLayerBots);
    if (objects) collect(ActorGrid::kLayerObjects);
    if (items) collect(ActorGrid::kLayerItems);
    const int32_t targetId = target.id;
    for (int32_t id : ids) {
        Actor* actor = world.getActor(id);
        // The target is passed again through a fresh lookup, so a text that removed it hands the
        // following actors a null instead of a stale pointer.
        if (actor) runScriptText(*actor, text, world.getActor(targetId));
    }
}

void runTextOnTarget(const ScriptCall& call) {
    const std::string text = readText(call);
    // The caller, which may be null, is handed on as the other actor of the text.
    runScriptText(call.target, text, call.caller);
}

// ---- items and skills ----

void removeItems(const ScriptCall& call) {
    const std::string name = readText(call);
    const int32_t count = readInt(call);
    // Counts of zero or below end the action before the name is looked up.
    if (count <= 0) return;
    const int32_t itemTypeId = itemTypeOrReport(name, "removeBotItem");
    if (itemTypeId < 0) return;
    // Items are removed only when the target holds at least the count; otherwise nothing is taken.
    if (call.target.countItems(itemTypeId) >= count) call.target.removeItemsOfType(itemTypeId, count, count);
}

void setItemCount(const ScriptCall& call) {
    const std::string name = readText(call);
    const int32_t count = readInt(call);
    if (count <= 0) return;
    const int32_t itemTypeId = itemTypeOrReport(name, "setObjectItemCount");
    if (itemTypeId < 0) return;
    Actor& target = call.target;
    // The holding is moved to the count both ways: holding 5 with count 3 removes 2, and holding 1
    // with count 3 gives 2. A count of 0 cannot empty a holding, because zero returns above.
    const int32_t held = target.countItems(itemTypeId);
    if (held > count) target.removeItemsOfType(itemTypeId, held - count, held - count);
    else if (held < count) ActorGiveItem(&target, itemTypeId, count - held, -1, true, false, -1, count - held, 0.0);
}

void replaceItemType(const ScriptCall& call) {
    const std::string oldName = readText(call);
    const std::string newName = readText(call);
    const int32_t oldId = InfoHandler::getItemTypeIdByName(oldName);
    // Both names must resolve before any slot changes, so a bad second name leaves the inventory
    // untouched.
    if (oldId < 0) {
        reportError("ERROR: Script: Give Item: no such item as " + oldName + "\n", false);
        return;
    }
    const int32_t newId = InfoHandler::getItemTypeIdByName(newName);
    if (newId < 0) {
        reportError("ERROR: Script: Give Item: no such item as " + newName + "\n", false);
        return;
    }
    Actor& target = call.target;
    for (size_t i = 0; i < target.inventory.size(); ++i) {
        InventorySlot& slot = target.inventory[i];
        // Empty slots keep their old type; every slot with items takes the new one.
        if (slot.itemTypeId == oldId && slot.count > 0) target.replaceSlotItemType(&slot, newId);
    }
}

void useSkill(const ScriptCall& call) {
    // Skills act on the target when it is a bot and on the player otherwise. The player may be
    // null, which ends the action before the name is read.
    Actor* actor = skillActor(call);
    if (!actor) return;
    const std::string name = readText(call);
    const Skill* skill = InfoHandler::getSkill(name);
    if (!skill) {
        reportError("activateSkill: Skill not found: " + name, false);
        return;
    }
    // A noncombat skill fires at once on the actor itself. Any other skill is queued on the brain,
    // and an actor without a brain gets nothing.
    if (skill->noncombat) {
        actor->activateSkill(skill->name, actor, nullptr);
        return;
    }
    if (Brain* brain = actor->getBrain()) brain->queueSkill(skill->name);
}

void replaceSkill(const ScriptCall& call) {
    Actor* actor = skillActor(call);
    if (!actor) return;
    const std::string oldName = readText(call);
    const std::string newName = readText(call);
    actor->replaceSkill(oldName, newName);
}

void wieldAllWieldables(const ScriptCall& call) {
    // The player must exist even though only the target's items are used.
    if (!call.player) return;
    const int32_t targetId = call.target.id;
    // Item use may run scripts: the target and its list are looked up again at each slot.
    for (size_t i = 0;; ++i) {
        Actor* target = call.world.getActor(targetId);
        if (!target || i >= target->inventory.size()) return;
        const InventorySlot& slot = target->inventory[i];
        // Empty and already wielded slots are skipped, and so are items with no wield slot.
        if (slot.count < 1 || slot.wielded) continue;
        const ItemType* itemType = InfoHandler::getItemType(slot.itemTypeId);
        if (!itemType || itemType->wieldSlot.empty()) continue;
        ScriptItemsActivateItem(target, static_cast<int32_t>(i), false, false, false);
    }
}

void handItemsToPlayer(const ScriptCall& call) {
    if (!call.player) return;
    const int32_t targetId = call.target.id;
    const int32_t playerId = call.player->id;
    for (size_t i = 0;; ++i) {
        Actor* target = call.world.getActor(targetId);
        Actor* player = call.world.getActor(playerId);
        if (!target || !player || i >= target->inventory.size()) return;
        // The slot is copied by value because giving the items may run scripts and change the
        // target's inventory.
        const InventorySlot slot = target->inventory[i];
        // Slots marked no-drop stay with the target.
        if (slot.count <= 0 || slot.noDrop) continue;
        ActorGiveItem(player, slot.itemTypeId, slot.count, -1, false, false, -1, slot.amount, 0.0);
        // The slot is emptied only after the give, through a fresh lookup, and only if index i
        // still exists.
        if (Actor* again = call.world.getActor(targetId))
            if (i < again->inventory.size()) again->inventory[i].count = 0;
    }
}

void dropAll(const ScriptCall& call) { call.target.dropAllItems(false); }

// ---- health and variables ----

void changeHealthTo(const ScriptCall& call, double value) {
    Actor& target = call.target;
    HealthChange change;
    // The health loss is current minus wanted: health 80 set to 50 reduces by 30. A wanted value
    // above the current one gives a negative amount. Difficulty is not applied.
    change.amount = target.getVariable(VarHealth) - value;
    change.hitX = target.x;
    change.hitY = target.y;
    change.applyDifficulty = false;
    change.quiet = false;
    ActorReduceHealth(target, call.caller, change);
}

void healthShare(const ScriptCall& call) {
    const double percent = readNumber(call);
    Actor& target = call.target;
    // Example: health 80, maximum 100, percent 50 give 50 as the goal, so 30 is lost. An amount of
    // zero or one that is not finite skips the health change.
    const double amount = target.getVariable(VarHealth) - target.getMaxHealth() * percent * 0.01;
    if (amount == 0.0 || !std::isfinite(amount)) return;
    changeHealthTo(call, target.getMaxHealth() * percent * 0.01);
}

void randomVariable(const ScriptCall& call) {
    const std::string name = readText(call);
    const double minimum = readNumber(call);
    const double maximum = readNumber(call);
    const double value = randomDouble(minimum, maximum);
    const int32_t variableId = getVariableIdentifier(name);
    // Health goes through changeHealthTo so it takes the health-loss path; any other variable is
    // set directly.
    if (variableId == VarHealth) {
        changeHealthTo(call, value);
        return;
    }
    call.target.setVariable(variableId, value);
}

// ---- brains ----

void extendIdle(const ScriptCall& call) {
    if (!isBot(call.target)) return;
    const double seconds = readNumber(call);
    // Only bots with a brain extend their pause; the seconds are passed on unchecked.
    if (Brain* brain = call.target.getBrain()) brain->extendIdlePause(static_cast<float>(seconds));
}

struct EnemySearch {
    World* world;
    Actor* target;
};

bool isReachableEnemy(Actor* bot, void* userData) {
    const EnemySearch& search = *static_cast<const EnemySearch*>(userData);
    const Actor& target = *search.target;
    // Dead bots and health values that are not numbers fail here.
    if (!(bot->getVariable(VarHealth) > 0.0)) return false;
    if (!search.world->pathFinder.isReachable(bot->x, bot->y, target.x, target.y)) return false;
    // Hostility in either direction is enough: a negative relation from the bot to the target's
    // side, or from the target to the bot's side.
    return bot->getRelationToSide(target.side) < 0.0 || target.getRelationToSide(bot->side) < 0.0;
}

void attackNearestEnemy(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    const double radius = clampNumber(readNumber(call), 0.0, 10000.0);
    EnemySearch search{&call.world, &call.target};
    // The search is limited to the bots layer within the clamped radius and uses the predicate
    // above, with the world and target passed through the user data.
    Actor* enemy = call.world.findNearestActor(ActorGrid::kLayerBots, isReachableEnemy, &search, call.target.x,
                                               call.target.y, radius);
    if (!enemy) return;
    // Tasks are cleared only once an enemy is found, so a failed search leaves the brain's current
    // work alone.
    brain->clearTasks();
    brain->addTask(TaskAttackMelee, enemy, 0.0f, 0.0f, 0.0f, false);
}

void talkTo(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    // The flag defaults to true when the script leaves it out. False resets the talk cooldown
    // before the interaction opens.
    const bool keepCooldown = readFlag(call, true);
    if (!keepCooldown) brain->setTalkCooldown(0.0f);
    getSinglePlayer().setInteractionTarget(call.target.id);
}

void changeSide(const ScriptCall& call) {
    if (!call.target.getBrain()) return;
    const std::string name = readText(call);
    const uint8_t side = InfoHandler::getSideIndex(name);
    Actor& target = call.target;
    target.side = side;
    const Side* record = InfoHandler::getSide(side);
    if (!record) return;
    // The side's relation table is copied onto the target. Indices stop at 256 because sides are
    // one-byte indices.
    const std::vector<float> relations = record->relations;
    for (size_t i = 0; i < relations.size() && i < 256; ++i)
        target.setRelationToSide(static_cast<uint8_t>(i), true, relations[i]);
}

void evade(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    const int32_t actorId = readInt(call);
    const double distance = readNumber(call);
    const double seconds = readNumber(call);
    // Current tasks are cleared before the evasion starts.
    brain->clearTasks();
    brain->evadeActor(actorId, static_cast<float>(seconds), static_cast<float>(distance));
}

void scanWhileBusy(const ScriptCall& call) {
    Brain* brain = call.target.getBrain();
    if (!brain) return;
    brain->scanWhileBusy = readFlag(call) ? 1 : 0;
}

void harmlessActor(const ScriptCall& call) {
    if (!isBot(call.target)) return;
    const int32_t actorId = readInt(call);
    const bool add = readFlag(call);
    if (!add) {
        call.target.removeHarmlessActor(actorId);
        return;
    }
    // -1 names the player: its id goes into the list, since no attacker has the id -1.
    if (Actor* actor = getScriptActor(actorId)) call.target.addHarmlessActor(actor->id);
}

void addPathNode(const ScriptCall& call) {
    const double dx = readNumber(call);
    const double dy = readNumber(call);
    // The node is placed at an offset from the target's position, and a point that is not finite
    // as a float is dropped.
    const float x = static_cast<float>(call.target.x + dx);
    const float y = static_cast<float>(call.target.y + dy);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    call.world.pathFinder.addNode(x, y);
}

// ---- copies ----

void copyTarget(const ScriptCall& call) {
    const int32_t placeId = readInt(call);
    Actor& target = call.target;
    ByteStream record;
    // The target is written to a byte stream and read back into a new actor, so the copy takes
    // every field that the serializer writes.
    actorSerialize(target, record);
    World* world = currentWorld;
    if (!world) return;
    Actor* copy = world->createActor(0, false);
    if (!copy) return; // the world refused: nothing is copied
    record.resetReadPosition();
    // A record that fails to read removes the half-built copy.
    if (unserialize(*copy, record, true) != RecordReadResult::Done) {
        world->removeActor(copy);
        return;
    }
    // Waiting scripts are cleared only when the running script is the target's own.
    if (call.owner == &target) copy->waitingScripts.clear();
    while (!copy->joints.empty()) copy->removeJoint(static_cast<int32_t>(copy->joints.size()) - 1);
    copy->detachFromHolder();
    copy->attachments.clear();
    // Without a place actor the copy stays at the target's position taken from the record.
    if (Actor* place = getScriptActor(placeId)) {
        copy->setPosition(place->x, place->y);
        copy->updateTransform(true);
    }
    // The copy is handed to the world last, once it is fully adjusted.
    WorldHandleLoadedActor(copy);
}

// ---- the play-time report ----

void playTimeReport(const ScriptCall& call) {
    View* view = call.world.view;
    if (!view) return;
    // Seconds are split into whole hours and minutes: 9000 seconds gives 2 hours 30 minutes.
    const int64_t seconds = static_cast<int64_t>(getSinglePlayer().getPlayTime());
    const std::string hours = std::to_string(seconds / 3600);
    const std::string minutes = std::to_string((seconds % 3600) / 60);
    // Declining the first box ends the report before anything else is asked.
    if (!view->messageBox("Statistical disturbance",
                          "According to your save file (not counting any reloads), it took you at least " + hours +
                              " hours " + minutes +
                              " minutes to get this far. In the interest of knowing how long it usually takes to "
                              "play the game, is it ok to send your play time to the developers?",
                          false))
        return;
    const bool first = view->messageBox("First time?", "Is this your first playthrough of the game?", false);
    int32_t completed = 0;
    // The quest table is copied before the loop. Quests are looked up without starting them, and a
    // missing state counts as not completed.
    const std::vector<Quest> quests = questTable;
    for (const Quest& quest : quests) {
        const SinglePlayer::QuestState* state = getSinglePlayer().findOrStartQuest(quest.id, false);
        if (state && state->completed) ++completed;
    }
    const std::string text = "Playing time " + hours + " hours " + minutes + " minutes. (Feel free to correct this.) " +
                             (first ? "First playthrough." : "Not first playthrough.") + " Completed " +
                             std::to_string(completed) + "/" + std::to_string(quests.size()) + " quests.";
    openFeedbackForm(text, false);
}

} // namespace
} // namespace actions128to191

void installActions128to191() {
    using namespace actions128to191;
    // Captureless lambdas convert to the plain function pointer the table holds, so the three
    // mod-variable actions share one handler.
    const std::pair<int32_t, void (*)(const ScriptCall&)> handlers[] = {
        {128, setInvulnerable},    {129, travelAllowed},      {130, removeItems},
        {132, setItemCount},       {133, extendIdle},         {134, disablePhysics},
        {135, useSkill},           {136, replaceSkill},       {137, distanceJoint},
        {138, moveAlong},          {139, moveBy},             {140, feedNamedScript},
        {141, attackNearestEnemy}, {142, noCollisionLink},    {143, cameraShake},
        {144, minimapEnabled},     {145, talkTo},             {146, changeSide},
        {147, removeScriptsByName}, {148, playTimeReport},    {149, revealWhileWalking},
        {150, revealMinimap},      {151, placeAroundActor},   {152, timeScale},
        {154, replaceItemType},    {155, faceAngle},          {156, turnBy},
        {157, setDampingAction},   {158, playerToActor},      {159, mayRotate},
        {160, movementAxis},       {161, rotateJoint},
        {162, [](const ScriptCall& call) { changeModVariable(call, ModChange::Set); }},
        {163, [](const ScriptCall& call) { changeModVariable(call, ModChange::Add); }},
        {164, [](const ScriptCall& call) { changeModVariable(call, ModChange::Multiply); }},
        {165, returnToTitle},      {166, copyTarget},         {167, onePlaceOfEight},
        {168, evade},              {169, scanWhileBusy},      {170, retypeScripts},
        {171, playerSwitch},       {172, itemTutorial},       {173, actorOntoTarget},
        {174, harmlessActor},      {176, wieldAllWieldables}, {177, runTextAround},
        {178, addPathNode},        {179, physicsShape},       {180, weld},
        {181, removeWelds},        {182, runTextOnTarget},    {183, handItemsToPlayer},
        {184, dropAll},            {185, healthShare},        {186, cameraAngleArea},
        {187, cameraActor},        {188, cameraRate},         {189, cameraHeight},
        {190, setMusic},           {191, randomVariable},
    };
    // Each id is registered with its handler in table order.
    for (const auto& entry : handlers) setScriptActionHandler(entry.first, entry.second);
}
