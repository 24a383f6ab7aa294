// The actor's Box2D body: building and destroying it with its fixtures, the collision
// filter, placement and motion, and the copy of the simulated position after each step.
// Joints are in ActorJoint.cpp. Main thread only; the world never steps while this runs.
#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "actor/Actor.h"
#include "actor/ActorJoint.h"
#include "actor/PhysicsValues.h"
#include "actor/ProfilerSection.h"
#include "content/ItemType.h"
#include "content/Race.h"
#include "engine/MathHelpers.h"
#include "graphics/scene/LayeringSceneNode.h"
#include "world/World.h"

namespace {

// Profiler section ids given to actorprofile::Section in ActorRecreatePhysics: one covers the
// whole rebuild, the other only its joint pass.
constexpr int32_t kSectionActorUpdatePropertiesJoints = 153;
constexpr int32_t kSectionActorRecreatePhysics = 162;

// Skin radius given to polygon and chain fixtures. Circles use their own radius instead.
constexpr float kSkinRadius = 0.01f;
// Mask bit that a body-carrying actor adds beside terrain only while standingOnId is -1.
constexpr uint16_t kBridgeBit = 32;

// Actors whose rebuild is running. Two body-less actors joined to each other would
// otherwise rebuild each other without end (each joint waits for the partner's body and
// asks for a rebuild of it).
std::vector<const Actor*>& rebuildsRunning() {
    // A single list, shared by every rebuild in the process. It is filled and emptied only by
    // ActorRecreatePhysics.
    static std::vector<const Actor*> running;
    return running;
}

// Box2D's DestroyBody also destroys the body's fixtures and joints. Without a physicsWorld the
// pointer is only dropped.
void destroyBody(Actor& actor) {
    if (!actor.body) return;
    if (actor.physicsWorld) actor.physicsWorld->DestroyBody(actor.body);
    actor.body = nullptr;
}

// Pushes the id each time it is called, so one actor can appear in the queue several times.
// Without a world nothing is queued.
void queueRefile(Actor& actor) {
    if (actor.world) actor.world->refileQueue.push_back(actor.id);
}

// Always takes the list head, because DestroyFixture unlinks it and the next fixture becomes the
// head.
void destroyFixtures(b2Body* body) {
    while (b2Fixture* fixture = body->GetFixtureList()) body->DestroyFixture(fixture);
}

// Every fixture of an actor: friction, restitution, effective density, filter and the id
// as user data (the contact listener reads the id through it).
b2FixtureDef fixtureSettings(Actor& actor, const b2Shape* shape) {
    b2FixtureDef def;
    def.shape = shape;
    def.friction = 0.05f;
    float effectiveDensity = actor.getEffectiveDensity();
    // Only a nonzero density passes the gate, so zero stays zero and the body built from it stays
    // static.
    if (effectiveDensity != 0.0f) effectiveDensity = physicsvalues::density(effectiveDensity);
    // -1 means no bounciness was set. Then chains get 0.2, dynamic fixtures (density above 0) get
    // 0 and static ones get 0.2.
    if (actor.bounciness != -1.0) def.restitution = physicsvalues::finiteOrZero(static_cast<float>(actor.bounciness));
    else if (actor.shapeKind == ShapeChain) def.restitution = 0.2f;
    else def.restitution = effectiveDensity > 0.0f ? 0.0f : 0.2f;
    def.density = effectiveDensity;
    def.isSensor = false;
    // Points at the actor's own id field, so the pointer is only valid while this actor exists.
    def.userData.pointer = reinterpret_cast<uintptr_t>(&actor.id);
    actor.computeCollisionFilter(def.filter);
    return def;
}

// The points of one chain loop: the outline without its closing vertex, leaving out any
// point closer than Box2D's linear slop to the one kept before it (and the last one when
// it comes that close to the first), which Box2D refuses by aborting the program.
// A point that is not finite is left out too, and coordinates are kept within the largest
// outline coordinate (PhysicsValues.h).
std::vector<b2Vec2> chainLoopPoints(const Polygon& outline) {
    std::vector<b2Vec2> points;
    // Drops the closing vertex. makeChainShape only calls here with at least four vertices, so at
    // least three are read.
    const size_t count = outline.vertices.size() - 1;
    // Squared so it can be compared with b2DistanceSquared without a square root.
    const float minimumSquared = b2_linearSlop * b2_linearSlop;
    for (size_t i = 0; i < count; ++i) {
        if (!std::isfinite(outline.vertices[i].x) || !std::isfinite(outline.vertices[i].y)) continue;
        const b2Vec2 point(physicsvalues::outlineCoordinate(outline.vertices[i].x),
                           physicsvalues::outlineCoordinate(outline.vertices[i].y));
        // Compared with the last kept point, not with the previous vertex. With a slop of 0.005, x
        // = 0, 0.003, 0.006 keeps 0 and 0.006 and drops 0.003.
        if (!points.empty() && b2DistanceSquared(points.back(), point) <= minimumSquared) continue;
        points.push_back(point);
    }
    while (points.size() > 1 && b2DistanceSquared(points.back(), points.front()) <= minimumSquared) points.pop_back();
    return points;
}

} // namespace

// Zero here is what later makes ActorRecreatePhysics build a static body: terrain, massless actors
// and shapeless actors never get a dynamic one.
float Actor::getEffectiveDensity() const {
    if (type == ActorTerrain || !hasMass || shapeKind == ShapeNone) return 0.0f;
    return density;
}

// Categories are 1 for items and lights, 2 for terrain, 4 for bots, 16 for the bot with id 0 and 8
// for everything else. Items, lights and terrain hit every category. Other actors always hit
// category 1 and add bits from their collide flags. Example: collideTerrain with standingOnId -1,
// plus collidePlayer, gives 1|2|32|16 = 51.
void Actor::computeCollisionFilter(b2Filter& filter) const {
    switch (type) {
    case ActorItem:
    case ActorLight:
        filter.categoryBits = 1;
        filter.maskBits = 0xFFFF;
        return;
    case ActorTerrain:
        filter.categoryBits = 2;
        filter.maskBits = 0xFFFF;
        return;
    default:
        break;
    }
    // Category 16 is the same bit that other actors add to their masks through collidePlayer.
    if (type == ActorBot) filter.categoryBits = id == 0 ? 16 : 4;
    else filter.categoryBits = 8;
    uint16_t mask = 1;
    if (collideObjects) mask |= 8;
    if (collideBots) mask |= 4;
    if (collideTerrain) {
        mask |= 2;
        if (standingOnId == -1) mask |= kBridgeBit;
    }
    if (collidePlayer) mask |= 16;
    filter.maskBits = mask;
}

// Reads each fixture's filter first, so fields other than category and mask are kept. Call this
// after changing a collide flag or standingOnId, because fixtures are not refreshed on their own.
void Actor::updateCollisionFilters() {
    if (!body) return;
    for (b2Fixture* fixture = body->GetFixtureList(); fixture; fixture = fixture->GetNext()) {
        b2Filter filter = fixture->GetFilterData();
        computeCollisionFilter(filter);
        fixture->SetFilterData(filter);
    }
}

void ActorRecreatePhysics(Actor* actor) {
    if (!actor) return;
    actorprofile::Section section(kSectionActorRecreatePhysics);
    b2World* physics = actor->physicsWorld;
    // Without a physics world this does nothing, and any existing body stays in place.
    if (!physics) return;
    std::vector<const Actor*>& running = rebuildsRunning();
    // Re-entry guard: a joint that asks to rebuild a partner already being rebuilt ends here.
    if (std::find(running.begin(), running.end(), actor) != running.end()) return;

    // Lights never get a body. Terrain gets one only when terrainPhysics is set.
    const bool mayHaveBody = actor->type != ActorLight && (actor->type != ActorTerrain || actor->terrainPhysics);
    if (actor->hidden || !mayHaveBody) {
        destroyBody(*actor);
        return;
    }

    b2Vec2 position(actor->x, actor->y);
    float angle = actor->angle;
    b2Vec2 velocity(0.0f, 0.0f);
    // An existing body's position, angle and linear velocity carry over, so a rebuild does not
    // snap the actor back to stale fields. Angular velocity is not kept.
    if (actor->body) {
        position = actor->body->GetPosition();
        angle = actor->body->GetAngle();
        velocity = actor->body->GetLinearVelocity();
        destroyBody(*actor);
    }
    // The gate: whatever a record, a race or a script left in the actor, Box2D gets finite
    // values it accepts, and the actor keeps what the body got.
    position.Set(physicsvalues::finiteOrZero(position.x), physicsvalues::finiteOrZero(position.y));
    angle = physicsvalues::finiteOrZero(angle);
    velocity.Set(physicsvalues::finiteOrZero(velocity.x), physicsvalues::finiteOrZero(velocity.y));
    actor->x = position.x;
    actor->y = position.y;
    actor->angle = angle;
    // The gated values are written back to the actor, so the fields and the body agree.
    actor->damping = physicsvalues::damping(actor->damping);
    if (actor->density != 0.0f) actor->density = physicsvalues::density(actor->density);
    actor->movementAxisAngle = physicsvalues::finiteOrZero(actor->movementAxisAngle);

    // Registered before joints are created, so partner rebuilds started from actorCreateJoint stop
    // at the guard above.
    running.push_back(actor);
    // RayPhysics and None get no body. None still goes through the joint pass below.
    if (actor->shapeKind != ShapeRayPhysics && actor->shapeKind != ShapeNone) {
        b2BodyDef def;
        def.type = actor->getEffectiveDensity() != 0.0f ? b2_dynamicBody : b2_staticBody;
        def.position = position;
        def.angle = angle;
        def.linearVelocity = velocity;
        def.linearDamping = actor->damping;
        def.angularDamping = actor->damping;
        if (actor->type == ActorBot) {
            const Race* race = InfoHandler::getRace(actor->raceId, true);
            // The race scales only linear damping; angular damping keeps the actor's value.
            // Example: damping 2 with multiplier 1.5 gives 3.
            if (race) def.linearDamping = physicsvalues::damping(race->dampingMultiplier * actor->damping);
        }
        def.fixedRotation = actor->canRotate == 0;
        // The body's user data is the actor pointer, while each fixture's user data points at the
        // id.
        def.userData.pointer = reinterpret_cast<uintptr_t>(actor);
        actor->body = physics->CreateBody(&def);

        switch (actor->shapeKind) {
        case ShapeRectangle: actor->makeRectangleShape(actor->shapeWidth, actor->shapeHeight); break;
        case ShapeCircle: actor->makeCircleShape(actor->shapeWidth, actor->shapeHeight); break;
        case ShapeChain: {
            // A copy is passed so the argument is not the same object as graphicsOutline, which
            // makeChainShape assigns.
            const Polygon outline = actor->graphicsOutline;
            actor->makeChainShape(outline, actor->chainWidth);
            break;
        }
        default: break;
        }

        // Locks motion to a line through the body's world centre at movementAxisAngle. The joint
        // is not recorded in actor->joints and goes away with the body.
        if (actor->movementAxisOn && actor->world && actor->world->groundBody) {
            b2PrismaticJointDef axis;
            const b2Vec2 direction(std::cos(actor->movementAxisAngle), std::sin(actor->movementAxisAngle));
            axis.Initialize(actor->world->groundBody, actor->body, actor->body->GetWorldCenter(), direction);
            physics->CreateJoint(&axis);
        }
    }
    if (actor->shapeKind != ShapeRayPhysics) {
        actorprofile::Section jointsSection(kSectionActorUpdatePropertiesJoints);
        // The index only advances when the joint is kept. When it is not, removeJoint shifts the
        // next joint into slot i.
        for (size_t i = 0; i < actor->joints.size();) {
            if (actorCreateJoint(actor, static_cast<int32_t>(i))) ++i;
            else actor->removeJoint(static_cast<int32_t>(i));
        }
    }
    // The find always succeeds, because the actor was pushed above and nothing can return early in
    // between.
    running.erase(std::find(running.begin(), running.end(), actor));
    // Copies the new body's pose and updates previous positions and step movement.
    actor->syncFromBody();
}

// Without a body this only records the gated size, which the next rebuild reads back from
// shapeWidth and shapeHeight.
void Actor::makeRectangleShape(float halfWidth, float halfHeight) {
    changed = 1;
    halfWidth = physicsvalues::halfExtent(halfWidth);
    halfHeight = physicsvalues::halfExtent(halfHeight);
    shapeKind = ShapeRectangle;
    shapeWidth = halfWidth;
    shapeHeight = halfHeight;
    if (!body) return;
    destroyFixtures(body);
    b2PolygonShape box;
    box.SetAsBox(halfWidth, halfHeight);
    box.m_radius = kSkinRadius;
    const b2FixtureDef def = fixtureSettings(*this, &box);
    body->CreateFixture(&def);
}

// size2 is stored in shapeHeight but plays no part in the circle fixture.
void Actor::makeCircleShape(float radius, float size2) {
    changed = 1;
    radius = physicsvalues::halfExtent(radius);
    size2 = physicsvalues::halfExtent(size2);
    shapeKind = ShapeCircle;
    shapeWidth = radius;
    shapeHeight = size2;
    if (!body) return;
    destroyFixtures(body);
    b2CircleShape circle;
    circle.m_radius = radius;
    circle.m_p.SetZero();
    const b2FixtureDef def = fixtureSettings(*this, &circle);
    body->CreateFixture(&def);
}

void Actor::makeChainShape(const Polygon& outline, float width) {
    changed = 1;
    // With fewer than four vertices, only changed is set and the current shape and outlines are
    // left as they were.
    if (outline.vertices.size() < 4) return;
    shapeKind = ShapeChain;
    chainWidth = width;
    graphicsOutline = outline;
    physicsOutline = outline;
    if (!body) return;
    destroyFixtures(body);
    // Box2D's chains collide on one side only, but outlines are drawn to block from both
    // sides: each outline becomes two loops of opposite winding in the same body, with the
    // same settings, filter and user data. Every fixture operation covers both.
    std::vector<b2Vec2> points = chainLoopPoints(outline);
    // If filtering leaves fewer than three points, the body keeps no fixtures at all.
    if (points.size() >= 3) {
        for (int pass = 0; pass < 2; ++pass) {
            if (pass == 1) std::reverse(points.begin(), points.end());
            b2ChainShape chain;
            chain.CreateLoop(points.data(), static_cast<int32>(points.size()));
            chain.m_radius = kSkinRadius;
            const b2FixtureDef def = fixtureSettings(*this, &chain);
            body->CreateFixture(&def);
        }
    }
    // The body sleeps even when no chain could be built.
    putBodyToSleep();
}

void Actor::setOutline(const Polygon& outline) {
    makeChainShape(outline, chainWidth);
}

// A non-positive size keeps the current one. Chains and other kinds ignore this call.
void Actor::setShapeSize(float width, float height) {
    if (width <= 0.0f) width = shapeWidth;
    if (height <= 0.0f) height = shapeHeight;
    if (shapeKind == ShapeRectangle) makeRectangleShape(width, height);
    else if (shapeKind == ShapeCircle) makeCircleShape(width, height);
}

void Actor::disablePhysics() {
    shapeKind = ShapeNone;
    destroyBody(*this);
}

void Actor::switchToRayPhysics() {
    shapeKind = ShapeRayPhysics;
    destroyBody(*this);
}

// Only a body with no joints is destroyed. A jointed body is kept.
void Actor::releaseBodyIfUnjointed() {
    if (body && !body->GetJointList()) destroyBody(*this);
}

// ---- placement ----

void Actor::setPositionClamped(float newX, float newY, bool setPrevious) {
    // Non-finite coordinates become 0 and are then clamped. Example: worldHalfSize 1000 and newX
    // 1500 gives 1000.
    const float limit = static_cast<float>(worldHalfSize);
    newX = std::clamp(physicsvalues::finiteOrZero(newX), -limit, limit);
    newY = std::clamp(physicsvalues::finiteOrZero(newY), -limit, limit);
    changed = 1;
    // Setting the previous position as well makes the next syncFromBody report no step movement
    // for the jump.
    if (setPrevious) {
        previousX = newX;
        previousY = newY;
    }
    x = newX;
    y = newY;
    positionChanged = 1;
    // The body keeps its own angle.
    if (body) body->SetTransform(b2Vec2(newX, newY), body->GetAngle());
    queueRefile(*this);
    updateTransform(true);
}

void Actor::setPosition(float newX, float newY) {
    positionChanged = 1;
    changed = 1;
    // Any motion is cancelled first, for items and other actors alike.
    setVelocity(0.0, 0.0);
    if (type != ActorItem) {
        setPositionClamped(newX, newY, true);
        attachToHolder(holderId);
        return;
    }

    // An item lies on the highest object or terrain under it; a dynamic one holds it.
    float best = 0.0f;
    int32_t newHolderId = -1;
    if (world) {
        const float floor = world->getFloorHeightAt(newX, newY);
        // The ray runs from z -30 to 30 straight through the target point.
        const vmath::Vector3 from{newX, newY, -30.0f};
        const vmath::Vector3 to{newX, newY, 30.0f};
        for (Actor* other : world->actors) {
            if (!other || other == this || other->hidden || other->roof) continue;
            if (other->type != ActorObject && other->type != ActorTerrain) continue;
            LayeringSceneNode* root = other->getRootNode();
            if (!root) continue;
            for (LayeringSceneNode* child : root->children) {
                if (child->getType() != SceneNodeScenery) continue;
                vmath::Vector3 hit;
                // A non-positive result from intersectRay counts as a miss.
                if (child->intersectRay(from, to, hit.x, hit.y, hit.z, false) <= 0.0f) continue;
                const float rise = floor - hit.z;
                if (rise > best) {
                    best = rise;
                    // best rises for any higher hit, but only a dynamic actor becomes the holder.
                    if (other->getEffectiveDensity() > 0.0f) newHolderId = other->id;
                }
            }
        }
        if (Actor* holder = world->getActor(newHolderId)) {
            // A holder standing on nothing has its altitude over the floor; otherwise its
            // elevation tells where it is.
            if (holder->holderId < 0 && holder->standingOnId < 0) best -= static_cast<float>(holder->altitude);
            else best += holder->getElevation() - floor;
        }
    }
    const ItemType* item = itemTypeId >= 0 ? InfoHandler::getItemType(itemTypeId) : nullptr;
    // Example: best 2 and item zOffset 0.1 give altitude 2.5. Without an item type only the 0.4 is
    // added.
    setAltitude(best + (item ? item->zOffset : 0.0f) + 0.4f);
    setPositionClamped(newX, newY, true);
    attachToHolder(newHolderId);
}

void Actor::reattachToHolder() {
    attachToHolder(holderId);
}

void Actor::setAngle(float radians) {
    radians = physicsvalues::finiteOrZero(radians);
    // Setting an equal angle returns before any flag is raised. setAngleDegrees raises changed
    // anyway.
    if (angle == radians) return;
    smoothedAngle = radians;
    changed = 1;
    positionChanged = 1;
    angle = radians;
    if (body) {
        body->SetTransform(body->GetPosition(), radians);
        body->SetAwake(true);
    }
}

void Actor::setAngleDegrees(float degrees) {
    changed = 1;
    // Example: 90 degrees gives about 1.5708 radians.
    setAngle(static_cast<float>(getPi() * degrees / 180.0));
}

void Actor::stopRotation() {
    changed = 1;
    // Static bodies are skipped; an actor without a body is only marked changed.
    if (body && body->GetType() != b2_staticBody) body->SetAngularVelocity(0.0f);
}

// ---- motion ----

void Actor::setVelocity(double vx, double vy) {
    changed = 1;
    vx = physicsvalues::finiteOrZero(vx);
    vy = physicsvalues::finiteOrZero(vy);
    if (body) {
        // A static body keeps its velocity, and the stored velocity fields are not touched either.
        if (body->GetType() == b2_staticBody) return;
        // Only a nonzero speed wakes the body, so setting zero does not wake a sleeping one.
        if (vx * vx + vy * vy > 0.0) body->SetAwake(true);
        body->SetLinearVelocity(b2Vec2(static_cast<float>(vx), static_cast<float>(vy)));
        return;
    }
    velocityX = vx;
    velocityY = vy;
}

double Actor::getVelocityX() const {
    // With a body, the simulated velocity is returned; otherwise the value stored by setVelocity
    // and applyImpulse.
    return body ? body->GetLinearVelocity().x : velocityX;
}

double Actor::getVelocityY() const {
    return body ? body->GetLinearVelocity().y : velocityY;
}

void Actor::addForce(double fx, double fy) {
    // Forces add up across calls until something reads and clears them.
    pendingForceX += fx;
    pendingForceY += fy;
    changed = 1;
}

void Actor::addTimedForce(float fx, float fy, float seconds, bool fade) {
    // Durations of zero or below are dropped without being recorded.
    if (seconds <= 0.0f) return;
    timedForces.push_back(TimedForce{fx, fy, seconds, seconds, static_cast<uint8_t>(fade ? 1 : 0)});
    changed = 1;
}

void Actor::applyImpulse(double ix, double iy, double px, double py) {
    changed = 1;
    if (body) {
        // With a body, the impulse is queued with its point. Without one, it is added straight to
        // the stored velocity and the point is ignored.
        queuedImpulses.push_back(QueuedImpulse{ix, iy, px, py});
        return;
    }
    velocityX += ix;
    velocityY += iy;
}

void Actor::putBodyToSleep() {
    // Clearing the awake flag also zeroes the sleep time, the velocities, force and torque.
    if (body) body->SetAwake(false);
}

void Actor::wakeBody() {
    if (body && !body->IsAwake()) body->SetAwake(true);
}

void Actor::setBullet(bool on) {
    bullet = on ? 1 : 0;
    if (body) body->SetBullet(on);
}

// Takes effect only at the next rebuild, where canRotate becomes def.fixedRotation.
void Actor::setFixedRotation(bool fixed) {
    changed = 1;
    canRotate = fixed ? 0 : 1;
}

void Actor::setMovementAxis(bool on, float axisAngle) {
    // Like rotation, the axis joint is only built by the next ActorRecreatePhysics.
    movementAxisOn = on ? 1 : 0;
    movementAxisAngle = axisAngle;
}

void Actor::syncFromBody() {
    // A disabled or missing body leaves x, y and angle as they are.
    if (body && body->IsEnabled()) {
        const b2Vec2 position = body->GetPosition();
        x = position.x;
        y = position.y;
        angle = body->GetAngle();
    }
    // An unchanged pose clears the step movement and queues no refile.
    if (x == previousX && y == previousY && angle == previousAngle) {
        stepMoveX = stepMoveY = 0.0f;
        return;
    }
    stepMoveX = x - previousX;
    stepMoveY = y - previousY;
    positionChanged = 1;
    queueRefile(*this);
    previousX = x;
    previousY = y;
    previousAngle = angle;
}

// ---- the gate (PhysicsValues.h) ----

float physicsvalues::finiteOrZero(float value) {
    return std::isfinite(value) ? value : 0.0f;
}

double physicsvalues::finiteOrZero(double value) {
    return std::isfinite(value) ? value : 0.0;
}

float physicsvalues::damping(float value) {
    // NaN and negative values become 0, and positive infinity is capped at the largest float.
    if (std::isnan(value) || value < 0.0f) return 0.0f;
    return std::min(value, std::numeric_limits<float>::max());
}

float physicsvalues::density(float value) {
    // NaN gets the default density. Infinities are clamped to the minimum or maximum.
    if (std::isnan(value)) return kDefaultDensity;
    return std::clamp(value, kMinimumDensity, kMaximumDensity);
}

float physicsvalues::halfExtent(float value) {
    // Any non-finite value, positive infinity included, becomes the minimum and not the maximum.
    if (!std::isfinite(value)) return kMinimumHalfExtent;
    return std::clamp(value, kMinimumHalfExtent, kMaximumHalfExtent);
}

float physicsvalues::outlineCoordinate(float value) {
    // A NaN would pass through the clamp unchanged, which is why chainLoopPoints drops non-finite
    // points before calling this.
    return std::clamp(value, -kMaximumOutlineCoordinate, kMaximumOutlineCoordinate);
}
